// "WinINet.dll" bound at run time: loaded on first use, each entry point looked up once
// and cached, everything released by WinInetUnload. A wrapper whose library or entry
// point is missing returns failure instead of calling.
#pragma once
#include <windows.h>
#include <wininet.h>

namespace stub {

BOOL InetGetConnectedState(DWORD* flags, DWORD reserved);
HINTERNET InetOpen(const char* agent);  // pre-configured (system proxy) access
HINTERNET InetOpenUrl(HINTERNET internet, const char* url, DWORD flags);
BOOL InetQueryInfo(HINTERNET request, DWORD infoLevel, void* buffer, DWORD* length);
BOOL InetReadFile(HINTERNET request, void* buffer, DWORD toRead, DWORD* read);
BOOL InetCloseHandle(HINTERNET handle);

// Releases the library and forgets the cached entry points.
void WinInetUnload();

}  // namespace stub
