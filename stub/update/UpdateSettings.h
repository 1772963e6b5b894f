// The update agent's settings: the original-setup file and the update-info file (both ini
// files in the folder of the running program), the per-user test-mode registry values and
// the transient overrides.
//
// Every accessor reads or writes the file afresh (nothing is cached), so a value written
// by one step is seen by the next, also by another process. Sections and keys are found
// without regard to case. Integer keys are read as decimal text; text that is not a
// number gives the default. Flags are true only when the value is exactly "1". Times are
// whole seconds since 30 December 1899 00:00 local time (util/CalendarTime.h). Setters
// return whether the file was written.
#pragma once
#include <cstdint>
#include <string>

#include "update/TransientOverrides.h"
#include "util/CalendarTime.h"
#include "util/HostSystem.h"

namespace stub {

// Where the test-mode values live (current user's hive).
inline const char* kTestModeRegistryKey = "HKEY_CURRENT_USER\\Software\\Varnholt\\Brisel\\AutoUpdate";

class UpdateSettings {
 public:
  // programFolder: folder of the running program; infoFileName: the update-info file's
  // name (last path element of the package's configuration field 1); originalFileName:
  // its base name + ".original".
  UpdateSettings(HostSystem& host, const std::string& programFolder, const std::string& infoFileName,
                 const std::string& originalFileName);

  const std::string& OriginalSetupFile() const { return originalFile_; }
  const std::string& UpdateInfoFile() const { return infoFile_; }

  TransientOverrides& Overrides() { return overrides_; }
  const TransientOverrides& Overrides() const { return overrides_; }

  // The current local time as settings seconds.
  std::int64_t NowSeconds();

  // ---- original-setup file, [OriginalSetup] ----
  std::int64_t ProbeSecondsInterval();  // 0: once per agent run; -1: only when asked
  bool SetProbeSecondsInterval(std::int64_t seconds);
  std::int64_t ProbeSecondsLast();
  bool SetProbeSecondsLast(std::int64_t seconds);  // also writes "__ProbeSecondsLast"
  std::string ProbeSecondsLastText();              // "__ProbeSecondsLast"
  std::int64_t ReAskSecondsInterval();             // 0: never again
  bool SetReAskSecondsInterval(std::int64_t seconds);
  std::int64_t ReAskSecondsLast();
  bool SetReAskSecondsLast(std::int64_t seconds);  // also writes "__ReAskSecondsLast"
  std::string ReAskSecondsLastText();              // "__ReAskSecondsLast"
  std::int32_t VersionOriginal();
  bool SetVersionOriginal(std::int32_t version);
  std::int32_t OriginalStamp();
  bool SetOriginalStamp(std::int32_t stamp);
  std::string OriginalProgramName();

  // [Directories], [UnInstall]
  std::string TargetDir();
  std::string SharedDir();
  std::string AuxiliaryDir();
  std::string StartUpLink();
  std::string CheckforNewUpdateLink();

  // [MsgBox]
  std::string BtnText();
  std::string ErrorCaption();
  std::string ConfirmCaption();
  std::string AttentionCaption();
  std::int64_t MsgBoxCharSet();
  std::string FontName();
  std::int64_t FontSize();

  // [AutoUpdate]: a message text with the caller's default, or with its built-in one
  // (s3, s4, s5, s31-s35; empty for the others).
  std::string AutoUpdateText(const std::string& key, const std::string& def);
  std::string AutoUpdateText(const std::string& key);

  // ---- update-info file, [NewSetup] ----
  std::string DownloadUrlUpdate();
  std::string NameOfUpdateFile();
  std::int64_t SizeOfUpdateFile();
  // Flags that a set transient override replaces.
  bool RequestConfirmationBeforeDownload();
  bool RequestConfirmationBeforeDownloadForce();
  bool RequestConfirmationBeforeInstall();
  bool RequestConfirmationBeforeInstallForce();
  bool BackgroundUpdate();
  bool RestartProcess();
  bool InformFinish();
  std::string ShutDownMethod();
  std::string RunningProcess();
  std::string NewProgramName();
  std::int32_t VersionNew();
  std::int32_t NewStamp();
  std::string ValidVersions();
  bool RemoveStartUpShortcut();
  bool RemoveCheckForNewUpdateShortcut();
  // [General]
  std::int64_t AutoInform();
  // [AutoInform]
  std::string DownloadUrlInform();
  std::string NameOfInformFile();
  std::int64_t SizeOfInformFile();
  std::int64_t AutoInformW();
  std::int64_t AutoInformH();

  // Override 0 (it has no file key): ask before checking for an update.
  bool AskBeforeCheck() const { return overrides_.Apply(kOverrideAskBeforeCheck, false); }

  // ---- registry (read only) ----
  std::string TestMode();      // "0" when missing
  std::string TestModeDate();  // "dd-MMM-yyyy"
  std::string TestModeURL();
  // TestMode is "1" and TestModeDate names the given day.
  bool TestModeActiveOn(const LocalDateTime& today);
  // The same for the host's today.
  bool TestModeActiveToday() { return TestModeActiveOn(host_.Now()); }

 private:
  std::string Text(const std::string& file, const char* section, const char* key, const std::string& def);
  std::int64_t Integer(const std::string& file, const char* section, const char* key, std::int64_t def);
  std::int32_t Integer32(const std::string& file, const char* section, const char* key);
  bool Flag(const char* key, int overridePosition);
  bool Flag(const std::string& file, const char* section, const char* key);
  bool WriteInteger(const char* key, std::int64_t value);
  bool WriteTime(const char* key, const char* readableKey, std::int64_t seconds);

  HostSystem& host_;
  std::string originalFile_, infoFile_;
  TransientOverrides overrides_;
};

}  // namespace stub
