// Frozen: the trace and log texts written here are read by administrators and their tools (docs/CONVENTIONS.md).
#include "core/win/MainWindow.h"

#include <commctrl.h>

#include "core/InstanceControl.h"
#include "core/win/WorkingFolderWin.h"
#include "ui/LanguageStrings.h"
#include "update/DownloadAbort.h"
#include "util/DebugLog.h"
#include "util/win/SystemLibrary.h"

namespace stub {

namespace {

// Handles of the running main window and its controls, handed out by MainWindow(). The window
// handle goes null on WM_DESTROY.
MainWindowHandles g_handles;
bool g_isAgent = false;
MainFlowParts g_parts;    // those of the window that runs
bool g_stopLoop = false;  // set when the main window is destroyed

// Uses charset 0 when no look is set, so the layout is right-to-left only for a look whose charset
// IsRightToLeftCharset accepts.
bool RightToLeftCharset() { return IsRightToLeftCharset(g_parts.look ? g_parts.look->Charset() : 0); }

void CreateChildControls(HWND window) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  const bool rtl = RightToLeftCharset();
  // In a right-to-left layout the status text moves from x 70 to x 122 and is right-aligned. This
  // leaves x 70 to 116 for the activity bar.
  g_handles.statusText = CreateWindowExA(rtl ? WS_EX_RTLREADING | WS_EX_RIGHT : 0, "STATIC", "", WS_CHILD | WS_VISIBLE,
                                         rtl ? 122 : 70, 20, 340, 18, window, nullptr, instance, nullptr);
  g_handles.statusFont = CreateFontA(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Tahoma");
  if (g_handles.statusText && g_handles.statusFont)
    SendMessageA(g_handles.statusText, WM_SETFONT, reinterpret_cast<WPARAM>(g_handles.statusFont), FALSE);
  g_handles.progressBar = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE, 70, 38, 392, 13, window,
                                          nullptr, instance, nullptr);
  // The activity bar is created without WS_VISIBLE, so it stays hidden unless it is shown later.
  g_handles.activityBar =
      CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD, rtl ? 70 : 416, 20, 46, 13, window, nullptr, instance, nullptr);
  SetTimer(window, kMainTimerId, 1000, nullptr);
}

void Paint(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT client;
  GetClientRect(window, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  if (HICON icon = LoadIconA(GetModuleHandleA(nullptr), "MainIcon")) DrawIcon(dc, 18, 20, icon);
  EndPaint(window, &paint);
}

// Each tick goes to the agent in an agent window and to the plain run otherwise. When the matching
// part is absent, the window ends after this one step.
void OnTimer(HWND window) {
  const auto handle = reinterpret_cast<std::uintptr_t>(window);
  if (g_isAgent && g_parts.agent) {
    g_parts.agent->Tick(handle);
  } else if (!g_isAgent && g_parts.plainRun) {
    g_parts.plainRun->RunPlainPackage(handle);
  } else {
    // Nothing to run in this build: one step, then the loop ends.
    KillTimer(window, kMainTimerId);
    PostQuitMessage(0);
  }
}

// WM_DESTROY and WM_QUIT both come here. It aborts any transfer, deletes the working folder, and
// stops RunMainWindow's loop both by a quit message and by g_stopLoop.
void OnDestroyOrQuit(bool destroy) {
  TraceLine(destroy ? "- wm_Destroy -" : "- wm_Quit -");
  LogLine(".. DestroyMainWindow() - Start");
  SetDownloadAbortRequested(true);
  DeleteWorkingFolder();
  PostQuitMessage(0);
  g_stopLoop = true;
  LogLine(".. DestroyMainWindow() - End");
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  static const UINT queryCancelAutoPlay = RegisterWindowMessageA("QueryCancelAutoPlay");
  switch (message) {
    case WM_CREATE:
      g_handles.window = window;
      CreateChildControls(window);
      return 0;
    case WM_PAINT:
      Paint(window);
      return 0;
    case WM_CLOSE:
      // The first close request only aborts a running transfer; a second one closes.
      if (!DownloadAbortRequested()) {
        SetDownloadAbortRequested(true);
        return 0;
      }
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
    case WM_QUIT:
      OnDestroyOrQuit(message == WM_DESTROY);
      if (message == WM_DESTROY) g_handles.window = nullptr;
      return 0;
    case WM_TIMER:
      if (wParam == kMainTimerId) OnTimer(window);
      return 0;
    // These messages go to the agent when there is one. Only kMsgAgent returns the agent's result;
    // the other two still fall through to DefWindowProcA.
    case kMsgShutDown:
    case kMsgLocal:
    case kMsgAgent:
      if (g_parts.agent) {
        const std::intptr_t result =
            g_parts.agent->Control(message, static_cast<std::uintptr_t>(wParam), static_cast<std::intptr_t>(lParam));
        if (message == kMsgAgent) return static_cast<LRESULT>(result);
      } else if (message == kMsgAgent) {
        return 0;
      }
      break;
    default:
      // The registered auto-play message is answered with 1 to cancel auto-play. The != 0 test
      // keeps a failed registration from matching message 0.
      if (message == queryCancelAutoPlay && message != 0) return 1;
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// Centres the fixed-size window in the work area, starting from the screen size, which
// SPI_GETWORKAREA replaces. For example, a window 500 wide in a 1920-wide area starting at 0 gets
// left 710.
RECT CentredInWorkArea() {
  RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  RECT r;
  r.left = work.left + ((work.right - work.left) - kMainWindowWidth) / 2;
  r.top = work.top + ((work.bottom - work.top) - kMainWindowHeight) / 2;
  r.right = r.left + kMainWindowWidth;
  r.bottom = r.top + kMainWindowHeight;
  return r;
}

// Registers the progress bar classes. The common controls are no known DLL: they are
// bound at run time from the system folder (or the side-by-side version the manifest
// names) and stay loaded for the windows that use them.
void InitProgressControls() {
  using InitCommonControlsExFn = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
  // Because it is static, the library is loaded and the function looked up once per process. A
  // missing function leaves init null and the classes unregistered.
  static const auto init =
      ModuleFunction<InitCommonControlsExFn>(LoadSystemLibrary("comctl32.dll"), "InitCommonControlsEx");
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
  if (init) init(&controls);
}

}  // namespace

const MainWindowHandles& MainWindow() { return g_handles; }

// The shared state is set before the class is registered, because MainWindowProc reads g_parts
// from WM_CREATE onward.
void RunMainWindow(const MainWindowSetup& setup) {
  g_isAgent = setup.isAgent;
  g_parts = setup.parts;
  g_stopLoop = false;
  InitProgressControls();

  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = MainWindowProc;
  wc.hInstance = instance;
  wc.hIcon = LoadIconA(instance, "MainIcon");
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.lpszClassName = setup.className.c_str();
  if (!RegisterClassExA(&wc)) {
    TracePid(" RegisterClass failed for " + setup.className + " (" + std::to_string(GetLastError()) + ")");
    return;
  }

  const std::string title = g_parts.look ? g_parts.look->Title() : kDefaultMainWindowTitle;
  const RECT r = CentredInWorkArea();
  HWND window = CreateWindowExA(RightToLeftCharset() ? WS_EX_RTLREADING : 0, setup.className.c_str(), title.c_str(),
                                WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, r.left, r.top, kMainWindowWidth,
                                kMainWindowHeight, nullptr, nullptr, instance, nullptr);
  if (!window) {
    TracePid(" CreateWindow failed (" + std::to_string(GetLastError()) + ")");
    UnregisterClassA(setup.className.c_str(), instance);
    return;
  }
  ShowWindow(window, SW_HIDE);
  if (g_parts.look) g_parts.look->SetMessageBoxFont();
  // For a plain run with firstStepAtOnce, a posted WM_TIMER runs the first step now instead of
  // after the first one-second tick.
  if (setup.firstStepAtOnce && !setup.isAgent) PostMessageA(window, WM_TIMER, kMainTimerId, 0);

  MSG msg;
  // g_stopLoop ends the loop as soon as the window is destroyed, without waiting for WM_QUIT to be
  // fetched. GetMessageA returning 0 or -1 also ends it.
  while (!g_stopLoop && GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }

  KillTimer(window, kMainTimerId);
  // The loop can also end through the quit message that OnTimer posts when nothing runs, and that
  // path sets no abort flag, so the flag is set here.
  SetDownloadAbortRequested(true);
  if (g_parts.http) g_parts.http->Close();
  if (g_parts.agent) g_parts.agent->NotifyTarget(43, 0);
  if (IsWindow(window)) DestroyWindow(window);
  // Destroying the window posts a quit message; drop it so that it cannot end a message
  // box shown later in this process (e.g. on the way out).
  MSG quit;
  while (PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
  // The font is freed only after the window and its status control are gone, so the control never
  // holds a deleted font.
  if (g_handles.statusFont) {
    DeleteObject(g_handles.statusFont);
    g_handles.statusFont = nullptr;
  }
  // Unregistering lets a later RunMainWindow in the same process register the class name again.
  UnregisterClassA(setup.className.c_str(), instance);
}

}  // namespace stub
