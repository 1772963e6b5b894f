// The rows of feed's options in the one option table: the command line, --help, the
// [feed] section of the description file and the manual page all come from them.
#include <cstdint>

#include "Command.h"
#include "FeedRules.h"
#include "OptionTable.h"

namespace pkgbuild {

namespace {

// Every option row's setter reaches the feed options through this, so each lambda writes only into
// Command::feed.
FeedOptions& F(Command& c) { return c.feed; }

// The bounds are handed to ParseWhole as unsigned and the result is cast back. Every caller here
// passes non-negative bounds (0 or 1 up to INT32_MAX or 10000), so they convert unchanged.
// --version accepts 0 here, while the narrower "2 or more" of FeedVersionProblem is a separate
// rule.
int64_t Number(const std::string& v, int64_t min, int64_t max) {
  return static_cast<int64_t>(ParseWhole(v, static_cast<uint64_t>(min), static_cast<uint64_t>(max)));
}

// Only the exact text "1" switches a key on; any other value erases it. A later setting can
// therefore switch off an earlier one, and switching on twice leaves a single entry. The set holds
// the [NewSetup] key names, not the option names.
void Switch(Command& c, const char* key, const std::string& v) {
  if (v == "1")
    F(c).on.insert(key);
  else
    F(c).on.erase(key);
}

// Builds a kSwitch row in the "feed" section with no value placeholder and the example "no". key
// is pasted in as a string literal, so the lambda captures nothing. The option/key pairs given to
// it repeat those listed by FeedFlags() in FeedRules.cpp.
#define FEED_FLAG(option, key, help)                                       \
  {                                                                        \
    option, 0, kForFeed, "feed", nullptr, "no", help, OptionKind::kSwitch, \
        [](Command& c, const std::string& v) { Switch(c, key, v); }        \
  }

}  // namespace

// --version and --stamp also set hasVersion/hasStamp, so an explicit value can be told apart from
// one never given. For the other options, an empty string or 0 in FeedOptions means "not given".
std::vector<OptionSpec> FeedOptionRows() {
  // clang-format off
  return {
    {"out", 0, kForFeed, "feed", "FILE", "app.info",
     "the update-info file to write (a notice goes beside it)", OptionKind::kOutputPath,
     [](Command& c, const std::string& v) { F(c).out = v; }},
    {"version", 0, kForFeed, "feed", "N", "2",
     "version number of the new package, 2 or more (VersionNew)", OptionKind::kText,
     [](Command& c, const std::string& v) { F(c).version = Number(v, 0, INT32_MAX); F(c).hasVersion = true; }},
    {"url", 0, kForFeed, "feed", "URL", "http://updates.example.com/app",
     "web folder the agents fetch the package and the notice from (http:// or https://)", OptionKind::kText,
     [](Command& c, const std::string& v) { F(c).url = v; }},
    {"name", 0, kForFeed, "feed", "NAME", "setup.exe",
     "the package's file name in that folder (default: PACKAGE's own name)", OptionKind::kText,
     [](Command& c, const std::string& v) { F(c).updateName = v; }},
    {"previous", 0, kForFeed, "feed", "FILE", "app.info",
     "the feed published before: the version must be above its VersionNew, the stamp above its Stamp",
     OptionKind::kInputPath,
     [](Command& c, const std::string& v) { F(c).previous = v; }},
    {"stamp", 0, kForFeed, "feed", "N", "1",
     "stamp of this feed, 1 to 2147483647 (default: minutes since 1970, from the clock or SOURCE_DATE_EPOCH)",
     OptionKind::kText,
     [](Command& c, const std::string& v) { F(c).stamp = Number(v, 0, INT32_MAX); F(c).hasStamp = true; }},
    {"valid-versions", 0, kForFeed, "feed", "LIST", "3,4",
     "installed versions that may take the update, e.g. 3,4 (default: all)", OptionKind::kText,
     [](Command& c, const std::string& v) { F(c).validVersions = v; }},
    {"program-name", 0, kForFeed, "feed", "TEXT", "Sample Product",
     "the product's name in the agent's prompts", OptionKind::kText,
     [](Command& c, const std::string& v) { F(c).programName = v; }},
    {"running-process", 0, kForFeed, "feed", "PATH", "<InstallDir>app.exe",
     "the program the agent ends before installing and may restart (path variables allowed)", OptionKind::kText,
     [](Command& c, const std::string& v) { F(c).runningProcess = v; }},
    {"shutdown", 0, kForFeed, "feed", "METHOD", "close",
     "how the agent ends that program: box (asks the user), close, quit, terminate or none", OptionKind::kText,
     [](Command& c, const std::string& v) {
         // The word is checked against FeedShutDownMethods() at parse time with an exact,
         // case-sensitive match, so "Close" is refused. The row stores the word ("quit"), not the
         // agent's text ("Using WM_QUIT").
         if (!ShutDownMethodText(v)) throw OptionValueError("needs box, close, quit, terminate or none, not \"" + v + "\"");
         F(c).shutdown = v;
     }},
    FEED_FLAG("ask-download", "RequestConfirmationBeforeDownload",
              "ask the user before downloading (and show the download and its errors)"),
    FEED_FLAG("ask-download-force", "RequestConfirmationBeforeDownloadForce",
              "with --ask-download: only tell the user, with no choice"),
    FEED_FLAG("ask-install", "RequestConfirmationBeforeInstall", "ask the user before installing"),
    FEED_FLAG("ask-install-force", "RequestConfirmationBeforeInstallForce",
              "with --ask-install: only tell the user, with no choice"),
    FEED_FLAG("background", "BackgroundUpdate", "install without showing the setup's windows"),
    FEED_FLAG("restart", "RestartProcess", "start the program again after the update"),
    FEED_FLAG("inform-finish", "InformFinish", "tell the user when the update is finished"),
    FEED_FLAG("remove-startup-shortcut", "RemoveStartUpShortcut", "delete the start-up shortcut after the update"),
    FEED_FLAG("remove-check-shortcut", "RemoveCheckForNewUpdateShortcut",
              "delete the check-for-updates shortcut after the update"),
    {"notice", 0, kForFeed, "feed", "FILE", "notice.txt",
     "show this text as a notice of the new version instead of updating", OptionKind::kInputPath,
     [](Command& c, const std::string& v) { F(c).notice = v; }},
    {"inform-url", 0, kForFeed, "feed", "URL", "http://www.example.com/download",
     "the address the notice's Download button opens (with --notice)", OptionKind::kText,
     [](Command& c, const std::string& v) { F(c).informUrl = v; }},
    {"notice-name", 0, kForFeed, "feed", "NAME", "setup.notice",
     "the notice's file name beside the feed (default: the package's name with .notice)", OptionKind::kText,
     [](Command& c, const std::string& v) { F(c).noticeName = v; }},
    {"notice-width", 0, kForFeed, "feed", "PIXELS", "360",
     "width of the notice window (default 360)", OptionKind::kText,
     [](Command& c, const std::string& v) { F(c).noticeWidth = Number(v, 1, 10000); }},
    {"notice-height", 0, kForFeed, "feed", "PIXELS", "360",
     "height of the notice window (default 360)", OptionKind::kText,
     [](Command& c, const std::string& v) { F(c).noticeHeight = Number(v, 1, 10000); }},
  };
  // clang-format on
}

}  // namespace pkgbuild
