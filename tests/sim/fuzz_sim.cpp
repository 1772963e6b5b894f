// Fuzzes the simulator's own input handling: settings text, service
// requests with arbitrary control and data buffers, and the driver's contract
// check of arbitrary requests. None may crash or touch memory outside the
// buffers it was given.
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>

#include "bios.h"
#include "contract.h"
#include "machine.h"
#include "settings.h"
#include "sim_wire.h"

using namespace kebsim;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const Machine base = DefaultMachine();
  const uint8_t mode = data[0] % 3;
  ++data;
  --size;
  Machine m = base;
  if (mode == 0) {
    // Settings text; file references stay inside a folder that does not exist.
    std::string error;
    ApplySettingsText(std::string(reinterpret_cast<const char*>(data), size), "/nonexistent-kebsim-fuzz", "fuzz", m,
                      error);
    return 0;
  }
  if (mode == 2) {
    // A request record as a client might fill it: each buffer exactly as long as its length says.
    if (size < 8) return 0;
    uint32_t inLen = Load<uint16_t>(data) % 600, outLen = Load<uint16_t>(data + 2) % 600;
    uint32_t useMap = data[4] % 3;
    uint8_t sig = data[5];
    data += 6;
    size -= 6;
    Bytes ctrlIn(1024, 0), ctrlOut(1024, 0), in(inLen), out(outLen);
    static const uint32_t sigs[] = {kSigVRXNV, kSigVRXQD, kSigVRXAC, kSigVRXBS,
                                    kSigVRXFA, kSigVRXFI, kSigVRXFU, kSigVRXOD};
    Store<uint32_t>(&ctrlIn[ctl::kSignature], sigs[sig % 8]);
    Store<uint32_t>(&ctrlOut[ctl::kSignature], sigs[sig % 8]);
    auto take = [&](Bytes& b, size_t at, size_t n) {
      n = std::min({n, size, b.size() - std::min(at, b.size())});
      std::memcpy(b.data() + at, data, n);
      data += n;
      size -= n;
    };
    take(ctrlIn, 0, 2);
    take(ctrlIn, ctl::kServiceCode, 8);
    take(ctrlOut, 0, 2);
    take(in, 0, in.size());
    take(out, 0, out.size());
    WireRequest rq;
    rq.ctrlIn = {ctrlIn.data(), 1024};
    rq.ctrlOut = {ctrlOut.data(), 1024};
    rq.dataIn = {in.empty() ? nullptr : in.data(), inLen};
    rq.dataOut = {out.empty() ? nullptr : out.data(), outLen};
    rq.useMap = useMap;
    RequestRefusal(rq);
    return 0;
  }
  // A service request: signature choice, service code, parameter, buffer sizes, then data.
  static const uint32_t sigs[] = {kSigVRXNV, kSigVRXQD, kSigVRXAC, kSigVRXBS, kSigVRXFA,
                                  kSigVRXFI, kSigVRXFU, kSigVRXOD, kSigVRXCC, 0x12345678};
  if (size < 12) return 0;
  BiosCall call;
  call.ctrlIn.assign(1024, 0);
  uint32_t sig = sigs[data[0] % (sizeof sigs / sizeof sigs[0])];
  Store<uint32_t>(&call.ctrlIn[ctl::kSignature], sig);
  std::memcpy(&call.ctrlIn[ctl::kServiceCode], data + 1, 4);
  std::memcpy(&call.ctrlIn[ctl::kParam], data + 5, 4);
  size_t inLen = Load<uint16_t>(data + 9) % 4096;
  size_t outLen = data[11] * 4u;
  if (data[11] == 255) outLen = 70000;  // room for a whole flash image
  data += 12;
  size -= 12;
  call.dataIn.assign(data, data + std::min(size, inLen));
  call.dataOut.assign(outLen, 0xA5);
  ServeBios(m, call);
  if (call.dataOut.size() != outLen) __builtin_trap();  // the BIOS never resizes the caller's buffer
  return 0;
}
