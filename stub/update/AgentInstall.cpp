// Frozen: the trace and log texts written here are read by administrators and their tools (docs/CONVENTIONS.md).
// Acting on an acceptable update: the notice of a new version, or the download, the end
// of the running program, the installation and the restarts.
#include "update/DownloadRules.h"
#include "update/NoticeFile.h"
#include "update/NoticeLink.h"
#include "update/UpdateAgent.h"
#include "util/AsciiText.h"
#include "util/DebugLog.h"
#include "util/PathText.h"
#include "update/AgentTextKeys.h"

namespace stub {

namespace {

constexpr unsigned kAfterDownloadPromptMs = 500;
constexpr unsigned kAfterInstallPromptMs = 100;
constexpr unsigned kShutDownPollMs = 100;
// With polls of 100 ms and a limit of 1000 ms, ShutDownProcess checks the program at most ten
// times: waited takes the values 0, 100, … 900.
constexpr unsigned kShutDownWaitMs = 1000;
constexpr unsigned kBeforeAgentEndsMs = 1000;
// Window messages posted to the running program, with the values it is told they come with.
constexpr unsigned kWmClose = 0x0010;
constexpr unsigned kWmQuit = 0x0012;
constexpr std::uintptr_t kShutDownWParam = 15;
constexpr std::intptr_t kShutDownLParam = 255;

// Step 3, for example, writes " ==== PerformAutoUpdate-3 ====" to the trace.
void Marker(int step) { TracePid(" ==== PerformAutoUpdate-" + std::to_string(step) + " ===="); }

}  // namespace

// True only when the package ran and reported completion. It returns false before any download
// when the URL or package name is missing or the name is refused, and afterwards on a declined
// prompt or a failed download.
bool UpdateAgent::PerformAutoUpdate() {
  const std::string url = settings_.DownloadUrlUpdate();
  const std::string packageName = settings_.NameOfUpdateFile();
  // The accepted package name is later joined to the program folder to give the package path.
  if (url.empty() || packageName.empty() || !FileNameAccepted(packageName)) return false;
  const std::string programName = settings_.NewProgramName();
  const bool confirmInstall = settings_.RequestConfirmationBeforeInstall();

  Marker(1);
  std::string prompt = Text(agent_text::kDownloadPrompt);
  // A forced download and an ordinary prompt each have two endings, picked by whether install
  // confirmation follows, so the prompt is one of four texts.
  if (settings_.RequestConfirmationBeforeDownloadForce())
    prompt += Text(confirmInstall ? agent_text::kForcedEndConfirm : agent_text::kForcedEndInstall);
  else
    prompt += Text(confirmInstall ? agent_text::kPromptEndConfirm : agent_text::kPromptEndInstall);
  prompt = ReplaceAll(prompt, "PROG_NAME", programName);
  // The prompt appears only when download confirmation is wanted and Interactive() is false.
  if (settings_.RequestConfirmationBeforeDownload() && !Interactive()) {
    bool proceed = true;
    // A forced download only informs: proceed stays true, because the attention box gives no
    // answer. Otherwise the Yes or No of Confirm decides.
    if (settings_.RequestConfirmationBeforeDownloadForce())
      platform_.Attention(Box(BoxOwnerMode::kNoClose, prompt, settings_.AttentionCaption()));
    else
      proceed = platform_.Confirm(Box(BoxOwnerMode::kCaptionHeader, prompt, settings_.ConfirmCaption()));
    platform_.Wait(kAfterDownloadPromptMs);
    if (!proceed) return false;
  }

  Marker(2);
  // The activity is set before the notification, so a steering program that asks with command 7
  // during the transfer reads "new file".
  state_.activity = kActivityNewFile;
  Notify(kNotifyNewFile, kNotifyBefore);
  std::string error;
  bool ok = DownloadFileAU(url, packageName, kPackageFile, error);
  Notify(kNotifyNewFile, kNotifyAfter);
  // The path is built whatever the outcome, because it is needed both to remove a declined
  // download and to run and then remove the package.
  const std::string package = identity_.programFolder + packageName;

  Marker(3);
  // Install confirmation is asked only after a successful download. In the forced form ok stays
  // true, so only the ordinary prompt can stop the install.
  if (ok && confirmInstall && !Interactive()) {
    const bool force = settings_.RequestConfirmationBeforeInstallForce();
    const std::string text =
        ReplaceAll(Text(force ? agent_text::kForcedInstall : agent_text::kInstallPrompt), "PROG_NAME", programName);
    if (force)
      platform_.Attention(Box(BoxOwnerMode::kNoClose, text, settings_.AttentionCaption()));
    else
      ok = platform_.Confirm(Box(BoxOwnerMode::kCaptionHeader, text, settings_.ConfirmCaption()));
    platform_.Wait(kAfterInstallPromptMs);
    if (!ok) platform_.RemoveFile(package);  // declined: the download is of no further use
  }
  if (!ok) return false;

  Marker(4);
  std::string program;
  // ShutDownProcess ends the running program by the configured method and fills program with its
  // expanded path. Its result says whether that program is to be started again after the install.
  const bool restart = ShutDownProcess(program);

  Marker(5);
  state_.activity = kActivityInstalling;
  Notify(kNotifyInstall, kNotifyBefore);
  // The package runs in the foreground unless background update is set. The extra argument passes
  // the update-info file's path in double quotes.
  const bool result = platform_.RunPackage(package, identity_.agentFileName, !settings_.BackgroundUpdate(),
                                           "/OriginalInfoFile=\"" + settings_.UpdateInfoFile() + "\"");
  Notify(kNotifyInstall, kNotifyAfter);
  // The new version becomes the original only after a completed install, so the installed version
  // is recorded.
  if (result) settings_.SetVersionOriginal(settings_.VersionNew());
  // The package is removed whether or not it completed.
  platform_.RemoveFile(package);

  Marker(6);
  bool go = true;
  // With no finish message, go stays true, so a restart follows without asking. With one, and a
  // restart due, answering No to the question prevents it.
  if (result && (settings_.InformFinish() || Interactive())) {
    const std::string finish = ReplaceAll(Text(agent_text::kFinished), "PROG_NAME", programName);
    if (restart)
      go = platform_.Confirm(Box(BoxOwnerMode::kPlain,
                                 finish + ReplaceAll(Text(agent_text::kRestartQuestion), "PROG_NAME", programName),
                                 settings_.ConfirmCaption()));
    else
      platform_.Attention(Box(BoxOwnerMode::kPlain, finish, settings_.AttentionCaption()));
  }
  // restart is true only when the program had been running, the shut-down ended it, and
  // RestartProcess is set.
  if (restart && go) platform_.Start(QuotedProgram(program), true);
  LogLine(std::string("PerformAutoUpdate() - END    Result=") + TrueFalse(result));
  return result;
}

bool UpdateAgent::ShutDownProcess(std::string& program) {
  // The install folders are set before Expand so that the running-process setting can name paths
  // inside them.
  variables_.SetInstallFolders(settings_.TargetDir(), settings_.SharedDir(), settings_.AuxiliaryDir());
  program = variables_.Expand(settings_.RunningProcess(), "\\", true);
  const std::string method = settings_.ShutDownMethod();
  const bool wasRunning = platform_.IsProcessRunning(program);
  LogLine("Shut Down Process() - START  (" + program + ")  Method: " + method);
  // The message box repeats for as long as the program runs, with no time limit. The loop below
  // then finds the program ended at once.
  if (method == kShutDownByMessageBox) {
    const std::string text =
        ReplaceAll(Text(agent_text::kCloseProgram), "PROG_NAME", FileNamePart(TrimBlanks(program)));
    while (platform_.IsProcessRunning(program))
      platform_.Attention(Box(BoxOwnerMode::kCaptionHeader, text, settings_.AttentionCaption()));
  } else if (method == kShutDownByClose) {
    // PostToMainWindow's result is not checked here: only the wait loop below tells whether the
    // program ended.
    platform_.PostToMainWindow(program, kWmClose, kShutDownWParam, kShutDownLParam);
  } else if (method == kShutDownByQuit) {
    platform_.PostToMainWindow(program, kWmQuit, kShutDownWParam, kShutDownLParam);
  } else if (method == kShutDownByTerminate) {
    platform_.TerminateProgram(program);
  }
  // Every method except none waits, including a name matching no branch.
  if (method != kShutDownNone) {
    for (unsigned waited = 0; waited < kShutDownWaitMs && platform_.IsProcessRunning(program);
         waited += kShutDownPollMs)
      platform_.Wait(kShutDownPollMs);
  }
  LogLine("Shut Down Process() - END");
  // A program that was not running before the shut-down is never reported as ended, so it is not
  // restarted.
  const bool ended = wasRunning && !platform_.IsProcessRunning(program);
  return settings_.RestartProcess() && ended;
}

void UpdateAgent::ReStartAutoUpdateExe() {
  if (state_.remainingTicks > 0) return;  // a limit was set: this agent is to end, not to renew itself
  // The new copy receives the text of the transient overrides.
  const std::string command = QuotedProgram(identity_.programFolder + identity_.agentFileName) +
                              " /_ZZ=99 /WAIT=10 /TRANSIENT=" + settings_.Overrides().Text();
  LogLine(".. WinExec - " + command);
  platform_.Start(command, false);
  platform_.Wait(kBeforeAgentEndsMs);
  LogLine(".. PostMessage(WM_DESTROY)");
  // This ends the current agent once the new copy has been started and the pause has passed.
  platform_.DestroyOwnWindow();
}

// True only when the notice window was shown; a failed download shows nothing.
bool UpdateAgent::PerformAutoInform() {
  const std::string url = settings_.DownloadUrlUpdate();
  const std::string noticeName = settings_.NameOfInformFile();
  if (url.empty() || noticeName.empty() || !FileNameAccepted(noticeName)) return false;
  state_.activity = kActivityNewFile;
  Notify(kNotifyNewFile, kNotifyBefore);
  std::string error;
  const bool ok = DownloadFileAU(url, noticeName, kNoticeFile, error);
  Notify(kNotifyNewFile, kNotifyAfter);
  bool shown = false;
  if (ok) {
    std::string content;
    // The read is capped at kMaxUpdateTextBytes; when it fails, the data are empty and the notice
    // carries no text from the file.
    platform_.ReadFile(identity_.programFolder + noticeName, content, kMaxUpdateTextBytes);
    AgentNoticeWindow notice;
    notice.caption = Text(agent_text::kNoticeCaption);
    notice.buttonLabel = Text(agent_text::kNoticeButton);
    notice.charset = ClampToInt(settings_.MsgBoxCharSet());
    notice.fontSize = ClampToInt(settings_.FontSize());
    notice.fontFace = settings_.FontName();
    notice.width = ClampToInt(settings_.AutoInformW());
    notice.height = ClampToInt(settings_.AutoInformH());
    notice.link = TrimBlanks(settings_.DownloadUrlInform());
    // A link that IsOpenableNoticeLink refuses is logged and dropped, not opened.
    if (!notice.link.empty() && !IsOpenableNoticeLink(notice.link)) {
      LogLine("Notice link not opened: " + notice.link);
      notice.link.clear();  // no button; with no text either, nothing is shown
    }
    notice.text = ParseNotice(content).text;
    shown = platform_.ShowNotice(notice);
    // The new version is recorded only when the notice was actually shown.
    if (shown) settings_.SetVersionOriginal(settings_.VersionNew());
  }
  LogLine(std::string("PerformAutoInform() - END ") + TrueFalse(shown));
  return shown;
}

}  // namespace stub
