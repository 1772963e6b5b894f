#include "ui/win/UiPump.h"

#include <windows.h>

namespace stub {

namespace {

bool g_quitSeen = false;  // a quit message was put back for the main loop
LONGLONG g_lastPass = 0;  // performance-counter time of the last pass

LONGLONG Now() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

// Whether a millisecond has passed since the last pass; notes this pass when it has.
bool PassDue() {
  static LONGLONG ticksPerMs = [] {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart / 1000 > 0 ? frequency.QuadPart / 1000 : 1;
  }();
  const LONGLONG now = Now();
  if (g_lastPass != 0 && now - g_lastPass < ticksPerMs) return false;
  g_lastPass = now;
  return true;
}

// Takes and dispatches one message; false when none is pending. A quit message is left
// to the main loop.
bool DispatchOne() {
  MSG msg;
  if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
  if (msg.message == WM_QUIT) {
    PostQuitMessage(static_cast<int>(msg.wParam));
    g_quitSeen = true;
    return false;
  }
  TranslateMessage(&msg);
  DispatchMessageA(&msg);
  return true;
}

void DispatchPending() {
  while (DispatchOne()) {
  }
}

}  // namespace

void PumpMessagesOnce() {
  if (PassDue()) DispatchPending();
}

void PumpPendingMessages(unsigned budgetMs) {
  if (!PassDue()) return;
  const DWORD start = GetTickCount();
  while (DispatchOne() && GetTickCount() - start < budgetMs) {
  }
}

void PumpMessagesFor(unsigned milliseconds) {
  const DWORD start = GetTickCount();
  for (;;) {
    g_quitSeen = false;
    DispatchPending();
    g_lastPass = Now();
    const DWORD elapsed = GetTickCount() - start;
    if (elapsed >= milliseconds) return;
    // Sleeps until a message arrives or the time is up; a quit message put back for the
    // main loop would wake the wait at once, so then a plain short sleep.
    if (g_quitSeen)
      Sleep(1);
    else
      MsgWaitForMultipleObjectsEx(0, nullptr, milliseconds - elapsed, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
}

}  // namespace stub
