# Windows build of the stub (included by stub/CMakeLists.txt in the cross build only).
#
#   stub_win   static library: every Win32 binding file stub/<area>/win/*.cpp except the
#              program entry. Windows test programs link `stub_win` + `stub_portable`.
#   pkgstub    the setup program: entry (core/win/WinMain.cpp) + stub_win + stub_portable
#              + resources (icon "MainIcon", VERSIONINFO, manifest) + a small crc32 in
#              place of zlib's (util/win/ZlibCrc32.cpp). One PE32 GUI i386
#              file; zlib and the C/C++ run-times are linked statically, so it imports
#              system DLLs only, and of those only Windows' known DLLs: every other DLL
#              (WinINet, version, common controls, rich edit, ...) is bound at run time
#              from the system folder (util/win/SystemLibrary.h).
#
#   keb_add_win_program(NAME SOURCES... [LIBS libs...] [CONSOLE] [KNOWN_DLLS_ONLY])
#              a small Windows program for the wine tests, linked the same way
#              (statically, GUI subsystem unless CONSOLE). Output: <binary dir>/NAME.exe.
#              KNOWN_DLLS_ONLY links none of the other system DLLs, so that a direct
#              call into one of them fails to link.

set(PKGSTUB_VERSION 1.0.0.1)
string(REPLACE "." "," PKGSTUB_VERSION_COMMAS ${PKGSTUB_VERSION})
set(PKGSTUB_VERSION_DOTS ${PKGSTUB_VERSION})

# System DLLs the binding links directly: Windows' known DLLs, which are always loaded
# from the system folder.
set(KEB_WIN_SYSTEM_LIBS gdi32 user32 kernel32 advapi32 shell32)

function(keb_add_win_program name)
  cmake_parse_arguments(ARG "CONSOLE;KNOWN_DLLS_ONLY" "" "SOURCES;LIBS" ${ARGN})
  # (Set here: the function is called from other folders, which do not see this one's
  # variables.)
  set(known_dlls gdi32 user32 kernel32 advapi32 shell32)
  # Further system DLLs the test programs may call directly.
  set(test_program_dlls comctl32 version psapi wininet)
  add_executable(${name} ${ARG_SOURCES} ${ARG_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} ${known_dlls})
  if(NOT ARG_KNOWN_DLLS_ONLY)
    target_link_libraries(${name} PRIVATE ${test_program_dlls})
  endif()
  target_link_options(${name} PRIVATE -static -fno-lto)
  if(NOT ARG_CONSOLE)
    target_link_options(${name} PRIVATE -mwindows)
  endif()
endfunction()

# zlib from Debian's mingw package, the static archive (never zlib1.dll).
set(KEB_MINGW_STATIC_ZLIB ${CMAKE_FIND_ROOT_PATH}/lib/libz.a)
if(TARGET ZLIB::ZLIB AND EXISTS ${KEB_MINGW_STATIC_ZLIB})
  set_property(TARGET ZLIB::ZLIB PROPERTY IMPORTED_CONFIGURATIONS "")
  foreach(cfg "" _RELEASE _DEBUG _RELWITHDEBINFO _MINSIZEREL)
    set_property(TARGET ZLIB::ZLIB PROPERTY IMPORTED_LOCATION${cfg} ${KEB_MINGW_STATIC_ZLIB})
  endforeach()
endif()

file(GLOB stub_win_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/win/*.cpp)
list(FILTER stub_win_sources EXCLUDE REGEX "/(core/win/WinMain|core/win/StubRuntime|util/win/ZlibCrc32)\\.cpp$")

# The stub travels with every package: its code is optimised for size, and sections
# nothing refers to are dropped at link time. It runs on one thread, so function-local
# statics need no locking (which would link a threads library), and it catches no
# exceptions (core/win/StubRuntime.cpp), so its code carries no unwinding tables. It asks
# no object for its type, so its classes carry no type information.
#
# pkgstub.exe is optimised across files at link time (-flto). The libraries also carry
# ordinary object code (-ffat-lto-objects), which the test programs link (-fno-lto):
# mixing link-time code with their own objects makes the linker see the library's inline
# functions twice. One link-time partition: GCC 12 fails on this code when it splits it.
# The stack is kept aligned to 4 bytes, all that Win32 promises and all the stub's code
# (no SSE) needs, instead of padding frames to 16.
set(KEB_STUB_SIZE_FLAGS -Os -ffunction-sections -fdata-sections -fno-threadsafe-statics
    -fno-exceptions -fno-asynchronous-unwind-tables -fno-rtti -mpreferred-stack-boundary=2 -flto
    -ffat-lto-objects)
# (Sections per function or variable at the link-time step only add alignment padding.)
set(KEB_STUB_LINK_FLAGS -Os -fno-threadsafe-statics -fno-exceptions -fno-asynchronous-unwind-tables -fno-rtti
    -mpreferred-stack-boundary=2 -flto -flto-partition=one)

add_library(stub_win STATIC ${stub_win_sources})
foreach(lib stub_win stub_portable stub_format)
  if(TARGET ${lib})
    target_compile_options(${lib} PRIVATE ${KEB_STUB_SIZE_FLAGS})
  endif()
endforeach()
target_include_directories(stub_win PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(stub_win PUBLIC WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
if(TARGET stub_portable)
  target_link_libraries(stub_win PUBLIC stub_portable)
endif()
target_link_libraries(stub_win PUBLIC ${KEB_WIN_SYSTEM_LIBS})

# Resources: the icon is generated, the rest configured from templates.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(PKGSTUB_ICON ${CMAKE_CURRENT_BINARY_DIR}/pkgstub.ico)
set(PKGSTUB_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/pkgstub.manifest)
add_custom_command(OUTPUT ${PKGSTUB_ICON}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/res/make_icon.py ${PKGSTUB_ICON}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/res/make_icon.py
  COMMENT "Generating the stub icon")
configure_file(res/pkgstub.manifest ${PKGSTUB_MANIFEST} @ONLY)
configure_file(res/pkgstub.rc.in ${CMAKE_CURRENT_BINARY_DIR}/pkgstub.rc @ONLY)
set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/pkgstub.rc PROPERTIES
  OBJECT_DEPENDS "${PKGSTUB_ICON};${PKGSTUB_MANIFEST}")

keb_add_win_program(pkgstub
  SOURCES core/win/WinMain.cpp core/win/StubRuntime.cpp util/win/ZlibCrc32.cpp ${CMAKE_CURRENT_BINARY_DIR}/pkgstub.rc ${PKGSTUB_ICON}
  LIBS stub_win KNOWN_DLLS_ONLY)
# A setup program ships without debug symbols and without unreferenced sections.
target_compile_options(pkgstub PRIVATE ${KEB_STUB_SIZE_FLAGS})
target_link_options(pkgstub PRIVATE ${KEB_STUB_LINK_FLAGS} -s -Wl,--gc-sections
  -Wl,-T,${CMAKE_CURRENT_SOURCE_DIR}/res/drop_unwind_tables.ld)
set_property(TARGET pkgstub APPEND PROPERTY LINK_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/res/drop_unwind_tables.ld)
# The package's end pointer needs offsets 248-255 of the DOS header: the PE header goes
# to offset 256 right after linking.
add_custom_command(TARGET pkgstub POST_BUILD
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/res/place_pe_header.py $<TARGET_FILE:pkgstub>
  VERBATIM)
target_compile_definitions(pkgstub PRIVATE PKGSTUB_VERSION="${PKGSTUB_VERSION}")
