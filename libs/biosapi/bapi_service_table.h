// Every BIOS service of the call layer, one row each: signature, service code,
// parameter area, usAllocatedLength of the control input (with what is added
// to it) and of the control output, the data buffers, ulUseMap, the status rule
// and the words of the failure line of the system call. Both control buffers
// are always 1024 bytes, cleared, with the service signature preset in the
// output. The functions in kebbapi_inter.cpp add only what each call supplies.
#pragma once

#include "bapi_service.h"
#include "kebbapi_inter.h"

namespace kebbapi {
namespace service {

// Short column names for the rows below, each bound to the enum value or constant of
// bapi_service.h it stands for.
constexpr auto LW = DataFill::kLengthWord;
constexpr auto Zero = DataFill::kCleared;
constexpr auto AsIs = DataFill::kNotCleared;
// Sized is kSizeOfCall, 0. An Own(Sized, …) buffer takes the size the call sets with SetDataInSize
// or SetDataOutSize, and stays unsent if the call sets none.
constexpr uint32_t Sized = kSizeOfCall;
// ByCall marks a service code that the call must set with SetServiceCode; otherwise the marker
// value itself would be sent.
constexpr uint32_t ByCall = kCodeOfCall;
// Allocated length of a control buffer: 1024 bytes, the same as BAPI_CTRL_SIZE for every row that
// uses it.
constexpr uint16_t Ctrl = 1024;
constexpr auto None = Param::kNone;
constexpr auto Word = Param::kWord;
constexpr auto PcId = Param::kPcId;
constexpr auto Fixed = AllocPlus::kNothing;
constexpr auto PlusIn = AllocPlus::kDataIn;
constexpr auto PlusOut = AllocPlus::kDataOut;
constexpr auto Checked = StatusRule::kCheckedThenDriver;
constexpr auto CheckedTexts = StatusRule::kCheckedThenDriverTexts;
constexpr auto AllOrOne = StatusRule::kAllOrOne;
constexpr auto AllOrOneTraced = StatusRule::kAllOrOneTraced;
constexpr auto DriverFirst = StatusRule::kDriverFirst;
constexpr auto NoSignature = StatusRule::kDriverIgnoringSignature;
constexpr auto ErrorCode = StatusRule::kBiosErrorCode;
constexpr auto ErrorCodeOr2 = StatusRule::kBiosErrorCodeOrUnsupported;
constexpr auto Dash = IoctlFailureLine::kDash;
constexpr auto Bracket = IoctlFailureLine::kBracket;
constexpr auto Colon = IoctlFailureLine::kColon;

// clang-format off
//                                              name                                   signature       code            param alloc in     alloc out data in              data out               map rule            failure line
inline constexpr BapiService GetImageInfo      {"DRV_GetImageInfo",                    BAPI_SIG_VRXBS, 0,              None, Ctrl, Fixed,   Ctrl, kNoData,             Own(32, LW),           0,  NoSignature,    Dash};
// The 6-byte own data input goes out cleared with its length word. The image lands directly in the
// caller's buffer, which is not cleared first.
inline constexpr BapiService RetrieveImage     {"DRV_RetrieveImage",                   BAPI_SIG_VRXFA, 0,              None, Ctrl, Fixed,   Ctrl, Own(6, LW),          Callers(AsIs),         1,  NoSignature,    Colon};
// The sector and flag form the service code per call, and the caller's data is sent unchanged.
inline constexpr BapiService UpdateSector      {"DRV_UpdateSector",                    BAPI_SIG_VRXFU, ByCall,         None, Ctrl, Fixed,   Ctrl, Callers(AsIs),       Own(6, LW),            1,  NoSignature,    Bracket};
// The request is sent under the VRXBS signature, with the VRXNV signature value as its service
// code.
inline constexpr BapiService GetNvramImageInfo {"DRV_GetNvramImageInfo",               BAPI_SIG_VRXBS, BAPI_SIG_VRXNV, None, Ctrl, Fixed,   Ctrl, kNoData,             Own(32, LW),           0,  DriverFirst,    Dash};
// The media word of the call fills the parameter area, and the image goes straight into the
// caller's buffer.
inline constexpr BapiService RetrieveNvramImage{"DRV_RetrieveNvramImage",              BAPI_SIG_VRXNV, 1,              Word, Ctrl, Fixed,   Ctrl, kNoData,             Callers(AsIs),         1,  Checked,        Dash};
inline constexpr BapiService UpdateNvMedia     {"DRV_UpdateNvMedia",                   BAPI_SIG_VRXNV, 2,              Word, Ctrl, Fixed,   Ctrl, Callers(AsIs),       Own(6, LW),            1,  AllOrOne,       Colon};
// Codes 3 here and on the next row differ only in the data output: a fixed 4-byte buffer here, a
// buffer sized by the call there.
inline constexpr BapiService ReadTokenBitArray {"DRV_NvramReadTokenBitArray",          BAPI_SIG_VRXNV, 3,              Word, Ctrl, Fixed,   Ctrl, kNoData,             Own(4, LW),            0,  Checked,        Dash};
inline constexpr BapiService ReadTokenString   {"DRV_NvramReadTokenByteString",        BAPI_SIG_VRXNV, 3,              Word, Ctrl, Fixed,   Ctrl, kNoData,             Own(Sized, LW),        0,  Checked,        Dash};
// The 8-byte input is cleared with its length word; the call stores the token value at offset 2.
inline constexpr BapiService WriteTokenBitArray{"DRV_NvramWriteTokenBitArray",         BAPI_SIG_VRXNV, 4,              Word, Ctrl, Fixed,   Ctrl, Own(8, LW),          kNoData,               0,  Checked,        Dash};
inline constexpr BapiService LoadNvramDefaults {"DRV_LoadNVRamDefaults",               BAPI_SIG_VRXNV, 5,              Word, Ctrl, Fixed,   Ctrl, kNoData,             kNoData,               0,  Checked,        Dash};
// The caller's token record is the output, cleared and given its length word before the request.
inline constexpr BapiService GetTokenInfo      {"DRV_NvramGetTokenInfo",               BAPI_SIG_VRXNV, 7,              Word, Ctrl, Fixed,   Ctrl, kNoData,             Callers(LW),           0,  Checked,        Dash};
// Code 8 appears twice: this row sends no data and uses the checked rule, while the next has a
// 6-byte output, the all-or-one rule and the colon failure line.
inline constexpr BapiService ChecksumOfMedia   {"DRV_NvramUpdateCheckumOfMedia",       BAPI_SIG_VRXNV, 8,              Word, Ctrl, Fixed,   Ctrl, kNoData,             kNoData,               0,  Checked,        Dash};
inline constexpr BapiService UpdateNvChksum    {"DRV_UpdateNvChksum",                  BAPI_SIG_VRXNV, 8,              Word, Ctrl, Fixed,   Ctrl, kNoData,             Own(6, LW),            0,  AllOrOne,       Colon};
// The input length 1064 equals 1024 plus the 40 bytes of this row's data output.
inline constexpr BapiService GetBootOrder      {"DRV_GetBootOrder",                    BAPI_SIG_VRXNV, 16,             Word, 1064, Fixed,   Ctrl, Own(6, Zero),        Own(40, LW),           0,  ErrorCode,      Dash};
// PlusIn adds the call's data input size to 1024, so the boot order list must keep the sum within
// 16 bits.
inline constexpr BapiService SetBootOrder      {"DRV_SetBootOrder",                    BAPI_SIG_VRXNV, 17,             Word, Ctrl, PlusIn,  Ctrl, Own(Sized, LW),      Own(6, Zero),          0,  ErrorCode,      Dash};
// PlusOut adds the call's table size to 1024; the call checks that the sum fits 16 bits.
inline constexpr BapiService GetNveTable       {"DRV_GetNVETable",                     BAPI_SIG_VRXNV, 18,             None, Ctrl, PlusOut, Ctrl, kNoData,             Own(Sized, Zero),      0,  AllOrOneTraced, Dash};
// The 32-byte output is allocated but not cleared before the request.
inline constexpr BapiService GetTxtStatus      {"DRV_GetTXTStatus",                    BAPI_SIG_VRXAC, 0,              None, Ctrl, Fixed,   Ctrl, kNoData,             Own(32, AsIs),         0,  Checked,        Dash};
inline constexpr BapiService DormixDeviceInfo  {"DRV_GetDormixDeviceInformation",      BAPI_SIG_VRXQD, 0,              None, Ctrl, Fixed,   Ctrl, kNoData,             Own(10, AsIs),         0,  ErrorCodeOr2,   Dash};
// 1033 equals 1024 plus the 9-byte data output. The service code is derived from the interval
// index by the call.
inline constexpr BapiService DormixGetInterval {"DRV_GetDormixManageabilityIntervall", BAPI_SIG_VRXQD, ByCall,         None, 1033, Fixed,   Ctrl, kNoData,             Own(9, LW),            0,  ErrorCodeOr2,   Dash};
// The output length 1030 equals 1024 plus the 6-byte data output; the 9-byte input is overwritten
// by the call.
inline constexpr BapiService DormixSetInterval {"DRV_SetDormixManageabilityIntervall", BAPI_SIG_VRXQD, ByCall,         None, 1033, Fixed,   1030, Own(9, AsIs),        Own(6, LW),            0,  ErrorCodeOr2,   Dash};
// The parameter area carries the four characters of PcId rather than a call value.
inline constexpr BapiService GetOemDataInfo    {"DRV_GetOemDataInfo",                  BAPI_SIG_VRXOD, 0,              PcId, Ctrl, Fixed,   Ctrl, kNoData,             Own(10, LW),           0,  DriverFirst,    Bracket};
inline constexpr BapiService OemDataRead       {"DRV_OemDataRead",                     BAPI_SIG_VRXOD, 1,              PcId, Ctrl, Fixed,   Ctrl, kNoData,             Own(Sized, Zero),      1,  AllOrOne,       Bracket};
// The input is sized by the call and filled by it, so it is not cleared. The output is sized by
// the call and cleared.
inline constexpr BapiService OemDataWrite      {"DRV_OemDataWrite",                    BAPI_SIG_VRXOD, 2,              PcId, Ctrl, Fixed,   Ctrl, Own(Sized, AsIs),    Own(Sized, Zero),      1,  AllOrOne,       Dash};
// Input and output are both 268 bytes. The two call parameters go into the input after its length
// word.
inline constexpr BapiService FlashInfoGet      {"DRV_FlashInfoGet",                    BAPI_SIG_VRXFI, 0,              None, Ctrl, Fixed,   Ctrl, Own(268, LW),        Own(268, AsIs),        0,  CheckedTexts,   Bracket};
// The checked signature is sent as the service code; the BIOS status still counts, but the
// returned signature is not compared.
inline constexpr BapiService CheckFunction     {"DRV_CheckFunction",                   BAPI_SIG_VRXBS, ByCall,         None, Ctrl, Fixed,   Ctrl, kNoData,             Own(32, LW),           0,  NoSignature,    Bracket};
// clang-format on

}  // namespace service
}  // namespace kebbapi
