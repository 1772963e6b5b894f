// Cost of a kelbapi service call through the exported function, against the
// same request issued bare on the simulated device and through the call layer
// alone: the difference to the call layer is what the exported function and
// the facade add (goal: under 2 us per call). Tracing is off, as in production.
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench_bare_request.h"
#include "keb_inter.h"
#include "kebbapi_inter.h"
#include "kelbapi.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// As root, the library's start-up pipe goes to a /tmp of this process's own.
void PrivateTmpIfRoot() {
  if (geteuid() == 0 && unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0)
    mount("keb-bench-tmp", "/tmp", "tmpfs", 0, "mode=1777");
}

}  // namespace

int main(int argc, char** argv) {
  const long n = argc > 1 ? std::atol(argv[1]) : 200000;
#ifdef KEBSIM_PRELOAD
  benchsim::UseBareSimulator(argv, KEBSIM_PRELOAD);
#endif
  PrivateTmpIfRoot();
  if (Init() != TRUE) {
    std::fprintf(stderr, "bench_kelbapi_call: Init failed; run with LD_PRELOAD=libkebsim.so\n");
    return 1;
  }
  int fd = -1;
  uint32_t version = 0;
  if (DRV_Connect("/dev/kebbapi", &fd, &version) != 0) return 1;

  benchsim::BareTokenRead bareRead(0x10);
  USHORT value = 0, err = 0;
  long failures = 0;
  // The three loops take turns in short rounds; each keeps its best round, so
  // that other work on the machine does not count against one of them.
  const int rounds = 20;
  const long perRound = n / rounds > 0 ? n / rounds : 1;
  double best[3] = {1e9, 1e9, 1e9};
  for (int round = -1; round < rounds; ++round) {  // round -1 warms up
    auto t0 = Clock::now();
    for (long i = 0; i < perRound; ++i) bareRead.Issue(fd);
    auto t1 = Clock::now();
    for (long i = 0; i < perRound; ++i) failures += DRV_NvramReadTokenBitArray(fd, 0x10, &value) != 0;
    auto t2 = Clock::now();
    for (long i = 0; i < perRound; ++i) failures += NvramReadTokenBitArray(0x10, &value, err) != TRUE;
    auto t3 = Clock::now();
    if (round < 0) continue;
    const double took[3] = {Seconds(t0, t1), Seconds(t1, t2), Seconds(t2, t3)};
    for (int k = 0; k < 3; ++k)
      if (took[k] < best[k]) best[k] = took[k];
  }
  DRV_Disconnect(fd);

  const double us = 1e6 / static_cast<double>(perRound);
  const double bare = best[0] * us, layer = best[1] * us, exported = best[2] * us;
  std::printf("NvramReadTokenBitArray through the simulator (%d rounds of %ld calls each, best round; %ld failed)\n",
              rounds, perRound, failures);
  std::printf("  bare ioctl            : %8.3f us/call\n", bare);
  std::printf("  call layer (DRV_)     : %8.3f us/call\n", layer);
  std::printf("  exported function     : %8.3f us/call\n", exported);
  std::printf("  exported over bare    : %8.3f us/call\n", exported - bare);
  std::printf("  export + facade only  : %8.3f us/call (goal: under 2 us)\n", exported - layer);
  return failures ? 1 : 0;
}
