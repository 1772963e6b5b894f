// Waiting with a responsive window, and the system's error text.
#include <windows.h>

#include "util/win/SystemQueries.h"

namespace stub {

namespace {

// Dispatches what is queued. A quit message is taken out and remembered instead: posting
// it again at once would hide the timer messages behind it for the rest of the wait.
void DispatchPendingMessages(bool& quit, WPARAM& quitCode) {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      quit = true;
      quitCode = msg.wParam;
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

}  // namespace

void WaitPumping(unsigned ms, unsigned slice) {
  if (slice == 0) {
    slice = ms / 10;
    if (slice < 1) slice = 1;
    if (slice > 25) slice = 25;
  }
  const DWORD start = GetTickCount();
  bool quit = false;
  WPARAM quitCode = 0;
  for (;;) {
    DispatchPendingMessages(quit, quitCode);
    const DWORD elapsed = GetTickCount() - start;
    if (elapsed >= ms) break;
    const DWORD left = ms - elapsed;
    Sleep(left < slice ? left : slice);
  }
  if (quit) PostQuitMessage(static_cast<int>(quitCode));  // for the main loop
}

void WaitForObjectPumping(void* handle) {
  bool quit = false;
  WPARAM quitCode = 0;
  for (;;) {
    // The quit message is taken out (and posted again at the end): left in the queue it
    // would end every wait at once.
    DispatchPendingMessages(quit, quitCode);
    const DWORD woken = MsgWaitForMultipleObjects(1, &handle, FALSE, INFINITE, QS_ALLINPUT);
    if (woken != WAIT_OBJECT_0 + 1) break;  // signalled, or the handle is no waitable one
  }
  if (quit) PostQuitMessage(static_cast<int>(quitCode));  // for the main loop
}

std::string SystemErrorText() {
  const DWORD error = GetLastError();
  char buffer[1024] = {};
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, buffer,
                           sizeof buffer, nullptr);
  if (n == 0 || n >= sizeof buffer) return "Error Reading \"SysUtils.SysErrorMessage(GetLastError)\"";
  // The system's texts end in a full stop and a line break.
  while (n > 0 && (static_cast<unsigned char>(buffer[n - 1]) <= ' ' || buffer[n - 1] == '.')) --n;
  return std::string(buffer, n);
}

}  // namespace stub
