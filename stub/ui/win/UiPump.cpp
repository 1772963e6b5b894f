#include "ui/win/UiPump.h"

#include <windows.h>

namespace {

bool g_quitSeen = false;  // a quit message was put back for the main loop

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

}  // namespace

void PumpMessagesOnce() {
  while (DispatchOne()) {
  }
}

void PumpPendingMessages(unsigned budgetMs) {
  const DWORD start = GetTickCount();
  while (DispatchOne() && GetTickCount() - start < budgetMs) {
  }
}

void PumpMessagesFor(unsigned milliseconds) {
  const DWORD start = GetTickCount();
  for (;;) {
    g_quitSeen = false;
    PumpMessagesOnce();
    const DWORD elapsed = GetTickCount() - start;
    if (elapsed >= milliseconds) return;
    // Sleeps until a message arrives or the time is up; a quit message put back for the
    // main loop would wake the wait at once, so then a plain short sleep.
    if (g_quitSeen)
      Sleep(1);
    else
      MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds - elapsed, QS_ALLINPUT);
  }
}
