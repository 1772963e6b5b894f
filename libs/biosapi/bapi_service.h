// How the call layer describes one BIOS service: the request fields that are
// the same on every call, the buffers it sends, and the rule that turns the
// driver's answer into the function's result. bapi_service_table.h holds the
// description of every service; CBapiRequest issues any of them.
#pragma once

#include <cstdint>

namespace kebbapi {

// Content of a data buffer before the request.
enum class DataFill : uint8_t {
  kCleared,     // all zero
  kLengthWord,  // all zero, except a 16-bit length word at 0 holding the buffer's own length
  kNotCleared,  // left as it is
};

// Whose memory a data buffer is.
enum class DataOwner : uint8_t {
  kNone,    // no buffer: null pointer, length 0
  kOwn,     // allocated and released by the request
  kCaller,  // the caller's buffer, never released
};

// Marks a size or a service code that each call supplies.
constexpr uint32_t kSizeOfCall = 0;
constexpr uint32_t kCodeOfCall = 0xFFFFFFFF;

struct DataBuffer {
  DataOwner owner;
  DataFill fill;
  uint32_t size;  // own buffers: bytes, or kSizeOfCall
};

constexpr DataBuffer kNoData{DataOwner::kNone, DataFill::kNotCleared, 0};
constexpr DataBuffer Own(uint32_t size, DataFill fill) { return {DataOwner::kOwn, fill, size}; }
constexpr DataBuffer Callers(DataFill fill) { return {DataOwner::kCaller, fill, kSizeOfCall}; }

// What the parameter area of the control input (offset 10) carries.
enum class Param : uint8_t {
  kNone,
  kWord,  // a 16-bit value of the call (media, token, boot order type, parameter)
  kPcId,  // the four characters "PcId", no terminator
};

// The control input's usAllocatedLength: a fixed value, or that value plus the
// size of one of the data buffers (16 bits, so the call must keep the sum small).
enum class AllocPlus : uint8_t { kNothing, kDataIn, kDataOut };

// How the answer becomes the result. Each rule writes its own trace lines.
enum class StatusRule : uint8_t {
  kCheckedThenDriver,           // wrong signature or BIOS status: 1; otherwise the driver status
  kCheckedThenDriverTexts,      // the same, tracing the BIOS's status and error texts
  kAllOrOne,                    // 0 only when driver, signature and BIOS status are all fine; else 1
  kAllOrOneTraced,              // the same, tracing which of the three failed
  kDriverFirst,                 // a driver failure as it is; then 1 for a wrong signature or BIOS status
  kDriverIgnoringSignature,     // the driver status; 1 when only the BIOS failed
  kBiosErrorCode,               // the BIOS's error code; 1 when it failed without one
  kBiosErrorCodeOrUnsupported,  // the same, but 2 for "Service not supported" without a code
};

// The words of the trace line written when the system call itself fails.
enum class IoctlFailureLine : uint8_t {
  kDash,     // "[NAME] - Error on BIOS_API_IOC_CALL"
  kBracket,  // "[NAME] Error on BIOS_API_IOC_CALL"
  kColon,    // "NAME: Error on BIOS_API_IOC_CALL"
};

struct BapiService {
  const char* name;  // the function's name, as its trace lines give it
  uint32_t signature;
  uint32_t serviceCode;  // or kCodeOfCall
  Param param;
  uint16_t allocIn;
  AllocPlus allocInPlus;
  uint16_t allocOut;
  DataBuffer dataIn;
  DataBuffer dataOut;
  uint32_t useMap;
  StatusRule rule;
  IoctlFailureLine failureLine;
};

}  // namespace kebbapi
