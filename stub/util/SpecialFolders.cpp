/*
 * Resolves a special-folder variable by finding its row in a fixed table, asking the host for the
 * row's shell folder with one of two look-up kinds, and cutting that result back parentSteps
 * times. When that result is not an existing directory, the row's fallbacks are tried in order.
 * Fallbacks based on UserDir or AllUsersDir resolve those variables again through SpecialFolder,
 * so those two rows themselves must use only ProfileRoot or WindowsFolder bases to keep the
 * recursion one level deep. No state is kept between calls, and all system access goes through the
 * HostSystem passed in.
 */
#include "util/SpecialFolders.h"

#include "util/AsciiText.h"

namespace stub {

namespace {

enum class LookUp { FolderPath, SpecialPath };
enum class Base { None, ProfileRoot, WindowsFolder, UserDir, AllUsersDir };

struct Fallback {
  Base base;
  const char* tail;  // appended behind a backslash
};

// One row per variable; fallbacks holds at most two, and a Base::None entry ends the list early.
struct SpecialFolderRow {
  const char* variable;
  LookUp lookUp;
  int csidl;
  int parentSteps;  // how often the look-up's result is cut behind its last backslash
  Fallback fallbacks[2];
};

// CSIDL values: 0x8005 documents, 0x8023 common application data, 0x801A application
// data, 0x801C local application data, 0x802E common documents (all with the create flag
// 0x8000); 11 start menu, 22 common start menu, 2 programs, 23 common programs, 16
// desktop directory, 25 common desktop directory.
const SpecialFolderRow kSpecialFolders[] = {
    {"UserDir", LookUp::FolderPath, 0x8005, 1, {{Base::ProfileRoot, ""}, {Base::None, ""}}},
    {"UserAppDataDir", LookUp::FolderPath, 0x801A, 0, {{Base::ProfileRoot, "Application Data"}, {Base::None, ""}}},
    {"UserLocalAppDataDir", LookUp::FolderPath, 0x801C, 0, {{Base::ProfileRoot, "Application Data"}, {Base::None, ""}}},
    {"MyDocumentsDir", LookUp::FolderPath, 0x8005, 0, {{Base::ProfileRoot, "My Documents"}, {Base::None, ""}}},
    {"UserStartMenuDir",
     LookUp::SpecialPath,
     11,
     0,
     {{Base::UserDir, "Start Menu"}, {Base::AllUsersDir, "Start Menu"}}},
    {"UserStartProgramMenuDir",
     LookUp::SpecialPath,
     2,
     0,
     {{Base::UserDir, "Start Menu\\Programs"}, {Base::AllUsersDir, "Start Menu\\Programs"}}},
    {"UserDesktopDir", LookUp::SpecialPath, 16, 0, {{Base::UserDir, "Desktop"}, {Base::AllUsersDir, "Desktop"}}},
    {"DocumentsAndSettingsDir", LookUp::FolderPath, 0x8005, 2, {{Base::ProfileRoot, ""}, {Base::None, ""}}},
    {"AllUsersDir", LookUp::FolderPath, 0x8023, 1, {{Base::WindowsFolder, ""}, {Base::None, ""}}},
    {"AllUsersAppDataDir",
     LookUp::FolderPath,
     0x8023,
     0,
     {{Base::WindowsFolder, "Application Data"}, {Base::None, ""}}},
    {"AllUsersDocumentsDir", LookUp::FolderPath, 0x802E, 0, {{Base::WindowsFolder, "Documents"}, {Base::None, ""}}},
    {"AllUsersStartMenuDir", LookUp::SpecialPath, 22, 0, {{Base::AllUsersDir, "Start Menu"}, {Base::None, ""}}},
    {"AllUsersStartProgramMenuDir",
     LookUp::SpecialPath,
     23,
     0,
     {{Base::AllUsersDir, "Start Menu\\Programs"}, {Base::None, ""}}},
    {"AllUsersDesktopDir", LookUp::SpecialPath, 25, 0, {{Base::AllUsersDir, "Desktop"}, {Base::None, ""}}},
};

// "C:\Users\Bob" gives "C:\Users"; a path without a backslash gives "", which stops FirstChoice's
// cutting loop.
std::string ParentFolder(const std::string& path) {
  const std::size_t slash = path.rfind('\\');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// An empty tail returns the folder unchanged, keeping any trailing backslash; an empty folder
// gives "\" + tail, e.g. "\Desktop".
std::string WithTail(const std::string& folder, const char* tail) {
  if (*tail == '\0') return folder;
  return (!folder.empty() && folder.back() == '\\' ? folder : folder + "\\") + tail;
}

// Strips exactly one pair of brackets, and only when both are present, so "<UserDir" stays as it
// is and matches no row.
std::string BareName(const std::string& variableName) {
  std::string name = variableName;
  if (name.size() >= 2 && name.front() == '<' && name.back() == '>') name = name.substr(1, name.size() - 2);
  return name;
}

// Case-insensitive; the first row in table order wins.
const SpecialFolderRow* FindRow(const std::string& variableName) {
  const std::string name = BareName(variableName);
  for (const SpecialFolderRow& row : kSpecialFolders)
    if (AsciiEqualsNoCase(name, row.variable)) return &row;
  return nullptr;
}

// UserDir and AllUsersDir re-enter SpecialFolder, so those fallbacks get a folder with fallbacks
// of its own; the return after the switch covers an out-of-range enum value.
std::string BaseFolder(HostSystem& host, Base base) {
  switch (base) {
    case Base::None:
      return std::string();
    case Base::ProfileRoot:
      return ProfileRoot(host);
    case Base::WindowsFolder:
      return host.WindowsFolder();
    case Base::UserDir:
      return SpecialFolder(host, "UserDir");
    case Base::AllUsersDir:
      return SpecialFolder(host, "AllUsersDir");
  }
  return std::string();
}

// Example: DocumentsAndSettingsDir with a documents folder "C:\Documents and Settings\Bob\My
// Documents" is cut twice to "C:\Documents and Settings"; cutting stops early once the path is
// empty.
std::string FirstChoice(HostSystem& host, const SpecialFolderRow& row) {
  std::string path =
      row.lookUp == LookUp::FolderPath ? host.FolderPathLookup(row.csidl) : host.SpecialPathLookup(row.csidl);
  for (int step = 0; step < row.parentSteps && !path.empty(); ++step) path = ParentFolder(path);
  return path;
}

}  // namespace

// The brackets are added back, giving the form that BareName strips again on look-up.
std::vector<std::string> SpecialFolderVariables() {
  std::vector<std::string> names;
  for (const SpecialFolderRow& row : kSpecialFolders) names.push_back(std::string("<") + row.variable + ">");
  return names;
}

// Removes only one backslash, so "C:\" becomes "C:" and "C:\\" becomes "C:\".
std::string WithoutTrailingBackslash(HostSystem& host, const std::string& path) {
  if (path.empty() || path.back() != '\\') return path;
  if (path.size() >= 2 && host.IsLeadByte(path[path.size() - 2])) return path;
  return path.substr(0, path.size() - 1);
}

// WithTail puts exactly one backslash between the Windows folder and "Profiles"; e.g. "C:\WINDOWS"
// and user "bob" give "C:\WINDOWS\Profiles\bob".
std::string ProfileRoot(HostSystem& host) {
  const std::string windows = host.WindowsFolder();
  const std::string profiles = WithTail(windows, "Profiles\\") + host.LoggedUserName();
  return host.DirectoryExists(profiles) ? profiles : windows;
}

std::string SpecialFolder(HostSystem& host, const std::string& variableName) {
  const SpecialFolderRow* row = FindRow(variableName);
  if (row == nullptr) return std::string();
  std::string chosen = FirstChoice(host, *row);
  if (!host.DirectoryExists(chosen)) {
    // Each fallback overwrites chosen. Example for UserStartMenuDir: when the shell path is
    // missing, UserDir + "\Start Menu" is tried, then AllUsersDir + "\Start Menu".
    for (const Fallback& fallback : row->fallbacks) {
      if (fallback.base == Base::None) break;
      chosen = WithTail(BaseFolder(host, fallback.base), fallback.tail);
      if (host.DirectoryExists(chosen)) break;
    }
  }
  return WithoutTrailingBackslash(host, chosen);
}

}  // namespace stub
