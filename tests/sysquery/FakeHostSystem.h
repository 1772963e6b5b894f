/*
 * fake::Machine implements stub::HostSystem from public fields and maps that a test sets directly.
 * Each override returns the matching field or map entry, or an empty string or the caller's
 * default when nothing is set. Registry and profile entries are stored under an upper-cased
 * "key|value" or "file|section|key" string, and directories under their upper-cased path, so
 * look-ups ignore case. Registry, run-time folder and full-path requests are appended to asked in
 * call order, so a test can check which look-ups were made.
 */
#pragma once
// A small made-up Windows machine for the portable logic's tests: folders, registry values,
// shell look-ups and names are plain maps the test fills in. Names of keys, values and
// folders are compared without regard to case, as Windows does.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "util/AsciiText.h"
#include "util/HostSystem.h"

namespace fake {

class Machine : public stub::HostSystem {
 public:
  stub::LocalDateTime now{2024, 3, 5, 7, 8, 9};
  bool nt = true;
  std::string userName = "joe", computerName = "BOX", domainName = "WORKGROUP";
  std::string windows = "C:\\windows", system = "C:\\windows\\system32", temp = "C:\\Temp";
  std::string ownPath = "C:\\Program Files\\App\\agent.exe", originSwitch;
  std::map<int, std::string> runTimeFolders, folderPaths, specialPaths;
  std::set<std::string> directories;  // upper-cased
  std::set<char> leadBytes;
  std::vector<std::string> asked;  // every registry value, run-time folder and full path asked for

  void AddDirectories(std::initializer_list<const char*> paths) {
    // Stored upper-cased to match DirectoryExists, which upper-cases the path it is asked about.
    for (const char* p : paths) directories.insert(stub::AsciiUpper(p));
  }
  void SetRegistry(const std::string& key, const std::string& value, const std::string& data) {
    // Keyed like RegistryText's look-up, so a value set under "Software\\X" is found when asked
    // for as "SOFTWARE\\x".
    registry_[Key(key, value)] = data;
  }

  stub::LocalDateTime Now() override { return now; }
  bool IsNtPlatform() override { return nt; }
  std::string RegistryText(const std::string& key, const std::string& value, const std::string& def) override {
    // Only the value name is recorded, not the key.
    asked.push_back("reg:" + value);
    const auto it = registry_.find(Key(key, value));
    return it == registry_.end() ? def : it->second;
  }
  std::string LoggedUserName() override { return userName; }
  std::string ComputerName() override { return computerName; }
  std::string DomainName() override { return domainName; }
  std::string WindowsFolder() override { return windows; }
  std::string SystemFolder() override { return system; }
  std::string TemporaryFolder() override { return temp; }
  std::string OwnPath() override { return ownPath; }
  std::string OriginExeSwitch() override { return originSwitch; }
  std::string RunTimeFolder(int n) override {
    asked.push_back("runtime:" + std::to_string(n));
    const auto it = runTimeFolders.find(n);
    return it == runTimeFolders.end() ? std::string() : it->second;
  }
  std::string FolderPathLookup(int csidl) override { return Find(folderPaths, csidl); }
  std::string SpecialPathLookup(int csidl) override { return Find(specialPaths, csidl); }
  bool DirectoryExists(const std::string& path) override {
    // An empty path is never a directory, even if an empty entry was added.
    return !path.empty() && directories.count(stub::AsciiUpper(path)) > 0;
  }
  // Resolves "." and ".." parts of an absolute backslash path.
  std::string FullPathName(const std::string& path) override {
    asked.push_back("full:" + path);
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
      const std::size_t next = path.find('\\', start);
      // Empty parts are kept, so a doubled backslash survives into the result.
      const std::string part = path.substr(start, next == std::string::npos ? std::string::npos : next - start);
      if (part == "..") {
        // ".." drops the last part but never the first, so "C:\\..\\a" stays "C:\\a", and
        // "C:\\a\\.\\b\\..\\c" gives "C:\\a\\c".
        if (parts.size() > 1) parts.pop_back();
      } else if (part != ".") {
        parts.push_back(part);
      }
      if (next == std::string::npos) break;
      start = next + 1;
    }
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? "\\" : "") + parts[i];
    return out;
  }
  bool IsLeadByte(char c) override { return leadBytes.count(c) > 0; }
  std::string ReadProfileText(const std::string& file, const std::string& section, const std::string& key,
                              const std::string& def) override {
    // File, section and key form one upper-cased key, so names that differ only in case share an
    // entry.
    const auto it = profiles_.find(stub::AsciiUpper(file + "|" + section + "|" + key));
    return it == profiles_.end() ? def : it->second;
  }
  bool WriteProfileText(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& value) override {
    profiles_[stub::AsciiUpper(file + "|" + section + "|" + key)] = value;
    // Always reports success.
    return true;
  }

 private:
  static std::string Key(const std::string& key, const std::string& value) {
    return stub::AsciiUpper(key + "|" + value);
  }
  static std::string Find(const std::map<int, std::string>& map, int id) {
    const auto it = map.find(id);
    // An id the test never set gives an empty string.
    return it == map.end() ? std::string() : it->second;
  }
  std::map<std::string, std::string> registry_, profiles_;
};

}  // namespace fake
