// A management program in miniature: loads the library given as its argument
// with dlopen and runs commands from standard input, one per line, printing
// one line for each:
//   init             Init()                      -> "init=<r>"
//   token            NvramReadTokenBitArray(0x10) -> "ret=<r> err=<e> value=<v>"
//   image            ImageInfoGet                 -> "ret=<r> err=<e> size=<n>"
//   versions         VersionsGet                  -> "ret=<r> err=<e> lib=<text> drv=<text>"
//   threads N        NvramReadTokenBitArray(0x10) N times on each of 8 threads
//                    -> "ok=<calls that returned TRUE> calls=<all> depth=<trace depth after>"
//   device0          opens /dev/kebbapi itself, on descriptor 0 -> "fd=<n>"
//                    (a device the library did not open, where its initial
//                    handle 0 points: a request on it shows in the request log)
//   unload           dlclose                      -> "unloaded"
//   crash            ends at once, nothing released
//   exit             ends normally (a loaded library is released at exit)
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "ArdoTrace.h"
#include "kelbapi.h"

namespace {

template <class F>
F Symbol(void* lib, const char* name) {
  void* p = dlsym(lib, name);
  if (!p) {
    std::fprintf(stderr, "kelbapi_probe: %s is not exported\n", name);
    _exit(4);
  }
  return reinterpret_cast<F>(p);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kelbapi_probe LIBRARY\n");
    return 2;
  }
  void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    std::fprintf(stderr, "kelbapi_probe: %s\n", dlerror());
    return 4;
  }
  auto init = Symbol<decltype(&Init)>(lib, "Init");
  auto token = Symbol<decltype(&NvramReadTokenBitArray)>(lib, "NvramReadTokenBitArray");
  auto image = Symbol<decltype(&ImageInfoGet)>(lib, "ImageInfoGet");
  auto versions = Symbol<decltype(&VersionsGet)>(lib, "VersionsGet");

  // Commands come in on another descriptor, so that 0 is free for "device0".
  FILE* commands = fdopen(fcntl(0, F_DUPFD_CLOEXEC, 3), "r");
  close(0);
  char line[64];
  while (commands && std::fgets(line, sizeof line, commands)) {
    USHORT err = 0xBEEF;
    if (!std::strncmp(line, "init", 4)) {
      std::printf("init=%d\n", init());
    } else if (!std::strncmp(line, "token", 5)) {
      USHORT value = 0xBEEF;
      BOOL ret = token(0x10, &value, err);
      std::printf("ret=%d err=%d value=%d\n", ret, err, value);
    } else if (!std::strncmp(line, "image", 5)) {
      ULONG size = 0;
      BOOL ret = image(&size, err);
      std::printf("ret=%d err=%d size=%u\n", ret, err, size);
    } else if (!std::strncmp(line, "versions", 8)) {
      char libVersion[KELBAPI_VERSION_TEXT_SIZE] = "x", drvVersion[KELBAPI_VERSION_TEXT_SIZE] = "x";
      BOOL ret = versions(libVersion, drvVersion, err);
      std::printf("ret=%d err=%d lib=%s drv=%s\n", ret, err, libVersion, drvVersion);
    } else if (!std::strncmp(line, "threads", 7)) {
      const int rounds = std::atoi(line + 7);
      std::atomic<int> ok{0};
      std::vector<std::thread> threads;
      for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
          for (int i = 0; i < rounds; ++i) {
            USHORT value = 0, code = 0;
            if (token(0x10, &value, code) && value == 5) ++ok;
          }
        });
      for (std::thread& th : threads) th.join();
      // The library's own trace object (it exports g_trc).
      const CArdoTrace* trace = static_cast<const CArdoTrace*>(dlsym(lib, "g_trc"));
      std::printf("ok=%d calls=%d depth=%d\n", ok.load(), 8 * rounds, trace ? static_cast<int>(trace->Depth()) : -1);
    } else if (!std::strncmp(line, "device0", 7)) {
      std::printf("fd=%d\n", open("/dev/kebbapi", O_RDWR));
    } else if (!std::strncmp(line, "unload", 6)) {
      dlclose(lib);
      lib = nullptr;
      std::printf("unloaded\n");
    } else if (!std::strncmp(line, "crash", 5)) {
      _exit(3);
    } else if (!std::strncmp(line, "exit", 4)) {
      break;
    }
    std::fflush(stdout);
  }
  return 0;
}
