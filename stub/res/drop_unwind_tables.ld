/* Linker script addition for pkgstub.exe: the unwinding tables that the C and C++
   run-time libraries were compiled with are dropped. The stub never unwinds: it throws
   no exception and ends the process wherever the library would throw
   (core/win/StubRuntime.cpp), so no unwinder is linked that could read them. */
SECTIONS
{
  /DISCARD/ : { *(.eh_frame) *(.eh_frame.*) }
}
INSERT BEFORE .text;
