// The control program of the planted-DLL tests: it imports WinINet the ordinary way, so
// the loader looks for wininet.dll in the program's folder first. A planted wininet.dll
// beside it is loaded, which shows that the planted-DLL test can fail.
#include <windows.h>
#include <wininet.h>

#include <cstdio>

int main() {
  DWORD flags = 0;
  std::printf("connected=%d\n", InternetGetConnectedState(&flags, 0) ? 1 : 0);
  return 0;
}
