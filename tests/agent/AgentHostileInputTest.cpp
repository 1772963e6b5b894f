// The agent against an update-info file, server or notice that wants harm: file names
// that reach the agent's own files, packages that must not replace anything or be held
// in memory, bodies beyond the limit or that name a file, and notice links that are no
// web address. After every case the agent's files and settings are as they were.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <unistd.h>

#include "AgentTestKit.h"
#include "AgentWorld.h"
#include "core/InstanceControl.h"
#include "update/DownloadRules.h"
#include "update/UpdateCheck.h"

namespace {

using fake::AgentLog;
using fake::AgentRig;
using fake::CheckNow;
using fake::kServer;
using fake::Only;

// The package name that the file-name cases would write to, and the name the transfer writes
// first; a sound package moves from the second to the first only after its token check.
const std::string kPackage = "C:\\App\\update.exe";
const std::string kStaged = "C:\\App\\update.exe.download";
// A server folder of its own for the offers in the file-name cases, so each hostile name would be
// fetched from there and not from kServer.
const char* kOffered = "http://updates.test/offered";

// The agent's own files besides the two settings files, as the installation left them.
const std::map<std::string, std::string> kAgentFiles = {
    {"C:\\App\\AppUpdate.exe", "the launcher"},
    {"C:\\App\\X_AppUpdate.exe", "the running agent"},
    {"C:\\App\\X_AppUpdate.log", "the agent log"},
    {"C:\\App\\product.exe", "the product"},
};

// Gives each of the agent's files a known content, so a later snapshot comparison shows whether
// any of them was deleted or overwritten.
void InstallAgentFiles(fake::AgentWorld& w) {
  for (const auto& [path, content] : kAgentFiles) w.SetFile(path, content);
}

// Every file of the machine but the update-info file, with the original-setup file as
// it is without the time of the last check (written by every check).
std::map<std::string, std::string> FilesButTheCheckTime(AgentRig& r) {
  // The keys of world.files are upper-cased paths, which is why the erase and the lookup below
  // upper-case the names first.
  std::map<std::string, std::string> files = r.world.files;
  files.erase(stub::AsciiUpper(fake::kInfoFile));
  // operator[] adds an empty original-setup entry if none exists; blanking both time keys makes
  // snapshots taken before and after a check equal, whatever time the check stamped.
  std::string& original = files[stub::AsciiUpper(fake::kOriginalFile)];
  original = fake::IniWrite(original, "OriginalSetup", "ProbeSecondsLast", "");
  original = fake::IniWrite(original, "OriginalSetup", "__ProbeSecondsLast", "");
  return files;
}

// The log line a check writes for its result, in the form of "GetOkToPerformAU = 6 - OK" from a
// full update cycle.
std::string Code(int code) {
  return "GetOkToPerformAU = " + std::to_string(code) + " - " + stub::UpdateCheckText(code);
}

// The files a package or notice could pass through: whole reads of them must not happen.
std::vector<std::string> WholeReadsOf(const fake::AgentWorld& w, const std::string& fragment) {
  // Matching ignores case, so a read of the same path in other letters counts as well; an empty
  // result means no such file was read whole.
  std::vector<std::string> out;
  for (const std::string& path : w.wholeReads)
    if (stub::AsciiFindNoCase(path, fragment) != std::string::npos) out.push_back(path);
  return out;
}

// Each hostile name is tried as a package name and as a notice name. The check must log the
// refusal with its reason, report kCheckSizeError, fetch nothing but the update-info file, and
// leave every file and the version as they were.
TEST(AgentHostileInput, FileNamesThatReachTheAgentsOwnFilesAreRefusedAndDeleteNothing) {
  const struct {
    const char* name;
    const char* reason;
  } cases[] = {
      {"app.info", "one of the agent's own files"},
      {"APP.ORIGINAL", "one of the agent's own files"},
      {"AppUpdate.exe", "one of the agent's own files"},
      {"x_appupdate.exe", "one of the agent's own files"},
      {"X_AppUpdate.log", "one of the agent's own files"},
      {"app.info.", "one of the agent's own files"},
      {"..\\app.info", "a path, not a plain file name"},
      {"C:\\App\\app.original", "names a drive or a stream"},
      {"sub\\update.exe", "a path, not a plain file name"},
      {"../update.exe", "a path, not a plain file name"},
      {"\\\\host\\share\\update.exe", "a path, not a plain file name"},
      {"update.exe:hidden", "names a drive or a stream"},
      {"C:update.exe", "names a drive or a stream"},
      {"..", "not a file name"},
      {"NUL", "a device name"},
      {"com1.exe", "a device name"},
      {"*.exe", "a character not allowed in a file name"},
  };
  // false offers the name in NameOfUpdateFile; true offers it in NameOfInformFile with AutoInform
  // switched on.
  for (const bool inform : {false, true}) {
    for (const auto& c : cases) {
      const std::string label = std::string(inform ? "notice " : "package ") + c.name;
      AgentLog log;
      AgentRig r;
      // A notice with the agent's own token, so that only the name can be the reason for a
      // refusal.
      const std::string notice = "x|" + r.world.ownToken + "|a|b|Hi";
      // The server would hand out whatever it is asked for, in a folder of its own.
      const std::string offered = std::string("DownloadURL_UPDATE=") + kOffered + "\r\n";
      // SizeOfInformFile states the notice's real size, so the size cannot be the reason for a
      // refusal either.
      if (inform)
        r.OfferUpdate(offered, std::string("[General]\r\nAutoInform=1\r\n[AutoInform]\r\nNameOfInformFile=") + c.name +
                                   "\r\nSizeOfInformFile=" + std::to_string(notice.size()) + "\r\n");
      else
        r.OfferUpdate(offered + "NameOfUpdateFile=" + c.name + "\r\n");
      // The server does hold a file under the hostile name, so the agent must refuse before it
      // asks for the file.
      r.world.web[std::string(kOffered) + "/" + c.name] =
          inform ? notice : fake::AgentWorld::PackageWithToken(r.world.ownToken);
      InstallAgentFiles(r.world);
      const auto before = FilesButTheCheckTime(r);
      CheckNow(r);
      // Exactly one result line is logged, and it is the size error.
      EXPECT_EQ(log.Containing("GetOkToPerformAU"), std::vector<std::string>{Code(stub::kCheckSizeError)}) << label;
      EXPECT_EQ(log.Containing("Refused file name: "),
                std::vector<std::string>{std::string("Refused file name: ") + c.name + " - " + c.reason})
          << label;
      // Of all transfers and file operations, only the fetch of the update-info file happens: no
      // size query, no download, and no delete, copy, move or run.
      EXPECT_EQ(Only(r.world.events, {"get", "size", "delete", "copy", "move", "run", "notice", "post to"}),
                std::vector<std::string>{std::string("get ") + kServer + "/app.info"})
          << label;
      EXPECT_EQ(FilesButTheCheckTime(r), before) << label;
      EXPECT_EQ(r.Original("VersionOriginal"), "4") << label;
      EXPECT_EQ(r.Original("Stamp"), "1") << label << ": the update was not acted on";

      // Asked directly, the steps after the check refuse the name as well.
      r.world.SetFile(fake::kInfoFile, r.world.web[std::string(kServer) + "/app.info"]);
      // Clears the events so that only the direct calls below are checked.
      r.world.events.clear();
      EXPECT_FALSE(inform ? r.agent->PerformAutoInform() : r.agent->PerformAutoUpdate()) << label;
      std::string error;
      EXPECT_FALSE(r.agent->DownloadFileAU(kOffered, c.name, inform ? stub::kNoticeFile : stub::kPackageFile, error))
          << label;
      EXPECT_EQ(error, std::string(c.name) + " --- Error downloading file (refused file name)") << label;
      EXPECT_EQ(Only(r.world.events, {"get", "size", "delete", "copy", "move", "run", "notice", "confirm"}),
                std::vector<std::string>{})
          << label;
      // Three refusals in all: one from the check and one from each of the two direct calls. Each
      // case starts with an empty log, because every AgentLog recreates its folder.
      EXPECT_EQ(log.Containing("Refused file name: ").size(), 3u) << label;
    }
  }
}

// The name "app" shares the stem of app.info and app.original without being either of them. It is
// downloaded as app.download, moved, run and deleted, and the agent's own files stay as they were.
TEST(AgentHostileInput, ANameThatMerelyBeginsLikeTheAgentsFilesTouchesOnlyItself) {
  AgentRig r;
  r.OfferUpdate("NameOfUpdateFile=app\r\n");
  r.world.web[std::string(kServer) + "/app"] = fake::AgentWorld::PackageWithToken(r.world.ownToken);
  InstallAgentFiles(r.world);
  CheckNow(r);
  EXPECT_EQ(
      Only(r.world.events, {"get", "move", "run", "delete"}),
      (std::vector<std::string>{std::string("get ") + kServer + "/app.info",
                                std::string("get ") + kServer + "/app -> C:\\App\\app.download",
                                "move C:\\App\\app.download -> C:\\App\\app",
                                "run C:\\App\\app | AppUpdate.exe | shown | /OriginalInfoFile=\"C:\\App\\app.info\"",
                                "delete C:\\App\\app"}));
  for (const auto& [path, content] : kAgentFiles) EXPECT_EQ(r.world.File(path), content) << path;
  // Version 5 is the offered one, so the update was installed.
  EXPECT_EQ(r.Original("VersionOriginal"), "5");
  EXPECT_EQ(r.world.File(fake::kInfoFile), r.world.web[std::string(kServer) + "/app.info"]);
}

// For web and folder sources, a package with the agent's token replaces the user's file through
// one move of the staged file. A foreign token leaves the user's file alone. In no case is the
// package read whole.
TEST(AgentHostileInput, APackageReplacesItsTargetOnlyAfterTheCheckAndIsNeverHeldWhole) {
  const std::string userFile = "the user's own update.exe";
  const struct {
    const char* name;
    bool fromFolder;
    bool foreign;
  } cases[] = {
      {"web, sound", false, false},
      {"web, foreign token", false, true},
      {"folder, sound", true, false},
      {"folder, foreign token", true, true},
  };
  for (const auto& c : cases) {
    AgentRig r;
    r.OfferUpdate(c.fromFolder ? "DownloadURL_UPDATE=C:\\Updates\r\n" : "");
    // TokenScramble of another text gives a token that is not the agent's own.
    const std::string package =
        fake::AgentWorld::PackageWithToken(c.foreign ? pkg::TokenScramble("another") : r.world.ownToken);
    r.world.web[std::string(kServer) + "/update.exe"] = package;
    // The folder cases copy the package from C:\Updates instead of fetching it.
    if (c.fromFolder) r.world.SetFile("C:\\Updates\\update.exe", package);
    r.world.SetFile(fake::kInfoFile, r.world.web[std::string(kServer) + "/app.info"]);
    // A file of the user's already sits at the target name.
    r.world.SetFile(kPackage, userFile);
    std::string error;
    EXPECT_EQ(r.agent->DownloadFileAU(c.fromFolder ? "C:\\Updates" : kServer, "update.exe", stub::kPackageFile, error),
              !c.foreign)
        << c.name;
    // A refused package leaves the user's file untouched, while an accepted one replaces it.
    EXPECT_EQ(r.world.File(kPackage), c.foreign ? userFile : package) << c.name;
    // The staged file never remains: it is moved away when the package is sound and removed when
    // it is refused.
    EXPECT_FALSE(r.world.HasFile(kStaged)) << c.name;
    EXPECT_EQ(Only(r.world.events, {"move"}),
              c.foreign ? std::vector<std::string>{} : std::vector<std::string>{"move " + kStaged + " -> " + kPackage})
        << c.name;
    EXPECT_EQ(WholeReadsOf(r.world, "update.exe"), std::vector<std::string>{}) << c.name;
    // Only a foreign package's head is read, and only from the staged copy.
    EXPECT_EQ(r.world.headReads, c.foreign ? std::vector<std::string>{kStaged} : std::vector<std::string>{})
        << c.name << ": of a refused package only the head is looked at";
    if (!c.fromFolder) {
      // Packages are fetched with no size limit, unlike the update-info file and notices.
      EXPECT_EQ(r.world.webLimits[std::string(kServer) + "/update.exe"], stub::kNoTransferLimit) << c.name;
    }
  }
}

// Texts of exactly kMaxUpdateTextBytes are accepted and one byte more is refused. This holds for
// the update-info file from the web or the test folder, and for notices from the web or a folder.
// After a refusal the agent can still check again.
TEST(AgentHostileInput, UpdateInfoFilesAndNoticesBeyondTheLimitFailAndTheAgentGoesOn) {
  const std::uint64_t cap = stub::kMaxUpdateTextBytes;
  // Text that is no ini file: read, it gives "not higher" (3); refused, "not fetched" (0).
  const auto filler = [](std::uint64_t size) { return std::string(static_cast<std::size_t>(size), 'A'); };
  const struct {
    const char* name;
    bool testMode;
    std::uint64_t size;
    int code;
  } infoCases[] = {
      {"web, at the limit", false, cap, 3},
      {"web, one byte over", false, cap + 1, 0},
      {"folder, at the limit", true, cap, 3},
      {"folder, one byte over", true, cap + 1, 0},
  };
  for (const auto& c : infoCases) {
    AgentLog log;
    AgentRig r;
    // The default offer; its update-info body is replaced by filler on the next line.
    r.OfferUpdate();
    r.world.web[std::string(kServer) + "/app.info"] = filler(c.size);
    // The test folder gets the same filler, which is read only in the test-mode cases.
    r.world.SetFile("C:\\Tests\\app.info", filler(c.size));
    r.world.SetTestMode(c.testMode, "C:\\Tests");
    CheckNow(r);
    EXPECT_EQ(log.Containing("GetOkToPerformAU"), std::vector<std::string>{Code(c.code)}) << c.name;
    if (c.testMode) {
      // A file within the limit is read whole once; a file over it is refused from its size alone.
      EXPECT_EQ(WholeReadsOf(r.world, "C:\\Tests\\app.info").size(), c.code == 0 ? 0u : 1u)
          << c.name << ": a file over the limit is not read at all";
    } else {
      // For the web, the limit is handed to the transfer itself.
      EXPECT_EQ(r.world.webLimits[std::string(kServer) + "/app.info"], cap) << c.name;
    }
    // A refused body leaves the update-info file empty; an accepted one is stored as fetched.
    EXPECT_EQ(r.world.File(fake::kInfoFile).size(), c.code == 0 ? 0u : c.size) << c.name;
    EXPECT_EQ(r.Original("VersionOriginal"), "4") << c.name;
    // The agent goes on: the next check works as ever.
    r.world.web[std::string(kServer) + "/app.info"] = "[NewSetup]\r\nVersionNew=1\r\n";
    r.world.SetFile("C:\\Tests\\app.info", "[NewSetup]\r\nVersionNew=1\r\n");
    // CheckNow followed by one tick starts a check without resetting tickCount.
    r.agent->Control(stub::kMsgAgent, stub::kCommandCheckNow, 0);
    r.agent->AgentTimerTick();
    EXPECT_EQ(log.Containing("GetOkToPerformAU").back(), Code(stub::kCheckNotNewer)) << c.name;
  }

  const struct {
    const char* name;
    bool fromFolder;
    bool overLimit;
  } noticeCases[] = {
      {"web notice at the limit", false, false},
      {"web notice one byte over", false, true},
      {"folder notice at the limit", true, false},
      {"folder notice one byte over", true, true},
  };
  for (const auto& c : noticeCases) {
    AgentRig r;
    const std::string head = "x|" + r.world.ownToken + "|a|b|";
    // The total length is head.size() + cap - head.size(), that is cap bytes, plus one in the
    // over-limit cases.
    const std::string notice = head + filler(cap - head.size() + (c.overLimit ? 1 : 0));
    // SizeOfInformFile matches the notice, so only the limit decides.
    r.OfferUpdate(c.fromFolder ? "DownloadURL_UPDATE=C:\\Updates\r\n" : "",
                  "[General]\r\nAutoInform=1\r\n[AutoInform]\r\nNameOfInformFile=notice.txt\r\nSizeOfInformFile=" +
                      std::to_string(notice.size()) + "\r\n");
    r.world.web[std::string(kServer) + "/notice.txt"] = notice;
    // This copy is used when the offer names C:\Updates as its folder.
    r.world.SetFile("C:\\Updates\\notice.txt", notice);
    CheckNow(r);
    // Exactly one notice is shown within the limit, and none over it.
    EXPECT_EQ(r.world.EventsStartingWith("notice").size(), c.overLimit ? 0u : 1u) << c.name;
    EXPECT_EQ(r.Original("VersionOriginal"), c.overLimit ? "4" : "5") << c.name;
    // No staged notice file is left in either case.
    EXPECT_FALSE(r.world.HasFile("C:\\App\\notice.txt.download")) << c.name;
    EXPECT_EQ(r.world.HasFile("C:\\App\\notice.txt"), !c.overLimit) << c.name;
    if (!c.fromFolder) {
      EXPECT_EQ(r.world.webLimits[std::string(kServer) + "/notice.txt"], cap) << c.name;
    }
    // A notice over the limit in a folder is refused without being read whole.
    if (c.fromFolder && c.overLimit) {
      EXPECT_EQ(WholeReadsOf(r.world, "notice.txt"), std::vector<std::string>{}) << c.name;
    }
  }
}

// A body is text, never the name of a file to open: here a file that holds an error page,
// which would make the update-info file count as not fetched.
TEST(AgentHostileInput, AFetchedBodyThatNamesAFileIsNotOpened) {
  // mkstemp replaces the six X's with a unique name and opens the file.
  char path[] = "/tmp/keb_agent_page_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const std::string page = "<html><head><title>404 Not Found</title></head></html>";
  ASSERT_EQ(write(fd, page.data(), page.size()), static_cast<ssize_t>(page.size()));
  close(fd);
  // One body is the path of that real file and the other a network path; both must be stored as
  // text.
  for (const std::string& body : {std::string(path), std::string("\\\\host\\share\\page.html")}) {
    AgentLog log;
    AgentRig r;
    r.OfferUpdate();
    r.world.web[std::string(kServer) + "/app.info"] = body;
    CheckNow(r);
    // Taken as text, neither body is an ini offer, so the check reports "not higher" rather than
    // "not fetched".
    EXPECT_EQ(log.Containing("GetOkToPerformAU"), std::vector<std::string>{Code(stub::kCheckNotNewer)}) << body;
    // The update-info file holds the body string itself, not the page's content.
    EXPECT_EQ(r.world.File(fake::kInfoFile), body);
  }
  std::remove(path);
}

// Only http and https links, in any case, are passed to the notice. Drive paths, network paths,
// file and other schemes, and an http link followed by a quote and added arguments are dropped and
// logged.
TEST(AgentHostileInput, TheNoticeOpensOnlyWebLinks) {
  const struct {
    const char* link;
    bool opened;
  } cases[] = {
      {"http://example.test/download", true},
      {"HTTPS://example.test/get?v=5", true},
      {"C:\\Windows\\System32\\calc.exe", false},
      {"\\\\host\\share\\setup.exe", false},
      {"file:///C:/Windows/notepad.exe", false},
      {"ms-settings:privacy", false},
      {"http://example.test/\" --user-data-dir=C:\\x", false},
  };
  // Each link is tried once with a notice text and once with an empty text.
  for (const bool withText : {true, false}) {
    for (const auto& c : cases) {
      const std::string label = std::string(withText ? "text, " : "no text, ") + c.link;
      AgentLog log;
      AgentRig r;
      // The text is whatever follows the token and the fields around it.
      const std::string notice = "x|" + r.world.ownToken + "|a|b|" + (withText ? "Version 5" : "");
      // DownloadURL_INFORM carries the link under test.
      r.OfferUpdate("",
                    "[General]\r\nAutoInform=1\r\n[AutoInform]\r\nNameOfInformFile=notice.txt\r\n"
                    "SizeOfInformFile=" +
                        std::to_string(notice.size()) + "\r\nDownloadURL_INFORM=" + c.link + "\r\n");
      r.world.web[std::string(kServer) + "/notice.txt"] = notice;
      CheckNow(r);
      // A refused link reaches the notice as an empty string.
      const std::string shownLink = c.opened ? c.link : "";
      // The notice request has the form title|button|width x height|link|text. The size is 360x360
      // because no AutoInformW is given.
      EXPECT_EQ(r.world.EventsStartingWith("notice"),
                std::vector<std::string>{"notice New Version|Download|360x360|" + shownLink + "|" +
                                         (withText ? "Version 5" : "")})
          << label;
      EXPECT_EQ(log.Containing("Notice link not opened: "),
                c.opened ? std::vector<std::string>{}
                         : std::vector<std::string>{std::string("Notice link not opened: ") + c.link})
          << label;
      // Nothing at all is shown for no text and a refused link: the version stays.
      const bool shown = withText || c.opened;
      // The version is raised only when the notice showed something.
      EXPECT_EQ(r.Original("VersionOriginal"), shown ? "5" : "4") << label;
      EXPECT_EQ(log.Containing("PerformAutoInform() - END "),
                std::vector<std::string>{std::string("PerformAutoInform() - END ") + (shown ? "TRUE" : "FALSE")})
          << label;
    }
  }
}

}  // namespace
