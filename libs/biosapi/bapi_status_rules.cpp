// Frozen: the trace texts written here are read by administrators and their tools (docs/CONVENTIONS.md).
// The status rules: how the driver status, the returned signature and the
// BIOS's general status and error code of an answered request become the
// service's result, with the trace lines each rule writes.
#include "ArdoTrace.h"
#include "bapi_request.h"
#include "kelcore.h"

namespace kebbapi {
namespace {

bool SignatureAndStatusOk(const CBapiRequest& rq) { return rq.SignatureOk() && rq.BiosStatus() == BAPI_STATUS_SUCCESS; }

uint16_t CheckedThenDriver(const CBapiRequest& rq) {
  if (SignatureAndStatusOk(rq)) return rq.DrvStatus();
  const char* name = rq.Service().name;
  g_trc.Out(TRC_ERROR, "[%s] - either Signature is wrong or Status is not BAPI_STATUS_SUCCESS\n", name);
  g_trc.Out(TRC_ERROR, "[%s] - Bapi General Status: %s\n", name, BapiGeneralStatus2Str(rq.BiosStatus()));
  g_trc.Out(TRC_ERROR, "[%s] - Bapi returned signature: 0x%.8x\n", name, rq.ReturnedSignature());
  return 1;
}

uint16_t CheckedThenDriverTexts(const CBapiRequest& rq) {
  const char* name = rq.Service().name;
  if (!rq.SignatureOk()) {
    g_trc.Out(TRC_ERROR, "[%s] invalid signature 0x%8.8lx\n", name, static_cast<unsigned long>(rq.ReturnedSignature()));
    return 1;
  }
  if (rq.BiosStatus() != BAPI_STATUS_SUCCESS) {
    g_trc.Out(TRC_ERROR, "[%s] error status after BAPI call: 0x%2.2x '%s', 0x%4.4x '%s'\n", name, rq.BiosStatus(),
              BapiGeneralStatus2Str(rq.BiosStatus()), rq.ErrorCode(),
              BapiSpecificErrorCode2Str(rq.Service().signature, rq.ErrorCode()));
    return 1;
  }
  return rq.DrvStatus();
}

uint16_t AllOrOne(const CBapiRequest& rq) { return rq.AllFine() ? 0 : 1; }

void TraceWrongSignature(const CBapiRequest& rq) {
  if (g_trc.IsEnabled())
    g_trc.OutTV2(TRC_ERROR, rq.TraceSignature(), TRC_INTERNAL, "pCtrlOut has wrong signature",
                 "expected: 0x%8.8lx, got: 0x%8.8lx", static_cast<unsigned long>(rq.Service().signature),
                 static_cast<unsigned long>(rq.ReturnedSignature()));
}

void TraceBiosError(const CBapiRequest& rq) {
  if (g_trc.IsEnabled())
    g_trc.OutTV2(TRC_ERROR, rq.TraceSignature(), TRC_INTERNAL, "BAPI reported error status",
                 "ucStatus=0x%2.2x, usErrorCode=0x%4.4x", rq.BiosStatus(), rq.ErrorCode());
}

uint16_t AllOrOneTraced(const CBapiRequest& rq) {
  if (rq.DrvStatus() != 0) {
    // The driver failed the request: the output buffers hold nothing of the BIOS.
    if (g_trc.IsEnabled())
      g_trc.OutTV2(TRC_ERROR, rq.TraceSignature(), TRC_INTERNAL, "driver reported an error", "ulDrvStatus=%d",
                   rq.DrvStatus());
  } else if (!rq.SignatureOk()) {
    TraceWrongSignature(rq);
  } else if (rq.BiosStatus() != BAPI_STATUS_SUCCESS) {
    TraceBiosError(rq);
  }
  return AllOrOne(rq);
}

uint16_t DriverFirst(const CBapiRequest& rq) {
  if (rq.DrvStatus() != 0) return rq.DrvStatus();
  return SignatureAndStatusOk(rq) ? 0 : 1;
}

uint16_t DriverIgnoringSignature(const CBapiRequest& rq) {
  uint16_t r = rq.DrvStatus();
  return (r == 0 && rq.BiosStatus() != BAPI_STATUS_SUCCESS) ? 1 : r;
}

// Status 3 is "Service not supported".
constexpr uint8_t kBiosNotSupported = 3;

uint16_t BiosErrorCode(const CBapiRequest& rq, bool unsupportedIsTwo) {
  uint8_t st = rq.BiosStatus();
  uint16_t err = rq.ErrorCode();
  uint16_t r;
  if (st == BAPI_STATUS_SUCCESS)
    r = err;
  else if (err != 0)
    r = err;
  else if (unsupportedIsTwo)
    r = st == kBiosNotSupported ? 2 : 1;
  else
    r = 1;
  // A request the driver itself failed is no success, whatever the control
  // output (untouched by the BIOS) happens to say.
  if (r == 0 && rq.DrvStatus() != 0) r = rq.DrvStatus();
  if (!rq.SignatureOk()) {
    TraceWrongSignature(rq);
    if (r == 0) r = 1;
  } else if (st != BAPI_STATUS_SUCCESS) {
    TraceBiosError(rq);
  }
  return r;
}

}  // namespace

uint16_t StatusByRule(const CBapiRequest& rq) {
  switch (rq.Service().rule) {
    case StatusRule::kCheckedThenDriver:
      return CheckedThenDriver(rq);
    case StatusRule::kCheckedThenDriverTexts:
      return CheckedThenDriverTexts(rq);
    case StatusRule::kAllOrOne:
      return AllOrOne(rq);
    case StatusRule::kAllOrOneTraced:
      return AllOrOneTraced(rq);
    case StatusRule::kDriverFirst:
      return DriverFirst(rq);
    case StatusRule::kDriverIgnoringSignature:
      return DriverIgnoringSignature(rq);
    case StatusRule::kBiosErrorCode:
      return BiosErrorCode(rq, false);
    case StatusRule::kBiosErrorCodeOrUnsupported:
      return BiosErrorCode(rq, true);
  }
  return 1;
}

}  // namespace kebbapi
