// The fixed file version from a file's VERSIONINFO resource.
#include <windows.h>

#include <vector>

#include "util/DebugLog.h"
#include "util/win/SystemQueries.h"

namespace stub {

std::string FileVersionText(const std::string& path, int parts) {
  const std::string file = path.empty() ? OwnExecutablePath() : path;
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(file.c_str(), &ignored);
  std::vector<char> data(size ? size : 1);
  VS_FIXEDFILEINFO* info = nullptr;
  UINT infoSize = 0;
  if (size == 0 || !GetFileVersionInfoA(file.c_str(), 0, size, data.data()) ||
      !VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&info), &infoSize) || info == nullptr ||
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
