/*
 * Implements the update agent's platform interface on Win32 and ties one process-wide agent to it.
 * AgentPlatformWin passes each call on to the stub's window, message-box, progress, HTTP, file and
 * process helpers. StubUpdateAgent builds, on its first call, one static platform and one static
 * UpdateAgent from the stub settings, the path variables and the identity read from the running
 * package. StubAgentPart is the window's hook into that agent: ticks and test-mode refreshes
 * always reach it, while control messages and notifications reach it only when this process is the
 * agent.
 */
#include "update/win/AgentWin.h"

#include <windows.h>

#include <cstdio>

#include "core/win/MainWindow.h"
#include "core/win/PackageRun.h"
#include "core/win/StubStartup.h"
#include "core/win/WorkingFolderWin.h"
#include "ui/win/MsgBox.h"
#include "ui/win/ProgressWin.h"
#include "ui/win/TextViewer.h"
#include "ui/win/UiPump.h"
#include "update/BoundedBody.h"
#include "update/DownloadAbort.h"
#include "update/win/Authenticode.h"
#include "update/win/HttpDownload.h"
#include "update/win/ProcessWindows.h"
#include "update/win/UpdateSettingsWin.h"
#include "util/PathText.h"
#include "util/win/HostSystemWin.h"
#include "util/win/SystemQueries.h"

namespace stub {

namespace {

// Piece size for copying and reading; each function keeps its own buffer of this size on the
// stack.
constexpr std::size_t kCopyPiece = 64 * 1024;

// Example: a width of 5000 on a 1920-pixel screen becomes 1920, and -10 becomes 0.
int ClampTo(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

// Copies a file 64 KiB at a time, letting window messages through between pieces, to a
// new file; a failed copy leaves no target.
bool CopyInPieces(const std::string& from, const std::string& to) {
  // FILE_SHARE_READ lets other readers keep the source open while it is copied.
  HANDLE source = CreateFileA(from.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (source == INVALID_HANDLE_VALUE) return false;
  // CREATE_NEW fails when the target exists, so any old target is deleted first; if it cannot be
  // deleted, the open below fails and the copy returns false.
  DeleteFileA(to.c_str());
  HANDLE target = CreateFileA(to.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  bool ok = target != INVALID_HANDLE_VALUE;
  char buffer[kCopyPiece];  // on the stack: a static buffer would be stored in the program file
  while (ok) {
    DWORD got = 0, written = 0;
    ok = ::ReadFile(source, buffer, sizeof buffer, &got, nullptr) != FALSE;
    // A read of 0 bytes is end of file, and ok stays true.
    if (!ok || got == 0) break;
    // A short write counts as a failure.
    ok = ::WriteFile(target, buffer, got, &written, nullptr) && written == got;
    PumpPendingMessages(2);
  }
  // Both handles are closed before the delete; the target was opened without sharing, so deleting
  // it while still open would fail.
  CloseHandle(source);
  if (target != INVALID_HANDLE_VALUE) CloseHandle(target);
  if (!ok) DeleteFileA(to.c_str());
  return ok;
}

class AgentPlatformWin : public AgentPlatform {
 public:
  std::uint32_t TickCountMs() override { return GetTickCount(); }
  void Wait(unsigned ms) override { WaitPumping(ms); }

  // The window handle travels as an integer through the platform interface.
  std::uintptr_t OwnWindow() override { return reinterpret_cast<std::uintptr_t>(MainWindow().window); }
  void ShowOwnWindow(bool shown) override {
    if (MainWindow().window) ShowWindow(MainWindow().window, shown ? SW_SHOW : SW_HIDE);
  }
  void PostQuit() override { PostQuitMessage(0); }
  void DestroyOwnWindow() override {
    // Posted rather than called, so the window goes only when its queue reaches the message, after
    // this returns.
    if (MainWindow().window) PostMessageA(MainWindow().window, WM_DESTROY, 0, 0);
  }
  void Post(std::uintptr_t window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override {
    PostMessageA(reinterpret_cast<HWND>(window), message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
  }

  void SetBoxFont(const std::string& face, int size, int charset) override { MsgBoxSetFont(face, size, charset); }
  bool Confirm(const AgentBox& b) override {
    return MsgBoxConfirm(Owner(b), b.text, b.caption, b.charset, b.buttons, 0);
  }
  void Attention(const AgentBox& b) override { MsgBoxAttention(Owner(b), b.text, b.caption, b.charset, b.buttons, 0); }
  void Error(const AgentBox& b) override { MsgBoxError(Owner(b), b.text, b.caption, b.charset, b.buttons); }
  bool ShowNotice(const AgentNoticeWindow& n) override {
    // Sizes from the settings file are kept within the screen.
    const int width = ClampTo(n.width, 0, GetSystemMetrics(SM_CXSCREEN));
    const int height = ClampTo(n.height, 0, GetSystemMetrics(SM_CYSCREEN));
    // TextViewerShow takes the height before the width.
    return TextViewerShow(MainWindow().window, n.caption, n.buttonLabel, n.charset, n.fontSize, n.fontFace, false,
                          height, width, n.link, n.text);
  }
  void SetProgressLabel(const std::string& text, const std::string& face, int charset, int size) override {
    stub::SetProgressLabel(MainWindow().statusText, text, face, charset, size);
  }
  void Progress(int mode, int maximum) override { ProgressDriver(mode, 0, maximum, nullptr, 1, 0); }

  bool InternetConnected(std::string& reason) override { return InternetIsConnected(reason); }
  std::int64_t HttpFileSize(const std::string& url) override { return HTTP_GetFileSize(url); }
  AgentTransfer HttpDownload(bool withOwner, const std::string& url, const std::string& target,
                             std::uint64_t maxBytes) override {
    // Without an owner, the download is given a null window.
    HttpDownloadResult r = HTTP_DownloadFile_Incremental(withOwner ? MainWindow().window : nullptr, url, target,
                                                         &ProcessProgBar(), std::string(), std::string(), maxBytes);
    AgentTransfer transfer;
    transfer.error = r.error;
    transfer.body.swap(r.body);  // no second copy of up to a megabyte
    transfer.targetWritten = r.targetWritten;
    return transfer;
  }
  void ClearDownloadAbort() override { SetDownloadAbortRequested(false); }
  bool DownloadAborted() override { return DownloadAbortRequested(); }

  bool FileExists(const std::string& path) override { return stub::FileExists(path); }
  // The helper's size is cast to a signed 64-bit value for the interface.
  std::int64_t FileSize(const std::string& path) override { return static_cast<std::int64_t>(stub::FileSize(path)); }
  bool ReadFile(const std::string& path, std::string& data, std::uint64_t maxBytes) override {
    // Cleared first, so a file that cannot be opened leaves data empty.
    data.clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    // BoundedBody caps the data at maxBytes; any append result other than kAppended fails the
    // read.
    BoundedBody body(data, maxBytes);
    char buffer[kCopyPiece];
    bool ok = true;
    for (std::size_t n; ok && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
      ok = body.Append(buffer, n) == BoundedBody::kAppended;
    // fread returns 0 both at end of file and on an error, so ferror tells the two apart.
    ok = ok && std::ferror(f) == 0;
    std::fclose(f);
    // Swapping with an empty string frees the memory rather than just emptying it.
    if (!ok) std::string().swap(data);
    return ok;
  }
  std::string ReadFileHead(const std::string& path, std::size_t bytes) override {
    std::string head;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return head;
    char buffer[kCopyPiece];
    while (head.size() < bytes) {
      // Example: bytes 100000 reads 65536 and then 34464. A shorter file gives fewer bytes, and a
      // file that cannot be opened gives an empty string, with no error reported.
      const std::size_t want = bytes - head.size() < sizeof buffer ? bytes - head.size() : sizeof buffer;
      const std::size_t n = std::fread(buffer, 1, want, f);
      if (n == 0) break;
      head.append(buffer, n);
    }
    std::fclose(f);
    return head;
  }
  bool WriteFile(const std::string& path, const std::string& data) override {
    return WriteFileData(path, data.data(), data.size(), 0, false);
  }
  bool CopyFileContent(const std::string& from, const std::string& to) override { return CopyInPieces(from, to); }
  bool MoveIntoPlace(const std::string& from, const std::string& to) override {
    // An existing target is replaced; without MOVEFILE_COPY_ALLOWED the move does not cross
    // volumes.
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
  }
  // A failed delete is ignored.
  void RemoveFile(const std::string& path) override { DeleteFileA(path.c_str()); }
  bool PackageToken(const std::string& path, std::string& token) override {
    const TGFileInfo package(path);
    // token is left untouched when the file is not a package.
    if (!package.IsPackage()) return false;
    token = package.Token(false);
    return true;
  }
  AuthenticodeFindings ReadAuthenticode(const std::string& path) override { return AuthenticodeFindingsOf(path); }

  bool IsProcessRunning(const std::string& program) override { return stub::IsProcessRunning(program); }
  bool PostToMainWindow(const std::string& program, unsigned message, std::uintptr_t wParam,
                        std::intptr_t lParam) override {
    HWND window = FindMainWindow(program);
    // False when the program has no main window or the post fails.
    return window && PostMessageA(window, message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
  }
  bool TerminateProgram(const std::string& program) override { return stub::TerminateProgram(program); }
  // Starts the program as WinExec would, but without WinExec's wait until the new process
  // is idle: the agent's launcher sleeps for its /WAIT= seconds first, and this window
  // must go on (and end) meanwhile, or the new copy finds it still running and gives up.
  bool Start(const std::string& commandLine, bool shown) override {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = static_cast<WORD>(shown ? SW_SHOWNORMAL : SW_HIDE);
    PROCESS_INFORMATION process{};
    // Copied because CreateProcessA may write into its command-line buffer.
    std::string command = commandLine;
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
      return false;
    // Both handles are closed at once; the new process runs on, and nothing waits for it.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
  }
  bool RunPackage(const std::string& packagePath, const std::string& agentName, bool foreground,
                  const std::string& extraText) override {
    CreateFolder(WorkingFolder());  // an earlier update of this agent removed it
    const bool completed = stub::RunPackage(WorkingFolder(), packagePath, agentName, foreground, extraText);
    // The working folder is deleted whether or not the run completed.
    DeleteWorkingFolder();
    return completed;
  }
  std::string EnvironmentText(const std::string& name) override {
    char buffer[1024] = {};
    const DWORD n = GetEnvironmentVariableA(name.c_str(), buffer, sizeof buffer);
    // GetEnvironmentVariableA returns 0 for a missing variable and the needed size when the buffer
    // is too small, so a missing variable and a value of 1024 characters or more both come back
    // empty.
    return n > 0 && n < sizeof buffer ? std::string(buffer, n) : std::string();
  }

 private:
  // The owner mode is passed through unchanged.
  static MsgBoxOwner Owner(const AgentBox& b) { return b.ownerMode; }
};

AgentIdentity OwnIdentity() {
  const TGFileInfo& own = OwnPackage();
  AgentIdentity identity;
  // The update address and the agent file name come from configuration fields 0 and 2 of the
  // running package.
  identity.programFolder = OwnFolder(true);
  identity.updateAddress = own.ConfigField(0);
  identity.infoFileName = own.InfoFileName();
  identity.agentFileName = own.ConfigField(2);
  identity.token = own.Token(false);
  identity.programFileName = FileNamePart(OwnExecutablePath());
  identity.publisher = own.UpdatePublisher();
  return identity;
}

// Any nonzero result counts as an agent.
bool IsAgentProcess() { return OwnPackage().IsAgent() != 0; }

}  // namespace

UpdateAgent& StubUpdateAgent() {
  // Function-local statics are built on the first call; the platform is declared first, so it is
  // built before the agent and outlives it.
  static AgentPlatformWin platform;
  static UpdateAgent agent(platform, StubUpdateSettings(), StubPathVariables(), OwnIdentity());
  return agent;
}

namespace {

class StubAgentPart : public AgentPart {
 public:
  // The timer value passed in is not used.
  void Tick(std::uintptr_t) override { StubUpdateAgent().AgentTimerTick(); }
  std::intptr_t Control(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override {
    // Only an agent takes orders; a plain stub's window ignores them.
    return IsAgentProcess() ? StubUpdateAgent().Control(message, wParam, lParam) : 0;
  }
  // Set on the agent even when this process is not an agent, as is the test-mode refresh below.
  void SetTickCount(std::int64_t count) override { StubUpdateAgent().State().tickCount = count; }
  void TestModeCheck() override { StubUpdateAgent().TestModeRefresh(true); }
  void NotifyTarget(int code, int value) override {
    if (IsAgentProcess()) StubUpdateAgent().Notify(code, value);
  }
};

}  // namespace

AgentPart& UpdateAgentPart() {
  // One part serves the whole process; it holds no state of its own.
  static StubAgentPart part;
  return part;
}

}  // namespace stub
