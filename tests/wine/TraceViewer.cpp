// Test trace viewer: owns a top-level window of class ".BDebug.", receives the stub's
// trace through the registered message ".B_DebugMsg." (the text in a global atom) and
// appends every piece, exactly as received, to a file.
//
//   traceviewer.exe OUTFILE STOPFILE
// OUTFILE is created (empty) once the window exists, so a caller can wait for it.
// OUTFILE + ".timed" receives every complete line as "MS<TAB>LINE", MS being the time
// its first piece arrived, in milliseconds (three decimals) since the viewer started,
// so that tests can measure the gaps between a program's trace lines.
// The viewer ends when STOPFILE appears, or after ten minutes at the latest.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

UINT g_traceMessage = 0;
const char* g_outFile = nullptr;
const char* g_stopFile = nullptr;
DWORD g_startTicks = 0;
std::string g_timedFile;
LARGE_INTEGER g_startCounter, g_frequency;
std::string g_line;           // the line being received
double g_lineStartMs = -1.0;  // when its first piece arrived

double NowMs() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart - g_startCounter.QuadPart) * 1000.0 /
         static_cast<double>(g_frequency.QuadPart);
}

void AppendTimed(const char* text, int length) {
  const double now = NowMs();
  for (int i = 0; i < length; ++i) {
    if (g_lineStartMs < 0) g_lineStartMs = now;
    if (text[i] != '\n') {
      g_line += text[i];
      continue;
    }
    if (!g_line.empty() && g_line.back() == '\r') g_line.pop_back();
    if (FILE* f = std::fopen(g_timedFile.c_str(), "ab")) {
      std::fprintf(f, "%.3f\t%s\n", g_lineStartMs, g_line.c_str());
      std::fclose(f);
    }
    g_line.clear();
    g_lineStartMs = -1.0;
  }
}

void Append(const char* text, int length) {
  if (FILE* f = std::fopen(g_outFile, "ab")) {
    std::fwrite(text, 1, static_cast<size_t>(length), f);
    std::fclose(f);
  }
  AppendTimed(text, length);
}

LRESULT CALLBACK ViewerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == g_traceMessage && g_traceMessage != 0) {
    char text[512];
    const UINT n = GlobalGetAtomNameA(static_cast<ATOM>(lParam), text, sizeof text);
    if (n > 0) Append(text, static_cast<int>(n));
    return 1;
  }
  switch (message) {
    case WM_TIMER:
      if (GetFileAttributesA(g_stopFile) != INVALID_FILE_ATTRIBUTES || GetTickCount() - g_startTicks > 600000)
        DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  if (__argc < 3) return 2;
  g_outFile = __argv[1];
  g_stopFile = __argv[2];
  g_startTicks = GetTickCount();
  QueryPerformanceFrequency(&g_frequency);
  QueryPerformanceCounter(&g_startCounter);
  g_timedFile = std::string(g_outFile) + ".timed";
  g_traceMessage = RegisterWindowMessageA(".B_DebugMsg.");

  WNDCLASSA wc{};
  wc.lpfnWndProc = ViewerProc;
  wc.hInstance = instance;
  wc.lpszClassName = ".BDebug.";
  if (!RegisterClassA(&wc)) return 3;
  HWND window = CreateWindowA(".BDebug.", "Trace viewer", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                              instance, nullptr);
  if (!window) return 4;
  SetTimer(window, 1, 50, nullptr);
  if (FILE* f = std::fopen(g_timedFile.c_str(), "wb")) std::fclose(f);
  if (FILE* f = std::fopen(g_outFile, "wb")) std::fclose(f);  // ready

  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 0;
}
