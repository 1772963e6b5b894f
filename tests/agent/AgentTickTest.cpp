// The agent's tick, its schedule and its control messages, on a made-up machine.
#include <gtest/gtest.h>

#include "AgentWorld.h"
#include "core/InstanceControl.h"

namespace {

using fake::AgentRig;
using fake::kServer;

// The event of fetching the update-info file. Fetches counts events that start with it, so a fetch
// with an " (owner)" suffix still counts.
const std::string kInfoGet = std::string("get ") + kServer + "/app.info";

// Ticks until the update-info file is fetched; the tick number, or 0 within `limit`.
int TicksUntilFetch(AgentRig& r, int limit) {
  // Returns the number of the first tick after which such a fetch event exists.
  for (int tick = 1; tick <= limit; ++tick) {
    r.agent->AgentTimerTick();
    if (!r.world.EventsStartingWith(kInfoGet).empty()) return tick;
  }
  return 0;
}

std::size_t Fetches(const AgentRig& r) { return r.world.EventsStartingWith(kInfoGet).size(); }

// Each test gets its own rig, installed at version 4 and offered that same version, so checks run
// and change nothing.
class AgentTick : public ::testing::Test {
 protected:
  AgentRig r;
  void SetUp() override {
    // Installed, but nothing newer is offered: checks run and change nothing.
    r.world.SetFile(fake::kOriginalFile, "[OriginalSetup]\r\nVersionOriginal=4\r\nStamp=1\r\n");
    r.world.web[std::string(kServer) + "/app.info"] = "[NewSetup]\r\nVersionNew=4\r\nStamp=1\r\n";
  }
  // Writes one key of the [OriginalSetup] section of the original-setup file.
  void SetOriginal(const std::string& key, const std::string& value) {
    r.world.WriteProfileText(fake::kOriginalFile, "OriginalSetup", key, value);
  }
};

TEST_F(AgentTick, FirstCheckComesAtTheFourthTickOrAfterTheSleepSwitch) {
  // A fresh rig fetches at the fourth of twenty ticks.
  EXPECT_EQ(TicksUntilFetch(r, 20), 4);

  AgentRig slept;
  slept.world.SetFile(fake::kOriginalFile, r.world.File(fake::kOriginalFile));
  // Counting up from -10, the fetch comes at tick 11.
  slept.agent->State().tickCount = -10;  // "/SleepX=10"
  EXPECT_EQ(TicksUntilFetch(slept, 20), 11);
}

TEST_F(AgentTick, IntervalZeroChecksOncePerRun) {
  // tickCount 0 makes the next tick check. With no ProbeSecondsInterval in the file the interval
  // is 0, so ten ticks give one fetch and leave the schedule unarmed.
  r.agent->State().tickCount = 0;
  for (int i = 0; i < 10; ++i) r.agent->AgentTimerTick();
  EXPECT_EQ(Fetches(r), 1u);
  EXPECT_FALSE(r.agent->State().armed);
  // The check stamps its time for people too.
  EXPECT_EQ(r.Original("ProbeSecondsLast"), std::to_string(stub::SecondsSince1899(r.world.now)));
  EXPECT_EQ(r.Original("__ProbeSecondsLast"), "05-MAR-2024 07:08:09");
}

TEST_F(AgentTick, IntervalMinusOneChecksOnlyWhenAsked) {
  // An interval of -1 switches scheduled checks off, so only a request starts one.
  SetOriginal("ProbeSecondsInterval", "-1");
  r.agent->State().tickCount = 0;
  for (int i = 0; i < 10; ++i) r.agent->AgentTimerTick();
  EXPECT_EQ(Fetches(r), 0u);
  r.agent->Control(stub::kMsgAgent, stub::kCommandCheckNow, 0);
  r.agent->AgentTimerTick();
  EXPECT_EQ(Fetches(r), 1u);
  r.agent->AgentTimerTick();
  EXPECT_EQ(Fetches(r), 1u);  // the request was consumed
}

// With an interval of 60 s the next check waits for the clock: 59 s is too early and 60 s is due.
TEST_F(AgentTick, IntervalInSecondsWaitsForTheClock) {
  SetOriginal("ProbeSecondsInterval", "60");
  r.agent->State().tickCount = 0;
  r.agent->AgentTimerTick();
  EXPECT_EQ(Fetches(r), 1u);
  r.world.now.second += 59;
  r.agent->AgentTimerTick();
  EXPECT_EQ(Fetches(r), 1u);
  r.world.now.second += 1;
  r.agent->AgentTimerTick();
  EXPECT_EQ(Fetches(r), 2u);
}

TEST_F(AgentTick, CheckNowBeforeTheFirstCheckMovesTheTickCountUp) {
  // A request before any check sets tickCount to 1, so the next tick checks at once.
  r.agent->Control(stub::kMsgAgent, stub::kCommandCheckNow, 0);
  EXPECT_EQ(r.agent->State().tickCount, 1);
  r.agent->AgentTimerTick();
  EXPECT_EQ(Fetches(r), 1u);
}

TEST_F(AgentTick, BusyTickReturnsAtOnce) {
  // A scheduled check whose prompt is open while the next timer ticks arrive.
  r.settings.Overrides().Set(stub::kOverrideAskBeforeCheck, 1);
  r.agent->State().tickCount = 0;
  int nested = 0;
  // The two nested ticks inside the prompt must return at once. The result is one box and one
  // fetch, and busy is cleared afterwards.
  r.world.onBox = [&](const stub::AgentBox&) {
    ++nested;
    r.agent->AgentTimerTick();
    r.agent->AgentTimerTick();
  };
  r.agent->AgentTimerTick();
  EXPECT_EQ(nested, 1);
  EXPECT_EQ(Fetches(r), 1u);
  EXPECT_FALSE(r.agent->State().busy);
}

TEST_F(AgentTick, RemainingTicksEndTheAgent) {
  // The 2 becomes remainingTicks: two ticks pass, and the third ends the agent.
  r.agent->Control(stub::kMsgShutDown, 2, 0);
  r.agent->AgentTimerTick();
  r.agent->AgentTimerTick();
  EXPECT_TRUE(r.world.EventsStartingWith("quit").empty());
  r.agent->AgentTimerTick();
  EXPECT_EQ(r.world.EventsStartingWith("quit").size(), 1u);
}

TEST_F(AgentTick, JustDownloadInfoFetchesWithoutChecking) {
  // Registers the window to post to; 0x99 and 0x8001 show up as 153 and 32769 in the post events.
  r.agent->Control(stub::kMsgLocal, 0x99, 0x8001);
  r.world.events.clear();
  r.agent->Control(stub::kMsgAgent, stub::kCommandJustDownloadInfo, 0);
  r.agent->AgentTimerTick();
  // Posts with 40 1 and 40 2 bracket the fetch, with a 500 ms wait on each side.
  EXPECT_EQ(r.world.events, (std::vector<std::string>{"post 153 32769 40 1", "label Downloading INFO File...",
                                                      "wait 500", kInfoGet, "wait 500", "post 153 32769 40 2"}));
  EXPECT_EQ(r.world.File(fake::kInfoFile), "[NewSetup]\r\nVersionNew=4\r\nStamp=1\r\n");
  EXPECT_EQ(r.Original("ProbeSecondsLast"), "");  // no check ran
}

// A forced refresh reads at once. Otherwise the last result stands until more than 30000 ms have
// passed since the previous call. Test mode stays on only while the registry date is the day of
// world.now.
TEST_F(AgentTick, TestModeIsReadWhenForcedOrAfterThirtySeconds) {
  r.world.SetTestMode(true, "C:\\Tests");
  EXPECT_TRUE(r.agent->TestModeRefresh(true));
  EXPECT_EQ(r.agent->State().testAddress, "C:\\Tests");

  r.world.SetRegistry(stub::kTestModeRegistryKey, "TestModeDate", "04-MAR-2024");  // yesterday
  r.world.ticks += 30000;
  EXPECT_TRUE(r.agent->TestModeRefresh(false));  // exactly 30 s: the last result
  r.world.ticks += 30000;
  EXPECT_TRUE(r.agent->TestModeRefresh(false));  // every call counts as a read time
  // 30001 ms after the previous call the registry is read again, and the earlier date gives false.
  r.world.ticks += 30001;
  EXPECT_FALSE(r.agent->TestModeRefresh(false));
  r.world.SetRegistry(stub::kTestModeRegistryKey, "TestModeDate", "05-MAR-2024");
  // Just below the wrap of the 32-bit tick counter; the re-read finds the current date and gives
  // true.
  r.world.ticks = 0xFFFFFF00u;
  EXPECT_TRUE(r.agent->TestModeRefresh(false));
  r.world.SetRegistry(stub::kTestModeRegistryKey, "TestModeDate", "04-MAR-2024");
  r.world.ticks = 5;  // 261 ms later: the counter wrapped
  // 5 - 0xFFFFFF00 wraps to 261 ms, below 30000, so the last result stands; only the forced read
  // sees the earlier date.
  EXPECT_TRUE(r.agent->TestModeRefresh(false));
  EXPECT_FALSE(r.agent->TestModeRefresh(true));
}

TEST_F(AgentTick, RegistrationAnswersWithWindowAndCommandMessage) {
  // Notifications are posted only after a registration that carries a message number.
  r.agent->Notify(stub::kNotifyInfoFile, 1);   // no target yet: nothing
  r.agent->Control(stub::kMsgLocal, 0x99, 0);  // no message number: still none
  r.agent->Notify(stub::kNotifyInfoFile, 1);
  EXPECT_TRUE(r.world.EventsStartingWith("post").empty());
  r.agent->Control(stub::kMsgLocal, 0x99, 0x8001);
  EXPECT_EQ(r.world.EventsStartingWith("post"),
            (std::vector<std::string>{"post 153 32769 50 4660", "post 153 32769 51 1125"}));
}

// Commands 4 to 11 read values, 12 to 15 write the four times, 20 to 25 set overrides, and 30 to
// 32 set agent state. An unknown command answers 0.
TEST_F(AgentTick, CommandsReadAndWriteSettingsAndState) {
  SetOriginal("ProbeSecondsInterval", "3600");
  SetOriginal("ReAskSecondsInterval", "-7");
  SetOriginal("ProbeSecondsLast", "4294967301");  // 2^32 + 5: the low 32 bits travel
  SetOriginal("ReAskSecondsLast", "12");
  r.world.SetFile(fake::kInfoFile, "[NewSetup]\r\nVersionNew=9\r\n");
  auto command = [&](int c, std::intptr_t value = 0) { return r.agent->Control(stub::kMsgAgent, c, value); };
  // Command 4 answers VersionOriginal, and command 5 answers the VersionNew of the update-info
  // file, here 9.
  EXPECT_EQ(command(4), 4);
  EXPECT_EQ(command(5), 9);
  EXPECT_EQ(command(7), 0);
  EXPECT_EQ(command(8), 3600);
  // -7 travels as its 32-bit pattern, 2^32 - 7 = 0xFFFFFFF9.
  EXPECT_EQ(command(9), static_cast<std::intptr_t>(0xFFFFFFF9u));
  // Of 2^32 + 5, only the low 32 bits, 5, are answered.
  EXPECT_EQ(command(10), 5);
  EXPECT_EQ(command(11), 12);
  EXPECT_EQ(command(99), 0);

  EXPECT_EQ(command(12, 60), 0);
  EXPECT_EQ(command(13, 120), 0);
  EXPECT_EQ(command(14, 1000), 0);
  EXPECT_EQ(command(15, 2000), 0);
  EXPECT_EQ(r.Original("ProbeSecondsInterval"), "60");
  EXPECT_EQ(r.Original("ReAskSecondsInterval"), "120");
  EXPECT_EQ(r.Original("ProbeSecondsLast"), "1000");
  EXPECT_EQ(r.Original("ReAskSecondsLast"), "2000");
  // 2000 s after the zero point of SecondsSince1899 is 00:33:20 of its first day.
  EXPECT_EQ(r.Original("__ReAskSecondsLast"), "30-DEC-1899 00:33:20");

  // Commands 20 to 25 set overrides 0 to 5 to 0,1,0,1,0,1; overrides that are not set read 255.
  for (int c = 20; c <= 25; ++c) command(c, c % 2);
  command(26, 1);  // overrides 6 and 7 are not set by message
  EXPECT_EQ(r.settings.Overrides().Text(), "|0|1|0|1|0|1|255|255|");

  command(30, 7);
  EXPECT_EQ(r.agent->State().remainingTicks, 7);
  // The value 2 is expected to come out as kCheckRequested.
  command(31, 2);
  EXPECT_TRUE(r.agent->State().checkNow);
  EXPECT_EQ(r.agent->State().checkKind, stub::kCheckRequested);
  command(32);
  EXPECT_TRUE(r.agent->State().justDownloadInfo);
  // A shut-down message sets the same remainingTicks as command 30.
  r.agent->Control(stub::kMsgShutDown, 3, 0);
  EXPECT_EQ(r.agent->State().remainingTicks, 3);
}

// The prompt joins s22, s23 and s24, replaces PROG_NAME with ProgramName, and uses the [MsgBox]
// Confirm caption. A local test folder leaves s23 out, a network test folder keeps it, and test
// mode adds a note. The answer sets status to 1 or 0.
TEST_F(AgentTick, AskBeforeCheckPromptAndAnswer) {
  r.world.SetFile(fake::kOriginalFile,
                  "[OriginalSetup]\r\nVersionOriginal=4\r\nProgramName=Prod\r\n[AutoUpdate]\r\n"
                  "s22=Check PROG_NAME?|\r\ns23=(web)|\r\ns24=|Go?\r\n[MsgBox]\r\nConfirm=Frage\r\n");
  const struct {
    const char* testUrl;  // empty: test mode off
    const char* prompt;
  } cases[] = {
      {"", "confirm 1 Frage: Check Prod?|(web)||Go?"},
      {"C:\\Tests",
       "confirm 1 Frage: Check Prod?||Go?<P><P><T><B>PLEASE NOTE</B> - You are now running in <B>Test "
       "Mode</B>!"},
      {"\\\\server\\share",
       "confirm 1 Frage: Check Prod?|(web)||Go?<P><P><T><B>PLEASE NOTE</B> - You are now "
       "running in <B>Test Mode</B>!"},
  };
  for (const auto& c : cases) {
    r.world.SetTestMode(*c.testUrl != '\0', c.testUrl);
    for (bool yes : {true, false}) {
      r.world.events.clear();
      r.world.answers = {yes};
      int status = 1;
      r.agent->AskBeforeCheck(status);
      EXPECT_EQ(r.world.EventsStartingWith("confirm"), std::vector<std::string>{c.prompt});
      EXPECT_EQ(status, yes ? 1 : 0);
    }
  }
}

// A requested check asks once and then explains the result. Nothing newer gives s21, with the code
// text only when DVX is 706. Offline gives s2 with the reason. A missing update-info file gives
// the failing address. Afterwards the check kind falls back to scheduled.
TEST_F(AgentTick, UserRequestedCheckAsksAndExplainsANegativeResult) {
  r.world.SetFile(fake::kOriginalFile,
                  "[OriginalSetup]\r\nVersionOriginal=4\r\nStamp=1\r\n[AutoUpdate]\r\ns2=Offline\r\n"
                  "s21=Up to date\r\n");
  const struct {
    const char* name;
    std::function<void(fake::AgentWorld&)> setUp;
    const char* box;
  } cases[] = {
      {"nothing newer", [](fake::AgentWorld&) {}, "attention 1 Attention: Up to date"},
      {"nothing newer, DVX=706", [](fake::AgentWorld& w) { w.environment["DVX"] = "706"; },
       "attention 1 Attention: Up to date<P><P>(3 - New version is not higher then old version)   "},
      {"no connection", [](fake::AgentWorld& w) { w.internet = false; }, "error 0 Error: Offline<P><P>no network"},
      {"info file missing", [](fake::AgentWorld& w) { w.web.clear(); },
       "error 0 Error: http://updates.test/app/app.info --- File Not Found !"},
  };
  for (const auto& c : cases) {
    AgentRig rig;
    // A rig per case, copying the fixture's original file and served files.
    rig.world.SetFile(fake::kOriginalFile, r.world.File(fake::kOriginalFile));
    rig.world.web = r.world.web;
    c.setUp(rig.world);
    rig.agent->Control(stub::kMsgAgent, stub::kCommandCheckNow, stub::kCheckRequested);
    rig.agent->AgentTimerTick();
    // The request asks first (a Yes/No box), then tells why nothing was installed.
    const std::vector<std::string> boxes = rig.world.EventsStartingWith(c.box[0] == 'e' ? "error" : "attention");
    EXPECT_EQ(rig.world.EventsStartingWith("confirm").size(), 1u) << c.name;
    EXPECT_EQ(boxes, std::vector<std::string>{c.box}) << c.name;
    EXPECT_EQ(rig.agent->State().checkKind, stub::kCheckScheduled) << c.name;
    // The user asked: the transfer has the agent's window as its owner.
    if (rig.world.internet && !rig.world.web.empty()) {
      EXPECT_EQ(rig.world.EventsStartingWith(kInfoGet), std::vector<std::string>{kInfoGet + " (owner)"}) << c.name;
    }
  }
}

}  // namespace
