// What the update agent asks of the system: its window and the notification target, the
// dialogs, the transfers, files, processes and the package runner. The Windows binding
// implements it over Win32 (update/win/AgentWin.cpp); the native tests supply a
// made-up one.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "ui/BoxOwnerMode.h"
#include "update/PublisherCheck.h"

namespace stub {

// A message box of the agent.
struct AgentBox {
  BoxOwnerMode ownerMode = BoxOwnerMode::kCaptionHeader;
  std::string text;
  std::string caption;
  int charset = 0;
  std::string buttons;  // button-set list
};

// The notice window of a new version.
struct AgentNoticeWindow {
  std::string caption, buttonLabel;
  int charset = 0, fontSize = 8;
  std::string fontFace;
  int width = 360, height = 360;
  std::string link;  // opened by the button
  std::string text;
};

struct AgentTransfer {
  std::string error;           // empty on success
  std::string body;            // the data, when no target file was given
  bool targetWritten = false;  // the target file holds the whole transfer
};

class AgentPlatform {
 public:
  virtual ~AgentPlatform() = default;

  // ---- time
  virtual std::uint32_t TickCountMs() = 0;  // milliseconds, wrapping
  virtual void Wait(unsigned ms) = 0;       // windows stay responsive meanwhile

  // ---- the agent's window; posting to other windows
  virtual std::uintptr_t OwnWindow() = 0;
  virtual void ShowOwnWindow(bool shown) = 0;
  virtual void PostQuit() = 0;          // ends the message loop
  virtual void DestroyOwnWindow() = 0;  // posts the destroy message: the agent ends
  virtual void Post(std::uintptr_t window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam) = 0;

  // ---- dialogs and the progress display
  virtual void SetBoxFont(const std::string& face, int size, int charset) = 0;
  virtual bool Confirm(const AgentBox& box) = 0;  // true for Yes
  virtual void Attention(const AgentBox& box) = 0;
  virtual void Error(const AgentBox& box) = 0;
  virtual bool ShowNotice(const AgentNoticeWindow& notice) = 0;  // false when nothing was shown
  virtual void SetProgressLabel(const std::string& text, const std::string& face, int charset, int size) = 0;
  virtual void Progress(int mode, int maximum) = 0;  // the display's driver: 0 start, 1 step

  // ---- transfers
  virtual bool InternetConnected(std::string& reason) = 0;
  virtual std::int64_t HttpFileSize(const std::string& url) = 0;  // -1 when unknown
  // target empty: the data come back in body. withOwner: the agent's window is the
  // transfer's owner (shown while it runs). A body longer than maxBytes is a failed
  // transfer.
  virtual AgentTransfer HttpDownload(bool withOwner, const std::string& url, const std::string& target,
                                     std::uint64_t maxBytes) = 0;
  virtual void ClearDownloadAbort() = 0;
  virtual bool DownloadAborted() = 0;

  // ---- files
  virtual bool FileExists(const std::string& path) = 0;
  virtual std::int64_t FileSize(const std::string& path) = 0;
  // The whole file; false (data empty) when it cannot be read or holds more than maxBytes.
  virtual bool ReadFile(const std::string& path, std::string& data, std::uint64_t maxBytes) = 0;
  // At most its first bytes; empty when it cannot be read.
  virtual std::string ReadFileHead(const std::string& path, std::size_t bytes) = 0;
  virtual bool WriteFile(const std::string& path, const std::string& data) = 0;
  // Copies the file piece by piece (never whole in memory) to a new file `to`, replacing
  // one that exists; false when it failed, and then `to` is gone.
  virtual bool CopyFileContent(const std::string& from, const std::string& to) = 0;
  // Renames from to `to`, replacing a file that exists there.
  virtual bool MoveIntoPlace(const std::string& from, const std::string& to) = 0;
  virtual void RemoveFile(const std::string& path) = 0;
  // The configuration token (scrambled) of the package file; false when it is no package.
  virtual bool PackageToken(const std::string& path, std::string& token) = 0;
  // The file's Authenticode signature as the system judges it, and its signer.
  virtual AuthenticodeFindings ReadAuthenticode(const std::string& path) = 0;

  // ---- processes
  virtual bool IsProcessRunning(const std::string& program) = 0;
  // Posts to the main window of the program's process; false when there is none.
  virtual bool PostToMainWindow(const std::string& program, unsigned message, std::uintptr_t wParam,
                                std::intptr_t lParam) = 0;
  virtual bool TerminateProgram(const std::string& program) = 0;  // exit code 0
  virtual bool Start(const std::string& commandLine, bool shown) = 0;
  // Runs the package in the working folder, which is deleted afterwards; true when its
  // engine reported completion.
  virtual bool RunPackage(const std::string& packagePath, const std::string& agentName, bool foreground,
                          const std::string& extraText) = 0;
  virtual std::string EnvironmentText(const std::string& name) = 0;
};

}  // namespace stub
