// A stand-in for the installed product (a Windows program of the tests): a main window
// titled "Sample Product" that the update agent has to end and start again. It takes no
// arguments (the agent restarts it by its path alone) and reads "product.cfg" beside it:
//
//   mode=normal        WM_CLOSE closes the window, WM_QUIT ends the message loop
//   mode=ignoreclose   WM_CLOSE is recorded and ignored
//   mode=owned         also owns a second, visible window "Sample Product Tools", created
//                      after the main window (so it lies above it)
//   report=PATH        lines appended: "start PID", "close WPARAM LPARAM" (the main window),
//                      "owned close WPARAM LPARAM", "end closed" / "end quit WPARAM"
//
// The program ends when "product.stop" appears beside it, or after ten minutes.
#include <windows.h>

#include <cstdio>
#include <string>

#include "../../wine/TestProgramConfig.h"

namespace {

std::string g_folder, g_report, g_mode;
DWORD g_startTicks = 0;
HWND g_main = nullptr;

void Report(const std::string& line) {
  if (g_report.empty()) return;
  if (FILE* f = std::fopen(g_report.c_str(), "ab")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}

std::string Numbers(WPARAM wParam, LPARAM lParam) {
  return std::to_string(static_cast<unsigned long>(wParam)) + " " + std::to_string(static_cast<long>(lParam));
}

LRESULT CALLBACK MainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      Report("close " + Numbers(wParam, lParam));
      if (g_mode != "ignoreclose") DestroyWindow(window);
      return 0;
    case WM_TIMER:
      if (GetFileAttributesA((g_folder + "product.stop").c_str()) != INVALID_FILE_ATTRIBUTES ||
          GetTickCount() - g_startTicks > 600000)
        DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      Report("end closed");
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

LRESULT CALLBACK OwnedProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) {
    Report("owned close " + Numbers(wParam, lParam));
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  g_folder = testprog::OwnFolder();
  const std::string config = testprog::ReadWholeFile(g_folder + "product.cfg");
  g_report = testprog::Setting(config, "report");
  g_mode = testprog::Setting(config, "mode");
  g_startTicks = GetTickCount();

  WNDCLASSA wc{};
  wc.lpfnWndProc = MainProc;
  wc.hInstance = instance;
  wc.lpszClassName = "KebSampleProduct";
  RegisterClassA(&wc);
  g_main = CreateWindowA(wc.lpszClassName, "Sample Product", WS_OVERLAPPEDWINDOW, 40, 40, 320, 160, nullptr, nullptr,
                         instance, nullptr);
  if (!g_main) return 3;
  ShowWindow(g_main, SW_SHOWNORMAL);
  if (g_mode == "owned") {
    WNDCLASSA owned{};
    owned.lpfnWndProc = OwnedProc;
    owned.hInstance = instance;
    owned.lpszClassName = "KebSampleProductTools";
    RegisterClassA(&owned);
    HWND tools = CreateWindowA(owned.lpszClassName, "Sample Product Tools", WS_POPUP | WS_CAPTION, 80, 80, 200, 100,
                               g_main, nullptr, instance, nullptr);
    ShowWindow(tools, SW_SHOWNORMAL);
  }
  SetTimer(g_main, 1, 50, nullptr);
  Report("start " + std::to_string(GetCurrentProcessId()));

  MSG msg;
  BOOL got;
  while ((got = GetMessageA(&msg, nullptr, 0, 0)) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  if (got == 0 && IsWindow(g_main)) Report("end quit " + std::to_string(static_cast<unsigned long>(msg.wParam)));
  return 0;
}
