// Frozen: the trace texts written here are read by administrators and their tools (docs/CONVENTIONS.md).
// The BIOS services of the BIOS API library, one driver request each. The
// request of every service is described in bapi_service_table.h; a function
// here checks its arguments, packs what the call supplies, delivers the
// results and writes its own trace lines.
#include "kebbapi_inter.h"

#include <cstring>

#include "ArdoTrace.h"
#include "bapi_request.h"
#include "bapi_service_table.h"
#include "kelcore.h"

using kebbapi::CBapiRequest;
using kebbapi::kNoStep;
using kebbapi::Load;
using kebbapi::Store;
namespace service = kebbapi::service;

namespace {

// Result when the arguments fail their checks or Run gives up before an answer.
constexpr uint16_t kFail = 1;
// Media word passed to the checksum update after a token write.
constexpr uint16_t kNvMediaAll = 255;
// Largest value of the 16-bit usAllocatedLength field; sizes added to 1024 are checked against it.
constexpr uint32_t kMaxAlloc16 = 0xFFFF;

// Turns a pointer into the integer printed by the %lx entry texts.
unsigned long Addr(const void* p) { return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)); }

// The Enter/Leave pair of the services that trace through OutTV2 lines.
#define TV2_ENTER(...) KEB_TRACE(TRC_INFO, TRC_ENTER, "", __VA_ARGS__)
// The Leave line carries the result under the name usStatus.
#define TV2_LEAVE(status) KEB_TRACE(TRC_INFO, TRC_LEAVE, "", "usStatus=%d", (status))
// The text becomes the line's message with an empty detail part.
#define TV2_FAIL(text) KEB_TRACE(TRC_ERROR, TRC_INTERNAL, text, "%s", "")

// An OutTV2 line under the calling function's signature, from inside a step.
#define RQ_TRACE(rq, level, text, ...)                                                                      \
  do {                                                                                                      \
    if (g_trc.IsEnabled()) g_trc.OutTV2((level), (rq).TraceSignature(), TRC_INTERNAL, (text), __VA_ARGS__); \
  } while (0)

// The buffer trace of the services whose data output is the interesting one.
const auto kTraceDataOut = [](CBapiRequest& rq) { rq.TraceBuffers(false, true); };

}  // namespace

// ---------------------------------------------------------------- BIOS image

uint16_t DRV_GetImageInfo(int iDriver, ULONG* pulImageSize) {
  // The entry line is written before any argument check, so calls with bad arguments are traced
  // too.
  g_trc.Enter(2, "[DRV_GetImageInfo] - (%d, 0x%8.8lx) entered\n", iDriver, Addr(pulImageSize));
  uint16_t ret = kFail;
  // With a negative driver or no target for the size, no request is built and the result is 1.
  if (iDriver >= 0 && pulImageSize) {
    CBapiRequest rq(service::GetImageInfo);
    // The buffers are traced just before the request. The image size is read only when the rule
    // gives 0, and that rule ignores the returned signature.
    ret = rq.Run(iDriver, kTraceDataOut, [&](const CBapiRequest& r, uint16_t result) {
      if (result != 0) return;
      g_trc.Out(TRC_VERBOSE, "[DRV_GetImageInfo] - pBsOut (size: %d)\n", 32);
      // Dumps the whole 32-byte answer before the size at offset 2, which follows the length word,
      // is taken.
      g_trc.OutBinary(TRC_VERBOSE, r.DataOut(), 32, 16, 8, false, nullptr);
      *pulImageSize = Load<uint32_t>(r.DataOut() + 2);
      g_trc.Out(TRC_VERBOSE, "[DRV_GetImageInfo] - Got Bios Image Size %ld from BAPI\n",
                static_cast<long>(*pulImageSize));
    });
    // Written while the request is still in scope; its buffers are released at the closing brace
    // that follows.
    g_trc.Out(TRC_VERBOSE, "[DRV_GetImageInfo] - clean up\n");
  }
  g_trc.Leave(2, "[DRV_GetImageInfo] - leaving, ret=0x%4.4lx\n", static_cast<unsigned long>(ret));
  return ret;
}

uint16_t DRV_RetrieveImage(int iDriver, UCHAR* pucBuffer, ULONG ulSize) {
  g_trc.Enter(2, "[DRV_RetrieveImage](%d, 0x%8.8lx, %d) - entered\n", iDriver, Addr(pucBuffer),
              static_cast<int>(ulSize));
  uint16_t ret = kFail;
  if (iDriver >= 0 && pucBuffer) {
    CBapiRequest rq(service::RetrieveImage);
    // The caller's buffer is the data output itself, so no deliver step is needed. A size of 0
    // sends no output buffer at all.
    rq.CallerDataOut(pucBuffer, ulSize);
    ret = rq.Run(iDriver, kTraceDataOut, kNoStep);
  }
  g_trc.Leave(2, "[DRV_RetrieveImage] - leaving, ret=0x%4.4lx\n", static_cast<unsigned long>(ret));
  return ret;
}

uint16_t DRV_UpdateSector(int iDriver, UCHAR* pucData, ULONG ulSize, ULONG ulSector, short sFlag) {
  g_trc.Enter(2, "[DRV_UpdateSector](%d, 0x%8.8lx, %d, 0x%8.8lx, %d) - entered\n", iDriver, Addr(pucData),
              static_cast<int>(ulSize), static_cast<unsigned long>(ulSector), sFlag);
  uint16_t ret = kFail;
  // A null data pointer is accepted only with size 0, which PrepareData turns into no data input.
  if (iDriver >= 0 && (pucData || ulSize == 0)) {
    // Example: sector 0x12345 with flag 3 gives code 0x01002345. The sector is cut to 0x2345, and
    // only bit 0 of the flag reaches byte 9.
    CBapiRequest rq(service::UpdateSector);
    // Sector number (16 bits) in bytes 6-7, byte 8 zero, bit 0 of the flag in byte 9.
    rq.SetServiceCode((ulSector & 0xFFFFu) | (static_cast<uint32_t>(sFlag & 1) << 24));
    rq.CallerDataIn(pucData, ulSize);
    ret = rq.Run(
        iDriver, [](CBapiRequest& r) { r.TraceBuffers(true, false); },
        [](const CBapiRequest& r, uint16_t) {
          // The detail lines appear only when the driver succeeded and the BIOS did not; the rule
          // makes that case's result 1.
          if (r.DrvStatus() != 0 || r.BiosStatus() == BAPI_STATUS_SUCCESS) return;
          g_trc.Out(TRC_ERROR, "[DRV_UpdateSector] - Bapi General Status is not BAPI_STATUS_SUCCESS\n");
          g_trc.Out(TRC_ERROR, "[DRV_UpdateSector] - Bapi General Status: %s\n", BapiGeneralStatus2Str(r.BiosStatus()));
          g_trc.Out(TRC_ERROR, "[DRV_UpdateSector] - Bapi Service Error Code(%x): %s\n", r.ErrorCode(),
                    BapiSpecificErrorCode2Str(r.ReturnedSignature(), r.ErrorCode()));
        });
  }
  g_trc.Leave(2, "[DRV_UpdateSector] - leaving, ret=%d\n", ret);
  return ret;
}

// ---------------------------------------------------------------- NVRAM image

uint16_t DRV_GetNvramImageInfo(int iDriver, ULONG* pulImageSize) {
  g_trc.Enter(2, "[DRV_GetNvramImageInfo](%d, 0x%8.8lx) - entered\n", iDriver, Addr(pulImageSize));
  uint16_t ret = kFail;
  if (iDriver >= 0 && pulImageSize) {
    CBapiRequest rq(service::GetNvramImageInfo);
    // A driver failure comes back as its own status. The size is read from offset 2 only on a
    // result of 0.
    ret = rq.Run(iDriver, kTraceDataOut, [&](const CBapiRequest& r, uint16_t result) {
      if (result != 0) return;
      *pulImageSize = Load<uint32_t>(r.DataOut() + 2);
      g_trc.Out(TRC_VERBOSE, "[DRV_GetNvramImageInfo] - Got Nvram Image Size %ld from BAPI\n",
                static_cast<long>(*pulImageSize));
    });
  }
  g_trc.Leave(2, "[DRV_GetNvramImageInfo] - leaving, ret=0x%4.4lx\n", static_cast<unsigned long>(ret));
  return ret;
}

uint16_t DRV_RetrieveNvramImage(int iDriver, UCHAR* pucBuffer, ULONG ulSize, USHORT usMedia) {
  g_trc.Enter(2, "[DRV_RetrieveNvramImage] - entered, %d, 0x%8.8lx, %d, 0x%4.4x\n", iDriver, Addr(pucBuffer),
              static_cast<int>(ulSize), usMedia);
  uint16_t ret = kFail;
  if (iDriver >= 0 && pucBuffer) {
    CBapiRequest rq(service::RetrieveNvramImage);
    // The media value fills the parameter word of the control input.
    rq.SetParam(usMedia);
    rq.CallerDataOut(pucBuffer, ulSize);
    ret = rq.Run(iDriver, kTraceDataOut, kNoStep);
  }
  g_trc.Leave(2, "[DRV_RetrieveNvramImage] - leaving, ret=0x%4.4lx\n", static_cast<unsigned long>(ret));
  return ret;
}

uint16_t DRV_UpdateNvMedia(int iDriver, UCHAR* pucData, ULONG ulSize, USHORT usMedia) {
  g_trc.Enter(2, "[DRV_UpdateNvMedia] - (%d, 0x%8.8lx, %d, 0x%4.4x) - entered\n", iDriver, Addr(pucData),
              static_cast<int>(ulSize), usMedia);
  uint16_t ret = kFail;
  if (iDriver >= 0 && (pucData || ulSize == 0)) {
    CBapiRequest rq(service::UpdateNvMedia);
    rq.SetParam(usMedia);
    rq.CallerDataIn(pucData, ulSize);
    // The three answer fields are traced whatever the result, which is 0 only when all three
    // report success.
    ret = rq.Run(iDriver, kNoStep, [](const CBapiRequest& r, uint16_t) {
      g_trc.Out(TRC_VERBOSE, "[DRV_UpdateNvMedia] - usStatus: 0x%4.4x\n", r.DrvStatus());
      g_trc.Out(TRC_VERBOSE, "[DRV_UpdateNvMedia] - pCtrlOut->ulServiceSignature: 0x%4.4x\n", r.ReturnedSignature());
      g_trc.Out(TRC_VERBOSE, "[DRV_UpdateNvMedia] - pCtrlOut->ucStatus: 0x%4.4x\n", r.BiosStatus());
    });
  }
  g_trc.Leave(2, "[DRV_UpdateNvMedia] - leaving, ret=%d\n", ret);
  return ret;
}

uint16_t DRV_UpdateNvChksum(int iDriver, USHORT usMedia) {
  g_trc.Enter(2, "[DRV_UpdateNvChksum](%d, 0x%4.4x) - entered\n", iDriver, usMedia);
  uint16_t ret = kFail;
  if (iDriver >= 0) {
    CBapiRequest rq(service::UpdateNvChksum);
    rq.SetParam(usMedia);
    // On failure the line prints the driver status.
    ret = rq.Run(iDriver, kNoStep, [](const CBapiRequest& r, uint16_t result) {
      if (result != 0)
        g_trc.Out(TRC_ERROR, "DRV_UpdateNvChksum: Error on BIOS_API_IOC_CALL, BAPI General Status = %d\n",
                  r.DrvStatus());
    });
  }
  g_trc.Leave(2, "[DRV_UpdateNvChksum] - leaving, ret=0x%4.4lx\n", static_cast<unsigned long>(ret));
  return ret;
}

uint16_t DRV_NvramUpdateCheckumOfMedia(int iDriver, USHORT usMedia) {
  g_trc.Enter(2, "[DRV_NvramUpdateCheckumOfMedia] - entered, %d, %d\n", iDriver, usMedia);
  uint16_t ret = kFail;
  if (iDriver >= 0) {
    CBapiRequest rq(service::ChecksumOfMedia);
    rq.SetParam(usMedia);
    // No data and no steps: the checked rule alone gives the result.
    ret = rq.Run(iDriver);
  }
  g_trc.Leave(2, "[DRV_NvramUpdateCheckumOfMedia] - leaving, ret=0x%4.4lx\n", static_cast<unsigned long>(ret));
  return ret;
}

// ---------------------------------------------------------------- NVRAM tokens
// Only the low 16 bits of a token number are sent.

uint16_t DRV_NvramGetTokenInfo(int iDriver, ULONG ulToken, UCHAR* pucInfo) {
  g_trc.Enter(2, "[DRV_NvramGetTokenInfo] - entered, %d, %ld\n", iDriver, static_cast<long>(ulToken));
  uint16_t ret = kFail;
  if (iDriver >= 0 && pucInfo) {
    // The caller's record is the data output: cleared, with its length word.
    CBapiRequest rq(service::GetTokenInfo);
    // Tokens above 0xFFFF lose their high bits here.
    rq.SetParam(static_cast<uint16_t>(ulToken));
    // The caller's buffer must hold sizeof(tokenInfo) bytes; it is cleared and gets its length
    // word before the request.
    rq.CallerDataOut(pucInfo, sizeof(tokenInfo));
    ret = rq.Run(iDriver);
  }
  g_trc.Leave(2, "[DRV_NvramGetTokenInfo] - leaving, ret=0x%4.4lx\n", static_cast<unsigned long>(ret));
  return ret;
}

uint16_t DRV_NvramReadTokenBitArray(int iDriver, ULONG ulToken, USHORT* pusValue) {
  g_trc.Enter(2, "[DRV_NvramReadTokenBitArray] - entered, %d, %ld, %d\n", iDriver, static_cast<long>(ulToken),
              pusValue ? *pusValue : 0);
  uint16_t ret = kFail;
  if (iDriver >= 0 && pusValue) {
    CBapiRequest rq(service::ReadTokenBitArray);
    rq.SetParam(static_cast<uint16_t>(ulToken));
    ret = rq.Run(iDriver, kNoStep, [&](const CBapiRequest& r, uint16_t result) {
      // The value follows the 4-byte output's length word; on any failure *pusValue keeps its old
      // content.
      if (result == 0) *pusValue = Load<uint16_t>(r.DataOut() + 2);
    });
  }
  g_trc.Leave(2, "[DRV_NvramReadTokenBitArray] - leaving, ret=0x%4.4lx\n", static_cast<unsigned long>(ret));
  return ret;
}

uint16_t DRV_NvramReadTokenByteString(int iDriver, ULONG ulToken, UCHAR* pucBuffer, USHORT usSize) {
  g_trc.Enter(2, "[DRV_NvramReadTokenByteString] - entered, %d, %ld, 0x%8.8lx %d\n", iDriver,
              static_cast<long>(ulToken), Addr(pucBuffer), usSize);
  uint16_t ret = kFail;
  // The data output has the caller's size and starts with its length word, so
  // a size below 3 leaves no room for a single byte of the token.
  if (iDriver >= 0 && pucBuffer && usSize > 2) {
    CBapiRequest rq(service::ReadTokenString);
    rq.SetParam(static_cast<uint16_t>(ulToken));
    // Example: usSize 10 gives a 10-byte output with length word 10, and the caller receives bytes
    // 2 to 9, eight bytes in all.
    rq.SetDataOutSize(usSize);
    ret = rq.Run(iDriver, kNoStep, [&](const CBapiRequest& r, uint16_t result) {
      // The caller receives the bytes behind the length word.
      if (result == 0) std::memcpy(pucBuffer, r.DataOut() + 2, usSize - 2u);
    });
  }
  g_trc.Leave(2, "[DRV_NvramReadTokenByteString] - leaving, ret=0x%4.4lx\n", static_cast<unsigned long>(ret));
  return ret;
}

uint16_t DRV_NvramWriteTokenBitArray(int iDriver, ULONG ulToken, USHORT usValue) {
  g_trc.Enter(2, "[DRV_NvramWriteTokenBitArray] - entered, %d, %ld, %d\n", iDriver, static_cast<long>(ulToken),
              usValue);
  uint16_t ret = kFail;
  if (iDriver >= 0) {
    // Set only by the deliver step, which runs only after the request was built and the ioctl
    // succeeded.
    bool reached = false;
    {
      CBapiRequest rq(service::WriteTokenBitArray);
      rq.SetParam(static_cast<uint16_t>(ulToken));
      ret = rq.Run(
          iDriver, [&](CBapiRequest& r) { Store<uint16_t>(r.DataIn() + 2, usValue); },
          [&](const CBapiRequest&, uint16_t) { reached = true; });
    }
    // Once the write reached the driver the checksums are brought up to date,
    // whatever the BIOS answered; that call's own result does not count.
    if (reached) DRV_NvramUpdateCheckumOfMedia(iDriver, kNvMediaAll);
  }
  g_trc.Leave(2, "[DRV_NvramWriteTokenBitArray] - leaving, ret=0x%4.4lx\n", static_cast<unsigned long>(ret));
  return ret;
}

uint16_t DRV_LoadNVRamDefaults(int iDriver, USHORT usParameter) {
  TV2_ENTER("iDriver=%d", iDriver);
  uint16_t ret = kFail;
  if (iDriver < 0) {
    TV2_FAIL("Supplied driver id not valid!");
  } else {
    CBapiRequest rq(service::LoadNvramDefaults, KEB_SIG);
    // The call's parameter is sent as the parameter word; the request has no data buffers.
    rq.SetParam(usParameter);
    ret = rq.Run(iDriver);
  }
  TV2_LEAVE(ret);
  return ret;
}

uint16_t DRV_GetNVETable(int iDriver, UCHAR* pucBuffer, ULONG ulSize) {
  TV2_ENTER("iDriver=%d", iDriver);
  uint16_t ret = kFail;
  if (iDriver < 0) {
    TV2_FAIL("Supplied driver id not valid!");
  } else if (!pucBuffer) {
    TV2_FAIL("No receiving buffer supplied.");
  } else if (ulSize == 0 || ulSize > kMaxAlloc16 - BAPI_CTRL_SIZE) {
    // The control length 1024 + size must fit its 16-bit field.
    TV2_FAIL("Table size does not fit the request.");
  } else {
    CBapiRequest rq(service::GetNveTable, KEB_SIG);
    // The output is sized by the call and cleared, and the input's allocated length becomes 1024 +
    // ulSize.
    rq.SetDataOutSize(ulSize);
    ret = rq.Run(iDriver, kNoStep, [&](const CBapiRequest& r, uint16_t result) {
      // Copies the full requested size on success, however much the BIOS filled.
      if (result == 0) std::memcpy(pucBuffer, r.DataOut(), ulSize);
    });
  }
  TV2_LEAVE(ret);
  return ret;
}

// ---------------------------------------------------------------- boot order

uint16_t DRV_GetBootOrder(int iDriver, BYTE byBootOrderType, BootOrderList* pList) {
  TV2_ENTER("iDriver=%d, byBootOrderType=%d", iDriver, byBootOrderType);
  uint16_t ret = kFail;
  if (iDriver < 0) {
    TV2_FAIL("Supplied driver id not valid!");
  } else if (!pList) {
    TV2_FAIL("Elements list invalid parameter");
  } else {
    CBapiRequest rq(service::GetBootOrder, KEB_SIG);
    // The byte type goes into the 16-bit parameter word.
    rq.SetParam(byBootOrderType);
    ret = rq.Run(iDriver, kNoStep, [&](const CBapiRequest& r, uint16_t result) {
      if (result != 0) return;
      // Pairs from offset 6 until 0xFFFF or the end of the answer buffer.
      const uint8_t* out = r.DataOut();
      // The output is 40 bytes, so at is 6, 8, … 38 and at most 17 pairs are read.
      for (uint32_t at = 6; at + 2 <= r.DataOutLength(); at += 2) {
        if (Load<uint16_t>(out + at) == 0xFFFF) break;
        // Pairs are appended; entries already in the list stay.
        pList->emplace_back(out[at], out[at + 1]);
      }
    });
  }
  TV2_LEAVE(ret);
  return ret;
}

uint16_t DRV_SetBootOrder(int iDriver, BYTE byBootOrderType, BootOrderList& list) {
  TV2_ENTER("iDriver=%d", iDriver);
  uint16_t ret = kFail;
  size_t n = list.size();
  if (iDriver < 0) {
    TV2_FAIL("Supplied driver id not valid!");
  } else if (n == 0) {
    TV2_FAIL("Elements list is empty.");
  } else if (BAPI_CTRL_SIZE + 2 * n + 6 > kMaxAlloc16) {
    // Its length would not fit the 16-bit control length.
    TV2_FAIL("Elements list is too long.");
  } else {
    CBapiRequest rq(service::SetBootOrder, KEB_SIG);
    rq.SetParam(byBootOrderType);
    // Example: three pairs give 12 bytes. The length word is at 0, the value 1 at 2, the pairs at
    // 4 to 9 and 0xFFFF at 10.
    rq.SetDataInSize(static_cast<uint32_t>(2 * n + 6));
    ret = rq.Run(
        iDriver,
        [&](CBapiRequest& r) {
          // Length word, the value 1, the pairs, then 0xFFFF.
          uint8_t* in = r.DataIn();
          Store<uint16_t>(in + 2, 1);
          size_t i = 0;
          for (const auto& pair : list) {
            in[4 + 2 * i] = pair.first;
            in[5 + 2 * i] = pair.second;
            ++i;
          }
          Store<uint16_t>(in + 4 + 2 * n, 0xFFFF);
        },
        kNoStep);
  }
  TV2_LEAVE(ret);
  return ret;
}

// ---------------------------------------------------------------- TXT and power-off management

uint16_t DRV_GetTXTStatus(int iDriver, e_TxTStates& state) {
  TV2_ENTER("iDriver=%d", iDriver);
  uint16_t ret = kFail;
  if (iDriver < 0) {
    TV2_FAIL("Supplied driver id not valid!");
  } else {
    CBapiRequest rq(service::GetTxtStatus, KEB_SIG);
    // Dumps 1024 bytes of each control buffer and the 32-byte output, only while tracing is
    // enabled.
    auto dump = [](const CBapiRequest& r) {
      if (!g_trc.IsEnabled()) return;
      const char* sig = r.TraceSignature();
      g_trc.OutTVBin2(TRC_VERBOSE, sig, TRC_INTERNAL, "BAPI CONTROL INPUT BUFFER", r.CtrlIn(), 1024, 16, 8, false);
      g_trc.OutTVBin2(TRC_VERBOSE, sig, TRC_INTERNAL, "BAPI CONTROL OUTPUT BUFFER", r.CtrlOut(), 1024, 16, 8, false);
      g_trc.OutTVBin2(TRC_VERBOSE, sig, TRC_INTERNAL, "BAPI DATA OUTPUT BUFFER", r.DataOut(), 32, 16, 8, false);
    };
    // The dump runs after every answered request, before the rule; a failed ioctl skips it.
    ret = rq.Run(iDriver, kNoStep, dump, [&](const CBapiRequest& r, uint16_t result) {
      if (result != 0) return;
      // Any non-zero word after the length word counts as TXT on.
      uint16_t usTxTBiosStatus = Load<uint16_t>(r.DataOut() + 2);
      RQ_TRACE(r, TRC_VERBOSE, "", "usTxTBiosStatus = 0x%x", usTxTBiosStatus);
      state = usTxTBiosStatus ? TXT_STATE_ON : TXT_STATE_OFF;
    });
  }
  TV2_LEAVE(ret);
  return ret;
}

namespace {

// The power-off management records are copied whenever driver, signature and
// BIOS status report success, even when the BIOS adds an error code.
auto CopyWhenAllFine(void* record, size_t size) {
  return [record, size](const CBapiRequest& r, uint16_t) {
    // Copies `size` bytes from the start of the data output, length word included, when driver,
    // signature and BIOS status succeed.
    if (r.AllFine()) std::memcpy(record, r.DataOut(), size);
  };
}

// Index checks of the two interval services; true when the request may go out.
bool IntervalArgumentsOk(int iDriver, unsigned int uiIndex, const void* pInterval, const char* signature) {
  const char* fault = nullptr;
  // The first failing check in this order names the fault; later checks are skipped.
  if (iDriver < 0)
    fault = "Supplied driver id not valid!";
  else if (uiIndex == 0)
    fault = "Index must be greater than zero";
  else if (uiIndex > 0x7FFFFFFFu)
    fault = "Index does not fit the service code";
  else if (!pInterval)
    fault = "Data parameter is NULL";
  // Only the trace depends on tracing being enabled; the verdict does not.
  if (fault && g_trc.IsEnabled()) g_trc.OutTV2(TRC_ERROR, signature, TRC_INTERNAL, fault, "%s", "");
  return fault == nullptr;
}

}  // namespace

uint16_t DRV_GetDormixDeviceInformation(int iDriver, tagBiosApiDormixGetDeviceInfo* pInfo) {
  TV2_ENTER("iDriver=%d", iDriver);
  uint16_t ret = kFail;
  if (iDriver < 0) {
    TV2_FAIL("Supplied driver id not valid!");
  } else if (!pInfo) {
    TV2_FAIL("Data parameter is NULL");
  } else {
    CBapiRequest rq(service::DormixDeviceInfo, KEB_SIG);
    // The result follows the error-code rule, while the record copy follows AllFine, so a result
    // of 2 still leaves *pInfo untouched.
    ret = rq.Run(iDriver, kNoStep, CopyWhenAllFine(pInfo, sizeof *pInfo));
  }
  TV2_LEAVE(ret);
  return ret;
}

uint16_t DRV_GetDormixManageabilityIntervall(int iDriver, unsigned int uiIndex,
                                             tagBiosApiDormixManageabilityInterval* pInterval) {
  TV2_ENTER("iDriver=%d", iDriver);
  uint16_t ret = kFail;
  if (IntervalArgumentsOk(iDriver, uiIndex, pInterval, KEB_SIG)) {
    // Reading interval i is service code 2i - 1; the record comes with its length word.
    CBapiRequest rq(service::DormixGetInterval, KEB_SIG);
    // Example: index 3 gives service code 5. The index limit keeps 2·index within 32 bits.
    rq.SetServiceCode(2 * uiIndex - 1);
    ret = rq.Run(iDriver, kNoStep, CopyWhenAllFine(pInterval, sizeof *pInterval));
  }
  TV2_LEAVE(ret);
  return ret;
}

uint16_t DRV_SetDormixManageabilityIntervall(int iDriver, unsigned int uiIndex,
                                             tagBiosApiDormixManageabilityInterval* pInterval) {
  TV2_ENTER("iDriver=%d", iDriver);
  uint16_t ret = kFail;
  if (IntervalArgumentsOk(iDriver, uiIndex, pInterval, KEB_SIG)) {
    // Writing interval i is service code 2i; the caller's record goes out unchanged.
    CBapiRequest rq(service::DormixSetInterval, KEB_SIG);
    // Example: index 3 gives service code 6.
    rq.SetServiceCode(2 * uiIndex);
    ret = rq.Run(
        iDriver,
        [&](CBapiRequest& r) {
          // The caller's record overwrites the uncleared 9-byte data input before the control
          // fields are traced.
          std::memcpy(r.DataIn(), pInterval, sizeof *pInterval);
          RQ_TRACE(r, TRC_VERBOSE, "", "pCtrlIn->usAllocatedLength=%d", Load<uint16_t>(r.CtrlIn()));
          RQ_TRACE(r, TRC_VERBOSE, "", "pCtrlIn->ulServiceSignature=%x",
                   Load<uint32_t>(r.CtrlIn() + BAPI_OFS_SIGNATURE));
          RQ_TRACE(r, TRC_VERBOSE, "", "pCtrlIn->ServiceCode=%u", Load<uint32_t>(r.CtrlIn() + BAPI_OFS_SERVICE_CODE));
          RQ_TRACE(r, TRC_VERBOSE, "", "pCtrlOut->usAllocatedLength=%d", Load<uint16_t>(r.CtrlOut()));
          RQ_TRACE(r, TRC_VERBOSE, "", "pCtrlOut->ulServiceSignature=%x",
                   Load<uint32_t>(r.CtrlOut() + BAPI_OFS_SIGNATURE));
        },
        [](const CBapiRequest& r) {
          // These two lines follow every answered request, before the rule derives the result.
          RQ_TRACE(r, TRC_VERBOSE, "", "pCtrlOut->ucStatus=%d", r.BiosStatus());
          RQ_TRACE(r, TRC_VERBOSE, "", "pCtrlOut->usErrorCode=%d", r.ErrorCode());
        },
        kNoStep);
  }
  TV2_LEAVE(ret);
  return ret;
}

// ---------------------------------------------------------------- OEM data

uint16_t DRV_GetOemDataInfo(int iDriver, ULONG* pulOemDataSize, ULONG* pulTmpBufferSize) {
  g_trc.Enter(2, "[DRV_GetOemDataInfo] - entered \n");
  uint16_t ret = kFail;
  if (iDriver >= 0 && pulOemDataSize && pulTmpBufferSize) {
    // The answer: temporary buffer size at 2, OEM data size at 6.
    CBapiRequest rq(service::GetOemDataInfo);
    // A driver failure comes back as its own status; otherwise a wrong signature or BIOS status
    // gives 1.
    ret = rq.Run(iDriver, kNoStep, [&](const CBapiRequest& r, uint16_t result) {
      if (result == 0) {
        *pulOemDataSize = Load<uint32_t>(r.DataOut() + 6);
        *pulTmpBufferSize = Load<uint32_t>(r.DataOut() + 2);
        g_trc.Out(TRC_VERBOSE, "[DRV_GetOemDataInfo] - pApiInfo->ulOemDataSize=%ld\n",
                  static_cast<long>(*pulOemDataSize));
        g_trc.Out(TRC_VERBOSE, "[DRV_GetOemDataInfo] - pApiInfo->TmpBufferSize=%ld\n",
                  static_cast<long>(*pulTmpBufferSize));
      } else if (r.DrvStatus() == 0) {
        // Reached only when the driver succeeded, so the failure came from the signature or the
        // BIOS status.
        g_trc.Out(TRC_ERROR, "[DRV_GetOemDataInfo] - invalid Ctrl Out buffer\n");
      }
    });
  }
  g_trc.Leave(2, "[DRV_GetOemDataInfo] - leaving, usStatus=0x%4.4x\n", ret);
  return ret;
}

uint16_t DRV_OemDataRead(int iDriver, UCHAR* pucBuffer, ULONG ulSize) {
  g_trc.Enter(2, "[DRV_OemDataRead] - entered \n");
  uint16_t ret = kFail;
  // A size of 0 is refused here, since a zero-sized output would be sent as no buffer.
  if (iDriver >= 0 && pucBuffer && ulSize) {
    CBapiRequest rq(service::OemDataRead);
    rq.SetDataOutSize(ulSize);
    ret = rq.Run(iDriver, kNoStep, [&](const CBapiRequest& r, uint16_t result) {
      if (result != 0) {
        g_trc.Out(TRC_ERROR, "[DRV_OemDataRead] - Error: Bad status return or invalid Ctrl Out buffer\n");
        return;
      }
      g_trc.Out(TRC_VERBOSE, "[DRV_OemDataRead] - Read %d bytes of data from OEM Data Area.\n",
                static_cast<int>(ulSize));
      // The dump shows at most the first 64 bytes.
      g_trc.OutBinary(TRC_VERBOSE, r.DataOut(), ulSize < 64 ? static_cast<int>(ulSize) : 64, 16, 8, false, nullptr);
      // The output was cleared and sized to ulSize, so the caller gets exactly that many bytes.
      std::memcpy(pucBuffer, r.DataOut(), ulSize);
    });
  }
  g_trc.Leave(2, "[DRV_OemDataRead] - leaving, usStatus=0x%4.4x\n", ret);
  return ret;
}

uint16_t DRV_OemDataWrite(int iDriver, UCHAR* pucData, ULONG ulSize, ULONG ulTmpBufferSize) {
  g_trc.Enter(2, "[DRV_OemDataWrite] - entered \n");
  uint16_t ret = kFail;
  // The BIOS's working space is the temporary buffer size plus 256 bytes.
  bool sizesOk = ulTmpBufferSize <= 0xFFFFFFFFu - 256u;
  // sizesOk keeps ulTmpBufferSize + 256 from wrapping past 32 bits.
  if (iDriver >= 0 && pucData && ulSize && sizesOk) {
    CBapiRequest rq(service::OemDataWrite);
    rq.SetDataInSize(ulSize);
    // The output size is the temporary size plus 256 bytes, cleared before the request.
    rq.SetDataOutSize(ulTmpBufferSize + 256u);
    ret = rq.Run(
        iDriver,
        [&](CBapiRequest& r) {
          // The input is left uncleared by its row because this copy fills all of it.
          std::memcpy(r.DataIn(), pucData, ulSize);
          g_trc.Out(TRC_VERBOSE, "[DRV_OemDataWrite] - Trying to write %d bytes of data.\n", static_cast<int>(ulSize));
          g_trc.OutBinary(TRC_VERBOSE, r.DataIn(), ulSize < 64 ? static_cast<int>(ulSize) : 64, 16, 8, false, nullptr);
        },
        [](const CBapiRequest&, uint16_t result) {
          if (result != 0)
            g_trc.Out(TRC_ERROR, "[DRV_OemDataWrite] - Error: Bad status return or invalid Ctrl Out buffer\n");
        });
  }
  g_trc.Leave(2, "[DRV_OemDataWrite] - leaving, usStatus=0x%4.4x\n", ret);
  return ret;
}

// ---------------------------------------------------------------- flash info and service check

uint16_t DRV_FlashInfoGet(int iDriver, ULONG ulParam1, ULONG ulParam2, ULONG* pulCount, tagFlashInfoItem* pItems) {
  g_trc.Enter(2, "[DRV_FlashInfoGet](%d, %d, %d, 0x%p, 0x%p) - entered\n", iDriver, static_cast<int>(ulParam1),
              static_cast<int>(ulParam2), static_cast<void*>(pulCount), static_cast<void*>(pItems));
  uint16_t ret = kFail;
  if (iDriver >= 0 && pulCount && pItems) {
    CBapiRequest rq(service::FlashInfoGet);
    ret = rq.Run(
        iDriver,
        [&](CBapiRequest& r) {
          // Both parameters follow the input's length word, at offsets 2 and 6.
          Store<uint32_t>(r.DataIn() + 2, ulParam1);
          Store<uint32_t>(r.DataIn() + 6, ulParam2);
        },
        [&](const CBapiRequest& r, uint16_t result) {
          // The count, then 264 bytes of items whatever the count says.
          if (result != 0) return;
          *pulCount = Load<uint16_t>(r.DataOut() + 2);
          // The items start right after the 16-bit count at offset 2.
          std::memcpy(pItems, r.DataOut() + 4, kFlashInfoBytes);
        });
  }
  g_trc.Leave(2, "[DRV_FlashInfoGet] - leaving, ret=0x%4.4lx\n", static_cast<unsigned long>(ret));
  return ret;
}

uint16_t DRV_CheckFunction(int iDriver, ULONG ulSignature) {
  // The entry text carries two conversions for the signature; both get it.
  g_trc.Enter(2, "[DRV_CheckFunction](%d, %0x%8.8lx) - entered\n", iDriver, static_cast<unsigned>(ulSignature),
              static_cast<unsigned long>(ulSignature));
  uint16_t ret = kFail;
  if (iDriver >= 0) {
    // The service check asks the BIOS services for the signature as the service code.
    CBapiRequest rq(service::CheckFunction);
    // The signature is cut to the 32-bit service code field.
    rq.SetServiceCode(ulSignature);
    // No data and no steps; the status rule alone gives the result.
    ret = rq.Run(iDriver);
  }
  g_trc.Leave(2, "[DRV_CheckFunction] - leaving, ret=0x%4.4lx\n", static_cast<unsigned long>(ret));
  return ret;
}
