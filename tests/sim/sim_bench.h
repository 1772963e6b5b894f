// Benchmarks started without the simulator (as by "./run bench") start again
// with it preloaded, on the built-in machine and without a request log.
#pragma once

#include <stdlib.h>
#include <unistd.h>

namespace simtest {

inline void BenchUnderSimulator(char** argv, const char* preload) {
  unsetenv("KEBSIM_LOG");
  unsetenv("KEBSIM_CONFIG");
  unsetenv("KEBSIM_STATE");
  if (preload && !getenv("KEB_BENCH_REEXEC")) {
    setenv("KEB_BENCH_REEXEC", "1", 1);
    setenv("LD_PRELOAD", preload, 1);
    execv("/proc/self/exe", argv);
  }
}

}  // namespace simtest
