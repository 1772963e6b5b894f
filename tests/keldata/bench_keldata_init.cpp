// Start-up cost of keldata: loading the BIOS area and building the object index,
// against the bare cost of the same requests and file reads on the simulator.
//  - bare: open the device, two version requests, one 128 KiB read, close, and
//    open/read/close of every SMBIOS file the library looks for;
//  - facade: a fresh CSharedObject, DataLoad and IndexCreate (first LinkData);
//  - library: dlopen of keldata.so., Init, LinkData, dlclose.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "bench_bare_request.h"
#include "keb_inter.h"
#include "keldata.h"
#include "keldata_object.h"

namespace {

// Microseconds per run: the best of five rounds, so that other work on the
// machine disturbs the figures less.
double MicrosPerRun(long n, const std::function<bool()>& run, long* failures) {
  for (int i = 0; i < 20; ++i) run();  // warm-up
  double best = 0;
  for (int round = 0; round < 5; ++round) {
    auto t0 = std::chrono::steady_clock::now();
    for (long i = 0; i < n; ++i) *failures += run() ? 0 : 1;
    auto t1 = std::chrono::steady_clock::now();
    double us = 1e6 * std::chrono::duration<double>(t1 - t0).count() / static_cast<double>(n);
    if (round == 0 || us < best) best = us;
  }
  return best;
}

bool Bare(std::vector<uint8_t>& area) {
  int fd = open("/dev/kebdata", O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  tagDrvVersion ver;
  std::memset(&ver, 0, sizeof ver);
  bool ok = ioctl(fd, IOCTL_DRV_GET_VERSION, &ver) == 0 && ioctl(fd, IOCTL_DRV_GET_VERSION, &ver) == 0;
  tagDrvBiosDataRead rd;
  std::memset(&rd, 0, sizeof rd);
  rd.pucData = reinterpret_cast<uintptr_t>(area.data());
  rd.ulAddress = KELDATA_BIOS_AREA_BASE;
  rd.ulSzData = KELDATA_BIOS_AREA_SIZE;
  ok = ok && ioctl(fd, IOCTL_DRV_BIOS_DATA_READ, &rd) == 0 && rd.usStatus == 0;
  close(fd);
  for (int type : {0, 1, 2, 3, 130, 131, 176, 177, 185, 188}) {
    char path[64], buf[4096];
    std::snprintf(path, sizeof path, "/proc/smbios/raw/%d.0", type);
    int f = open(path, O_RDONLY | O_CLOEXEC);
    if (f < 0) continue;
    while (read(f, buf, sizeof buf) > 0) {
    }
    close(f);
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const long n = argc > 1 ? std::atol(argv[1]) : 500;
#ifdef KEBSIM_PRELOAD
  benchsim::UseBareSimulator(argv, KEBSIM_PRELOAD);
#endif
  std::vector<uint8_t> area(KELDATA_BIOS_AREA_SIZE);
  if (!Bare(area)) {
    std::fprintf(stderr, "bench_keldata_init: /dev/kebdata cannot be read; run with LD_PRELOAD=libkebsim.so\n");
    return 1;
  }
  long failures = 0;
  double bare = MicrosPerRun(
      n, [&] { return Bare(area); }, &failures);
  double facade = MicrosPerRun(
      n,
      [] {
        CSharedObject lib;
        return lib.LinkData(KELDATA_ID_BIOS_API_ENTRY, nullptr) != nullptr;
      },
      &failures);
  double library = -1;
#ifdef KELDATA_SO
  library = MicrosPerRun(
      n / 4 + 1,
      [] {
        void* so = dlopen(KELDATA_SO, RTLD_NOW | RTLD_LOCAL);
        if (!so) return false;
        auto init = reinterpret_cast<PFN_KELDATA_INIT>(dlsym(so, "Init"));
        auto link = reinterpret_cast<PFN_KELDATA_LINKDATA>(dlsym(so, "LinkData"));
        bool ok = init && link && init() && link(KELDATA_ID_BIOS_API_ENTRY, nullptr);
        dlclose(so);
        return ok;
      },
      &failures);
#endif
  std::printf("keldata start-up on the simulated machine (5 rounds of %ld runs, best round; %ld failed)\n", n,
              failures);
  std::printf("  bare requests and SMBIOS reads : %9.1f us/run\n", bare);
  std::printf("  DataLoad + IndexCreate         : %9.1f us/run  (library's own work: %.1f us)\n", facade,
              facade - bare);
  if (library >= 0) std::printf("  dlopen + Init + LinkData + dlclose: %6.1f us/run\n", library);
  return failures ? 1 : 0;
}
