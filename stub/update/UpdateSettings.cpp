// Frozen: the key names and default texts of settings files that publishers have written (docs/CONVENTIONS.md).
#include "update/UpdateSettings.h"

#include <limits>

#include "util/AsciiText.h"

namespace stub {

namespace {

// Section names as they appear in the ini files; they are matched without case.
const char* const kOriginalSetup = "OriginalSetup";
const char* const kNewSetup = "NewSetup";
const char* const kMsgBox = "MsgBox";
const char* const kAutoUpdate = "AutoUpdate";
const char* const kAutoInform = "AutoInform";

// One built-in default text for a key of [AutoUpdate].
struct TextDefault {
  const char* key;
  const char* text;
};

// Built-in texts of the [AutoUpdate] section; every other key defaults to empty.
const TextDefault kAutoUpdateDefaults[] = {
    {"s3", "File Download Aborted!"},
    {"s4", "File not Found!"},
    {"s5", "Unable to Download File!"},
    {"s31", "Downloading INFO File..."},
    {"s32", "Downloading UPDATE File..."},
    {"s33", "Downloading INFORM File..."},
    {"s34", "New Version"},
    {"s35", "Download"},
};

// An empty folder leaves the name unchanged, and a backslash is added only when the folder does
// not already end in a separator. Example: "C:\App" and "x.ini" give "C:\App\x.ini".
std::string InFolder(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '\\' || folder.back() == '/' ? folder + name : folder + "\\" + name;
}

}  // namespace

// Both paths are fixed here, and every accessor reads and writes through them.
UpdateSettings::UpdateSettings(HostSystem& host, const std::string& programFolder, const std::string& infoFileName,
                               const std::string& originalFileName)
    : host_(host),
      originalFile_(InFolder(programFolder, originalFileName)),
      infoFile_(InFolder(programFolder, infoFileName)) {}

std::int64_t UpdateSettings::NowSeconds() { return SecondsSince1899(host_.Now()); }

std::string UpdateSettings::Text(const std::string& file, const char* section, const char* key,
                                 const std::string& def) {
  // Every file read in this class goes through this one call to the host.
  return host_.ReadProfileText(file, section, key, def);
}

std::int64_t UpdateSettings::Integer(const std::string& file, const char* section, const char* key, std::int64_t def) {
  std::int64_t value = def;
  // The default goes in as its own decimal text, so a missing key parses back to def; text that
  // does not parse, such as "abc", also gives def.
  return ParseInt64(Text(file, section, key, std::to_string(def)), value) ? value : def;
}

std::int32_t UpdateSettings::Integer32(const std::string& file, const char* section, const char* key) {
  const std::int64_t value = Integer(file, section, key, 0);
  // A stored value outside the 32-bit range, such as 4294967296, reads as 0 rather than being
  // truncated.
  const bool fits =
      value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max();
  return fits ? static_cast<std::int32_t>(value) : 0;
}

bool UpdateSettings::Flag(const std::string& file, const char* section, const char* key) {
  // A missing key gives "0"; "true", "yes" and "01" are all false, because only the exact text "1"
  // counts.
  return Text(file, section, key, "0") == "1";
}

bool UpdateSettings::Flag(const char* key, int overridePosition) {
  const std::uint8_t override = overrides_.Get(overridePosition);
  // Slot value 0 forces false and 1 forces true; any value above 1 means no override, so the
  // [NewSetup] key is read.
  if (override <= 1) return override == 1;  // the file is not read while an override is set
  return Flag(infoFile_, kNewSetup, key);
}

bool UpdateSettings::WriteInteger(const char* key, std::int64_t value) {
  // Every write in this class goes to [OriginalSetup] of the original-setup file; the update-info
  // file is only read.
  return host_.WriteProfileText(originalFile_, kOriginalSetup, key, std::to_string(value));
}

bool UpdateSettings::WriteTime(const char* key, const char* readableKey, std::int64_t seconds) {
  // The numeric key is written first and the readable one is still tried if that fails; the result
  // is true only when both were written.
  const bool written = WriteInteger(key, seconds);
  return host_.WriteProfileText(originalFile_, kOriginalSetup, readableKey,
                                ReadableTimeStamp(FromSecondsSince1899(seconds))) &&
         written;
}

// ---- original-setup file

std::int64_t UpdateSettings::ProbeSecondsInterval() {
  // Missing or non-numeric text gives 0.
  return Integer(originalFile_, kOriginalSetup, "ProbeSecondsInterval", 0);
}
bool UpdateSettings::SetProbeSecondsInterval(std::int64_t seconds) {
  return WriteInteger("ProbeSecondsInterval", seconds);
}
std::int64_t UpdateSettings::ProbeSecondsLast() {
  return Integer(originalFile_, kOriginalSetup, "ProbeSecondsLast", 0);
}
bool UpdateSettings::SetProbeSecondsLast(std::int64_t seconds) {
  // Goes through WriteTime so the readable companion key stays in step with the number.
  return WriteTime("ProbeSecondsLast", "__ProbeSecondsLast", seconds);
}
std::string UpdateSettings::ProbeSecondsLastText() {
  // Accessors parse only the numeric key; this returns the companion text exactly as written.
  return Text(originalFile_, kOriginalSetup, "__ProbeSecondsLast", "");
}
std::int64_t UpdateSettings::ReAskSecondsInterval() {
  return Integer(originalFile_, kOriginalSetup, "ReAskSecondsInterval", 0);
}
bool UpdateSettings::SetReAskSecondsInterval(std::int64_t seconds) {
  return WriteInteger("ReAskSecondsInterval", seconds);
}
std::int64_t UpdateSettings::ReAskSecondsLast() {
  return Integer(originalFile_, kOriginalSetup, "ReAskSecondsLast", 0);
}
bool UpdateSettings::SetReAskSecondsLast(std::int64_t seconds) {
  return WriteTime("ReAskSecondsLast", "__ReAskSecondsLast", seconds);
}
std::string UpdateSettings::ReAskSecondsLastText() {
  return Text(originalFile_, kOriginalSetup, "__ReAskSecondsLast", "");
}
// Missing or out-of-range text reads as 0; passed on as versionOriginal, 0 stops DecideUpdateCheck
// with kCheckNoOriginal.
std::int32_t UpdateSettings::VersionOriginal() { return Integer32(originalFile_, kOriginalSetup, "VersionOriginal"); }
bool UpdateSettings::SetVersionOriginal(std::int32_t version) { return WriteInteger("VersionOriginal", version); }
// The key "Stamp" also exists in [NewSetup] of the update-info file, which NewStamp reads; this
// one is the original-setup file's.
std::int32_t UpdateSettings::OriginalStamp() { return Integer32(originalFile_, kOriginalSetup, "Stamp"); }
bool UpdateSettings::SetOriginalStamp(std::int32_t stamp) { return WriteInteger("Stamp", stamp); }
// Like "Stamp", "ProgramName" is also read from the update-info file, by NewProgramName.
std::string UpdateSettings::OriginalProgramName() { return Text(originalFile_, kOriginalSetup, "ProgramName", ""); }

// These read other sections of the original-setup file; a missing key gives an empty string.
std::string UpdateSettings::TargetDir() { return Text(originalFile_, "Directories", "TargetDir", ""); }
std::string UpdateSettings::SharedDir() { return Text(originalFile_, "Directories", "SharedDir", ""); }
std::string UpdateSettings::AuxiliaryDir() { return Text(originalFile_, "Directories", "AuxiliaryDir", ""); }
std::string UpdateSettings::StartUpLink() { return Text(originalFile_, "UnInstall", "StartUpLink", ""); }
std::string UpdateSettings::CheckforNewUpdateLink() {
  return Text(originalFile_, "UnInstall", "CheckforNewUpdateLink", "");
}

std::string UpdateSettings::BtnText() {
  // The default is a '|'-delimited list of button labels; "&" marks each label's access key.
  return Text(originalFile_, kMsgBox, "BtnText", "|&OK|&Cancel|&Yes|&No|&Abort|&Retry|&Ignore|");
}
std::string UpdateSettings::ErrorCaption() { return Text(originalFile_, kMsgBox, "Error", "Error"); }
std::string UpdateSettings::ConfirmCaption() { return Text(originalFile_, kMsgBox, "Confirm", "Confirm"); }
std::string UpdateSettings::AttentionCaption() { return Text(originalFile_, kMsgBox, "Attention", "Attention"); }
// 0 when missing or not numeric, as with FontSize's 8.
std::int64_t UpdateSettings::MsgBoxCharSet() { return Integer(originalFile_, kMsgBox, "CharSet", 0); }
std::string UpdateSettings::FontName() { return Text(originalFile_, kMsgBox, "FontName", "Tahoma"); }
std::int64_t UpdateSettings::FontSize() { return Integer(originalFile_, kMsgBox, "FontSize", 8); }

std::string UpdateSettings::AutoUpdateText(const std::string& key, const std::string& def) {
  // key.c_str() stays valid for the whole call because key outlives it.
  return Text(originalFile_, kAutoUpdate, key.c_str(), def);
}

std::string UpdateSettings::AutoUpdateText(const std::string& key) {
  // The built-in table is searched without case, so "S31" gets the default of "s31"; the key is
  // then read as the caller spelled it.
  for (const TextDefault& d : kAutoUpdateDefaults)
    if (AsciiEqualsNoCase(key, d.key)) return AutoUpdateText(key, d.text);
  // Any key that is not in the table defaults to an empty string.
  return AutoUpdateText(key, "");
}

// ---- update-info file

std::string UpdateSettings::DownloadUrlUpdate() { return Text(infoFile_, kNewSetup, "DownloadURL_UPDATE", ""); }
// Returned as written; nothing here checks it as a file name.
std::string UpdateSettings::NameOfUpdateFile() { return Text(infoFile_, kNewSetup, "NameOfUpdateFile", ""); }
std::int64_t UpdateSettings::SizeOfUpdateFile() { return Integer(infoFile_, kNewSetup, "SizeOfUpdateFile", 0); }
bool UpdateSettings::RequestConfirmationBeforeDownload() {
  // Each flag below pairs its [NewSetup] key with one override slot; the key text and the slot
  // must belong together.
  return Flag("RequestConfirmationBeforeDownload", kOverrideConfirmDownload);
}
bool UpdateSettings::RequestConfirmationBeforeDownloadForce() {
  return Flag("RequestConfirmationBeforeDownloadForce", kOverrideConfirmDownloadForce);
}
bool UpdateSettings::RequestConfirmationBeforeInstall() {
  return Flag("RequestConfirmationBeforeInstall", kOverrideConfirmInstall);
}
bool UpdateSettings::RequestConfirmationBeforeInstallForce() {
  return Flag("RequestConfirmationBeforeInstallForce", kOverrideConfirmInstallForce);
}
bool UpdateSettings::BackgroundUpdate() { return Flag("BackgroundUpdate", kOverrideBackgroundUpdate); }
bool UpdateSettings::RestartProcess() { return Flag("RestartProcess", kOverrideRestartProcess); }
bool UpdateSettings::InformFinish() { return Flag("InformFinish", kOverrideInformFinish); }
std::string UpdateSettings::ShutDownMethod() { return Text(infoFile_, kNewSetup, "ShutDownMethod", ""); }
std::string UpdateSettings::RunningProcess() { return Text(infoFile_, kNewSetup, "RunningProcess", ""); }
std::string UpdateSettings::NewProgramName() { return Text(infoFile_, kNewSetup, "ProgramName", ""); }
std::int32_t UpdateSettings::VersionNew() { return Integer32(infoFile_, kNewSetup, "VersionNew"); }
std::int32_t UpdateSettings::NewStamp() { return Integer32(infoFile_, kNewSetup, "Stamp"); }
std::string UpdateSettings::ValidVersions() { return Text(infoFile_, kNewSetup, "ValidVersions", ""); }
// These two flags have no override slot and are always read from the file.
bool UpdateSettings::RemoveStartUpShortcut() { return Flag(infoFile_, kNewSetup, "RemoveStartUpShortcut"); }
bool UpdateSettings::RemoveCheckForNewUpdateShortcut() {
  return Flag(infoFile_, kNewSetup, "RemoveCheckForNewUpdateShortcut");
}
std::int64_t UpdateSettings::AutoInform() { return Integer(infoFile_, "General", "AutoInform", 0); }
std::string UpdateSettings::DownloadUrlInform() { return Text(infoFile_, kAutoInform, "DownloadURL_INFORM", ""); }
std::string UpdateSettings::NameOfInformFile() { return Text(infoFile_, kAutoInform, "NameOfInformFile", ""); }
std::int64_t UpdateSettings::SizeOfInformFile() { return Integer(infoFile_, kAutoInform, "SizeOfInformFile", 0); }
// 360 when missing; the value is not bounded here.
std::int64_t UpdateSettings::AutoInformW() { return Integer(infoFile_, kAutoInform, "AutoInformW", 360); }
std::int64_t UpdateSettings::AutoInformH() { return Integer(infoFile_, kAutoInform, "AutoInformH", 360); }

// ---- registry

std::string UpdateSettings::TestMode() { return host_.RegistryText(kTestModeRegistryKey, "TestMode", "0"); }
// Read from the registry through the host; nothing in this class writes these values.
std::string UpdateSettings::TestModeDate() { return host_.RegistryText(kTestModeRegistryKey, "TestModeDate", ""); }
std::string UpdateSettings::TestModeURL() { return host_.RegistryText(kTestModeRegistryKey, "TestModeURL", ""); }

bool UpdateSettings::TestModeActiveOn(const LocalDateTime& today) {
  // Both must match exactly: TestMode must be "1" and TestModeDate must equal DayStamp's text for
  // that day. A date set for yesterday makes it inactive today.
  return TestMode() == "1" && TestModeDate() == DayStamp(today);
}

}  // namespace stub
