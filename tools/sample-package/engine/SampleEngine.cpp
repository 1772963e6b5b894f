// The sample package's setup engine: a small Windows program that prints what the setup
// stub handed it (its command line, its folder and the files extracted there), reports
// completion by removing the stub's completion atom, and ends with the exit code given
// as "/exit=N" on its command line (0 without one), which the stub passes on as its own.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void ListFiles(const std::string& root, const std::string& relative) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((root + relative + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = found.cFileName;
    if (name == "." || name == "..") continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      ListFiles(root, relative + name + "\\");
      continue;
    }
    SYSTEMTIME utc, local;
    FileTimeToSystemTime(&found.ftLastWriteTime, &utc);
    SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local);
    std::printf("    %-28s %8lu bytes  %04d-%02d-%02d %02d:%02d\n", (relative + name).c_str(),
                static_cast<unsigned long>(found.nFileSizeLow), local.wYear, local.wMonth, local.wDay, local.wHour,
                local.wMinute);
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

// The value of "/name" + "=" on the command line, up to the next blank.
std::string Switch(const std::string& commandLine, const std::string& name) {
  const std::size_t at = commandLine.find(name + "=");
  if (at == std::string::npos) return std::string();
  const std::size_t from = at + name.size() + 1;
  return commandLine.substr(from, commandLine.find(' ', from) - from);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const std::string commandLine = GetCommandLineA();
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  const std::string folder = std::string(path).substr(0, std::string(path).find_last_of('\\') + 1);
  std::printf("Sample setup engine\n  command line: %s\n  folder:       %s\n  files:\n", commandLine.c_str(),
              folder.c_str());
  ListFiles(folder, "");

  const std::string thread = Switch(commandLine, "/TH_ID");  // "_<thread id>"
  const std::string atomName = "AutoUpdateAtomTokenByBrisel" + thread;
  if (ATOM atom = thread.empty() ? 0 : GlobalFindAtomA(atomName.c_str())) {
    GlobalDeleteAtom(atom);
    std::printf("  completion:   removed %s (setup completed)\n", atomName.c_str());
  }
  const int code = std::atoi(Switch(commandLine, "/exit").c_str());
  std::printf("  exit code:    %d\n", code);
  std::fflush(stdout);
  return code;
}
