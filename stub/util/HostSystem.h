// The operations of the running system that the stub's portable logic asks for: the
// registry, folders and shell look-ups, names of the user and the machine, profile
// (ini) files and the clock. The Windows binding implements them with Win32 calls
// (util/win/HostSystemWin.h); tests supply their own small machine.
#pragma once
#include <string>

#include "util/CalendarTime.h"

namespace stub {

class HostSystem {
 public:
  virtual ~HostSystem() = default;

  virtual LocalDateTime Now() = 0;
  virtual bool IsNtPlatform() = 0;

  // Registry text of keyPath ("HKEY_LOCAL_MACHINE\SOFTWARE\...", root names as the
  // registry reader accepts them) and valueName; def on any failure.
  virtual std::string RegistryText(const std::string& keyPath, const std::string& valueName,
                                   const std::string& def) = 0;

  virtual std::string LoggedUserName() = 0;  // GetUserName, as the system gives it
  virtual std::string ComputerName() = 0;
  virtual std::string DomainName() = 0;  // domain of the logged-on account

  // Folders without a trailing backslash.
  virtual std::string WindowsFolder() = 0;
  virtual std::string SystemFolder() = 0;
  virtual std::string TemporaryFolder() = 0;
  virtual std::string OwnPath() = 0;          // full path of the stub's own file
  virtual std::string OriginExeSwitch() = 0;  // value of "/OriginExe=" ("" when absent)
  virtual std::string RunTimeFolder(int n) = 0;

  // The two shell look-ups behind the special folders; "" when they fail.
  virtual std::string FolderPathLookup(int csidl) = 0;   // SHGetFolderPathA
  virtual std::string SpecialPathLookup(int csidl) = 0;  // SHGetSpecialFolderPathA
  virtual bool DirectoryExists(const std::string& path) = 0;
  virtual std::string FullPathName(const std::string& path) = 0;  // GetFullPathName
  virtual bool IsLeadByte(char c) = 0;                            // DBCS lead byte

  // Profile (ini) files: sections and keys without regard to case, def for a missing key.
  virtual std::string ReadProfileText(const std::string& file, const std::string& section, const std::string& key,
                                      const std::string& def) = 0;
  virtual bool WriteProfileText(const std::string& file, const std::string& section, const std::string& key,
                                const std::string& value) = 0;
};

}  // namespace stub
