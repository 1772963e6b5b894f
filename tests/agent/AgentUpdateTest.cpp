// What the agent does with an update it found: download, package check, prompts, ending
// the running program, installing, restarting; the notice; and bad input on the way.
#include <gtest/gtest.h>

#include "AgentLog.h"
#include "AgentWorld.h"
#include "NoticeScramble.h"
#include "core/InstanceControl.h"
#include "update/UpdateCheck.h"
#include "util/DebugLog.h"

namespace {

using fake::AgentRig;
using fake::kProduct;
using fake::kServer;

const std::string kPackage = "C:\\App\\update.exe";
// The run of the package: its path, the launcher name, shown or hidden, and the argument naming
// the update-info file.
const std::string kRun = "run C:\\App\\update.exe | AppUpdate.exe | shown | /OriginalInfoFile=\"C:\\App\\app.info\"";
const std::string kRestartProduct = "start C:\\App\\product.exe";
// Starts a new agent, hidden, with /TRANSIENT carrying the override text; eight 255 entries mean
// no override is set.
const std::string kNewAgent =
    "start hidden C:\\App\\AppUpdate.exe /_ZZ=99 /WAIT=10 /TRANSIENT=|255|255|255|255|255|255|255|255|";

// Keeps, in order, the events that begin with any of the prefixes. The break adds each event at
// most once, even when two prefixes match.
std::vector<std::string> Only(const std::vector<std::string>& events, std::initializer_list<const char*> prefixes) {
  std::vector<std::string> out;
  for (const std::string& e : events)
    for (const char* p : prefixes)
      if (e.compare(0, std::string(p).size(), p) == 0) {
        out.push_back(e);
        break;
      }
  return out;
}

// Runs one check at the next tick.
void CheckNow(AgentRig& r) {
  // tickCount 0 makes the next tick run a check.
  r.agent->State().tickCount = 0;
  r.agent->AgentTimerTick();
}

// The agent's texts for the prompts: each names its key and shows PROG_NAME.
const char* kPromptTexts =
    "[AutoUpdate]\r\ns11=11 PROG_NAME|\r\ns12=12|\r\ns13=13|\r\ns14=14 PROG_NAME\r\ns15=15 PROG_NAME\r\n"
    "s16=16 PROG_NAME|\r\ns17=17 PROG_NAME\r\ns18=18\r\ns19=19\r\ns20=20 PROG_NAME\r\n";

void AddPromptTexts(AgentRig& r) {
  // Appended after the existing sections, so [AutoUpdate] becomes a section of its own.
  r.world.SetFile(fake::kOriginalFile, r.world.File(fake::kOriginalFile) + kPromptTexts);
}

// One scheduled check runs the whole update: fetch, size query, download, closing the product,
// running and deleting the package, restarting the product, starting a new agent and destroying
// the window.
TEST(AgentUpdate, FullCycleInOrderAndTheRestarts) {
  AgentLog log;
  AgentRig r;
  r.OfferUpdate();
  // Registration makes the agent post its progress; clearing the events drops the reply to the
  // registration.
  r.agent->Control(stub::kMsgLocal, 0x99, 0x8001);
  r.world.events.clear();
  CheckNow(r);
  // Each pair of posts with 40, 41 and 42 brackets one stage: the update-info fetch, the download
  // and the run.
  EXPECT_EQ(Only(r.world.events, {"post", "get", "size", "run", "delete", "start", "destroy", "wait 1000"}),
            (std::vector<std::string>{
                "post 153 32769 40 1",
                std::string("get ") + kServer + "/app.info",
                "post 153 32769 40 2",
                std::string("size ") + kServer + "/update.exe",
                "post 153 32769 41 1",
                std::string("get ") + kServer + "/update.exe -> C:\\App\\update.exe",
                "post 153 32769 41 2",
                "post to C:\\App\\product.exe 16 15 255",
                "post 153 32769 42 1",
                kRun,
                "post 153 32769 42 2",
                "delete C:\\App\\update.exe",
                kRestartProduct,
                kNewAgent,
                "wait 1000",
                "destroy window",
            }));
  EXPECT_EQ(r.Original("VersionOriginal"), "5");
  // Version and stamp are both taken from the offer.
  EXPECT_EQ(r.Original("Stamp"), "2");
  EXPECT_EQ(r.Original("ReAskSecondsLast"), std::to_string(stub::SecondsSince1899(r.world.now)));
  EXPECT_FALSE(r.world.HasFile(kPackage));
  EXPECT_EQ(r.agent->State().activity, stub::kActivityIdle);
  EXPECT_EQ(log.Containing("GetOkToPerformAU"), std::vector<std::string>{"GetOkToPerformAU = 6 - OK"});
  EXPECT_EQ(log.Containing("Shut Down Process() - START"),
            std::vector<std::string>{"Shut Down Process() - START  (C:\\App\\product.exe)  Method: Using WM_CLOSE"});
  // TestMode=FALSE is logged twice; each other line is logged once.
  for (const char* line : {"TestMode=FALSE", "Download START: http://updates.test/app\\update.exe",
                           "Download END:   http://updates.test/app\\update.exe", "Shut Down Process() - END",
                           "PerformAutoUpdate() - END    Result=TRUE", ".. PostMessage(WM_DESTROY)"})
    EXPECT_EQ(log.Containing(line).size(), line[0] == 'T' ? 2u : 1u) << line;
  // The logged command is kNewAgent without its 13-character prefix "start hidden ".
  EXPECT_EQ(log.Containing(".. WinExec - "), std::vector<std::string>{".. WinExec - " + kNewAgent.substr(13)});
}

// ShutDownProcess is called directly with each method named by ShutDownMethod. It returns true
// only when the program was running and ended, and it fills in the program path.
TEST(AgentUpdate, EachShutDownMethod) {
  const struct {
    const char* method;
    fake::Program program;
    bool running;        // the program runs when the update starts
    const char* action;  // what is asked of the system to end it
    unsigned waitedMs;
    bool restart;
  } cases[] = {
      {"Using WM_CLOSE", {}, true, "post to C:\\App\\product.exe 16 15 255", 0, true},
      {"Using WM_QUIT", {}, true, "post to C:\\App\\product.exe 18 15 255", 0, true},
      {"Using Terminate Process", {}, true, "terminate C:\\App\\product.exe", 0, true},
      // A window that ignores WM_CLOSE: one second, then the installation goes on.
      {"Using WM_CLOSE", {true, false, true, true}, true, "post to C:\\App\\product.exe 16 15 255", 1000, false},
      {"Using WM_QUIT", {true, true, false, true}, true, "post to C:\\App\\product.exe 18 15 255", 1000, false},
      {"Don't Shut Down", {}, true, nullptr, 0, false},
      {"using wm_close", {}, true, nullptr, 1000, false},  // names are exact
      {"Using WM_CLOSE", {}, false, "post to C:\\App\\product.exe 16 15 255", 0, false},
  };
  for (const auto& c : cases) {
    AgentRig r;
    r.OfferUpdate(std::string("ShutDownMethod=") + c.method + "\r\n");
    // Program entries are keyed by upper-cased path.
    r.world.programs[stub::AsciiUpper(kProduct)] = c.program;
    r.world.programs[stub::AsciiUpper(kProduct)].running = c.running;
    r.world.SetFile(fake::kInfoFile, r.world.web[std::string(kServer) + "/app.info"]);
    std::string program;
    const bool restart = r.agent->ShutDownProcess(program);
    EXPECT_EQ(program, kProduct) << c.method;
    EXPECT_EQ(restart, c.restart) << c.method;
    // 16 and 18 in the posts are the Windows message numbers of WM_CLOSE and WM_QUIT.
    EXPECT_EQ(Only(r.world.events, {"post to", "terminate"}),
              c.action ? std::vector<std::string>{c.action} : std::vector<std::string>{})
        << c.method;
    // A window that does not end costs a 1000 ms wait. An unknown method name also waits 1000 ms
    // without acting.
    EXPECT_EQ(r.world.WaitedMs(), c.waitedMs) << c.method;
  }
}

// When the product ignores WM_CLOSE, the package still runs and a new agent starts, but the
// product is not restarted.
TEST(AgentUpdate, ProgramThatIgnoresCloseIsUpdatedWithoutRestart) {
  AgentRig r;
  r.OfferUpdate();
  r.world.programs[stub::AsciiUpper(kProduct)].endsOnClose = false;
  CheckNow(r);
  EXPECT_EQ(Only(r.world.events, {"run", "start"}), (std::vector<std::string>{kRun, kNewAgent}));
  EXPECT_EQ(r.Original("VersionOriginal"), "5");
}

// With the message-box method the agent keeps showing s15 until the product has stopped. Here the
// third box ends it, and the product is then restarted.
TEST(AgentUpdate, MessageBoxMethodAsksUntilTheProgramHasEnded) {
  AgentRig r;
  r.OfferUpdate("ShutDownMethod=Issue a Message Box\r\n");
  AddPromptTexts(r);
  int boxes = 0;
  r.world.onBox = [&](const stub::AgentBox&) {
    if (++boxes == 3) r.world.programs[stub::AsciiUpper(kProduct)].running = false;  // the user closes it
  };
  CheckNow(r);
  EXPECT_EQ(r.world.EventsStartingWith("attention"),
            std::vector<std::string>(3, "attention 0 Attention: 15 product.exe"));
  EXPECT_EQ(Only(r.world.events, {"run", "start"}), (std::vector<std::string>{kRun, kRestartProduct, kNewAgent}));
}

// Download confirmation shows s11 with s12, or with s13 when install confirmation follows as s14.
// A Force flag turns the question into a notice that a no cannot stop: s18, s19 when install is
// also asked, or s20 for install. Force without its confirmation flag asks nothing. A user-asked
// check skips the prompts and ends with s16|s17, as InformFinish does with a restart; without a
// restart it shows s16 alone.
TEST(AgentUpdate, PromptsFollowTheConfirmationFlags) {
  const struct {
    const char* name;
    const char* flags;  // [NewSetup] lines
    bool interactive;
    std::deque<bool> answers;
    std::vector<std::string> boxes;
    bool runs;
  } cases[] = {
      {"no confirmation", "", false, {}, {}, true},
      {"download", "RequestConfirmationBeforeDownload=1\r\n", false, {}, {"confirm 0 Confirm: 11 Product|12|"}, true},
      {"download declined",
       "RequestConfirmationBeforeDownload=1\r\n",
       false,
       {false},
       {"confirm 0 Confirm: 11 Product|12|"},
       false},
      {"download and install",
       "RequestConfirmationBeforeDownload=1\r\nRequestConfirmationBeforeInstall=1\r\n",
       false,
       {},
       {"confirm 0 Confirm: 11 Product|13|", "confirm 0 Confirm: 14 Product"},
       true},
      {"install declined",
       "RequestConfirmationBeforeInstall=1\r\n",
       false,
       {false},
       {"confirm 0 Confirm: 14 Product"},
       false},
      {"forced download notice",
       "RequestConfirmationBeforeDownload=1\r\nRequestConfirmationBeforeDownloadForce=1\r\n",
       false,
       {false},
       {"attention 2 Attention: 11 Product|18"},
       true},
      {"forced download, install asked",
       "RequestConfirmationBeforeDownload=1\r\nRequestConfirmationBeforeDownloadForce=1\r\n"
       "RequestConfirmationBeforeInstall=1\r\n",
       false,
       {},
       {"attention 2 Attention: 11 Product|19", "confirm 0 Confirm: 14 Product"},
       true},
      {"force alone asks nothing", "RequestConfirmationBeforeDownloadForce=1\r\n", false, {}, {}, true},
      {"forced install notice",
       "RequestConfirmationBeforeInstall=1\r\nRequestConfirmationBeforeInstallForce=1\r\n",
       false,
       {false},
       {"attention 2 Attention: 20 Product"},
       true},
      {"the user asked: no prompts, a finish question",
       "RequestConfirmationBeforeDownload=1\r\nRequestConfirmationBeforeInstall=1\r\n",
       true,
       {},
       {"confirm 1 Confirm: 16 Product|17 Product"},
       true},
      {"finish message with restart",
       "InformFinish=1\r\n",
       false,
       {},
       {"confirm 1 Confirm: 16 Product|17 Product"},
       true},
      {"finish message without restart",
       "InformFinish=1\r\nRestartProcess=0\r\n",
       false,
       {},
       {"attention 1 Attention: 16 Product|"},
       true},
  };
  for (const auto& c : cases) {
    AgentRig r;
    r.OfferUpdate(c.flags);
    AddPromptTexts(r);
    r.world.SetFile(fake::kInfoFile, r.world.web[std::string(kServer) + "/app.info"]);
    // With an empty answer list, questions count as yes, as the cases that run despite prompts
    // show.
    r.world.answers = c.answers;
    // Marks the check as one the user asked for.
    if (c.interactive) r.agent->State().checkKind = stub::kCheckInteractive;
    // PerformAutoUpdate returns whether the package was run.
    EXPECT_EQ(r.agent->PerformAutoUpdate(), c.runs) << c.name;
    EXPECT_EQ(Only(r.world.events, {"confirm", "attention"}), c.boxes) << c.name;
    EXPECT_EQ(r.world.EventsStartingWith("run").size(), c.runs ? 1u : 0u) << c.name;
    EXPECT_FALSE(r.world.HasFile(kPackage)) << c.name;  // also when the installation was declined
  }
}

// The override text replaces the file's flags. There is no download question although the file
// asks for one, the run is hidden although BackgroundUpdate=0, and the same text is handed on to
// the new agent.
TEST(AgentUpdate, TransientOverridesReplaceTheFileFlagsAndTravelToTheNewAgent) {
  AgentRig r;
  r.OfferUpdate("RequestConfirmationBeforeDownload=1\r\nBackgroundUpdate=0\r\nRestartProcess=1\r\n");
  r.settings.Overrides().Parse("|255|0|255|1|255|0|255|255|");
  CheckNow(r);
  EXPECT_TRUE(r.world.EventsStartingWith("confirm").empty());
  EXPECT_EQ(Only(r.world.events, {"run", "start"}),
            (std::vector<std::string>{
                "run C:\\App\\update.exe | AppUpdate.exe | hidden | /OriginalInfoFile=\"C:\\App\\app.info\"",
                "start hidden C:\\App\\AppUpdate.exe /_ZZ=99 /WAIT=10 /TRANSIENT=|255|0|255|1|255|0|255|255|"}));
}

// A package run that fails keeps VersionOriginal at 4 but stores the stamp, removes the package
// and restarts the product. The finish message and the new agent are skipped.
TEST(AgentUpdate, FailedInstallationKeepsTheVersionButCleansUpAndRestarts) {
  AgentRig r;
  r.OfferUpdate("InformFinish=1\r\n");
  r.world.packageRunSucceeds = false;
  CheckNow(r);
  EXPECT_EQ(r.Original("VersionOriginal"), "4");
  EXPECT_EQ(r.Original("Stamp"), "2");  // this update was acted on
  EXPECT_FALSE(r.world.HasFile(kPackage));
  EXPECT_EQ(Only(r.world.events, {"start", "confirm", "attention", "destroy"}),
            std::vector<std::string>{kRestartProduct});  // no finish message, no new agent
}

// A shut-down message with 100 sets remainingTicks, and then no new agent is started after the
// update.
TEST(AgentUpdate, NoNewAgentWhenALimitWasSet) {
  AgentRig r;
  r.OfferUpdate();
  r.agent->Control(stub::kMsgShutDown, 100, 0);
  CheckNow(r);
  EXPECT_EQ(Only(r.world.events, {"start", "destroy"}), std::vector<std::string>{kRestartProduct});
}

// A TargetDir with a blank makes the product restart quoted. A second agent with such a program
// folder quotes the path of AppUpdate.exe as well.
TEST(AgentUpdate, RestartCommandsQuoteFoldersWithBlanks) {
  AgentRig r;
  r.OfferUpdate();
  r.world.SetFile(fake::kOriginalFile,
                  "[OriginalSetup]\r\nVersionOriginal=4\r\n[Directories]\r\nTargetDir=C:\\My App\r\n");
  r.world.programs.clear();
  r.world.programs[stub::AsciiUpper("C:\\My App\\product.exe")] = fake::Program{};
  CheckNow(r);
  EXPECT_EQ(r.world.EventsStartingWith("start \""), std::vector<std::string>{"start \"C:\\My App\\product.exe\""});

  // A copy of the identity with a changed folder, for a second agent on the same world.
  stub::AgentIdentity identity = r.agent->Identity();
  identity.programFolder = "C:\\My App\\";
  stub::UpdateAgent agent(r.world, r.settings, r.variables, identity);
  r.world.events.clear();
  agent.ReStartAutoUpdateExe();
  EXPECT_EQ(
      r.world.EventsStartingWith("start"),
      std::vector<std::string>{
          "start hidden \"C:\\My App\\AppUpdate.exe\" /_ZZ=99 /WAIT=10 /TRANSIENT=|255|255|255|255|255|255|255|255|"});
}

// A failed download ends PerformAutoUpdate with false and leaves the product running. A box
// appears only when RequestConfirmationBeforeDownload is set, and its text names the cause: unable
// to download, aborted, or file not found in a folder.
TEST(AgentUpdate, DownloadFailuresAreToldOnlyWhenTheUserIsAsked) {
  const struct {
    const char* name;
    const char* newSetup;
    std::function<void(fake::AgentWorld&)> change;
    const char* message;  // nullptr: no box
  } cases[] = {
      {"web", "RequestConfirmationBeforeDownload=1\r\n",
       [](fake::AgentWorld& w) { w.web.erase(std::string(kServer) + "/update.exe"); },
       "attention 0 Attention: http://updates.test/app\\update.exe<P><P>Unable to Download File!"},
      {"web, not asked", "", [](fake::AgentWorld& w) { w.web.erase(std::string(kServer) + "/update.exe"); }, nullptr},
      {"aborted", "RequestConfirmationBeforeDownload=1\r\n", [](fake::AgentWorld& w) { w.transferIsAborted = true; },
       "attention 0 Attention: File Download Aborted!"},
      {"ended short", "RequestConfirmationBeforeDownload=1\r\n",
       [](fake::AgentWorld& w) { w.transferEndsShort = true; },
       "attention 0 Attention: http://updates.test/app\\update.exe<P><P>Unable to Download File!"},
      {"folder", "DownloadURL_UPDATE=C:\\Updates\\\r\nRequestConfirmationBeforeDownload=1\r\n",
       [](fake::AgentWorld&) {}, "attention 0 Attention: C:\\Updates\\update.exe<P><P>File not Found!"},
      {"network folder", "DownloadURL_UPDATE=\\\\srv\\upd\r\nRequestConfirmationBeforeDownload=1\r\n",
       [](fake::AgentWorld&) {}, "attention 0 Attention: \\\\srv\\upd\\update.exe<P><P>File not Found!"},
  };
  for (const auto& c : cases) {
    AgentRig r;
    r.OfferUpdate(c.newSetup);
    r.world.SetFile(fake::kInfoFile, r.world.web[std::string(kServer) + "/app.info"]);
    // A package of an earlier download lies in the agent's folder: it must not be taken.
    r.world.SetFile(kPackage, fake::AgentWorld::PackageWithToken(r.world.ownToken));
    // Applies this case's cause of failure to the world.
    c.change(r.world);
    EXPECT_FALSE(r.agent->PerformAutoUpdate()) << c.name;
    EXPECT_EQ(Only(r.world.events, {"attention", "error"}),
              c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{})
        << c.name;
    EXPECT_TRUE(r.world.EventsStartingWith("run").empty()) << c.name;
    EXPECT_TRUE(r.world.EventsStartingWith("post to").empty()) << c.name;  // the program keeps running
  }
}

// A foreign token, a token with one changed character, a program without a token and an error page
// are each refused with one error box and one ERROR log line; nothing is run or left behind.
TEST(AgentUpdate, PackageCheckRefusesForeignAndDamagedTokens) {
  const std::string page = "<html><head><title>404 Not Found</title></head><body>nope</body></html>";
  const struct {
    const char* name;
    std::function<std::string(const std::string& ownToken)> package;
    const char* error;
  } cases[] = {
      {"foreign token", [](const std::string&) { return fake::AgentWorld::PackageWithToken(pkg::TokenScramble("x")); },
       "error 0 Error: Bad Secret Token!"},
      {"damaged token",
       [](const std::string& own) {
         std::string bad = own;
         // Changes the character at index 5, so the token differs in one place only.
         bad[5] = bad[5] == 'a' ? 'b' : 'a';
         return fake::AgentWorld::PackageWithToken(bad);
       },
       "error 0 Error: Bad Secret Token!"},
      {"no package", [](const std::string&) { return std::string("MZ just a program"); },
       "error 0 Error: Bad Secret Token!"},
      {"error page", [&](const std::string&) { return page; },
       "error 0 Error: <B>404 File Not Found...</B><P><P>URL:  http://updates.test/app/update.exe.<P><P>Please make "
       "sure the file is available and access is allowed to this file."},
  };
  for (const auto& c : cases) {
    AgentLog log;
    AgentRig r;
    r.OfferUpdate();
    const std::string package = c.package(r.world.ownToken);
    r.world.web[std::string(kServer) + "/update.exe"] = package;
    // The stated size matches the served body, so the content alone decides.
    r.world.SetFile(fake::kInfoFile, fake::IniWrite(r.world.web[std::string(kServer) + "/app.info"], "NewSetup",
                                                    "SizeOfUpdateFile", std::to_string(package.size())));
    EXPECT_FALSE(r.agent->PerformAutoUpdate()) << c.name;
    EXPECT_EQ(r.world.EventsStartingWith("error"), std::vector<std::string>{c.error}) << c.name;
    EXPECT_FALSE(r.world.HasFile(kPackage)) << c.name;
    EXPECT_TRUE(r.world.EventsStartingWith("run").empty()) << c.name;
    EXPECT_EQ(log.Containing("ERROR: ").size(), 1u) << c.name;
  }

  // Two damaged tokens are not equal either.
  AgentRig same;
  // Changes index 3 and gives this damaged token to the world and to the identity of a second
  // agent; that agent still refuses the package.
  std::string damaged = same.world.ownToken;
  damaged[3] = damaged[3] == 'a' ? 'b' : 'a';
  same.world.ownToken = damaged;
  stub::AgentIdentity identity = same.agent->Identity();
  identity.token = damaged;
  stub::UpdateAgent agent(same.world, same.settings, same.variables, identity);
  same.OfferUpdate();
  same.world.SetFile(fake::kInfoFile, same.world.web[std::string(kServer) + "/app.info"]);
  EXPECT_FALSE(agent.PerformAutoUpdate());
  EXPECT_TRUE(same.world.EventsStartingWith("run").empty());
}

// A folder package is copied, with no fetch or size query for it, then run, and it stays in the
// folder.
TEST(AgentUpdate, PackageFromAFolderIsCopiedAndRun) {
  AgentRig r;
  r.OfferUpdate("DownloadURL_UPDATE=C:\\Updates\r\n");
  r.world.SetFile("C:\\Updates\\update.exe", fake::AgentWorld::PackageWithToken(r.world.ownToken));
  CheckNow(r);
  EXPECT_EQ(Only(r.world.events, {"get", "size", "run"}),
            (std::vector<std::string>{std::string("get ") + kServer + "/app.info", kRun}));
  EXPECT_TRUE(r.world.HasFile("C:\\Updates\\update.exe"));
}

// A visible download from a folder shows ten progress steps of 300 ms each between showing and
// hiding the window.
TEST(AgentUpdate, VisibleDownloadFromAFolderShowsTenProgressSteps) {
  AgentRig r;
  r.OfferUpdate("DownloadURL_UPDATE=C:\\Updates\r\nRequestConfirmationBeforeDownload=1\r\n");
  r.world.SetFile("C:\\Updates\\update.exe", fake::AgentWorld::PackageWithToken(r.world.ownToken));
  r.world.SetFile(fake::kInfoFile, r.world.web[std::string(kServer) + "/app.info"]);
  std::string error;
  EXPECT_TRUE(r.agent->DownloadFileAU("C:\\Updates", "sub\\update.exe", stub::kPackageFile, error));
  std::vector<std::string> expected = {"show window", "label Downloading UPDATE File...", "progress 0 10"};
  for (int i = 0; i < 10; ++i) {
    expected.push_back("progress 1 10");
    expected.push_back("wait 300");
  }
  expected.push_back("progress 0 0");
  expected.push_back("hide window");
  EXPECT_EQ(r.world.events, expected);
}

// A notice with the agent's token is shown, plain or unscrambled. The Scrambled=01 prefix alone or
// a foreign token is refused with one error box. AutoInformW=500 sets the width, and nothing is
// run, closed or started.
TEST(AgentUpdate, NoticeOfANewVersion) {
  const std::string more =
      "[General]\r\nAutoInform=1\r\n[AutoInform]\r\nNameOfInformFile=notes\\notice.txt\r\nSizeOfInformFile=SIZE\r\n"
      "DownloadURL_INFORM=http://example.test/download\r\nAutoInformW=500\r\n";
  const struct {
    const char* name;
    std::function<std::string(const std::string& token)> notice;
    const char* shown;  // nullptr: refused
  } cases[] = {
      {"plain", [](const std::string& t) { return "x|" + t + "|a|b|Version 5<P>is out"; },
       "notice New Version|Download|500x360|http://example.test/download|Version 5<P>is out"},
      {"scrambled", [](const std::string& t) { return fake::ScrambleNotice("x|" + t + "|a|b|Hello", 7); },
       "notice New Version|Download|500x360|http://example.test/download|Hello"},
      {"prefix only", [](const std::string&) { return std::string("Scrambled=01"); }, nullptr},
      {"foreign token", [](const std::string&) { return "x|" + pkg::TokenScramble("other") + "|a|b|Hi"; }, nullptr},
  };
  for (const auto& c : cases) {
    AgentRig r;
    const std::string notice = c.notice(r.world.ownToken);
    // SIZE is replaced by the real length of the notice.
    r.OfferUpdate("", stub::ReplaceAll(more, "SIZE", std::to_string(notice.size())));
    r.world.web[std::string(kServer) + "/notice.txt"] = notice;
    CheckNow(r);
    EXPECT_EQ(r.world.EventsStartingWith("notice"),
              c.shown ? std::vector<std::string>{c.shown} : std::vector<std::string>{})
        << c.name;
    EXPECT_EQ(r.world.EventsStartingWith("error").size(), c.shown ? 0u : 1u) << c.name;
    EXPECT_EQ(r.Original("VersionOriginal"), c.shown ? "5" : "4") << c.name;
    EXPECT_TRUE(Only(r.world.events, {"run", "post to", "start"}).empty()) << c.name;
  }
}

// The notice is requested once but reported as not shown, so the version stays at 4.
TEST(AgentUpdate, NoticeNotShownKeepsTheVersion) {
  AgentRig r;
  const std::string notice = "x|" + r.world.ownToken + "|a|b|Hi";
  r.OfferUpdate("", "[General]\r\nAutoInform=1\r\n[AutoInform]\r\nNameOfInformFile=notice.txt\r\nSizeOfInformFile=" +
                        std::to_string(notice.size()) + "\r\n");
  r.world.web[std::string(kServer) + "/notice.txt"] = notice;
  r.world.showNotice = false;
  CheckNow(r);
  EXPECT_EQ(r.world.EventsStartingWith("notice").size(), 1u);
  EXPECT_EQ(r.Original("VersionOriginal"), "4");
}

// GetOkToPerformAU(true) returns 6 when the package size fits and 5 when it does not. A difference
// of 99 bytes still fits and 100 does not. A folder size comes from the file itself without a web
// query, and test mode never asks the web.
TEST(AgentUpdate, SizeTestFromFolderOrWebAndNeverTheWebInTestMode) {
  AgentLog log;
  const struct {
    const char* name;
    const char* newSetup;
    bool testMode;
    std::int64_t webSize;  // -1: as served
    int code;
    std::vector<std::string> requests;
  } cases[] = {
      {"web size matches", "", false, -1, 6, {"size http://updates.test/app/update.exe"}},
      {"web size off by 100", "SizeOfUpdateFile=1000\r\n", false, 1100, 5, {"size http://updates.test/app/update.exe"}},
      {"web size off by 99", "SizeOfUpdateFile=1000\r\n", false, 1099, 6, {"size http://updates.test/app/update.exe"}},
      {"missing, nothing expected",
       "SizeOfUpdateFile=0\r\nNameOfUpdateFile=gone.exe\r\n",
       false,
       -1,
       5,
       {"size http://updates.test/app/gone.exe"}},
      {"folder", "DownloadURL_UPDATE=C:\\Updates\r\nSizeOfUpdateFile=7\r\n", false, -1, 6, {}},
      {"test mode, folder lacks the file", "", true, -1, 5, {}},
  };
  for (const auto& c : cases) {
    AgentRig r;
    r.OfferUpdate(c.newSetup);
    // Seven bytes, the size the folder case states.
    r.world.SetFile("C:\\Updates\\update.exe", "1234567");
    r.world.SetFile(fake::kInfoFile, r.world.web[std::string(kServer) + "/app.info"]);
    if (c.webSize >= 0) r.world.webSizes[std::string(kServer) + "/update.exe"] = c.webSize;
    r.world.SetTestMode(c.testMode, "C:\\Empty");
    // Forces the test-mode read, so the state is settled before the call.
    r.agent->TestModeRefresh(true);
    EXPECT_EQ(r.agent->GetOkToPerformAU(true), c.code) << c.name;
    EXPECT_EQ(r.world.EventsStartingWith("size"), c.requests) << c.name;
  }
  // The log spans every case of the loop, so these counts are totals.
  EXPECT_EQ(log.Containing("  HttpSize=").size(), 3u);
  EXPECT_EQ(log.Containing("  InfoSize=1000"), std::vector<std::string>{"  InfoSize=1000"});
  EXPECT_EQ(log.Containing("  URL=C:\\Empty\\update.exe"), std::vector<std::string>{"  URL=C:\\Empty\\update.exe"});
}

// In test mode the update-info file and the package both come from the folder, with no web
// request; an empty test folder runs nothing.
TEST(AgentUpdate, TestModeFetchesFromTheFolderOnly) {
  AgentRig r;
  r.OfferUpdate();
  r.world.SetTestMode(true, "C:\\Tests\\");
  r.world.SetFile("C:\\Tests\\app.info", r.world.web[std::string(kServer) + "/app.info"]);
  r.world.SetFile("C:\\Tests\\update.exe", r.world.web[std::string(kServer) + "/update.exe"]);
  CheckNow(r);
  EXPECT_TRUE(Only(r.world.events, {"get", "size"}).empty());
  EXPECT_EQ(r.world.EventsStartingWith("run"), std::vector<std::string>{kRun});

  AgentRig empty;
  empty.OfferUpdate();
  empty.world.SetTestMode(true, "C:\\Tests");
  CheckNow(empty);
  EXPECT_TRUE(Only(empty.world.events, {"get", "size", "run"}).empty());
}

// Whatever the update-info body, nothing is installed or shown, only the check time is written to
// the original file, and the body is stored as fetched.
TEST(AgentUpdate, BadUpdateInfoFilesInstallNothingAndKeepTheSettings) {
  std::string garbage;
  // 4096 bytes of binary data that are no ini text.
  for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 7919) & 0xFF);
  const struct {
    const char* name;
    std::string info;
    int code;
  } cases[] = {
      {"empty", "", 0},
      {"error page", "<html><head><title>404 Not Found</title></head><body><h1>Not Found</h1></body></html>", 0},
      {"garbage", garbage, 3},
      {"one long line", std::string(1 << 20, 'x'), 3},
      {"version beyond 32 bits", "[NewSetup]\r\nVersionNew=99999999999\r\nStamp=2\r\n", 3},
      {"version below 32 bits", "[NewSetup]\r\nVersionNew=-99999999999\r\nStamp=2\r\n", 3},
      {"size beyond 64 bits",
       "[NewSetup]\r\nVersionNew=5\r\nStamp=2\r\nDownloadURL_UPDATE=http://updates.test/app\r\n"
       "NameOfUpdateFile=update.exe\r\nSizeOfUpdateFile=99999999999999999999\r\n",
       5},
      {"size at the bottom of the range",
       "[NewSetup]\r\nVersionNew=5\r\nStamp=2\r\nDownloadURL_UPDATE=http://updates.test/app\r\n"
       "NameOfUpdateFile=update.exe\r\nSizeOfUpdateFile=-9223372036854775808\r\n",
       5},
      {"stamp beyond 32 bits, same version", "[NewSetup]\r\nVersionNew=4\r\nStamp=4294967297\r\n", 3},
  };
  for (const auto& c : cases) {
    AgentLog log;
    AgentRig r;
    r.OfferUpdate();
    r.world.web[std::string(kServer) + "/app.info"] = c.info;
    const std::string before = r.world.File(fake::kOriginalFile);
    CheckNow(r);
    // Empty or HTML bodies count as not fetched (0), bodies without a usable version as not higher
    // (3), and an out-of-range package size as a size mismatch (5).
    EXPECT_EQ(log.Containing("GetOkToPerformAU"),
              std::vector<std::string>{"GetOkToPerformAU = " + std::to_string(c.code) + " - " +
                                       stub::UpdateCheckText(c.code)})
        << c.name;
    EXPECT_TRUE(Only(r.world.events, {"run", "post to", "start", "terminate", "error", "attention"}).empty()) << c.name;
    // Only the time of the check was written.
    EXPECT_EQ(
        fake::IniWrite(fake::IniWrite(before, "OriginalSetup", "ProbeSecondsLast", r.Original("ProbeSecondsLast")),
                       "OriginalSetup", "__ProbeSecondsLast", r.Original("__ProbeSecondsLast")),
        r.world.File(fake::kOriginalFile))
        << c.name;
    EXPECT_EQ(r.world.File(fake::kInfoFile), c.info) << c.name;  // the fetched body, whatever it was
  }
}

// Values at the 64-bit maximum in the original file do not overflow. The scheduled check is not
// due, the font size and charset are clamped to the 32-bit range, and a requested check still
// runs.
TEST(AgentUpdate, OutOfRangeTimesInTheOriginalFileDoNotOverflow) {
  AgentRig r;
  r.OfferUpdate();
  r.world.SetFile(fake::kOriginalFile,
                  "[OriginalSetup]\r\nVersionOriginal=4\r\nStamp=2\r\nProbeSecondsInterval=9223372036854775807\r\n"
                  "ProbeSecondsLast=9223372036854775807\r\nReAskSecondsInterval=9223372036854775807\r\n"
                  "ReAskSecondsLast=9223372036854775807\r\n[MsgBox]\r\nFontSize=99999999999\r\n"
                  "CharSet=-99999999999\r\n");
  r.agent->State().tickCount = 0;
  r.agent->AgentTimerTick();
  EXPECT_TRUE(r.world.EventsStartingWith("get").empty());  // not due: the sum lies beyond the range
  // Font name, size and charset; 2147483647 and -2147483648 are the 32-bit limits.
  EXPECT_EQ(r.world.font, "Tahoma/2147483647/-2147483648");
  r.agent->Control(stub::kMsgAgent, stub::kCommandCheckNow, 0);
  r.agent->AgentTimerTick();
  EXPECT_EQ(r.world.EventsStartingWith("get").size(), 1u);
  EXPECT_TRUE(r.world.EventsStartingWith("run").empty());  // stamp handled, re-ask never comes
}

}  // namespace
