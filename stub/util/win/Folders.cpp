// The stub's own, temporary, Windows, system, run-time and special folders.
#include <windows.h>

#include <vector>

#include "ui/LanguageStrings.h"
#include "ui/win/LanguageWin.h"
#include "ui/win/MsgBox.h"
#include "util/AsciiText.h"
#include "util/PathText.h"
#include "util/SpecialFolders.h"
#include "util/win/HostSystemWin.h"
#include "util/win/SystemQueries.h"
#include "ui/LanguageKeys.h"

namespace stub {

namespace {

// Exactly one trailing backslash, or none.
std::string Normalised(std::string folder, bool trailingBackslash) {
  while (!folder.empty() && folder.back() == '\\') folder.pop_back();
  // An empty result stays empty even when a backslash is asked for, so a failed query never turns
  // into "\". For example, "C:\Temp\\" gives "C:\Temp\" with true and "C:\Temp" with false.
  if (trailingBackslash && !folder.empty()) folder += '\\';
  return folder;
}

// The query is called as query(buffer, size). It returns the characters written without the NUL,
// or the size it needs when the buffer is too small. So 0, or any value not below the buffer size,
// gives empty text.
template <typename Query>
std::string SystemPath(Query query) {
  char buffer[MAX_PATH + 1] = {};
  const UINT n = query(buffer, static_cast<UINT>(sizeof buffer));
  return (n > 0 && n < sizeof buffer) ? std::string(buffer, n) : std::string();
}

}  // namespace

// GetModuleFileNameA returns the full buffer size when it truncates, so n equal to the size means
// retry with twice the buffer: 260, then 520, then 1040. An n of 0 is failure and gives empty
// text.
std::string OwnExecutablePath() {
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::string();
    if (n < buffer.size()) return std::string(buffer.data(), n);
    buffer.resize(buffer.size() * 2);
  }
}

std::string OwnFolder(bool trailingBackslash) { return Normalised(FolderPart(OwnExecutablePath()), trailingBackslash); }

std::string TemporaryFolder(bool trailingBackslash) {
  // GetTempPathA takes its length before its buffer, unlike the other two queries, hence the
  // argument swap in the lambda.
  return Normalised(SystemPath([](char* b, UINT n) { return static_cast<UINT>(GetTempPathA(n, b)); }),
                    trailingBackslash);
}

std::string WindowsFolder(bool trailingBackslash) {
  return Normalised(SystemPath([](char* b, UINT n) { return GetWindowsDirectoryA(b, n); }), trailingBackslash);
}

std::string SystemFolder(bool trailingBackslash) {
  return Normalised(SystemPath([](char* b, UINT n) { return GetSystemDirectoryA(b, n); }), trailingBackslash);
}

// The App Paths key is named after the stub's file name, with an "X_" prefix of any case dropped.
// For example, "x_Setup.exe" with n 3 reads value "RunTimeDir_03" of ...\App Paths\Setup.exe in
// the stub's current registry view.
std::string RunTimeFolder(int n) {
  std::string program = FileNamePart(OwnExecutablePath());
  if (AsciiStartsWithNoCase(program, "X_")) program.erase(0, 2);
  const std::string key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + program;
  const std::string folder = ReadRegistryString(key, "RunTimeDir_0" + std::to_string(n), "");
  // A missing or empty value shows an error box and then returns empty text; the caller gets no
  // other signal.
  if (folder.empty()) {
    const std::string text = IniLangText("RunTimeDir_01", "RunTimeDir (<?>)<P><P>Not Found!", std::to_string(n));
    MsgBoxError(BoxOwnerMode::kCaptionHeader, text, LangText(lang::kErrorCaption), LangCharset(),
                LangText(lang::kButtonLabels));
  }
  return folder;
}

// Delegates to the portable lookup, with the running Windows system as the host.
std::string SpecialFolder(const std::string& variableName) { return SpecialFolder(SystemHost(), variableName); }

}  // namespace stub
