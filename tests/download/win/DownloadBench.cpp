// Download speed: the stub's transfer (progress display on a hidden window, side file,
// message pumping) against a bare WinINet loop of 8 KiB reads written to a file, both on
// the same URL in the same wine, alternating for a number of rounds. Prints the best
// time of each in milliseconds.
//
//   download_bench.exe URL TARGET_FOLDER ROUNDS [visible]
// The stub runs a silent setup with its window hidden; "visible" shows it during the
// stub's transfer, as an interactive setup does.
#include <windows.h>
#include <commctrl.h>
#include <wininet.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ui/win/ProgressWin.h"
#include "update/DownloadAbort.h"
#include "update/win/HttpDownload.h"

namespace {

HWND MakeWindowWithBars(HWND& mainBar, HWND& activityBar) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  HWND window = CreateWindowA("STATIC", "bench", WS_OVERLAPPEDWINDOW, 0, 0, 492, 110, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
  mainBar = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE, 70, 38, 392, 13, window, nullptr,
                            GetModuleHandleA(nullptr), nullptr);
  activityBar = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD, 416, 20, 46, 13, window, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  return window;
}

double Now() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) * 1000.0 / static_cast<double>(f.QuadPart);
}

// The bare loop: open, read 8 KiB at a time, write each piece to the file.
bool BareLoop(const std::string& url, const std::string& target, unsigned long long& bytes) {
  bytes = 0;
  HINTERNET internet = InternetOpenA("bench", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  HINTERNET request = internet ? InternetOpenUrlA(internet, url.c_str(), nullptr, 0,
                                                  INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0)
                               : nullptr;
  HANDLE file = CreateFileA(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  static char buffer[8192];
  DWORD got = 0;
  while (request && file != INVALID_HANDLE_VALUE && InternetReadFile(request, buffer, sizeof buffer, &got) && got) {
    DWORD written = 0;
    WriteFile(file, buffer, got, &written, nullptr);
    bytes += got;
  }
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  if (request) InternetCloseHandle(request);
  if (internet) InternetCloseHandle(internet);
  return bytes > 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: download_bench.exe URL TARGET_FOLDER ROUNDS\n");
    return 2;
  }
  const std::string url = argv[1], folder = argv[2];
  const int rounds = std::atoi(argv[3]);
  const bool visible = argc > 4 && std::string(argv[4]) == "visible";
  HWND mainBar = nullptr, activityBar = nullptr;
  HWND window = MakeWindowWithBars(mainBar, activityBar);
  stub::ProgressUseBars(mainBar, activityBar);
  double bestStub = 1e30, bestBare = 1e30;
  unsigned long long size = 0;
  for (int round = 0; round < rounds; ++round) {
    stub::SetDownloadAbortRequested(false);
    double start = Now();
    const stub::HttpDownloadResult r = stub::HTTP_DownloadFile_Incremental(
        visible ? window : nullptr, url, folder + "\\stub.bin", &stub::ProcessProgBar(), std::string(), std::string());
    const double stubMs = Now() - start;
    if (!r.error.empty() || !r.targetWritten) {
      std::printf("stub download failed: %s\n", r.error.c_str());
      return 1;
    }
    start = Now();
    if (!BareLoop(url, folder + "\\bare.bin", size)) {
      std::printf("bare download failed\n");
      return 1;
    }
    const double bareMs = Now() - start;
    if (stubMs < bestStub) bestStub = stubMs;
    if (bareMs < bestBare) bestBare = bareMs;
    std::printf("round %d: stub %.0f ms, bare loop %.0f ms\n", round + 1, stubMs, bareMs);
  }
  std::printf("bytes=%llu stub_ms=%.1f bare_ms=%.1f\n", size, bestStub, bestBare);
  return 0;
}
