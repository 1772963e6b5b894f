// Frozen: the trace texts written here are read by administrators and their tools (docs/CONVENTIONS.md).
#include "bapi_request.h"

#include <sys/ioctl.h>

#include <cstdlib>

#include "ArdoTrace.h"

// Releases the two control buffers of a record and zeroes their fields, so a second call frees
// nothing; a null record is ignored.
void DRV_Free_Ctrl(tagDrvBapiControl* pCtrl) {
  if (!pCtrl) return;
  if (pCtrl->pCtrlIn) std::free(reinterpret_cast<void*>(static_cast<uintptr_t>(pCtrl->pCtrlIn)));
  if (pCtrl->pCtrlOut) std::free(reinterpret_cast<void*>(static_cast<uintptr_t>(pCtrl->pCtrlOut)));
  pCtrl->pCtrlIn = 0;
  pCtrl->pCtrlOut = 0;
}

// Also releases both data buffers, so it suits only a record whose data pointers are heap blocks;
// a record that carries a caller's buffer must not be passed here.
void DRV_Free_All(tagDrvBapiControl* pCtrl) {
  if (!pCtrl) return;
  DRV_Free_Ctrl(pCtrl);
  if (pCtrl->pDataIn) std::free(reinterpret_cast<void*>(static_cast<uintptr_t>(pCtrl->pDataIn)));
  if (pCtrl->pDataOut) std::free(reinterpret_cast<void*>(static_cast<uintptr_t>(pCtrl->pDataOut)));
  pCtrl->pDataIn = 0;
  pCtrl->pDataOut = 0;
}

namespace kebbapi {
namespace {

// Clears a buffer as its fill asks; a length word needs room for itself.
void Fill(uint8_t* p, uint32_t size, DataFill fill) {
  // A kNotCleared buffer keeps whatever bytes it holds.
  if (fill == DataFill::kNotCleared) return;
  std::memset(p, 0, size);
  // Example: a 32-byte kLengthWord buffer ends up as 32 zero bytes, except bytes 0-1, which hold
  // 32. A 1-byte buffer is only cleared, because the word would not fit.
  if (fill == DataFill::kLengthWord && size >= 2) Store<uint16_t>(p, static_cast<uint16_t>(size));
}

}  // namespace

// The service code starts as the row's value; SetServiceCode must replace it for rows marked
// kCodeOfCall before Run.
CBapiRequest::CBapiRequest(const BapiService& service, const char* signature)
    : m_service(service), m_pszSignature(signature), m_ulCode(service.serviceCode) {
  // The whole record starts zeroed, so a driver that leaves ulDrvStatus alone
  // reads as success rather than as stack garbage.
  std::memset(&m_rec, 0, sizeof m_rec);
}

CBapiRequest::~CBapiRequest() {
  // Frees the control buffers through the record, but the data buffers only through m_pOwnIn and
  // m_pOwnOut. The record's data pointers may be the caller's memory, so DRV_Free_All is not used
  // here.
  DRV_Free_Ctrl(&m_rec);
  std::free(m_pOwnIn);
  std::free(m_pOwnOut);
}

void CBapiRequest::CallerDataIn(uint8_t* p, uint32_t size) {
  m_pCallerIn = p;
  m_ulInSize = size;
}

void CBapiRequest::CallerDataOut(uint8_t* p, uint32_t size) {
  m_pCallerOut = p;
  m_ulOutSize = size;
}

// Chooses one data buffer from its table row. An own buffer is allocated into `own`, so the
// destructor releases it. A caller's buffer is used as given. `p` and `size` return what goes into
// the record.
bool CBapiRequest::PrepareData(const DataBuffer& row, uint32_t callSize, uint8_t* caller, uint8_t*& own, uint8_t*& p,
                               uint32_t& size) {
  p = nullptr;
  size = 0;
  if (row.owner == DataOwner::kOwn) {
    // Example: Own(Sized, LW) with SetDataOutSize(10) allocates 10 bytes, while Own(32, LW)
    // allocates 32 whatever the call set.
    size = row.size == kSizeOfCall ? callSize : row.size;
    if (size) {
      own = static_cast<uint8_t*>(std::malloc(size));
      // On failure `own` stays null and Prepare reports false, so Run returns 1 without issuing.
      if (!own) {
        g_trc.Out(TRC_ERROR, "[%s] - out of memory for a data buffer (%lu bytes)\n", m_service.name,
                  static_cast<unsigned long>(size));
        return false;
      }
      p = own;
    }
  } else if (row.owner == DataOwner::kCaller && caller) {
    // The caller's size comes from CallerDataIn or CallerDataOut. Fill below also applies to this
    // memory, so a Callers(LW) row clears the caller's buffer and writes its length word.
    p = caller;
    size = callSize;
  }
  // A buffer without bytes is sent as no buffer at all.
  if (!p || !size) {
    p = nullptr;
    size = 0;
    return true;
  }
  // Only a buffer that is really sent is filled.
  Fill(p, size, row.fill);
  return true;
}

bool CBapiRequest::Prepare() {
  // calloc leaves both control buffers zeroed, so every field not written below goes out as zero.
  m_pIn = static_cast<uint8_t*>(std::calloc(1, BAPI_CTRL_SIZE));
  m_pOut = static_cast<uint8_t*>(std::calloc(1, BAPI_CTRL_SIZE));
  // The record takes the pointers before the null check. Whichever allocation succeeded is then
  // still released by the destructor through DRV_Free_Ctrl.
  m_rec.pCtrlIn = reinterpret_cast<uintptr_t>(m_pIn);
  m_rec.pCtrlOut = reinterpret_cast<uintptr_t>(m_pOut);
  if (!m_pIn || !m_pOut) {
    g_trc.Out(TRC_ERROR, "[%s] - out of memory for the control buffers\n", m_service.name);
    return false;
  }
  uint8_t *in, *out;
  uint32_t inSize, outSize;
  // The output buffer is prepared only when the input buffer succeeded; either failure leaves Run
  // returning 1.
  if (!PrepareData(m_service.dataIn, m_ulInSize, m_pCallerIn, m_pOwnIn, in, inSize) ||
      !PrepareData(m_service.dataOut, m_ulOutSize, m_pCallerOut, m_pOwnOut, out, outSize))
    return false;
  m_rec.pDataIn = reinterpret_cast<uintptr_t>(in);
  m_rec.ulDataInLength = inSize;
  m_rec.pDataOut = reinterpret_cast<uintptr_t>(out);
  m_rec.ulDataOutLength = outSize;
  m_rec.ulCtrlInLength = BAPI_CTRL_SIZE;
  m_rec.ulCtrlOutLength = BAPI_CTRL_SIZE;
  m_rec.ulUseMap = m_service.useMap;

  // Example: SetBootOrder with three pairs has a 12-byte data input, so usAllocatedLength is 1024
  // + 12 = 1036.
  uint32_t allocIn = m_service.allocIn;
  if (m_service.allocInPlus == AllocPlus::kDataIn) allocIn += m_rec.ulDataInLength;
  if (m_service.allocInPlus == AllocPlus::kDataOut) allocIn += m_rec.ulDataOutLength;
  // The sum is cut to 16 bits, which is why the calls check their sizes against 0xFFFF before
  // building.
  Store<uint16_t>(m_pIn + BAPI_OFS_ALLOC, static_cast<uint16_t>(allocIn));
  Store<uint32_t>(m_pIn + BAPI_OFS_SIGNATURE, m_service.signature);
  Store<uint32_t>(m_pIn + BAPI_OFS_SERVICE_CODE, m_ulCode);
  if (m_service.param == Param::kWord) Store<uint16_t>(m_pIn + BAPI_OFS_PARAM, m_usParam);
  // Writes exactly four bytes with no terminator, overwriting the parameter area.
  if (m_service.param == Param::kPcId) std::memcpy(m_pIn + BAPI_OFS_PARAM, "PcId", 4);

  // The control output gets its own allocated length and the expected signature before the driver
  // sees it.
  Store<uint16_t>(m_pOut + BAPI_OFS_ALLOC, m_service.allocOut);
  Store<uint32_t>(m_pOut + BAPI_OFS_SIGNATURE, m_service.signature);
  return true;
}

bool CBapiRequest::Issue(int iDriver) {
  // Only a negative ioctl return counts as failure here. The driver, BIOS and signature results
  // are judged later by ApplyRule.
  if (ioctl(iDriver, BIOS_API_IOC_CALL, &m_rec) >= 0) return true;
  const char* name = m_service.name;
  // Each service keeps its own wording of the failure line, chosen by its row.
  switch (m_service.failureLine) {
    case IoctlFailureLine::kDash:
      g_trc.Out(TRC_ERROR, "[%s] - Error on BIOS_API_IOC_CALL\n", name);
      break;
    case IoctlFailureLine::kBracket:
      g_trc.Out(TRC_ERROR, "[%s] Error on BIOS_API_IOC_CALL\n", name);
      break;
    case IoctlFailureLine::kColon:
      g_trc.Out(TRC_ERROR, "%s: Error on BIOS_API_IOC_CALL\n", name);
      break;
  }
  return false;
}

uint16_t CBapiRequest::ApplyRule() const { return StatusByRule(*this); }

void CBapiRequest::TraceBuffers(bool dataIn, bool dataOut) const {
  if (!g_trc.IsEnabled()) return;
  const char* name = m_service.name;
  // Only the low 32 bits of each address are printed, and %4.4x pads them to at least four hex
  // digits.
  auto low = [](uint64_t p) { return static_cast<unsigned>(p); };
  g_trc.Out(TRC_VERBOSE, "[%s] - pCtrlIn: 0x%4.4x, Length: %ld\n", name, low(m_rec.pCtrlIn),
            static_cast<long>(m_rec.ulCtrlInLength));
  g_trc.Out(TRC_VERBOSE, "[%s] - pCtrlOut: 0x%4.4x, Length: %ld\n", name, low(m_rec.pCtrlOut),
            static_cast<long>(m_rec.ulCtrlOutLength));
  if (dataIn)
    g_trc.Out(TRC_VERBOSE, "[%s] - pDataIn: 0x%4.4x, Length: %ld\n", name, low(m_rec.pDataIn),
              static_cast<long>(m_rec.ulDataInLength));
  if (dataOut)
    g_trc.Out(TRC_VERBOSE, "[%s] - pDataOut: 0x%4.4x, Length: %ld\n", name, low(m_rec.pDataOut),
              static_cast<long>(m_rec.ulDataOutLength));
  g_trc.Out(TRC_VERBOSE, "[%s] - ulUseMap: %d\n", name, static_cast<int>(m_rec.ulUseMap));
}

}  // namespace kebbapi
