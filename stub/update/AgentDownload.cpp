// Fetching the update-info file, the new package and the notice: from a folder or over
// HTTP, with the package check that keeps foreign files from being run or shown.
#include "update/DownloadRules.h"
#include "update/HtmlErrorPage.h"
#include "update/NoticeFile.h"
#include "update/UpdateAgent.h"
#include "util/AsciiText.h"
#include "util/DebugLog.h"
#include "util/PathText.h"

namespace stub {

namespace {

constexpr unsigned kAroundTransferMs = 500;
constexpr int kCopySteps = 10;
constexpr unsigned kCopyStepMs = 300;
constexpr std::size_t kPageHeadLength = 1000;
inline const char* kBadTokenText = "Bad Secret Token!";

const char* ProgressLabelKey(int kind) {
  switch (kind) {
    case kInfoFile:
      return "s31";
    case kPackageFile:
      return "s32";
    default:
      return "s33";
  }
}

bool IsLocalPath(const std::string& path) { return path[1] == ':' || path.compare(0, 2, "\\\\") == 0; }

}  // namespace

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
    if (!platform_.ReadFile(file, content)) return false;
    const NoticeContent notice = ParseNotice(content);
    if (!notice.hasToken) return false;
    token = notice.token;
  }
  return SameSecret(token, identity_.token);
}

bool UpdateAgent::DownloadFileAU(const std::string& baseIn, const std::string& nameIn, int kind, std::string& error) {
  const std::string name = FileNamePart(nameIn);
  const std::string base = AgentBaseAddress(state_.testMode ? state_.testAddress : baseIn);
  const std::string path = base + "\\" + name;
  const std::string address = base + "/" + name;
  const std::string target = identity_.programFolder + name;
  const bool sameFile = AsciiEqualsNoCase(path, target);
  LogLine(std::string("TestMode=") + TrueFalse(state_.testMode));
  LogLine("Download START: " + path);

  const bool visible =
      kind == kPackageFile && settings_.RequestConfirmationBeforeDownload() && state_.checkKind != kCheckInteractive;
  if (visible) platform_.ShowOwnWindow(true);
  platform_.SetProgressLabel(Text(ProgressLabelKey(kind)), settings_.FontName(), ClampToInt(settings_.MsgBoxCharSet()),
                             ClampToInt(settings_.FontSize()));

  // A package or notice left from an earlier fetch must never pass for this one.
  if (kind != kInfoFile && !sameFile) platform_.RemoveFile(target);
  error.clear();
  std::string body;
  std::string reason;
  if (name.empty()) {
    error = FileNotFoundText(path);
  } else if (platform_.FileExists(path)) {
    if (!platform_.ReadFile(path, body)) {
      error = FileNotFoundText(path);
    } else if (kind != kInfoFile && !body.empty() && !sameFile && !platform_.WriteFile(target, body)) {
      error = ReadFailedText(name, "", "");
    }
    if (visible) ShowProgressSteps();
  } else if (!state_.testMode && platform_.InternetConnected(reason)) {
    platform_.Wait(kAroundTransferMs);
    platform_.ClearDownloadAbort();
    const AgentTransfer transfer =
        platform_.HttpDownload(Interactive(), address, kind == kInfoFile ? std::string() : target);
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
  } else if (error.empty() && !PublisherCheckPasses(kind, target, error)) {
    if (!sameFile) platform_.RemoveFile(target);
  } else if (error.empty()) {
    success = PackageCheck(kind, target);
    if (!success) {
      std::string head;
      platform_.ReadFile(target, head);
      error = BuildNotFoundMessage(head.substr(0, kPageHeadLength), address, kBadTokenText, false);
      if (!sameFile) platform_.RemoveFile(target);
      LogLine("ERROR: " + error);
      platform_.Error(Box(0, error, settings_.ErrorCaption()));
    }
  }

  if (!error.empty() && path.size() > 2 && settings_.RequestConfirmationBeforeDownload()) {
    std::string message;
    if (platform_.DownloadAborted())
      message = Text("s3");
    else
      message = path + "<P><P>" + Text(IsLocalPath(path) ? "s4" : "s5");
    LogLine("ATTENTION: " + message);
    platform_.Attention(Box(0, message, settings_.AttentionCaption()));
  }
  return success;
}

}  // namespace stub
