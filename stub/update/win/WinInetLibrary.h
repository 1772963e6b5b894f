// "WinINet.dll" bound at run time: loaded from the system folder on first use (never from
// the program's folder), each entry point looked up once and cached, everything released
// by WinInetUnload. A wrapper whose library or entry point is missing returns failure
// instead of calling.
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
HINTERNET InetConnect(HINTERNET internet, const char* host, INTERNET_PORT port, const char* user,
                      const char* password);  // an HTTP service
HINTERNET InetOpenRequest(HINTERNET connection, const char* verb, const char* object, DWORD flags);
BOOL InetSendRequest(HINTERNET request);  // no extra headers, no body
BOOL InetSetOption(HINTERNET handle, DWORD option, void* buffer, DWORD length);
BOOL InetGetLastResponseInfo(DWORD* error, char* buffer, DWORD* length);
BOOL InetCrackUrl(const char* url, URL_COMPONENTSA* parts);

// Releases the library and forgets the cached entry points.
void WinInetUnload();

}  // namespace stub
