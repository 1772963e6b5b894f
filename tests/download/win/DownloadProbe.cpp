// Drives the stub's HTTP transfer functions for the wine tests and prints what they did,
// one "name=value" line each.
//
//   download_probe.exe get URL TARGET|- [--user U --password P] [--close-after-steps N]
//                          [--max-bytes N]
//       error=, length=, received=, written=, body_bytes=, body_head=, progress_max=, steps=
//   download_probe.exe size URL        size=
//   download_probe.exe connected       connected=, error=
//
// --close-after-steps N posts WM_CLOSE to a window of the probe at the N-th progress
// step; its window procedure sets the transfer's abort flag, as the stub's main window does.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ui/ProgressDisplay.h"
#include "ui/win/UiPump.h"
#include "update/DownloadAbort.h"
#include "update/win/HttpDownload.h"
#include "update/win/WinInetLibrary.h"

namespace {

int g_maximum = -1, g_steps = 0, g_closeAfter = -1;
HWND g_window = nullptr;

LRESULT CALLBACK ProbeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) {
    stub::SetDownloadAbortRequested(true);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

HWND MakeWindow() {
  WNDCLASSA wc{};
  wc.lpfnWndProc = ProbeWindowProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "DownloadProbeWindow";
  RegisterClassA(&wc);
  return CreateWindowA(wc.lpszClassName, "Download probe", WS_OVERLAPPEDWINDOW, 0, 0, 300, 100, nullptr, nullptr,
                       wc.hInstance, nullptr);
}

void Driver(int mode, int, int maximum, const char*, int, int) {
  if (mode == stub::kProgressStart && maximum != 0) g_maximum = maximum;
  if (mode == stub::kProgressStep && ++g_steps == g_closeAfter) PostMessageA(g_window, WM_CLOSE, 0, 0);
}

std::string Printable(const std::string& text) {
  std::string out;
  for (char c : text) out += (c == '\r' || c == '\n') ? ' ' : c;
  return out;
}

int Get(int argc, char** argv) {
  const std::string url = argv[2], target = std::strcmp(argv[3], "-") == 0 ? "" : argv[3];
  std::string user, password;
  std::uint64_t maxBytes = stub::kNoTransferLimit;
  for (int i = 4; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--user") == 0) user = argv[i + 1];
    if (std::strcmp(argv[i], "--password") == 0) password = argv[i + 1];
    if (std::strcmp(argv[i], "--close-after-steps") == 0) g_closeAfter = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--max-bytes") == 0) maxBytes = std::strtoull(argv[i + 1], nullptr, 10);
  }
  g_window = MakeWindow();
  stub::SetDownloadAbortRequested(false);
  stub::TProgBar progress(Driver, stub::PumpMessagesOnce);
  const stub::HttpDownloadResult r =
      stub::HTTP_DownloadFile_Incremental(nullptr, url, target, &progress, user, password, maxBytes);
  std::printf("error=%s\n", Printable(r.error).c_str());
  std::printf("length=%lu\n", static_cast<unsigned long>(r.contentLength));
  std::printf("received=%llu\n", static_cast<unsigned long long>(r.received));
  std::printf("written=%d\n", r.targetWritten ? 1 : 0);
  std::printf("body_bytes=%u\n", static_cast<unsigned>(r.body.size()));
  std::printf("body_head=%s\n", Printable(r.body.substr(0, 200)).c_str());
  std::printf("progress_max=%d\n", g_maximum);
  std::printf("steps=%d\n", g_steps);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int code = 2;
  if (argc >= 4 && std::strcmp(argv[1], "get") == 0) {
    code = Get(argc, argv);
  } else if (argc >= 3 && std::strcmp(argv[1], "size") == 0) {
    std::printf("size=%lld\n", static_cast<long long>(stub::HTTP_GetFileSize(argv[2])));
    code = 0;
  } else if (argc >= 2 && std::strcmp(argv[1], "connected") == 0) {
    std::string error;
    const bool connected = stub::InternetIsConnected(error);
    std::printf("connected=%d\nerror=%s\n", connected ? 1 : 0, Printable(error).c_str());
    code = 0;
  } else {
    std::fprintf(stderr, "usage: download_probe.exe get URL TARGET|- [...] | size URL | connected\n");
  }
  std::fflush(stdout);
  stub::WinInetUnload();
  return code;
}
