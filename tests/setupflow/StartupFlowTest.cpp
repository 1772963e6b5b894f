// The start-up once the role is decided, on a made-up machine: which window runs, the
// running agent's copy and its start, the span copy, the switches forwarded to the
// running agent, and the parts the main flow hands work to.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/StartupFlow.h"
#include "util/DebugLog.h"

namespace {

using Events = std::vector<std::string>;

// The launcher's path; the running agent is the copy it makes beside itself, named with an "X_"
// prefix, as the expected copy events show.
const char* kLauncher = "C:\\App\\AppUpdate.exe";
const char* kRunningAgent = "C:\\App\\X_AppUpdate.exe";

// Stands in for the machine during start-up and records every effect it is asked for as one line
// in events, in call order, so each test compares the whole sequence at once.
class StartupWorld : public stub::StartupPlatform {
 public:
  StartupWorld() {
    // Trace output is swallowed here, so trace lines never mix into events; the destructor removes
    // the sink again before the next world installs its own.
    stub::SetTraceSink([](const char*, std::size_t) {});
  }
  ~StartupWorld() override { stub::SetTraceSink(nullptr); }
  StartupWorld(const StartupWorld&) = delete;
  StartupWorld& operator=(const StartupWorld&) = delete;

  Events events;
  std::set<std::string> windowClasses;  // of the instances that run
  std::set<std::string> files;
  bool startSucceeds = true;
  // Counts down on each IsProcessRunning call; it does not tell processes apart by name.
  int processAppearsAfterLooks = 0;  // the started copy shows up after so many looks

  bool WindowClassExists(const std::string& className) override { return windowClasses.count(className) > 0; }
  // Only the arguments are recorded, nothing waits. "/WAIT=2" arrives as 2000 by 25, so the wait
  // is in milliseconds.
  void WaitPumping(unsigned ms, unsigned slice) override {
    events.push_back("wait " + std::to_string(ms) + " by " + std::to_string(slice));
  }
  void Sleep(unsigned ms) override { events.push_back("sleep " + std::to_string(ms)); }
  void CopyOver(const std::string& from, const std::string& to) override {
    files.insert(to);
    events.push_back("copy " + from + " -> " + to);
  }
  // startSucceeds decides every start's outcome; a false still records the start line.
  bool StartHidden(const std::string& commandLine) override {
    events.push_back("start " + commandLine);
    return startSucceeds;
  }
  // Post-decrement: with the count at 2 the first two looks see 2 and 1 and report false, and the
  // third sees 0 and reports true. That matches the two "sleep 200" lines the launcher tests
  // expect before a forward.
  bool IsProcessRunning(const std::string&) override { return processAppearsAfterLooks-- <= 0; }
  bool FileExists(const std::string& path) override { return files.count(path) > 0; }
  void PostToMainWindow(const std::string& program, unsigned message, std::uintptr_t w, std::intptr_t l) override {
    events.push_back("post to " + program + " " + std::to_string(message) + " " + std::to_string(w) + " " +
                     std::to_string(l));
  }
  // The line names the class, the role, whether the first step runs at once, and whether the parts
  // carry an agent, which is how the tests see the parts being handed over.
  void RunMainWindow(const std::string& className, bool isAgent, bool firstStepAtOnce,
                     const stub::MainFlowParts& parts) override {
    events.push_back("window " + className + (isAgent ? " agent" : " plain") + (firstStepAtOnce ? " at once" : "") +
                     (parts.agent ? " with agent" : ""));
  }
  void StartSelfDelete(bool removeFolder) override {
    events.push_back(removeFolder ? "self delete with folder" : "self delete");
  }
  std::string WorkingFolder() override { return "C:\\Temp\\SETUP_1"; }
};

// Only the tick count and the test-mode check leave a trace; ticks, control calls and
// notifications are accepted and dropped.
class RecordingAgent : public stub::AgentPart {
 public:
  explicit RecordingAgent(Events& events) : events_(events) {}
  void Tick(std::uintptr_t) override {}
  std::intptr_t Control(unsigned, std::uintptr_t, std::intptr_t) override { return 0; }
  // A "/SleepX=30" tail arrives here as -30 in the running-agent case.
  void SetTickCount(std::int64_t count) override { events_.push_back("tick count " + std::to_string(count)); }
  void TestModeCheck() override { events_.push_back("test mode check"); }
  void NotifyTarget(int, int) override {}

 private:
  Events& events_;
};

// Records each value applied, so "/TRANSIENTx=a=b" shows up as "transient a=b".
class RecordingSettings : public stub::TransientSettingsPart {
 public:
  explicit RecordingSettings(Events& events) : events_(events) {}
  void Apply(const std::string& value) override { events_.push_back("transient " + value); }

 private:
  Events& events_;
};

// A stub at path with the command-line tail, its role decided as at the start.
stub::StubProcess Process(const std::string& path, const std::string& tail, bool isAgent, bool tempCopy = false) {
  stub::StubProcess p;
  p.stubPath = path;
  // Everything after the last backslash; with no backslash rfind gives npos, npos + 1 wraps to 0,
  // and the whole path is kept.
  p.stubFileName = path.substr(path.rfind('\\') + 1);
  p.switches = stub::CommandLineSwitches(tail);
  stub::RoleInputs in;
  in.isAgent = isAgent;
  in.runFromTempCopy = tempCopy;
  in.agentName = "AppUpdate.exe";
  in.stubPath = path;
  // A tail without "/SpanCdLvl=" gives level 1; the span copy itself runs with level 2.
  in.spanLevel = p.switches.Number("/SpanCdLvl=", 1);
  p.role = stub::DecideRole(in);
  return p;
}

// world comes first on purpose: members are built in declaration order, and agent and settings
// bind to world.events, so all three record into one shared, ordered list.
struct Rig {
  StartupWorld world;
  RecordingAgent agent{world.events};
  RecordingSettings settings{world.events};
  stub::MainFlowParts parts;
  Rig() {
    parts.agent = &agent;
    parts.transientSettings = &settings;
  }
  // The agent name is always "AppUpdate.exe", matching the name Process gives DecideRole.
  void Run(const stub::StubProcess& p, bool hidden = false, bool packageIsAgent = false) {
    stub::StartupFlow(world, parts, p, "AppUpdate.exe", hidden, packageIsAgent).Run();
  }
};

// One run per role, each checked against its full event list; the span relaunch copies the stub as
// "Y_" into the working folder and starts it with the next span level, and the launcher turns
// "/DELAY=5" into "/SleepX=5" for the running agent.
TEST(StartupFlow, EachRole) {
  const struct {
    const char* name;
    const char* path;
    const char* tail;
    bool isAgent, tempCopy, hidden;
    Events events;
  } cases[] = {
      {"plain stub, visible",
       "C:\\Stub\\setup.exe",
       "",
       false,
       false,
       false,
       {"window C:\\Stub\\setup.exe plain with agent"}},
      {"plain stub, hidden",
       "C:\\Stub\\setup.exe",
       "/hide",
       false,
       false,
       true,
       {"window C:\\Stub\\setup.exe plain at once with agent"}},
      {"span copy relaunch",
       "C:\\Stub\\setup.exe",
       "/a",
       false,
       true,
       false,
       {"copy C:\\Stub\\setup.exe -> C:\\Temp\\SETUP_1\\Y_setup.exe",
        "start \"C:\\Temp\\SETUP_1\\Y_setup.exe\" /a /SpanCdLvl=2 /SpanDiskFName1=\"C:\\Stub\\setup.exe.001\" "
        "/OriginExe=\"C:\\Stub\\setup.exe\""}},
      {"the span copy itself deletes itself and its folder",
       "C:\\Temp\\SETUP_1\\Y_setup.exe",
       "/SpanCdLvl=2",
       false,
       true,
       false,
       {"window C:\\Temp\\SETUP_1\\Y_setup.exe plain with agent", "self delete with folder"}},
      {"running agent",
       kRunningAgent,
       "/SleepX=30",
       true,
       false,
       false,
       {"test mode check", "tick count -30", "window .AutoUpdate.X_AppUpdate agent with agent", "self delete"}},
      {"launcher starts the running agent",
       kLauncher,
       "/WAIT=2 /DELAY=5",
       true,
       false,
       false,
       {"wait 2000 by 25", std::string("copy ") + kLauncher + " -> " + kRunningAgent,
        std::string("start \"") + kRunningAgent + "\" /SleepX=5"}},
  };
  for (const auto& c : cases) {
    Rig r;
    r.Run(Process(c.path, c.tail, c.isAgent, c.tempCopy), c.hidden);
    EXPECT_EQ(r.world.events, c.events) << c.name;
  }
}

// A window class already present for this role means another instance runs, and the run must then
// do nothing at all.
TEST(StartupFlow, NothingRunsTwice) {
  Rig r;
  const stub::StubProcess p = Process("C:\\Stub\\setup.exe", "", false);
  r.world.windowClasses.insert(p.role.windowClass);
  r.Run(p);
  EXPECT_TRUE(r.world.events.empty());
}

// The launcher makes a new running copy only when none runs (or "/_ZZ=99" asks), waits
// at most the longest wait that fits 32 bits, and looks for the new copy's process only
// when it has switches to forward.
TEST(StartupFlow, LauncherStartsTheRunningAgent) {
  const struct {
    const char* name;
    const char* tail;
    bool agentRuns, startSucceeds;
    Events events;
  } cases[] = {
      {"copy runs already", "", true, true, {}},
      {"no switches: no look for the process",
       "",
       false,
       true,
       {std::string("copy ") + kLauncher + " -> " + kRunningAgent, std::string("start \"") + kRunningAgent + "\""}},
      {"copy runs, /_ZZ=99",
       "/_ZZ=99",
       true,
       true,
       {std::string("copy ") + kLauncher + " -> " + kRunningAgent, std::string("start \"") + kRunningAgent + "\"",
        "sleep 200", "sleep 200"}},
      {"negative wait",
       "/WAIT=-4",
       false,
       true,
       {std::string("copy ") + kLauncher + " -> " + kRunningAgent, std::string("start \"") + kRunningAgent + "\"",
        "sleep 200", "sleep 200"}},
      {"wait clamped",
       "/WAIT=99999999",
       false,
       true,
       {"wait 4294967000 by 25", std::string("copy ") + kLauncher + " -> " + kRunningAgent,
        std::string("start \"") + kRunningAgent + "\"", "sleep 200", "sleep 200"}},
      {"forwarding waits for the new process",
       "/STOP=1",
       false,
       true,
       {std::string("copy ") + kLauncher + " -> " + kRunningAgent, std::string("start \"") + kRunningAgent + "\"",
        "sleep 200", "sleep 200", std::string("post to ") + kRunningAgent + " 1123 1 0"}},
      {"start failed: no look for the process",
       "/STOP=1",
       false,
       false,
       {std::string("copy ") + kLauncher + " -> " + kRunningAgent, std::string("start \"") + kRunningAgent + "\"",
        std::string("post to ") + kRunningAgent + " 1123 1 0"}},
  };
  for (const auto& c : cases) {
    Rig r;
    const stub::StubProcess p = Process(kLauncher, c.tail, true);
    // Marks the running copy as present through its window class, the same check the flow uses.
    if (c.agentRuns) r.world.windowClasses.insert(p.role.runningAgentClass);
    r.world.startSucceeds = c.startSucceeds;
    // Two looks fail before the new copy is seen, so each case that looks shows exactly two
    // sleeps.
    r.world.processAppearsAfterLooks = 2;
    r.Run(p);
    EXPECT_EQ(r.world.events, c.events) << c.name;
  }
}

// The launcher forwards its switches to the running copy only when that copy's file is
// there; "/TRANSIENTx=" goes to the update settings.
TEST(StartupFlow, LauncherForwardsItsSwitches) {
  for (bool copyThere : {false, true}) {
    Rig r;
    // The running copy already runs here, so no copy or start appears and only the forwarding
    // differs between the two passes.
    const stub::StubProcess p = Process(kLauncher, "/STOP=3 /WM_MSG=4:5 /TEST=1 /TRANSIENTx=a=b", true);
    r.world.windowClasses.insert(p.role.runningAgentClass);  // it runs: no new copy
    if (copyThere) r.world.files.insert(kRunningAgent);
    r.Run(p);
    const std::string to = std::string("post to ") + kRunningAgent;
    // The posts come in this order, ending with a second post of message 1123, and the transient
    // setting is applied in both passes, even when nothing is posted.
    EXPECT_EQ(r.world.events, copyThere ? (Events{to + " 1123 3 0", to + " 1124 4 5", to + " 1125 31 1",
                                                  to + " 1123 2 0", "transient a=b"})
                                        : (Events{"transient a=b"}));
  }
}

}  // namespace
