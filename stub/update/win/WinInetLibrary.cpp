/*
 * Calls into wininet.dll through function pointers bound on first use. Each wrapper asks Bind for
 * its entry point, which loads the library once into the shared g_library and caches each address;
 * when the library or entry point is missing, or a required handle is null, the wrapper returns
 * FALSE or nullptr without calling. WinInetUnload frees the module and resets every entry, so the
 * next call loads again.
 */
#include "update/win/WinInetLibrary.h"

#include "util/win/SystemLibrary.h"

namespace stub {

namespace {

using GetConnectedStateFn = BOOL(WINAPI*)(DWORD*, DWORD);
using OpenFn = HINTERNET(WINAPI*)(LPCSTR, DWORD, LPCSTR, LPCSTR, DWORD);
using OpenUrlFn = HINTERNET(WINAPI*)(HINTERNET, LPCSTR, LPCSTR, DWORD, DWORD, DWORD_PTR);
using QueryInfoFn = BOOL(WINAPI*)(HINTERNET, DWORD, LPVOID, LPDWORD, LPDWORD);
using ReadFileFn = BOOL(WINAPI*)(HINTERNET, LPVOID, DWORD, LPDWORD);
using CloseHandleFn = BOOL(WINAPI*)(HINTERNET);
using ConnectFn = HINTERNET(WINAPI*)(HINTERNET, LPCSTR, INTERNET_PORT, LPCSTR, LPCSTR, DWORD, DWORD, DWORD_PTR);
using OpenRequestFn = HINTERNET(WINAPI*)(HINTERNET, LPCSTR, LPCSTR, LPCSTR, LPCSTR, LPCSTR*, DWORD, DWORD_PTR);
using SendRequestFn = BOOL(WINAPI*)(HINTERNET, LPCSTR, DWORD, LPVOID, DWORD);
using SetOptionFn = BOOL(WINAPI*)(HINTERNET, DWORD, LPVOID, DWORD);
using GetLastResponseInfoFn = BOOL(WINAPI*)(LPDWORD, LPSTR, LPDWORD);
using CrackUrlFn = BOOL(WINAPI*)(LPCSTR, DWORD, DWORD, LPURL_COMPONENTSA);

// One cached entry point: looked up on first use, forgotten by WinInetUnload.
struct EntryPoint {
  // The exported name given to GetProcAddress; the Library members set it, so a reset by
  // WinInetUnload restores it.
  const char* name;
  FARPROC address = nullptr;
  // Set once a lookup ran against a loaded module, so an entry point the module lacks stays null
  // without being looked up again.
  bool looked = false;
};

struct Library {
  HMODULE module = nullptr;
  EntryPoint connectedState{"InternetGetConnectedState"};
  EntryPoint open{"InternetOpenA"};
  EntryPoint openUrl{"InternetOpenUrlA"};
  EntryPoint queryInfo{"HttpQueryInfoA"};
  EntryPoint readFile{"InternetReadFile"};
  EntryPoint closeHandle{"InternetCloseHandle"};
  EntryPoint connect{"InternetConnectA"};
  EntryPoint openRequest{"HttpOpenRequestA"};
  EntryPoint sendRequest{"HttpSendRequestA"};
  EntryPoint setOption{"InternetSetOptionA"};
  EntryPoint lastResponseInfo{"InternetGetLastResponseInfoA"};
  EntryPoint crackUrl{"InternetCrackUrlA"};
};

Library g_library;

template <typename Fn>
Fn Bind(EntryPoint& entry) {
  if (!entry.looked) {
    // One module serves every entry point; the first Bind that finds none loads it.
    if (!g_library.module) g_library.module = LoadSystemLibrary("wininet.dll");
    entry.address = g_library.module ? GetProcAddress(g_library.module, entry.name) : nullptr;
    entry.looked = g_library.module != nullptr;  // a failed load is tried again next time
  }
  // FARPROC is converted through void* into the wrapper's own function type.
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(entry.address));
}

}  // namespace

BOOL InetGetConnectedState(DWORD* flags, DWORD reserved) {
  auto fn = Bind<GetConnectedStateFn>(g_library.connectedState);
  return fn ? fn(flags, reserved) : FALSE;
}

HINTERNET InetOpen(const char* agent) {
  auto fn = Bind<OpenFn>(g_library.open);
  // INTERNET_OPEN_TYPE_PRECONFIG takes the proxy from the system's configuration.
  return fn ? fn(agent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0) : nullptr;
}

HINTERNET InetOpenUrl(HINTERNET internet, const char* url, DWORD flags) {
  auto fn = Bind<OpenUrlFn>(g_library.openUrl);
  return fn && internet ? fn(internet, url, nullptr, 0, flags, 0) : nullptr;
}

BOOL InetQueryInfo(HINTERNET request, DWORD infoLevel, void* buffer, DWORD* length) {
  auto fn = Bind<QueryInfoFn>(g_library.queryInfo);
  return fn && request ? fn(request, infoLevel, buffer, length, nullptr) : FALSE;
}

BOOL InetReadFile(HINTERNET request, void* buffer, DWORD toRead, DWORD* read) {
  auto fn = Bind<ReadFileFn>(g_library.readFile);
  // The count is zeroed first, so a caller reads 0 bytes even when the call is never made.
  if (read) *read = 0;
  return fn && request ? fn(request, buffer, toRead, read) : FALSE;
}

BOOL InetCloseHandle(HINTERNET handle) {
  auto fn = Bind<CloseHandleFn>(g_library.closeHandle);
  return fn && handle ? fn(handle) : FALSE;
}

HINTERNET InetConnect(HINTERNET internet, const char* host, INTERNET_PORT port, const char* user,
                      const char* password) {
  auto fn = Bind<ConnectFn>(g_library.connect);
  // Fixed to the HTTP service, with no context value.
  return fn && internet ? fn(internet, host, port, user, password, INTERNET_SERVICE_HTTP, 0, 0) : nullptr;
}

HINTERNET InetOpenRequest(HINTERNET connection, const char* verb, const char* object, DWORD flags) {
  auto fn = Bind<OpenRequestFn>(g_library.openRequest);
  return fn && connection ? fn(connection, verb, object, nullptr, nullptr, nullptr, flags, 0) : nullptr;
}

BOOL InetSendRequest(HINTERNET request) {
  auto fn = Bind<SendRequestFn>(g_library.sendRequest);
  return fn && request ? fn(request, nullptr, 0, nullptr, 0) : FALSE;
}

BOOL InetSetOption(HINTERNET handle, DWORD option, void* buffer, DWORD length) {
  auto fn = Bind<SetOptionFn>(g_library.setOption);
  return fn && handle ? fn(handle, option, buffer, length) : FALSE;
}

BOOL InetGetLastResponseInfo(DWORD* error, char* buffer, DWORD* length) {
  auto fn = Bind<GetLastResponseInfoFn>(g_library.lastResponseInfo);
  return fn ? fn(error, buffer, length) : FALSE;
}

BOOL InetCrackUrl(const char* url, URL_COMPONENTSA* parts) {
  auto fn = Bind<CrackUrlFn>(g_library.crackUrl);
  return fn ? fn(url, 0, 0, parts) : FALSE;
}

void WinInetUnload() {
  if (g_library.module) FreeLibrary(g_library.module);
  // Assigning a fresh Library clears the module and every cached address and flag while keeping
  // the names, so the next Bind loads the library anew.
  g_library = Library();
}

}  // namespace stub
