// The update agent's process-wide state between its once-a-second ticks, and the numbers
// that pass between the agent and a program that steers it.
#pragma once
#include <cstdint>
#include <string>

namespace stub {

// Notifications posted to the registered target: wParam = code, lParam = value.
enum AgentNotification : int {
  kNotifyInfoFile = 40,        // kNotifyBefore / kNotifyAfter fetching the update-info file
  kNotifyNewFile = 41,         // ... fetching the new package or the notice
  kNotifyInstall = 42,         // ... running the new package
  kNotifyAgentEnds = 43,       // value 0
  kNotifyAgentWindow = 50,     // value: the agent's own window
  kNotifyCommandMessage = 51,  // value: the message number of the commands (1125)
};
constexpr int kNotifyBefore = 1;
constexpr int kNotifyAfter = 2;

// Commands carried by the agent message (wParam = command, lParam = value).
enum AgentCommand : int {
  kCommandVersionOriginal = 4,
  kCommandVersionNew = 5,
  kCommandActivity = 7,
  kCommandProbeInterval = 8,  // 8-11 read, 12-15 write the four times in this order
  kCommandReAskInterval = 9,
  kCommandProbeLast = 10,
  kCommandReAskLast = 11,
  kCommandSetProbeInterval = 12,
  kCommandSetReAskInterval = 13,
  kCommandSetProbeLast = 14,
  kCommandSetReAskLast = 15,
  kCommandSetOverride0 = 20,  // 20-25: transient overrides 0-5
  kCommandSetOverride5 = 25,
  kCommandRemainingTicks = 30,
  kCommandCheckNow = 31,          // value 2: the user asked (interactive check)
  kCommandJustDownloadInfo = 32,  // the next tick only fetches the update-info file
};

// Why a check runs: scheduled, or asked for by the user. A request (command 31 with
// value 2) becomes an interactive check on the next tick and stays one for that tick.
enum CheckKind : int { kCheckScheduled = 0, kCheckInteractive = 1, kCheckRequested = 2 };

// What the agent is doing (command 7).
enum AgentActivity : int { kActivityIdle = 0, kActivityInfoFile = 1, kActivityNewFile = 2, kActivityInstalling = 3 };

struct AgentState {
  bool armed = true;      // periodic checks allowed; cleared after a check whose interval is 0
  bool checkNow = false;  // consumed by the next status computation
  int checkKind = kCheckScheduled;
  std::int64_t tickCount = -3;       // checks are considered from 1 on: the fourth tick
  std::int64_t remainingTicks = -1;  // 0: quit; negative: no limit
  bool justDownloadInfo = false;
  int activity = kActivityIdle;
  // Test mode, as last read from the registry.
  bool testMode = false;
  std::string testAddress;
  bool testModeRead = false;
  std::uint32_t testModeReadMs = 0;  // tick counter at the last refresh call
  // Notification target (both must be set).
  std::uintptr_t targetWindow = 0;
  std::intptr_t targetMessage = 0;
  bool busy = false;  // a tick that arrives while one runs returns at once
};

}  // namespace stub
