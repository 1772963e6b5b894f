// Frozen: the trace and log texts written here are read by administrators and their tools (docs/CONVENTIONS.md).
// The fixed file version from a file's VERSIONINFO resource.
#include <windows.h>

#include <vector>

#include "util/DebugLog.h"
#include "util/win/SystemLibrary.h"
#include "util/win/SystemQueries.h"

namespace stub {

namespace {

using GetFileVersionInfoSizeFn = DWORD(WINAPI*)(LPCSTR, LPDWORD);
using GetFileVersionInfoFn = BOOL(WINAPI*)(LPCSTR, DWORD, DWORD, LPVOID);
using VerQueryValueFn = BOOL(WINAPI*)(LPCVOID, LPCSTR, LPVOID*, PUINT);

// "version.dll" is no known DLL: it is bound at run time from the system folder, once, and
// stays loaded.
struct VersionLibrary {
  HMODULE module = LoadSystemLibrary("version.dll");
  GetFileVersionInfoSizeFn infoSize = ModuleFunction<GetFileVersionInfoSizeFn>(module, "GetFileVersionInfoSizeA");
  GetFileVersionInfoFn info = ModuleFunction<GetFileVersionInfoFn>(module, "GetFileVersionInfoA");
  VerQueryValueFn query = ModuleFunction<VerQueryValueFn>(module, "VerQueryValueA");
  bool Complete() const { return infoSize && info && query; }
};

const VersionLibrary& Version() {
  static const VersionLibrary library;
  return library;
}

}  // namespace

std::string FileVersionText(const std::string& path, int parts) {
  const std::string file = path.empty() ? OwnExecutablePath() : path;
  const VersionLibrary& version = Version();
  DWORD ignored = 0;
  const DWORD size = version.Complete() ? version.infoSize(file.c_str(), &ignored) : 0;
  std::vector<char> data(size ? size : 1);
  VS_FIXEDFILEINFO* info = nullptr;
  UINT infoSize = 0;
  if (size == 0 || !version.info(file.c_str(), 0, size, data.data()) ||
      !version.query(data.data(), "\\", reinterpret_cast<void**>(&info), &infoSize) || info == nullptr ||
      infoSize < sizeof(VS_FIXEDFILEINFO)) {
    LogLine("Utils.GetExeVersion() - no version information in " + file);
    return std::string();
  }
  const unsigned values[4] = {HIWORD(info->dwFileVersionMS), LOWORD(info->dwFileVersionMS),
                              HIWORD(info->dwFileVersionLS), LOWORD(info->dwFileVersionLS)};
  if (parts < 1) parts = 1;
  if (parts > 4) parts = 4;
  std::string text;
  for (int i = 0; i < parts; ++i) text += (i ? "." : "") + std::to_string(values[i]);
  return text;
}

}  // namespace stub
