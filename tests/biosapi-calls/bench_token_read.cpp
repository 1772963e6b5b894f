// Calls per second of DRV_NvramReadTokenBitArray through the simulated driver,
// against a bare ioctl loop with a prepared record on the same device. The
// difference per call is the layer's own overhead.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench_bare_request.h"
#include "keb_inter.h"
#include "kebbapi_inter.h"

namespace {

// Elapsed time between two steady-clock points in seconds, kept as a double so that per-call times
// below a microsecond survive the division later on.
double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

}  // namespace

int main(int argc, char** argv) {
  // The first argument sets how many calls each timed loop makes; without it, each loop runs
  // 200000 times.
  const long n = argc > 1 ? std::atol(argv[1]) : 200000;
#ifdef KEBSIM_PRELOAD
  // Must come before DRV_Connect, because it may replace the process through execv with LD_PRELOAD
  // set; KEB_BENCH_REEXEC stops the restarted program from doing it a second time.
  benchsim::UseBareSimulator(argv, KEBSIM_PRELOAD);
#endif
  int fd = -1;
  uint32_t version = 0;
  if (DRV_Connect("/dev/kebbapi", &fd, &version) != 0) {
    std::fprintf(stderr, "bench_token_read: /dev/kebbapi cannot be opened; run with LD_PRELOAD=libkebsim.so\n");
    return 1;
  }

  benchsim::BareTokenRead bareRead(0x10);
  // Served looks only at the status of the last of these requests, so the warm-up also checks that
  // the prepared record is accepted.
  for (int i = 0; i < 1000; ++i) bareRead.Issue(fd);  // warm-up
  if (!bareRead.Served()) {
    std::fprintf(stderr, "bench_token_read: the driver refuses the bare request (status %u)\n",
                 bareRead.DriverStatus());
    return 1;
  }
  // The two loops run back to back on the same handle and token; t1 both ends the bare loop and
  // starts the layer loop.
  auto t0 = std::chrono::steady_clock::now();
  for (long i = 0; i < n; ++i) bareRead.Issue(fd);
  auto t1 = std::chrono::steady_clock::now();
  USHORT value = 0;
  long failures = 0;
  // Each nonzero result adds 1 through the bool conversion, so failures counts the failed calls.
  for (long i = 0; i < n; ++i) failures += DRV_NvramReadTokenBitArray(fd, 0x10, &value) != 0;
  auto t2 = std::chrono::steady_clock::now();
  DRV_Disconnect(fd);

  double bare = Seconds(t0, t1), layer = Seconds(t1, t2);
  const double calls = static_cast<double>(n);
  std::printf("DRV_NvramReadTokenBitArray through the simulator (%ld calls, %ld failed)\n", n, failures);
  std::printf("  bare ioctl loop : %10.0f calls/s  (%.3f us/call)\n", calls / bare, 1e6 * bare / calls);
  std::printf("  call layer      : %10.0f calls/s  (%.3f us/call)\n", calls / layer, 1e6 * layer / calls);
  // Overhead per call is (layer - bare) / n in microseconds; for example, 0.2 s bare and 0.5 s
  // layer over 200000 calls give 1.5 us.
  std::printf("  ratio layer/bare: %.2f   layer overhead: %.3f us/call (goal: under 2 us)\n", layer / bare,
              1e6 * (layer - bare) / calls);
  // Only the layer loop's failures decide the exit status; the bare loop's results after the
  // warm-up are not checked.
  return failures ? 1 : 0;
}
