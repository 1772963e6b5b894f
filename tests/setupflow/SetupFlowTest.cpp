// The plain run and the package run on a made-up machine: the extraction folder, the
// temporary-space question, the extraction's verdict, the engine's exit code and what
// is cleaned up, in visible and hidden runs.
#include <gtest/gtest.h>

#include "SetupWorld.h"

namespace {

using fake::SetupWorld;
using Events = std::vector<std::string>;

const char* kEngine = "engine C:\\Temp\\SETUP_1\\engine.exe /x /TH_ID=_77 /OriginExe=\"C:\\Stub\\setup.exe\"";

// A world whose own package extracts and names an engine.
void OwnPackageRuns(SetupWorld& w) { w.packages[fake::kStub].extraction = fake::ExtractsEngine(); }

TEST(SetupFlow, PlainRunInOrder) {
  SetupWorld w;
  OwnPackageRuns(w);
  w.engine.exitCode = 3010;
  stub::SetupFlow(w, SetupWorld::PlainContext(false)).RunPlainPackage();
  EXPECT_EQ(w.events, (Events{
                          "status Extracting Files...",
                          "trace ========= ForegroundOp=TRUE ==========",
                          "show window",
                          "wait 1000",
                          "extract C:\\Stub\\setup.exe -> C:\\Temp\\SETUP_1",
                          "wait 1000",
                          std::string(kEngine) + " shown",
                          "exit code 3010",
                          "delete working folder",
                      }));
  EXPECT_TRUE(w.questions.empty());
  EXPECT_EQ(w.lastRequest.diskPrompt, "Please insert <B>DISK #<DISK_NUM></B> and press OK to continue");
}

TEST(SetupFlow, HiddenPlainRunNeitherShowsNorWaits) {
  SetupWorld w;
  OwnPackageRuns(w);
  w.packages[fake::kStub].flags.showTempDriveNotice = true;  // would ask in a visible run
  w.forcePrompt = true;
  stub::SetupFlow(w, SetupWorld::PlainContext(true)).RunPlainPackage();
  EXPECT_EQ(w.events, (Events{
                          "status Extracting Files...",
                          "trace ========= ForegroundOp=FALSE ==========",
                          "extract C:\\Stub\\setup.exe -> C:\\Temp\\SETUP_1 unattended force prompt",
                          std::string(kEngine) + " hidden",
                          "exit code 0",
                          "delete working folder",
                      }));
}

TEST(SetupFlow, PlainRunTakesFirstVolumeAndAgentName) {
  const struct {
    const char* firstVolume;
    bool installAgent;
    const char* extract;
  } cases[] = {
      {"", false, "extract C:\\Stub\\setup.exe -> C:\\Temp\\SETUP_1"},
      {"E:\\disk1\\setup.001", false, "extract E:\\disk1\\setup.001 -> C:\\Temp\\SETUP_1"},
      {"", true, "extract C:\\Stub\\setup.exe -> C:\\Temp\\SETUP_1 agent AppUpdate.exe"},
  };
  for (const auto& c : cases) {
    SetupWorld w;
    stub::SetupContext context = SetupWorld::PlainContext(false);
    context.firstVolume = c.firstVolume;
    context.installAgent = c.installAgent;
    context.agentName = "AppUpdate.exe";
    stub::SetupFlow(w, context).RunPlainPackage();
    EXPECT_EQ(fake::Only(w.events, {"extract"}), Events{c.extract}) << c.firstVolume;
  }
}

// Where the package is extracted: the working folder when its drive has room, else a
// new folder on the fixed drive with the most space, which is removed afterwards.
TEST(SetupFlow, ExtractionFolderChoice) {
  const struct {
    const char* name;
    void (*setUp)(SetupWorld&);
    const char* folder;   // extraction folder
    Events folderEvents;  // folders made and deleted (besides the working folder)
  } cases[] = {
      {"room", [](SetupWorld&) {}, fake::kWorkingFolder, {}},
      {"exactly the space needed is too little",
       [](SetupWorld& w) {
         w.freeSpace[fake::kWorkingFolder] = 10 * fake::kMegabyte;
         w.fixedDrives = {"C:\\", "D:\\"};
         w.freeSpace["C:\\"] = 10 * fake::kMegabyte;
       },
       "D:\\TEMP_10005",
       {"make folder D:\\TEMP_10005", "delete folder D:\\TEMP_10005"}},
      {"TEMP exists on the drive",
       [](SetupWorld& w) {
         w.freeSpace[fake::kWorkingFolder] = fake::kMegabyte;
         w.folders.insert("C:\\TEMP");
       },
       "C:\\TEMP\\TEMP_10005",
       {"make folder C:\\TEMP\\TEMP_10005", "delete folder C:\\TEMP\\TEMP_10005"}},
      {"name taken by another user: skipped, never deleted",
       [](SetupWorld& w) {
         w.freeSpace[fake::kWorkingFolder] = fake::kMegabyte;
         w.folders.insert("C:\\TEMP_10005");
       },
       "C:\\TEMP_10006",
       {"make folder C:\\TEMP_10006", "delete folder C:\\TEMP_10006"}},
      {"working folder missing",
       [](SetupWorld& w) { w.folders.erase(fake::kWorkingFolder); },
       "C:\\TEMP_10005",
       {"make folder C:\\TEMP_10005", "delete folder C:\\TEMP_10005"}},
      {"no fixed drive: the working folder after all",
       [](SetupWorld& w) {
         w.freeSpace[fake::kWorkingFolder] = fake::kMegabyte;
         w.fixedDrives.clear();
       },
       fake::kWorkingFolder,
       {}},
  };
  for (const auto& c : cases) {
    SetupWorld w;
    OwnPackageRuns(w);
    c.setUp(w);
    const bool completed = stub::SetupFlow(w, SetupWorld::PlainContext(true))
                               .RunPackage(fake::kWorkingFolder, fake::kStub, "", false, "/x");
    EXPECT_TRUE(completed) << c.name;
    EXPECT_EQ(w.lastRequest.folder, c.folder) << c.name;
    EXPECT_EQ(fake::Only(w.events, {"make folder", "delete folder"}), c.folderEvents) << c.name;
    EXPECT_EQ(fake::Only(w.events, {"engine"}),
              Events{"engine " + std::string(c.folder) +
                     "\\engine.exe /x /TH_ID=_77 /OriginExe=\"C:\\Stub\\setup.exe\" hidden"})
        << c.name;
  }
}

// The question before the extraction: asked in a visible run when the package wants the
// notice or the space is short; a "No" ends the run with nothing done and exit code 0.
TEST(SetupFlow, TempSpaceQuestion) {
  const struct {
    const char* name;
    bool hidden, notice, shortOfSpace, answer;
    const char* questionStart;  // empty: no question
    bool extracted;
  } cases[] = {
      {"room, no notice", false, false, false, true, "", true},
      {"notice, yes", false, true, false, true, "Brisel will extract files to your Temp Drive (C:)", true},
      {"notice, no", false, true, false, false, "Brisel will extract files to your Temp Drive (C:)", false},
      {"short, yes", false, false, true, true, "Limited Free Space on your Temp Drive! (C:)", true},
      {"short, no", false, false, true, false, "Limited Free Space on your Temp Drive! (C:)", false},
      {"hidden: never asked", true, true, true, false, "", true},
  };
  for (const auto& c : cases) {
    SetupWorld w;
    OwnPackageRuns(w);
    w.packages[fake::kStub].flags.showTempDriveNotice = c.notice;
    if (c.shortOfSpace) {
      w.freeSpace[fake::kWorkingFolder] = fake::kMegabyte;
      w.fixedDrives.clear();  // no alternative: the working folder stays short
    }
    w.answers = {c.answer};
    stub::SetupFlow(w, SetupWorld::PlainContext(c.hidden)).RunPlainPackage();
    if (*c.questionStart) {
      ASSERT_EQ(w.questions.size(), 1u) << c.name;
      EXPECT_EQ(w.questions[0].rfind(c.questionStart, 0), 0u) << c.name << ": " << w.questions[0];
    } else {
      EXPECT_TRUE(w.questions.empty()) << c.name;
    }
    EXPECT_EQ(fake::Only(w.events, {"extract", "engine"}).size(), c.extracted ? 2u : 0u) << c.name;
    EXPECT_EQ(w.exitCodeSet, c.extracted) << c.name;  // declined: the exit code stays 0
    EXPECT_EQ(w.exitCode, 0u) << c.name;
    EXPECT_TRUE(w.errorBoxes.empty()) << c.name;
    EXPECT_EQ(w.events.back(), "delete working folder") << c.name;
  }
}

TEST(SetupFlow, DeclinedQuestionStillRemovesTheAlternativeFolder) {
  SetupWorld w;
  OwnPackageRuns(w);
  w.freeSpace[fake::kWorkingFolder] = fake::kMegabyte;
  w.freeSpace["C:\\TEMP_10005"] = fake::kMegabyte;  // the alternative is short as well: asked
  w.answers = {false};
  stub::SetupFlow(w, SetupWorld::PlainContext(false)).RunPlainPackage();
  EXPECT_EQ(
      fake::Only(w.events, {"make folder", "delete folder", "confirm", "extract", "delete working"}),
      (Events{"make folder C:\\TEMP_10005", "confirm: no", "delete folder C:\\TEMP_10005", "delete working folder"}));
}

// The extraction's verdict: a damaged package (checksum) or a save error ends the run
// without an engine and with exit code 1, shown in a box or traced; the alternative
// folder and the working folder go in every case.
TEST(SetupFlow, ExtractionVerdicts) {
  const std::string badCrc = "Bad CRC!<P>This indicates that your setup file might be corrupted...";
  const struct {
    const char* name;
    bool hidden;
    fake::Extraction extraction;
    Events reports;  // error boxes and error traces, exit codes
    bool engine;
  } cases[] = {
      {"checksum failure, visible",
       false,
       {{"engine.exe", false, false, false, 0}, ""},
       {"exit code 1", "error box"},
       false},
      {"checksum failure, hidden",
       true,
       {{"engine.exe", false, false, false, 0}, ""},
       {"exit code 1", "trace 500 Error: " + badCrc},
       false},
      {"save error reported, visible run goes on to its verdict",
       false,
       {{"", false, false, false, 0}, "Unable to save<P>x"},
       {"exit code 1", "error box", "exit code 1", "error box"},
       false},
      {"save error ends a hidden run",
       true,
       {{"engine.exe", true, false, false, 0}, "Unable to save<P>x\r\ny"},
       {"exit code 1", "trace 500 Error: Unable to save<P>x  y"},
       false},
      {"disk prompt cancelled", false, {{"", true, true, false, 0}, ""}, {}, false},
      {"no engine in the package", true, {{"", true, false, false, 0}, ""}, {}, false},
      {"sound", true, {{"engine.exe", true, false, false, 0}, ""}, {"exit code 0"}, true},
  };
  for (const auto& c : cases) {
    SetupWorld w;
    w.packages[fake::kStub].extraction = c.extraction;
    w.freeSpace[fake::kWorkingFolder] = fake::kMegabyte;  // extracted into an alternative folder
    stub::SetupFlow(w, SetupWorld::PlainContext(c.hidden)).RunPlainPackage();
    EXPECT_EQ(fake::Only(w.events, {"exit code", "error box", "trace 500 Error"}), c.reports) << c.name;
    EXPECT_EQ(fake::Only(w.events, {"engine"}).size(), c.engine ? 1u : 0u) << c.name;
    if (!c.hidden && !c.extraction.result.ok) {
      Events boxes;
      if (!c.extraction.errorText.empty()) boxes.push_back(c.extraction.errorText);
      boxes.push_back(badCrc);
      EXPECT_EQ(w.errorBoxes, boxes) << c.name;
    }
    EXPECT_EQ(fake::Only(w.events, {"delete"}), (Events{"delete folder C:\\TEMP_10005", "delete working folder"}))
        << c.name;
    EXPECT_EQ(w.folders.count("C:\\TEMP_10005"), 0u) << c.name;
  }
}

// The engine's exit code becomes the stub's; one that cannot be started is a setup error.
TEST(SetupFlow, EngineOutcomes) {
  const struct {
    const char* name;
    bool hidden;
    stub::EngineRun engine;
    bool completed;
    Events reports;
  } cases[] = {
      {"completed", false, {true, true, 0, ""}, true, {"exit code 0"}},
      {"exit code passed on", false, {true, false, 1603, ""}, false, {"exit code 1603"}},
      {"exit code 1 of the engine", true, {true, true, 1, ""}, true, {"exit code 1"}},
      {"not started, visible",
       false,
       {false, false, 0, "engine.exe<P><P>Unable to start"},
       false,
       {"exit code 1", "error box"}},
      {"not started, hidden",
       true,
       {false, false, 0, "engine.exe<P><P>Unable to start"},
       false,
       {"exit code 1", "trace 500 Error: engine.exe<P><P>Unable to start"}},
  };
  for (const auto& c : cases) {
    SetupWorld w;
    OwnPackageRuns(w);
    w.engine = c.engine;
    const bool completed = stub::SetupFlow(w, SetupWorld::PlainContext(c.hidden))
                               .RunPackage(fake::kWorkingFolder, fake::kStub, "", !c.hidden, "/x");
    EXPECT_EQ(completed, c.completed) << c.name;
    EXPECT_EQ(fake::Only(w.events, {"exit code", "error box", "trace 500 Error"}), c.reports) << c.name;
    if (!c.hidden && !c.engine.started) {
      EXPECT_EQ(w.errorBoxes, Events{c.engine.startFailure}) << c.name;
    }
  }
}

// The agent's package run: the agent copy's name goes to the extraction, a background
// update runs hidden whatever the stub's own run is, and the run mode comes back after it.
TEST(SetupFlow, AgentPackageRunIsHiddenInABackgroundUpdate) {
  SetupWorld w;
  w.packages["C:\\App\\update.exe"].extraction = fake::ExtractsEngine();
  w.packages["C:\\App\\update.exe"].extraction.errorText = "Unable to save";
  stub::SetupFlow flow(w, SetupWorld::PlainContext(false));
  EXPECT_FALSE(flow.RunPackage(fake::kWorkingFolder, "C:\\App\\update.exe", "AppUpdate.exe", false, ""));
  EXPECT_EQ(fake::Only(w.events, {"extract", "trace 500", "error box", "show"}),
            (Events{"extract C:\\App\\update.exe -> C:\\Temp\\SETUP_1 unattended agent AppUpdate.exe",
                    "trace 500 Error: Unable to save"}));
  EXPECT_TRUE(flow.Attended());
}

TEST(SetupFlow, ActivityBarWhenThePackageAsks) {
  for (bool asks : {false, true}) {
    SetupWorld w;
    OwnPackageRuns(w);
    w.packages[fake::kStub].flags.showActivityBar = asks;
    stub::SetupFlow(w, SetupWorld::PlainContext(false)).RunPlainPackage();
    EXPECT_EQ(
        fake::Only(w.events, {"show activity bar", "status"}),
        asks ? (Events{"show activity bar", "status Extracting Files..."}) : (Events{"status Extracting Files..."}));
  }
}

}  // namespace
