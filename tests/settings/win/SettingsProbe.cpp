// Test program for the wine tests (never shipped): reads and writes the update settings
// through the stub's accessors and prints what it read as name=value lines.
//
//   settings_probe FOLDER INFO_FILE ORIGINAL_FILE [overrides TEXT] COMMAND... (run in order)
//     dump                      every getter
//     set KEY VALUE             one setter (ProbeSecondsInterval, ProbeSecondsLast,
//                               ReAskSecondsInterval, ReAskSecondsLast, VersionOriginal, Stamp)
//     text KEY DEFAULT          an [AutoUpdate] text ("-": with its built-in default)
//     testmode YYYY MM DD       whether the test mode is active on that day
//     now                       the current settings time
//   settings_probe rawini FILE SECTION KEY   GetPrivateProfileStringA itself
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "update/UpdateSettings.h"
#include "util/win/HostSystemWin.h"

namespace {

// Flushes each line at once, so a reader on the pipe gets every value even when a later command
// ends the process with an error code.
void Print(const std::string& name, const std::string& value) {
  std::printf("%s=%s\n", name.c_str(), value.c_str());
  std::fflush(stdout);
}
void Print(const std::string& name, std::int64_t value) { Print(name, std::to_string(value)); }
void Print(const std::string& name, bool value) { Print(name, std::string(value ? "1" : "0")); }

void Dump(stub::UpdateSettings& s) {
  Print("ProbeSecondsInterval", s.ProbeSecondsInterval());
  Print("ProbeSecondsLast", s.ProbeSecondsLast());
  Print("__ProbeSecondsLast", s.ProbeSecondsLastText());
  Print("ReAskSecondsInterval", s.ReAskSecondsInterval());
  Print("ReAskSecondsLast", s.ReAskSecondsLast());
  Print("__ReAskSecondsLast", s.ReAskSecondsLastText());
  // Wrapping in std::int64_t selects the numeric overload. A plain int would convert equally well
  // to the int64 and bool overloads.
  Print("VersionOriginal", std::int64_t{s.VersionOriginal()});
  Print("OriginalStamp", std::int64_t{s.OriginalStamp()});
  Print("OriginalProgramName", s.OriginalProgramName());
  Print("TargetDir", s.TargetDir());
  Print("SharedDir", s.SharedDir());
  Print("AuxiliaryDir", s.AuxiliaryDir());
  Print("StartUpLink", s.StartUpLink());
  Print("CheckforNewUpdateLink", s.CheckforNewUpdateLink());
  Print("BtnText", s.BtnText());
  Print("Error", s.ErrorCaption());
  Print("Confirm", s.ConfirmCaption());
  Print("Attention", s.AttentionCaption());
  Print("CharSet", s.MsgBoxCharSet());
  Print("FontName", s.FontName());
  Print("FontSize", s.FontSize());
  // These ten AutoUpdate keys are printed with their built-in defaults.
  for (const char* key : {"s2", "s3", "s4", "s5", "s11", "s31", "s32", "s33", "s34", "s35"})
    Print(key, s.AutoUpdateText(key));
  Print("DownloadURL_UPDATE", s.DownloadUrlUpdate());
  Print("NameOfUpdateFile", s.NameOfUpdateFile());
  Print("SizeOfUpdateFile", s.SizeOfUpdateFile());
  Print("RequestConfirmationBeforeDownload", s.RequestConfirmationBeforeDownload());
  Print("RequestConfirmationBeforeDownloadForce", s.RequestConfirmationBeforeDownloadForce());
  Print("RequestConfirmationBeforeInstall", s.RequestConfirmationBeforeInstall());
  Print("RequestConfirmationBeforeInstallForce", s.RequestConfirmationBeforeInstallForce());
  Print("BackgroundUpdate", s.BackgroundUpdate());
  Print("ShutDownMethod", s.ShutDownMethod());
  Print("RestartProcess", s.RestartProcess());
  Print("InformFinish", s.InformFinish());
  Print("RunningProcess", s.RunningProcess());
  Print("NewProgramName", s.NewProgramName());
  Print("VersionNew", std::int64_t{s.VersionNew()});
  Print("NewStamp", std::int64_t{s.NewStamp()});
  Print("ValidVersions", s.ValidVersions());
  Print("RemoveStartUpShortcut", s.RemoveStartUpShortcut());
  Print("RemoveCheckForNewUpdateShortcut", s.RemoveCheckForNewUpdateShortcut());
  Print("AutoInform", s.AutoInform());
  Print("DownloadURL_INFORM", s.DownloadUrlInform());
  Print("NameOfInformFile", s.NameOfInformFile());
  Print("SizeOfInformFile", s.SizeOfInformFile());
  Print("AutoInformW", s.AutoInformW());
  Print("AutoInformH", s.AutoInformH());
  Print("AskBeforeCheck", s.AskBeforeCheck());
  Print("TestMode", s.TestMode());
  Print("TestModeDate", s.TestModeDate());
  Print("TestModeURL", s.TestModeURL());
}

bool Set(stub::UpdateSettings& s, const std::string& key, const char* text) {
  // strtoll yields 0 for text that is not a number, and this code reports no error for it. The
  // version and the stamp are then narrowed to 32 bits.
  const std::int64_t value = std::strtoll(text, nullptr, 10);
  // Pairs each accepted key with a lambda that captures s and value by reference. The first exact
  // match runs its setter; an unknown key returns false, which main turns into exit code 3.
  const std::pair<const char*, std::function<void()>> setters[] = {
      {"ProbeSecondsInterval", [&] { s.SetProbeSecondsInterval(value); }},
      {"ProbeSecondsLast", [&] { s.SetProbeSecondsLast(value); }},
      {"ReAskSecondsInterval", [&] { s.SetReAskSecondsInterval(value); }},
      {"ReAskSecondsLast", [&] { s.SetReAskSecondsLast(value); }},
      {"VersionOriginal", [&] { s.SetVersionOriginal(static_cast<std::int32_t>(value)); }},
      {"Stamp", [&] { s.SetOriginalStamp(static_cast<std::int32_t>(value)); }},
  };
  for (const auto& setter : setters) {
    if (key == setter.first) {
      setter.second();
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // This mode bypasses UpdateSettings and prints what the Windows call itself returns. Its default
  // is "<missing>", and n counts the characters copied without the terminator.
  if (args.size() == 4 && args[0] == "rawini") {
    char value[10241] = {};
    const DWORD n =
        GetPrivateProfileStringA(args[2].c_str(), args[3].c_str(), "<missing>", value, sizeof value, args[1].c_str());
    Print("value", std::string(value, n));
    return 0;
  }
  // Exit codes: 2 for unusable arguments, 3 for an unknown set key, 0 when every command ran.
  if (args.size() < 4) return 2;
  stub::UpdateSettings settings(stub::SystemHost(), args[0], args[1], args[2]);
  std::size_t at = 3;
  // Optional overrides are parsed before any command runs, so every later read sees them.
  if (args[at] == "overrides" && at + 1 < args.size()) {
    settings.Overrides().Parse(args[at + 1]);
    at += 2;
  }
  if (at >= args.size()) return 2;
  // Commands run in order in this one process (so a value written is read back at once).
  while (at < args.size()) {
    const std::string& command = args[at];
    // left counts the arguments after the command word. A command without enough arguments falls
    // through to the last branch and exits with 2.
    const std::size_t left = args.size() - at - 1;
    if (command == "dump") {
      Dump(settings);
      at += 1;
    } else if (command == "set" && left >= 2) {
      if (!Set(settings, args[at + 1], args[at + 2].c_str())) return 3;
      at += 3;
    } else if (command == "text" && left >= 2 && args[at + 2] != "-") {
      Print("text", settings.AutoUpdateText(args[at + 1], args[at + 2]));
      at += 3;
    } else if (command == "text" && left >= 2) {
      Print("text", settings.AutoUpdateText(args[at + 1]));
      at += 3;
    } else if (command == "testmode" && left >= 3) {
      // The day is checked at noon. atoi turns text that is not a number into 0.
      const stub::LocalDateTime day{
          std::atoi(args[at + 1].c_str()), std::atoi(args[at + 2].c_str()), std::atoi(args[at + 3].c_str()), 12, 0, 0};
      Print("active", settings.TestModeActiveOn(day));
      at += 4;
    } else if (command == "now") {
      // Prints the current settings time both as raw seconds and converted back into a readable
      // time stamp.
      const std::int64_t now = settings.NowSeconds();
      Print("seconds", now);
      Print("readable", stub::ReadableTimeStamp(stub::FromSecondsSince1899(now)));
      at += 1;
    } else {
      return 2;
    }
  }
  return 0;
}
