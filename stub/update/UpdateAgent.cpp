// Frozen: the trace and log texts written here are read by administrators and their tools (docs/CONVENTIONS.md).
// The agent's tick, its control messages and the check itself.
#include "update/UpdateAgent.h"

#include <limits>

#include "core/InstanceControl.h"
#include "format/TokenUnscramble.h"
#include "update/UpdateCheck.h"
#include "util/AsciiText.h"
#include "util/DebugLog.h"
#include "util/PathText.h"
#include "update/AgentTextKeys.h"

namespace stub {

namespace {

// Test-mode settings are read again once more than 30 s have passed, unless TestModeRefresh is
// forced.
constexpr std::uint32_t kTestModeRereadMs = 30000;
// The pause after an interactive check, before the agent hides its window.
constexpr unsigned kAfterInteractiveCheckMs = 1000;

// The low 32 bits of a time, as the command's result carries them.
std::intptr_t Low32(std::int64_t value) {
  // Keeps the low 32 bits as an unsigned value: with a 64-bit intptr_t, -1 becomes 4294967295 and
  // 2^32 + 5 becomes 5.
  return static_cast<std::intptr_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

}  // namespace

std::string AgentBaseAddress(const std::string& base) {
  std::string out = base;
  while (!out.empty() && (out.back() == '/' || out.back() == '\\')) out.pop_back();
  return out;
}

std::string QuotedProgram(const std::string& program) {
  const std::string trimmed = TrimBlanks(program);
  // A path without blanks, or one that already starts with a quote, is returned trimmed; "C:\My
  // App\a.exe" gets quotes.
  if (trimmed.find(' ') == std::string::npos || (!trimmed.empty() && trimmed.front() == '"')) return trimmed;
  return "\"" + trimmed + "\"";
}

bool SameSecret(const std::string& scrambledA, const std::string& scrambledB) {
  std::string a, b;
  // Both tokens must unscramble; if either fails the result is false, even for two equal damaged
  // tokens.
  return pkg::TokenUnscramble(scrambledA, a) && pkg::TokenUnscramble(scrambledB, b) && a == b;
}

int ClampToInt(std::int64_t value) {
  if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  return static_cast<int>(value);
}

UpdateAgent::UpdateAgent(AgentPlatform& platform, UpdateSettings& settings, PathVariables& variables,
                         AgentIdentity identity)
    : platform_(platform), settings_(settings), variables_(variables), identity_(std::move(identity)) {}

AgentBox UpdateAgent::Box(BoxOwnerMode ownerMode, const std::string& text, const std::string& caption) {
  return {ownerMode, text, caption, ClampToInt(settings_.MsgBoxCharSet()), settings_.BtnText()};
}

void UpdateAgent::Notify(int code, std::intptr_t value) {
  // A zero window or message means nobody has registered through kMsgLocal, so nothing is posted.
  if (state_.targetWindow == 0 || state_.targetMessage == 0) return;
  platform_.Post(state_.targetWindow, static_cast<unsigned>(state_.targetMessage), static_cast<std::uintptr_t>(code),
                 value);
}

// ---- control messages

std::intptr_t UpdateAgent::Control(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
  switch (message) {
    case kMsgShutDown:
      // wParam becomes the number of ticks left before the tick posts quit.
      state_.remainingTicks = static_cast<std::int64_t>(wParam);
      return 0;
    case kMsgLocal:
      state_.targetWindow = wParam;
      state_.targetMessage = lParam;
      // Registration is answered with the agent's window and the message that carries commands, so
      // the other program can send them.
      Notify(kNotifyAgentWindow, static_cast<std::intptr_t>(platform_.OwnWindow()));
      Notify(kNotifyCommandMessage, static_cast<std::intptr_t>(kMsgAgent));
      return 0;
    case kMsgAgent:
      return Command(static_cast<std::int64_t>(wParam), lParam);
    default:
      return 0;
  }
}

std::intptr_t UpdateAgent::Command(std::int64_t command, std::intptr_t value) {
  // Queries return their value; setters and unknown commands return 0.
  switch (command) {
    case kCommandVersionOriginal:
      return settings_.VersionOriginal();
    case kCommandVersionNew:
      return settings_.VersionNew();
    case kCommandActivity:
      return state_.activity;
    case kCommandProbeInterval:
      return Low32(settings_.ProbeSecondsInterval());
    case kCommandReAskInterval:
      return Low32(settings_.ReAskSecondsInterval());
    case kCommandProbeLast:
      return Low32(settings_.ProbeSecondsLast());
    case kCommandReAskLast:
      return Low32(settings_.ReAskSecondsLast());
    case kCommandSetProbeInterval:
      settings_.SetProbeSecondsInterval(value);
      return 0;
    case kCommandSetReAskInterval:
      settings_.SetReAskSecondsInterval(value);
      return 0;
    case kCommandSetProbeLast:
      settings_.SetProbeSecondsLast(value);
      return 0;
    case kCommandSetReAskLast:
      settings_.SetReAskSecondsLast(value);
      return 0;
    case kCommandRemainingTicks:
      state_.remainingTicks = value;
      return 0;
    case kCommandCheckNow:
      state_.checkNow = true;
      // Raising the count to at least 1 lets the next tick pass its tickCount >= 1 gate.
      if (state_.tickCount < 1) state_.tickCount = 1;
      // Only kCheckRequested changes the kind; any other value keeps the current one.
      if (value == kCheckRequested) state_.checkKind = kCheckRequested;
      return 0;
    case kCommandJustDownloadInfo:
      state_.justDownloadInfo = true;
      return 0;
    default:
      // Only overrides 0 to 5 can be set here, and Set ignores values outside 0-255.
      if (command >= kCommandSetOverride0 && command <= kCommandSetOverride5)
        settings_.Overrides().Set(static_cast<int>(command - kCommandSetOverride0), value);
      return 0;
  }
}

// ---- the tick

void UpdateAgent::AgentTimerTick() {
  // A tick that arrives from a nested message loop while another tick runs is dropped, not queued.
  if (state_.busy) return;
  state_.busy = true;
  if (state_.justDownloadInfo) {
    state_.justDownloadInfo = false;
    // Such a tick only fetches the info file: no tick counting and no check.
    JustDownloadInfoFile();
  } else {
    platform_.SetBoxFont(settings_.FontName(), ClampToInt(settings_.FontSize()), ClampToInt(settings_.MsgBoxCharSet()));
    // A requested check turns interactive here, and an interactive check resets tickCount to 0 so
    // the increment below makes it 1.
    if (state_.checkKind == kCheckRequested) state_.checkKind = kCheckInteractive;
    if (state_.checkKind == kCheckInteractive) state_.tickCount = 0;
    // A negative count means no limit. With 2 left, the third tick posts quit and leaves -1, which
    // is never decremented again.
    if (state_.remainingTicks == 0) platform_.PostQuit();
    if (state_.remainingTicks >= 0) --state_.remainingTicks;
    // Saturates instead of overflowing.
    if (state_.tickCount < std::numeric_limits<std::int64_t>::max()) ++state_.tickCount;
    if (state_.tickCount >= 1) {
      TestModeRefresh(false);
      int status = ShotTimeStatus();
      // Status 2 also clears armed; declining in AskBeforeCheck sets status to 0, so PerformShot
      // is skipped.
      if (status == 2) state_.armed = false;
      if (status >= 1 && (Interactive() || settings_.AskBeforeCheck())) AskBeforeCheck(status);
      if (status >= 1) PerformShot();
      // An interactive kind lasts one check and then falls back to scheduled.
      if (state_.checkKind == kCheckInteractive) state_.checkKind = kCheckScheduled;
    }
  }
  state_.activity = kActivityIdle;  // so it is idle whenever no tick runs
  state_.busy = false;
}

bool UpdateAgent::TestModeRefresh(bool force) {
  const std::uint32_t now = platform_.TickCountMs();
  // Unsigned subtraction still works when the millisecond counter wraps: a read at 4294967000 and
  // now at 1000 give 1296 ms.
  if (force || !state_.testModeRead || now - state_.testModeReadMs > kTestModeRereadMs) {
    state_.testMode = settings_.TestModeActiveToday();
    state_.testAddress = settings_.TestModeURL();
    state_.testModeRead = true;
  }
  state_.testModeReadMs = now;
  return state_.testMode;
}

int UpdateAgent::ShotTimeStatus() {
  ShotTimeInputs in;
  in.armed = state_.armed;
  in.checkNow = state_.checkNow;
  in.testMode = state_.testMode;
  // The interval, last probe and clock are read only when a check could be due; checkNow is used
  // up by this one call.
  if (in.armed || in.checkNow) {
    in.probeInterval = settings_.ProbeSecondsInterval();
    in.probeLast = settings_.ProbeSecondsLast();
    in.now = settings_.NowSeconds();
  }
  state_.checkNow = false;
  return ShotTimeStatusOf(in);
}

void UpdateAgent::AskBeforeCheck(int& status) {
  const bool testMode = TestModeRefresh(true);
  const std::string source = testMode ? state_.testAddress : identity_.updateAddress;
  const bool localSource = source.size() < 2 || source[1] == ':';
  std::string text = Text(agent_text::kCheckNowStart) +
                     (localSource ? std::string() : Text(agent_text::kCheckNowSource)) + Text(agent_text::kCheckNowEnd);
  if (testMode) text += kTestModeNote;
  text = ReplaceAll(text, "PROG_NAME", settings_.OriginalProgramName());
  if (!platform_.Confirm(Box(BoxOwnerMode::kPlain, text, settings_.ConfirmCaption()))) status = 0;
}

void UpdateAgent::PerformShot() {
  const bool testMode = TestModeRefresh(true);
  state_.activity = kActivityInfoFile;
  Notify(kNotifyInfoFile, kNotifyBefore);
  std::string error;
  const bool fetched = DownloadFileAU(identity_.updateAddress, identity_.infoFileName, kInfoFile, error);
  Notify(kNotifyInfoFile, kNotifyAfter);
  // The probe time is recorded whether or not the fetch succeeded.
  settings_.SetProbeSecondsLast(settings_.NowSeconds());

  const int code = GetOkToPerformAU(fetched);
  if (code == kCheckOk) {
    settings_.SetReAskSecondsLast(settings_.NowSeconds());
    // The new stamp is marked as handled before the notice or the update runs, whatever their
    // outcome.
    settings_.SetOriginalStamp(settings_.NewStamp());
    if (settings_.AutoInform() == 1) {
      PerformAutoInform();
    } else if (PerformAutoUpdate()) {
      ReStartAutoUpdateExe();
    }
  }
  // Scheduled checks end here without any message box.
  if (!Interactive()) return;
  platform_.Wait(kAfterInteractiveCheckMs);
  platform_.ShowOwnWindow(false);
  if (code == kCheckOk) return;
  std::string reason;
  // Messages are tried in order: no connection, then the download error, then no newer version;
  // test mode goes straight to the last.
  if (!testMode && !platform_.InternetConnected(reason)) {
    const std::string text = Text(agent_text::kNoConnection) + (reason.empty() ? std::string() : "<P><P>" + reason);
    platform_.Error(Box(BoxOwnerMode::kCaptionHeader, text, settings_.ErrorCaption()));
  } else if (!testMode && !error.empty()) {
    platform_.Error(Box(BoxOwnerMode::kCaptionHeader, error, settings_.ErrorCaption()));
  } else {
    std::string text = Text(agent_text::kNoNewerVersion);
    // The code and its text are appended only when the environment variable DVX holds "706".
    if (platform_.EnvironmentText("DVX") == "706")
      text += "<P><P>(" + std::to_string(code) + " - " + UpdateCheckText(code) + ")   ";
    platform_.Attention(Box(BoxOwnerMode::kPlain, text, settings_.AttentionCaption()));
  }
}

// Fetches the info file without deciding anything: the error is ignored and no probe time is
// recorded.
void UpdateAgent::JustDownloadInfoFile() {
  Notify(kNotifyInfoFile, kNotifyBefore);
  std::string error;
  DownloadFileAU(identity_.updateAddress, identity_.infoFileName, kInfoFile, error);
  Notify(kNotifyInfoFile, kNotifyAfter);
}

// ---- the check

int UpdateAgent::GetOkToPerformAU(bool fetched) {
  UpdateCheckInputs in;
  in.fetched = fetched;
  in.versionOriginal = settings_.VersionOriginal();
  in.versionNew = settings_.VersionNew();
  in.originalStamp = settings_.OriginalStamp();
  in.newStamp = settings_.NewStamp();
  in.reAskInterval = settings_.ReAskSecondsInterval();
  in.reAskLast = settings_.ReAskSecondsLast();
  in.now = settings_.NowSeconds();
  in.interactive = Interactive();
  in.validVersions = settings_.ValidVersions();
  // The size test is handed over as a callable, so DecideUpdateCheck decides whether it runs.
  const int code = DecideUpdateCheck(in, [this] { return SizeTestPasses(); });
  LogLine("GetOkToPerformAU = " + std::to_string(code) + " - " + UpdateCheckText(code));
  return code;
}

bool UpdateAgent::SizeTestPasses() {
  const bool inform = settings_.AutoInform() == 1;
  const std::int64_t expected = inform ? settings_.SizeOfInformFile() : settings_.SizeOfUpdateFile();
  const std::string name = inform ? settings_.NameOfInformFile() : settings_.NameOfUpdateFile();
  // In test mode the size is taken from the test address instead of DownloadUrlUpdate.
  const std::string base = AgentBaseAddress(state_.testMode ? state_.testAddress : settings_.DownloadUrlUpdate());
  std::string address = base + "\\" + name;
  std::int64_t actual = -1;
  std::string reason;
  // A refused name is looked for nowhere.
  if (!name.empty() && FileNameAccepted(name)) {
    // The base is first tried as a folder path joined with "\". Outside test mode, and only when
    // connected, the same name is then asked for over HTTP joined with "/".
    if (platform_.FileExists(address)) {
      actual = platform_.FileSize(address);
    } else if (!state_.testMode && platform_.InternetConnected(reason)) {
      address = base + "/" + name;
      actual = platform_.HttpFileSize(address);
    }
  }
  // A file that cannot be found fails whatever size was expected: the stamp must not be
  // marked as handled for an update that cannot be fetched.
  const bool passes = actual >= 0 && SizeMatches(expected, actual);
  // A failed test logs the expected size, the size found and the last address tried.
  if (!passes) {
    LogLine("  InfoSize=" + std::to_string(expected));
    LogLine("  HttpSize=" + std::to_string(actual));
    LogLine("  URL=" + address);
  }
  return passes;
}

}  // namespace stub
