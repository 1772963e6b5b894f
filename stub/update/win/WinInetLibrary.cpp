#include "update/win/WinInetLibrary.h"

namespace stub {

namespace {

using GetConnectedStateFn = BOOL(WINAPI*)(DWORD*, DWORD);
using OpenFn = HINTERNET(WINAPI*)(LPCSTR, DWORD, LPCSTR, LPCSTR, DWORD);
using OpenUrlFn = HINTERNET(WINAPI*)(HINTERNET, LPCSTR, LPCSTR, DWORD, DWORD, DWORD_PTR);
using QueryInfoFn = BOOL(WINAPI*)(HINTERNET, DWORD, LPVOID, LPDWORD, LPDWORD);
using ReadFileFn = BOOL(WINAPI*)(HINTERNET, LPVOID, DWORD, LPDWORD);
using CloseHandleFn = BOOL(WINAPI*)(HINTERNET);

// One cached entry point: looked up on first use, forgotten by WinInetUnload.
struct EntryPoint {
  const char* name;
  FARPROC address = nullptr;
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
};

Library g_library;

template <typename Fn>
Fn Bind(EntryPoint& entry) {
  if (!entry.looked) {
    if (!g_library.module) g_library.module = LoadLibraryA("WinINet.dll");
    entry.address = g_library.module ? GetProcAddress(g_library.module, entry.name) : nullptr;
    entry.looked = g_library.module != nullptr;  // a failed load is tried again next time
  }
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(entry.address));
}

}  // namespace

BOOL InetGetConnectedState(DWORD* flags, DWORD reserved) {
  auto fn = Bind<GetConnectedStateFn>(g_library.connectedState);
  return fn ? fn(flags, reserved) : FALSE;
}

HINTERNET InetOpen(const char* agent) {
  auto fn = Bind<OpenFn>(g_library.open);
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
  if (read) *read = 0;
  return fn && request ? fn(request, buffer, toRead, read) : FALSE;
}

BOOL InetCloseHandle(HINTERNET handle) {
  auto fn = Bind<CloseHandleFn>(g_library.closeHandle);
  return fn && handle ? fn(handle) : FALSE;
}

void WinInetUnload() {
  if (g_library.module) FreeLibrary(g_library.module);
  g_library = Library();
}

}  // namespace stub
