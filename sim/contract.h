// The request contract of the simulated BIOS API driver: every field of a
// BIOS_API_IOC_CALL request that is fixed for its service. A strict driver
// refuses a request that breaks it (driver status 26) instead of passing it to
// the BIOS.
#pragma once

#include <cstdint>
#include <string>

namespace kebsim {

// One buffer of a request as the client sent it; a null pointer is no buffer.
struct WireBuffer {
  const uint8_t* p = nullptr;
  uint32_t length = 0;
};

struct WireRequest {
  WireBuffer ctrlIn, ctrlOut, dataIn, dataOut;
  uint32_t useMap = 0;
};

// Empty when the driver accepts the request, else the reason it refuses it.
// The control buffers must be present and at least a header long.
std::string RequestRefusal(const WireRequest& rq);

}  // namespace kebsim
