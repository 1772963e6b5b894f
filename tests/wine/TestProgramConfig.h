// Shared by the Windows test programs that work beside themselves (the test engine, the
// sample product, the task-list double): their own folder, a whole "key=value" settings
// file, and one setting.
#pragma once
#include <windows.h>

#include <cstdio>
#include <string>

namespace testprog {

// The program's own folder, with a trailing backslash.
inline std::string OwnFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder = path;
  return folder.substr(0, folder.find_last_of('\\') + 1);
}

// The whole file, or an empty text when it cannot be read.
inline std::string ReadWholeFile(const std::string& path) {
  std::string data;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) data.append(buffer, n);
    std::fclose(f);
  }
  return data;
}

// The value of the first line "key=value" (LF or CR LF lines), or an empty text.
inline std::string Setting(const std::string& config, const std::string& key) {
  const std::string wanted = key + "=";
  std::size_t at = 0;
  while (at < config.size()) {
    std::size_t end = config.find('\n', at);
    if (end == std::string::npos) end = config.size();
    std::string line = config.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.compare(0, wanted.size(), wanted) == 0) return line.substr(wanted.size());
    at = end + 1;
  }
  return std::string();
}

}  // namespace testprog
