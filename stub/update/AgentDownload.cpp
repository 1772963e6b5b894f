// Frozen: the trace and log texts written here are read by administrators and their tools (docs/CONVENTIONS.md).
// Fetching the update-info file, the new package and the notice: from a folder or over
// HTTP, with the package check that keeps foreign files from being run or shown.
//
// The package's and the notice's names come from the update-info file, which nobody has
// authenticated: only a plain name that reaches none of the agent's own files is taken.
// Such a file is fetched under a private temporary name and takes its own name only once
// it passed the check, so a failed or foreign fetch replaces nothing.
#include "update/DownloadRules.h"
#include "update/HtmlErrorPage.h"
#include "update/NoticeFile.h"
#include "update/UpdateAgent.h"
#include "update/UpdateFileName.h"
#include "util/AsciiText.h"
#include "util/DebugLog.h"
#include "util/PathText.h"
#include "update/AgentTextKeys.h"

namespace stub {

namespace {

constexpr unsigned kAroundTransferMs = 500;
constexpr int kCopySteps = 10;
constexpr unsigned kCopyStepMs = 300;
inline const char* kBadTokenText = "Bad Secret Token!";

const char* ProgressLabelKey(int kind) {
  switch (kind) {
    case kInfoFile:
      return agent_text::kInfoFileLabel;
    case kPackageFile:
      return agent_text::kUpdateFileLabel;
    default:
      return agent_text::kInformFileLabel;
  }
}

bool IsLocalPath(const std::string& path) { return path[1] == ':' || path.compare(0, 2, "\\\\") == 0; }

// The most a fetch of this kind may bring: the update-info file and the notice are short
// texts held in memory; a package goes to disk whatever its size.
std::uint64_t FetchLimit(int kind) { return kind == kPackageFile ? kNoTransferLimit : kMaxUpdateTextBytes; }

bool LargerThan(std::int64_t size, std::uint64_t limit) { return size > 0 && static_cast<std::uint64_t>(size) > limit; }

}  // namespace

std::vector<std::string> UpdateAgent::OwnFileNames() const {
  const std::string agent = FileNamePart(identity_.agentFileName);
  std::vector<std::string> own = {agent, identity_.programFileName, identity_.infoFileName,
                                  FileNamePart(settings_.UpdateInfoFile()),
                                  FileNamePart(settings_.OriginalSetupFile())};
  for (const std::string& program : {agent, identity_.programFileName}) {
    if (program.empty()) continue;
    own.push_back(AsciiStartsWithNoCase(program, "X_") ? program : "X_" + program);
    own.push_back(FileNamePart(AgentLogFileName(identity_.programFolder + program)));
  }
  return own;
}

bool UpdateAgent::FileNameAccepted(const std::string& name) {
  const std::string problem = UpdateFileNameProblem(name, OwnFileNames());
  if (problem.empty()) return true;
  LogLine("Refused file name: " + name + " - " + problem);
  return false;
}

void UpdateAgent::ShowProgressSteps() {
  platform_.Progress(0, kCopySteps);
  for (int step = 0; step < kCopySteps; ++step) {
    platform_.Progress(1, kCopySteps);
    platform_.Wait(kCopyStepMs);
  }
  platform_.Progress(0, 0);
}

bool UpdateAgent::PackageCheck(int kind, const std::string& file) {
  std::string token;
  if (kind == kPackageFile) {
    if (!platform_.PackageToken(file, token)) return false;
  } else {
    std::string content;
    if (!platform_.ReadFile(file, content, kMaxUpdateTextBytes)) return false;
    const NoticeContent notice = ParseNotice(content);
    if (!notice.hasToken) return false;
    token = notice.token;
  }
  return SameSecret(token, identity_.token);
}

bool UpdateAgent::DownloadFileAU(const std::string& baseIn, const std::string& nameIn, int kind, std::string& error) {
  error.clear();
  // The update-info file's name comes from the agent's own package; the others must be
  // plain names as they stand.
  const std::string name = kind == kInfoFile ? FileNamePart(nameIn) : nameIn;
  if (kind != kInfoFile && !FileNameAccepted(name)) {
    error = ReadFailedText(name, "refused file name", "");
    return false;
  }
  const std::string base = AgentBaseAddress(state_.testMode ? state_.testAddress : baseIn);
  const std::string path = base + "\\" + name;
  const std::string address = base + "/" + name;
  const std::string target = identity_.programFolder + name;
  const bool sameFile = AsciiEqualsNoCase(path, target);
  // Where the file is fetched to and checked: a package or notice under its private name.
  const bool staged = kind != kInfoFile && !sameFile;
  const std::string fetched = staged ? identity_.programFolder + UpdateTemporaryName(name) : target;
  const std::uint64_t limit = FetchLimit(kind);
  LogLine(std::string("TestMode=") + TrueFalse(state_.testMode));
  LogLine("Download START: " + path);

  const bool visible =
      kind == kPackageFile && settings_.RequestConfirmationBeforeDownload() && state_.checkKind != kCheckInteractive;
  if (visible) platform_.ShowOwnWindow(true);
  platform_.SetProgressLabel(Text(ProgressLabelKey(kind)), settings_.FontName(), ClampToInt(settings_.MsgBoxCharSet()),
                             ClampToInt(settings_.FontSize()));

  if (staged) platform_.RemoveFile(fetched);  // left by an interrupted run
  std::string body;
  std::string reason;
  if (name.empty()) {
    error = FileNotFoundText(path);
  } else if (platform_.FileExists(path)) {
    if (LargerThan(platform_.FileSize(path), limit)) {
      error = TooLargeText(name, limit);
    } else if (kind == kInfoFile) {
      if (!platform_.ReadFile(path, body, limit)) error = FileNotFoundText(path);
    } else if (staged && !platform_.CopyFileContent(path, fetched)) {
      error = ReadFailedText(name, "", "");
    }
    if (visible) ShowProgressSteps();
  } else if (!state_.testMode && platform_.InternetConnected(reason)) {
    platform_.Wait(kAroundTransferMs);
    platform_.ClearDownloadAbort();
    const AgentTransfer transfer =
        platform_.HttpDownload(Interactive(), address, kind == kInfoFile ? std::string() : fetched, limit);
    error = transfer.error;
    body = transfer.body;
    // A transfer that ended short left no target: that is a failed download, not a
    // package with a foreign token.
    if (error.empty() && kind != kInfoFile && !transfer.targetWritten) error = ReadFailedText(name, "", "");
    platform_.Wait(kAroundTransferMs);
  } else {
    error = FileNotFoundText(path);
  }
  if (visible) platform_.ShowOwnWindow(false);
  LogLine("Download END:   " + path);

  bool success = false;
  if (kind == kInfoFile) {
    if (error.empty() && !body.empty()) error = BuildNotFoundMessage(body, address, "", false);
    success = error.empty() && !body.empty();
    platform_.WriteFile(target, body);
    if (!error.empty() && error[0] == '3') error.clear();
  } else if (error.empty() && !PublisherCheckPasses(kind, fetched, error)) {
    // The refused file goes before the box: an unattended box may stand for days.
    if (staged) platform_.RemoveFile(fetched);
    platform_.Error(Box(BoxOwnerMode::kCaptionHeader, error, settings_.ErrorCaption()));
  } else if (error.empty()) {
    success = PackageCheck(kind, fetched);
    if (!success) {
      // Only the head of a refused file is looked at, whatever its size.
      error = BuildNotFoundMessage(platform_.ReadFileHead(fetched, kPageHeadLength), address, kBadTokenText, false);
      if (staged) platform_.RemoveFile(fetched);
      LogLine("ERROR: " + error);
      platform_.Error(Box(BoxOwnerMode::kCaptionHeader, error, settings_.ErrorCaption()));
    } else if (staged && !platform_.MoveIntoPlace(fetched, target)) {
      success = false;
      error = ReadFailedText(name, "", "");
      platform_.RemoveFile(fetched);
    }
  } else if (staged) {
    platform_.RemoveFile(fetched);  // a partial copy is of no use
  }

  if (!error.empty() && path.size() > 2 && settings_.RequestConfirmationBeforeDownload()) {
    std::string message;
    if (platform_.DownloadAborted())
      message = Text(agent_text::kDownloadAborted);
    else
      message = path + "<P><P>" + Text(IsLocalPath(path) ? agent_text::kFileNotFound : agent_text::kDownloadFailed);
    LogLine("ATTENTION: " + message);
    platform_.Attention(Box(BoxOwnerMode::kCaptionHeader, message, settings_.AttentionCaption()));
  }
  return success;
}

}  // namespace stub
