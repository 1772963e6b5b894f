// Drives the stub's main window through its message table and writes what happened, one
// fact per line, to OUTFILE (checked by test_startup.py):
//   mainwindow_probe.exe OUTFILE [rtl]
// The probe runs the window as an agent whose ticks send the control messages, close
// requests and the AutoPlay query to the window itself.
#include <windows.h>

#include <cstdio>
#include <string>

#include "core/MainFlowParts.h"
#include "core/win/MainWindow.h"
#include "update/DownloadAbort.h"

namespace {

// Opened in WinMain from the first argument; every Fact writes to it.
FILE* g_out = nullptr;
// Counts agent ticks; Tick acts only on the first and second.
int g_ticks = 0;

void Fact(const std::string& text) {
  std::fprintf(g_out, "%s\n", text.c_str());
  // Flushed after each line so that facts written before a crash or kill still reach the file.
  std::fflush(g_out);
}

std::string N(long long v) { return std::to_string(v); }

// The first tick records the title, size, visibility and the three child layouts. It then sends
// the agent, stop and local control messages and the AutoPlay query, closes once and records what
// remains. The second tick closes again.
void Tick(std::uintptr_t handle) {
  HWND window = reinterpret_cast<HWND>(handle);
  ++g_ticks;
  Fact("tick " + N(g_ticks));
  if (g_ticks == 1) {
    char title[256] = {};
    GetWindowTextA(window, title, sizeof title);
    Fact(std::string("title ") + title);
    RECT r;
    GetWindowRect(window, &r);
    Fact("size " + N(r.right - r.left) + "x" + N(r.bottom - r.top));
    Fact(std::string("visible ") + (IsWindowVisible(window) ? "1" : "0"));
    const stub::MainWindowHandles& h = stub::MainWindow();
    RECT s, p, a;
    GetWindowRect(h.statusText, &s);
    GetWindowRect(h.progressBar, &p);
    GetWindowRect(h.activityBar, &a);
    // Client origin (0,0) in screen coordinates; subtracting it makes the child positions
    // client-relative, whatever the window's place on screen.
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    Fact("status " + N(s.left - origin.x) + "," + N(s.top - origin.y) + " " + N(s.right - s.left) + "x" +
         N(s.bottom - s.top));
    Fact("progress " + N(p.left - origin.x) + "," + N(p.top - origin.y) + " " + N(p.right - p.left) + "x" +
         N(p.bottom - p.top) + (GetWindowLongA(h.progressBar, GWL_STYLE) & WS_VISIBLE ? " shown" : " hidden"));
    Fact("activity " + N(a.left - origin.x) + "," + N(a.top - origin.y) + " " + N(a.right - a.left) + "x" +
         N(a.bottom - a.top) + (GetWindowLongA(h.activityBar, GWL_STYLE) & WS_VISIBLE ? " shown" : " hidden"));
    // SendMessage returns the window procedure's answer, and ProbeAgent::Control answers 0x465
    // with 4242, so this fact shows whether that answer is passed back.
    Fact("agent result " + N(SendMessageA(window, 0x465, 31, 7)));
    SendMessageA(window, 0x463, 5, 0);
    SendMessageA(window, 0x464, 1, 2);
    Fact("autoplay " + N(SendMessageA(window, RegisterWindowMessageA("QueryCancelAutoPlay"), 0, 0)));
    SendMessageA(window, WM_CLOSE, 0, 0);
    // Records whether the window outlived the first close and whether that close set the download
    // abort flag.
    Fact(std::string("after first close: window ") + (IsWindow(window) ? "1" : "0") + " abort " +
         (stub::DownloadAbortRequested() ? "1" : "0"));
  } else if (g_ticks == 2) {
    SendMessageA(window, WM_CLOSE, 0, 0);
    Fact(std::string("after second close: window ") + (IsWindow(window) ? "1" : "0"));
  }
}

// The probe's parts: the agent's ticks drive the window; every other call is written down.
class ProbeAgent : public stub::AgentPart {
 public:
  void Tick(std::uintptr_t window) override { ::Tick(window); }
  std::intptr_t Control(unsigned message, std::uintptr_t w, std::intptr_t l) override {
    Fact("control " + N(message) + " " + N(static_cast<long long>(w)) + " " + N(l));
    // Every control message is logged with its parameters; only 0x465 gets a nonzero answer.
    return message == 0x465 ? 4242 : 0;
  }
  // These do nothing, so the written facts come only from ticks, control messages, notifications
  // and the other parts' calls.
  void SetTickCount(std::int64_t) override {}
  void TestModeCheck() override {}
  void NotifyTarget(int code, int value) override { Fact("notify " + N(code) + " " + N(value)); }
};

class ProbeHttp : public stub::HttpConnectionPart {
 public:
  void Close() override { Fact("close http"); }
};

class ProbeLook : public stub::WindowLookPart {
 public:
  explicit ProbeLook(bool rtl) : rtl_(rtl) {}
  std::string Title() override { return stub::kDefaultMainWindowTitle; }
  // The rtl argument switches between these two charset numbers; nothing else in the look changes.
  int Charset() override { return rtl_ ? 177 : 0; }
  void SetMessageBoxFont() override { Fact("message box font"); }

 private:
  bool rtl_;
};

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // Exit code 2 when no output path is given or it cannot be opened; nothing else runs.
  if (__argc < 2 || !(g_out = std::fopen(__argv[1], "wb"))) return 2;
  const bool rtl = __argc > 2 && std::string(__argv[2]) == "rtl";
  ProbeAgent agent;
  ProbeHttp http;
  ProbeLook look(rtl);
  stub::MainWindowSetup setup;
  setup.className = ".Probe.MainWindow";
  setup.isAgent = true;
  setup.parts.agent = &agent;
  setup.parts.http = &http;
  setup.parts.look = &look;
  // Cleared first so that the abort fact after the first close reflects only this run.
  stub::SetDownloadAbortRequested(false);
  stub::RunMainWindow(setup);
  // Reached once RunMainWindow returns, which ends the message loop.
  Fact("loop ended after " + N(g_ticks) + " ticks");
  std::fclose(g_out);
  return 0;
}
