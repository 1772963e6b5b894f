// One BIOS API request: built from its service's row of the service table and
// the values of the call, issued once, and answered by the service's status
// rule. Whatever the request allocated is released when the object goes out of
// scope, so every path of a service frees its buffers.
#pragma once

#include <cstdint>
#include <cstring>

#include "bapi_service.h"
#include "kebbapi_inter.h"

namespace kebbapi {

template <typename T>
inline T Load(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <typename T>
inline void Store(uint8_t* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

// A Run step with nothing to do.
inline constexpr auto kNoStep = [](auto&&...) {};

class CBapiRequest {
 public:
  // `signature`: the calling function's full signature (KEB_SIG), for the
  // trace lines written under it; without it they carry the service's name.
  explicit CBapiRequest(const BapiService& service, const char* signature = nullptr);
  ~CBapiRequest();
  CBapiRequest(const CBapiRequest&) = delete;
  CBapiRequest& operator=(const CBapiRequest&) = delete;

  // What the call supplies, set before Run.
  void SetServiceCode(uint32_t code) { m_ulCode = code; }
  void SetParam(uint16_t value) { m_usParam = value; }
  void SetDataInSize(uint32_t size) { m_ulInSize = size; }
  void SetDataOutSize(uint32_t size) { m_ulOutSize = size; }
  void CallerDataIn(uint8_t* p, uint32_t size);
  void CallerDataOut(uint8_t* p, uint32_t size);

  // Builds the request, lets `pack(request)` add the call's data and its trace
  // lines, issues the request, lets `answered(request)` trace the raw answer,
  // and derives the result by the service's status rule; `deliver(request,
  // result)` then hands results to the caller. A request that cannot be built
  // or whose system call fails gives 1 and skips the later steps.
  template <typename Pack, typename Answered, typename Deliver>
  uint16_t Run(int iDriver, Pack&& pack, Answered&& answered, Deliver&& deliver) {
    if (!Prepare()) return 1;
    pack(*this);
    if (!Issue(iDriver)) return 1;
    answered(static_cast<const CBapiRequest&>(*this));
    uint16_t result = ApplyRule();
    deliver(static_cast<const CBapiRequest&>(*this), result);
    return result;
  }
  template <typename Pack, typename Deliver>
  uint16_t Run(int iDriver, Pack&& pack, Deliver&& deliver) {
    return Run(iDriver, pack, kNoStep, deliver);
  }
  uint16_t Run(int iDriver) { return Run(iDriver, kNoStep, kNoStep); }

  const BapiService& Service() const { return m_service; }
  uint8_t* CtrlIn() const { return m_pIn; }
  uint8_t* CtrlOut() const { return m_pOut; }
  uint8_t* DataIn() const { return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(m_rec.pDataIn)); }
  uint8_t* DataOut() const { return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(m_rec.pDataOut)); }
  uint32_t DataOutLength() const { return m_rec.ulDataOutLength; }

  uint16_t DrvStatus() const { return static_cast<uint16_t>(m_rec.ulDrvStatus & 0xFFFF); }
  uint32_t ReturnedSignature() const { return Load<uint32_t>(m_pOut + BAPI_OFS_SIGNATURE); }
  uint8_t BiosStatus() const { return m_pOut[BAPI_OFS_STATUS]; }
  uint16_t ErrorCode() const { return Load<uint16_t>(m_pOut + BAPI_OFS_ERROR_CODE); }
  bool SignatureOk() const { return ReturnedSignature() == m_service.signature; }
  // Driver, signature and BIOS status all report success.
  bool AllFine() const { return DrvStatus() == 0 && SignatureOk() && BiosStatus() == BAPI_STATUS_SUCCESS; }

  // The function's full signature, or the service's name.
  const char* TraceSignature() const { return m_pszSignature ? m_pszSignature : m_service.name; }
  // Traces the record's buffer addresses, lengths and map flag (before a request).
  void TraceBuffers(bool dataIn, bool dataOut) const;

 private:
  bool Prepare();
  // One data buffer by its row: its address and size, none for an empty one.
  bool PrepareData(const DataBuffer& row, uint32_t callSize, uint8_t* caller, uint8_t*& own, uint8_t*& p,
                   uint32_t& size);
  bool Issue(int iDriver);
  uint16_t ApplyRule() const;

  const BapiService& m_service;
  const char* m_pszSignature;
  tagDrvBapiControl m_rec;
  uint32_t m_ulCode;
  uint16_t m_usParam = 0;
  uint32_t m_ulInSize = 0;
  uint32_t m_ulOutSize = 0;
  uint8_t* m_pCallerIn = nullptr;
  uint8_t* m_pCallerOut = nullptr;
  uint8_t* m_pIn = nullptr;
  uint8_t* m_pOut = nullptr;
  uint8_t* m_pOwnIn = nullptr;
  uint8_t* m_pOwnOut = nullptr;
};

// The result of an answered request by its service's status rule, with the
// rule's trace lines (bapi_status_rules.cpp).
uint16_t StatusByRule(const CBapiRequest& rq);

}  // namespace kebbapi
