#include "ui/win/ProgressWin.h"

#include <commctrl.h>

#include <memory>

#include "ui/LanguageStrings.h"
#include "ui/win/UiPump.h"

namespace stub {

namespace {

// The two bar controls. Ranges, positions and step sizes go to the controls at once;
// steps and activity moves are shown at most once per kRefreshMs (and by a timer after
// the last one), because a progress bar repaints on every change, which can cost more
// than the chunk of work the step stands for.
class WindowBars : public ProgressBars {
 public:
  static constexpr UINT kRefreshMs = 50;
  HWND main = nullptr;
  HWND activity = nullptr;

  void SetMainRange(int low, int high) override {
    Flush();
    low_ = low;
    high_ = high;
    Send(main, PBM_SETRANGE, 0, MAKELPARAM(low, high));
  }
  void SetMainPosition(int p) override {
    Flush();
    Send(main, PBM_SETPOS, static_cast<WPARAM>(p), 0);
  }
  void SetMainStep(int s) override {
    Flush();
    step_ = s;
    Send(main, PBM_SETSTEP, static_cast<WPARAM>(s), 0);
  }
  void StepMain() override {
    ++pendingSteps_;
    Changed();
  }
  void SetActivityRange(int low, int high) override {
    Flush();
    Send(activity, PBM_SETRANGE, 0, MAKELPARAM(low, high));
  }
  void SetActivityPosition(int p) override {
    activityPosition_ = p;
    activityPending_ = true;
    Changed();
  }
  void SetActivityStep(int s) override {
    Flush();
    Send(activity, PBM_SETSTEP, static_cast<WPARAM>(s), 0);
  }

  // Shows what is pending now.
  void Flush() {
    if (timer_) KillTimer(nullptr, timer_);
    timer_ = 0;
    lastShown_ = GetTickCount();
    if (pendingSteps_ > 0 && main) ShowSteps(pendingSteps_);
    pendingSteps_ = 0;
    if (activityPending_) Send(activity, PBM_SETPOS, static_cast<WPARAM>(activityPosition_), 0);
    activityPending_ = false;
  }

 private:
  static void Send(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (w) SendMessageA(w, msg, wp, lp);
  }
  static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD);

  void Changed() {
    if (GetTickCount() - lastShown_ >= kRefreshMs) {
      Flush();
    } else if (!timer_) {
      timer_ = SetTimer(nullptr, 0, kRefreshMs, OnTimer);
    }
  }

  // n steps at once: one new position while it stays in the range; the control's own
  // stepping (which wraps around at the ends) otherwise.
  void ShowSteps(long n) {
    const long position = static_cast<long>(SendMessageA(main, PBM_GETPOS, 0, 0));
    const long target = position + n * step_;
    if (n == 1 || target < low_ || target > high_) {
      for (long i = 0; i < n; ++i) Send(main, PBM_STEPIT, 0, 0);
    } else {
      Send(main, PBM_SETPOS, static_cast<WPARAM>(target), 0);
    }
  }

  long low_ = 0, high_ = 100, step_ = 10;  // the control's defaults
  long pendingSteps_ = 0;
  int activityPosition_ = 0;
  bool activityPending_ = false;
  DWORD lastShown_ = 0;
  UINT_PTR timer_ = 0;
};

WindowBars g_bars;
HFONT g_labelFont = nullptr;

void CALLBACK WindowBars::OnTimer(HWND, UINT, UINT_PTR, DWORD) { g_bars.Flush(); }

void DeleteLabelFont() {
  if (g_labelFont) DeleteObject(g_labelFont);
  g_labelFont = nullptr;
}

}  // namespace

void ProgressUseBars(HWND mainBar, HWND activityBar) {
  g_bars.Flush();
  g_bars.main = mainBar;
  g_bars.activity = activityBar;
  ProgressAttachBars(mainBar || activityBar ? &g_bars : nullptr);
}

void ProgressFlush() { g_bars.Flush(); }

TProgBar& ProcessProgBar() {
  static TProgBar bar(ProgressDriver, PumpMessagesOnce);
  return bar;
}

void SetProgressLabel(HWND label, const std::string& text, const std::string& fontFace, int charset, int size) {
  if (!label) return;
  if (IsRightToLeftCharset(charset)) {
    SetWindowLongA(label, GWL_EXSTYLE, WS_EX_RTLREADING);
    SetWindowLongA(label, GWL_STYLE, WS_CHILD | WS_VISIBLE | SS_RIGHT);
  } else {
    SetWindowLongA(label, GWL_EXSTYLE, 0);
    SetWindowLongA(label, GWL_STYLE, WS_CHILD | WS_VISIBLE);
  }
  HDC screen = GetDC(nullptr);
  const int height = -MulDiv(size, GetDeviceCaps(screen, LOGPIXELSY), 72);
  ReleaseDC(nullptr, screen);
  HFONT font =
      CreateFontA(height, 0, 0, 0, FW_DONTCARE, FALSE, FALSE, FALSE, static_cast<BYTE>(charset), OUT_DEFAULT_PRECIS,
                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, fontFace.c_str());
  SendMessageA(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  // The label keeps one font of ours; the one it had before is released.
  DeleteLabelFont();
  g_labelFont = font;
  SendMessageA(label, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  InvalidateRect(label, nullptr, TRUE);
}

}  // namespace stub
