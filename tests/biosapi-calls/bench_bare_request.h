// What the benchmarks of the BIOS API share: starting again under the
// simulator, and the bare token-read request they measure the layers against.
#pragma once

#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "kebbapi_inter.h"

namespace benchsim {

// The bare device, without a request log or settings; a program started
// without the simulator (as by "./run bench") starts again with it.
inline void UseBareSimulator(char** argv, const char* preload) {
  unsetenv("KEBSIM_LOG");
  unsetenv("KEBSIM_CONFIG");
  unsetenv("KEBSIM_STATE");
  if (preload && !getenv("KEB_BENCH_REEXEC")) {
    setenv("KEB_BENCH_REEXEC", "1", 1);
    setenv("LD_PRELOAD", preload, 1);
    execv("/proc/self/exe", argv);
  }
}

// One well-formed bit-array token read, its record and buffers prepared once:
// as cheap as a caller of the device can be (lengths, the control output's
// signature preset, the data output's length word).
class BareTokenRead {
 public:
  explicit BareTokenRead(uint16_t token) : in_(1024, 0), out_(1024, 0), data_(4, 0) {
    const uint32_t sig = BAPI_SIG_VRXNV, code = 3;
    const uint16_t allocated = 1024, dataLength = 4;
    std::memcpy(&in_[0], &allocated, 2);
    std::memcpy(&in_[2], &sig, 4);
    std::memcpy(&in_[6], &code, 4);
    std::memcpy(&in_[10], &token, 2);
    std::memcpy(&out_[0], &allocated, 2);
    std::memcpy(&out_[2], &sig, 4);
    std::memcpy(&data_[0], &dataLength, 2);
    std::memset(&rec_, 0, sizeof rec_);
    rec_.pCtrlIn = reinterpret_cast<uintptr_t>(in_.data());
    rec_.ulCtrlInLength = 1024;
    rec_.pCtrlOut = reinterpret_cast<uintptr_t>(out_.data());
    rec_.ulCtrlOutLength = 1024;
    rec_.pDataOut = reinterpret_cast<uintptr_t>(data_.data());
    rec_.ulDataOutLength = 4;
  }
  // The answer lands behind the length word; each request goes out cleared again.
  int Issue(int fd) {
    data_[2] = data_[3] = 0;
    return ioctl(fd, BIOS_API_IOC_CALL, &rec_);
  }
  bool Served() const { return rec_.ulDrvStatus == 0; }
  uint32_t DriverStatus() const { return rec_.ulDrvStatus; }

 private:
  std::vector<uint8_t> in_, out_, data_;
  tagDrvBapiControl rec_;
};

}  // namespace benchsim
