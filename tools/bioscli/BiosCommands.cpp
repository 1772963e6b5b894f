// The commands that use kelbapi: every BIOS service through its exported function.
#include <vector>

#include "Commands.h"
#include "DumpFile.h"
#include "Errors.h"
#include "Numbers.h"
#include "Session.h"

namespace bioscli {

namespace {

// The nine services FunctionListCheck asks about, in its order.
const char* const kServiceNames[KELBAPI_SERVICE_COUNT] = {"VRXBS", "VRXCC", "VRXFU", "VRXFA", "VRXOD",
                                                          "VRXNV", "VRXFI", "VRXAC", "VRXQD"};
constexpr unsigned kMaxBootEntries = 17;  // what a boot order answer of the BIOS holds
// Table size that nve-table asks GetNVETable for when --size is not given.
constexpr ULONG kDefaultNveTableSize = 256;
// Highest index that power-interval tries when it lists every interval.
constexpr unsigned kMaxIntervals = 255;
// Error code of a power-off management service whose function the BIOS does
// not support: reading the interval after the last one.
constexpr USHORT kIntervalNotSupported = 2;

// The most bioscli reads of what the BIOS says it holds. A size beyond these
// is a broken answer, not a buffer to allocate.
constexpr ULONG kMaxFlashImageSize = 256u << 20;
constexpr ULONG kMaxNvramImageSize = 64u << 20;
constexpr ULONG kMaxOemDataSize = 16u << 20;

// Truncates to whole MiB; each limit above is a whole number of MiB, so 256u << 20 prints "256
// MiB".
std::string Mib(ULONG bytes) { return std::to_string(bytes >> 20) + " MiB"; }

// A size the BIOS reported for `what`, checked against bioscli's limit.
ULONG CheckedSize(ULONG size, ULONG limit, const char* function, const std::string& what) {
  // Example: a flash image reported at 300 MiB is above kMaxFlashImageSize, so this throws before
  // any buffer of that size is allocated.
  if (size > limit)
    throw Failure(std::string(function) + " reports " + what + " of " + std::to_string(size) +
                  " bytes, more than bioscli reads (at most " + Mib(limit) + ")");
  return size;
}

// Tokens are parsed with 0xFFFF as the limit given to ParseNumber, although they are passed on as
// ULONG.
ULONG TokenArg(const std::string& text) { return static_cast<ULONG>(ParseNumber(text, 0xFFFF, "TOKEN")); }

// Zero is refused so that a fallback of 0 can still mean "not given": RunNvramDump relies on that
// to fall back to the BIOS's own size.
ULONG SizeOption(const Invocation& call, ULONG fallback, ULONG limit) {
  if (!call.Has("size")) return fallback;
  const uint64_t size = ParseNumber(call.options.at("size"), limit, "--size");
  if (size == 0) throw UsageError("--size must be at least 1");
  return static_cast<ULONG>(size);
}

// The flash or NVRAM image size, from ImageInfoGet or NvramImageInfoGet.
ULONG ImageSize(BOOL (*get)(ULONG*, USHORT&), const char* function) {
  // The size is returned unchecked: the size commands print it as is, and only the dump commands
  // pass it through CheckedSize.
  ULONG size = 0;
  USHORT err = 0;
  CheckService(get(&size, err), function, err, kLibraryStatus);
  return size;
}

Value TokenValue(ULONG token) { return Value::HexInt(token, 4); }

// "4 bits", "1 bit", "6 bytes": a byte string's width counts bytes.
std::string Width(const tokenInfo& info) {
  // Example: a bit array 1 wide reads "1 bit", and a byte string 6 wide reads "6 bytes".
  const unsigned w = info.ucTokenWidth;
  return std::to_string(w) + (info.ucByteString ? " byte" : " bit") + (w == 1 ? "" : "s");
}

// The zeroed tokenInfo is handed to the service as a raw byte buffer; a failed call throws through
// CheckService, so callers only see a filled answer.
tokenInfo TokenInfo(ULONG token) {
  tokenInfo info{};
  USHORT err = 0;
  CheckService(NvramGetTokenInfo(token, reinterpret_cast<UCHAR*>(&info), err), "NvramGetTokenInfo", err,
               kLibraryStatus);
  return info;
}

USHORT ReadBitArray(ULONG token) {
  USHORT value = 0, err = 0;
  CheckService(NvramReadTokenBitArray(token, &value, err), "NvramReadTokenBitArray", err, kLibraryStatus);
  return value;
}

// Unlike the token helpers, this passes KELBAPI_SIG_VRXNV to CheckService instead of
// kLibraryStatus.
BootOrderList ReadBootOrder(BYTE type) {
  BootOrderList list;
  USHORT err = 0;
  CheckService(GetBootOrder(type, &list, err), "GetBootOrder", err, KELBAPI_SIG_VRXNV);
  return list;
}

// Entries are joined as "first:second" with single spaces, so {(1,2),(3,4)} gives "1:2 3:4"; an
// empty list gives "(empty)".
std::string BootOrderText(const BootOrderList& list) {
  std::string text;
  for (const auto& e : list)
    text += (text.empty() ? "" : " ") + std::to_string(e.first) + ":" + std::to_string(e.second);
  return text.empty() ? "(empty)" : text;
}

// Each entry becomes a two-number list that also carries the same "first:second" text that
// BootOrderText uses.
Value BootOrderValue(const BootOrderList& list) {
  Value entries = Value::List();
  for (const auto& e : list)
    entries.Push(Value::List()
                     .Push(Value::Int(e.first))
                     .Push(Value::Int(e.second))
                     .WithText(std::to_string(e.first) + ":" + std::to_string(e.second)));
  return entries;
}

Value Bytes(const uint8_t* p, size_t n) { return Value::Bytes(std::vector<uint8_t>(p, p + n)); }

}  // namespace

// Both libraries are initialised and queried even when one of them fails. Failures are collected
// in r.failure rather than thrown, so the report still carries both version objects.
Report RunVersions(const Invocation&, Session& session) {
  Report r;
  const bool apiReady = session.InitBiosApi();
  char lib[KELBAPI_VERSION_TEXT_SIZE] = "", drv[KELBAPI_VERSION_TEXT_SIZE] = "";
  USHORT err = 0;
  VersionsGet(lib, drv, err);  // always TRUE: the error code tells about the driver's version
  r.body.Add("kelbapi", Value::Object()
                            .Add("library", Value::Text(lib))
                            .Add("driver", Value::Text(drv))
                            .Add("init", Value::Bool(apiReady))
                            .Add("error_code", Value::Int(err)));
  const bool dataReady = session.InitData();
  char dataLib[KELDATA_VERSION_TEXT_SIZE] = "", dataDrv[KELDATA_VERSION_TEXT_SIZE] = "";
  session.Data().VersionsGet(dataLib, dataDrv);
  r.body.Add("keldata", Value::Object()
                            .Add("library", Value::Text(dataLib))
                            .Add("driver", Value::Text(dataDrv))
                            .Add("init", Value::Bool(dataReady)));
  // A failed kelbapi Init takes precedence over the driver-version error code. A keldata failure
  // is appended after "; " when there is already a message.
  if (!apiReady)
    r.failure = "kelbapi: Init failed: " + session.BiosApiInitReason();
  else if (err)
    r.failure = ServiceFailure("VersionsGet (kelbapi's driver version)", err, kLibraryStatus).what();
  if (!dataReady)
    r.failure += std::string(r.failure.empty() ? "" : "; ") + "keldata: Init failed: " + session.DataDeviceReason();
  return r;
}

Report RunFunctions(const Invocation&, Session& session) {
  const bool ready = session.InitBiosApi();
  // FunctionListCheck leaves out what does not answer; without a device that
  // is every service. The driver's version request tells whether there is one.
  char lib[KELBAPI_VERSION_TEXT_SIZE], drv[KELBAPI_VERSION_TEXT_SIZE];
  USHORT err = 0;
  VersionsGet(lib, drv, err);
  // With an error code from VersionsGet, the result would only list every service as absent, so it
  // throws instead. The message names the Init failure when Init did not succeed.
  if (err)
    throw Failure(
        "the BIOS services cannot be checked: " +
        (ready ? "VersionsGet failed with error code " + std::to_string(err) + ": " + ErrorCodeText(kLibraryStatus, err)
               : "kelbapi's Init failed: " + session.BiosApiInitReason()));
  char list[KELBAPI_SERVICE_COUNT * KELBAPI_SERVICE_ENTRY_SIZE];
  FunctionListCheck(list, sizeof list, err);  // always TRUE: absent services are left out of the list
  Value present = Value::List(), absent = Value::List();
  for (const char* name : kServiceNames) {
    bool found = false;
    // Walks the list in fixed-size entries until one begins with NUL or the buffer ends. An entry
    // matches only when its first KELBAPI_SERVICE_ENTRY_SIZE - 1 characters equal the whole name.
    for (size_t at = 0; at + KELBAPI_SERVICE_ENTRY_SIZE <= sizeof list && list[at]; at += KELBAPI_SERVICE_ENTRY_SIZE)
      found = found || std::string(list + at, KELBAPI_SERVICE_ENTRY_SIZE - 1) == name;
    (found ? present : absent).Push(Value::Text(name));
  }
  Report r;
  r.body.Add("present", present).Add("absent", absent);
  return r;
}

// Prints the BIOS's figure without CheckedSize, since nothing is allocated from it.
Report RunFlashSize(const Invocation&, Session& session) {
  session.InitBiosApi();
  Report r;
  r.body.Add("flash_image_size", Value::Int(ImageSize(ImageInfoGet, "ImageInfoGet")));
  return r;
}

// The size is checked against kMaxFlashImageSize before the buffer is allocated, and DumpToFile
// gets exactly the bytes that ImageRetrieve filled.
Report RunFlashDump(const Invocation& call, Session& session) {
  session.InitBiosApi();
  const ULONG size =
      CheckedSize(ImageSize(ImageInfoGet, "ImageInfoGet"), kMaxFlashImageSize, "ImageInfoGet", "a flash image");
  USHORT err = 0;
  std::vector<UCHAR> image(size);
  CheckService(ImageRetrieve(image.data(), size, err), "ImageRetrieve", err, kLibraryStatus);
  return DumpToFile("flash image", call, image.data(), image.size());
}

// Arguments are parsed before InitBiosApi, as in the other commands here, so a bad command line
// throws before any driver is touched.
Report RunFlashInfo(const Invocation& call, Session& session) {
  const ULONG first = call.args.size() > 0 ? static_cast<ULONG>(ParseNumber(call.args[0], 0xFFFFFFFF, "FIRST")) : 0;
  const ULONG second = call.args.size() > 1 ? static_cast<ULONG>(ParseNumber(call.args[1], 0xFFFFFFFF, "SECOND")) : 0;
  session.InitBiosApi();
  // Rounds the byte count up to whole items. Example: 100 bytes with 12-byte items gives 9 items
  // (108 bytes), so the whole KELBAPI_FLASH_INFO_BYTES always fits.
  tagFlashInfoItem items[(KELBAPI_FLASH_INFO_BYTES + sizeof(tagFlashInfoItem) - 1) / sizeof(tagFlashInfoItem)] = {};
  ULONG count = 0;
  USHORT err = 0;
  CheckService(FlashInfoGet(first, second, &count, items, err), "FlashInfoGet", err, kLibraryStatus);
  Report r;
  // Reports all KELBAPI_FLASH_INFO_BYTES bytes whatever count says, with the zero-initialised
  // remainder included.
  r.body.Add("count", Value::Int(count))
      .Add("items", Bytes(reinterpret_cast<const uint8_t*>(items), KELBAPI_FLASH_INFO_BYTES));
  return r;
}

Report RunNvramSize(const Invocation&, Session& session) {
  session.InitBiosApi();
  Report r;
  r.body.Add("nvram_image_size", Value::Int(ImageSize(NvramImageInfoGet, "NvramImageInfoGet")));
  return r;
}

Report RunNvramDump(const Invocation& call, Session& session) {
  const USHORT media =
      call.Has("media") ? static_cast<USHORT>(ParseNumber(call.options.at("media"), 0xFFFF, "--media")) : 0;
  const ULONG asked = SizeOption(call, 0, kMaxNvramImageSize);
  session.InitBiosApi();
  // A --size of 1 or more overrides the BIOS's figure, and SizeOption has already bounded it by
  // kMaxNvramImageSize. Only the BIOS's own figure goes through CheckedSize.
  const ULONG size = asked ? asked
                           : CheckedSize(ImageSize(NvramImageInfoGet, "NvramImageInfoGet"), kMaxNvramImageSize,
                                         "NvramImageInfoGet", "an NVRAM image");
  USHORT err = 0;
  std::vector<UCHAR> image(size);
  CheckService(NvramImageRetrieve(image.data(), size, media, err), "NvramImageRetrieve", err, kLibraryStatus);
  return DumpToFile("NVRAM image of media " + std::to_string(media), call, image.data(), image.size());
}

Report RunTokenInfo(const Invocation& call, Session& session) {
  const ULONG token = TokenArg(call.args[0]);
  session.InitBiosApi();
  const tokenInfo info = TokenInfo(token);
  const bool bytes = info.ucByteString != 0;
  Report r;
  r.body.Add("token", TokenValue(token))
      .Add("media", Value::Int(info.ucMediaType))
      .Add("byte_string", Value::Bool(bytes))
      .Add("checksummed", Value::Bool(info.ucChecksummed != 0))
      .Add("crc_checksum", Value::Int(info.ucCrcChecksum))
      .Add("start_bit", Value::Int(info.usStartingBitPos))
      .Add("width", Value::Int(info.ucTokenWidth).WithText(Width(info)));
  return r;
}

Report RunTokenRead(const Invocation& call, Session& session) {
  const ULONG token = TokenArg(call.args[0]);
  session.InitBiosApi();
  const tokenInfo info = TokenInfo(token);
  Report r;
  r.body.Add("token", TokenValue(token));
  if (info.ucByteString) {
    // The buffer holds the BIOS's length word and then the token's bytes.
    std::vector<UCHAR> buffer(info.ucTokenWidth + 2u);
    USHORT err = 0;
    CheckService(NvramReadTokenByteString(token, buffer.data(), static_cast<USHORT>(buffer.size()), err),
                 "NvramReadTokenByteString", err, kLibraryStatus);
    r.body.Add("bytes", Bytes(buffer.data(), info.ucTokenWidth));
  } else {
    // Bit-array tokens are read as one USHORT and shown as decimal with hex in brackets, e.g. "10
    // (0xa)" if Hex(10, 1) gives 0xa.
    const USHORT value = ReadBitArray(token);
    r.body.Add("value", Value::Int(value).WithText(std::to_string(value) + " (" + Hex(value, 1) + ")"));
  }
  return r;
}

// Validates first, then reads the old value, writes, and reads back. A readback that differs
// throws, even though the write has already been sent.
Report RunTokenWrite(const Invocation& call, Session& session) {
  const ULONG token = TokenArg(call.args[0]);
  const USHORT value = static_cast<USHORT>(ParseNumber(call.args[1], 0xFFFF, "VALUE"));
  session.InitBiosApi();
  const tokenInfo info = TokenInfo(token);
  const std::string name = "token " + Hex(token, 4);
  if (info.ucByteString) throw Failure(name + " holds a byte string; token-write sets bit-array tokens only");
  // Widths of 16 or more accept any USHORT. Example: width 3 with value 9 gives 9 >> 3 = 1, so it
  // is refused with the range 0 to 7.
  if (info.ucTokenWidth < 16 && (value >> info.ucTokenWidth) != 0)
    throw Failure(name + " is " + Width(info) + " wide: " + std::to_string(value) + " does not fit (0 to " +
                  std::to_string((1u << info.ucTokenWidth) - 1) + ")");
  const USHORT before = ReadBitArray(token);
  USHORT err = 0;
  CheckService(NvramWriteTokenBitArray(token, value, err), "NvramWriteTokenBitArray", err, kLibraryStatus);
  const USHORT after = ReadBitArray(token);
  if (after != value)
    throw Failure(name + ": wrote " + std::to_string(value) + ", but it reads back " + std::to_string(after));
  Report r;
  r.body.Add("token", TokenValue(token))
      .Add("old_value", Value::Int(before))
      .Add("value", Value::Int(after))
      .Add("changed", Value::Bool(before != after));
  // The summary compares the old value with the readback, so a write of the value that was already
  // there is reported as "nothing changed".
  r.summary = before != after
                  ? "Changed " + name + " from " + std::to_string(before) + " to " + std::to_string(after) + "."
                  : "Wrote " + name + ": it already held " + std::to_string(after) + "; nothing changed.";
  return r;
}

// Without an argument, parameter 0 is sent to LoadNVRamDefaults.
Report RunLoadDefaults(const Invocation& call, Session& session) {
  const USHORT parameter = call.args.empty() ? 0 : static_cast<USHORT>(ParseNumber(call.args[0], 0xFFFF, "PARAMETER"));
  session.InitBiosApi();
  USHORT err = 0;
  CheckService(LoadNVRamDefaults(parameter, err), "LoadNVRamDefaults", err, kLibraryStatus);
  Report r;
  r.body.Add("parameter", Value::Int(parameter)).Add("defaults_loaded", Value::Bool(true));
  r.summary = "Loaded the NVRAM defaults (parameter " + std::to_string(parameter) +
              "): the NVRAM settings are back at their defaults.";
  return r;
}

// The table buffer is zero-filled and reported at its full requested size, whatever GetNVETable
// wrote.
Report RunNveTable(const Invocation& call, Session& session) {
  const ULONG size = SizeOption(call, kDefaultNveTableSize, kMaxNvramImageSize);
  session.InitBiosApi();
  std::vector<UCHAR> table(size);
  USHORT err = 0;
  CheckService(GetNVETable(table.data(), size, err), "GetNVETable", err, kLibraryStatus);
  Report r;
  r.body.Add("table", Value::Bytes(table));
  return r;
}

// Without an argument, boot order type 0 is read.
Report RunBootOrder(const Invocation& call, Session& session) {
  const BYTE type = call.args.empty() ? 0 : static_cast<BYTE>(ParseNumber(call.args[0], 255, "TYPE"));
  session.InitBiosApi();
  const BootOrderList list = ReadBootOrder(type);
  Report r;
  r.body.Add("type", Value::Int(type)).Add("entries", BootOrderValue(list));
  return r;
}

Report RunBootOrderSet(const Invocation& call, Session& session) {
  const BYTE type = static_cast<BYTE>(ParseNumber(call.args[0], 255, "TYPE"));
  BootOrderList wanted;
  for (size_t i = 1; i < call.args.size(); ++i) wanted.push_back(ParseBytePair(call.args[i]));
  // The entry count is checked before InitBiosApi, so an over-long order is a usage error that
  // never reaches the driver.
  if (wanted.size() > kMaxBootEntries)
    throw UsageError("a boot order holds at most " + std::to_string(kMaxBootEntries) + " entries");
  session.InitBiosApi();
  const BootOrderList before = ReadBootOrder(type);
  USHORT err = 0;
  CheckService(SetBootOrder(type, wanted, err), "SetBootOrder", err, KELBAPI_SIG_VRXNV);
  const BootOrderList after = ReadBootOrder(type);
  // The readback must equal the wanted list entry for entry and in the same order; otherwise it
  // throws after SetBootOrder has already run.
  if (after != wanted)
    throw Failure("boot order " + std::to_string(type) + ": set to " + BootOrderText(wanted) + ", but it reads back " +
                  BootOrderText(after));
  Report r;
  r.body.Add("type", Value::Int(type))
      .Add("old_entries", BootOrderValue(before))
      .Add("entries", BootOrderValue(after))
      .Add("changed", Value::Bool(before != after));
  r.summary = before != after ? "Changed boot order " + std::to_string(type) + " from " + BootOrderText(before) +
                                    " to " + BootOrderText(after) + "."
                              : "Wrote boot order " + std::to_string(type) + ": it already was " +
                                    BootOrderText(after) + "; nothing changed.";
  return r;
}

Report RunOemData(const Invocation&, Session& session) {
  session.InitBiosApi();
  ULONG size = 0, workingSize = 0;
  USHORT err = 0;
  CheckService(GetOemDataInfo(&size, &workingSize, err), "GetOemDataInfo", err, kLibraryStatus);
  std::vector<UCHAR> data(CheckedSize(size, kMaxOemDataSize, "GetOemDataInfo", "OEM data"));
  // When the BIOS reports 0 bytes, OemDataRead is skipped and the data is an empty byte list. The
  // working size is reported without any check.
  if (size > 0) CheckService(OemDataRead(data.data(), size, err), "OemDataRead", err, kLibraryStatus);
  Report r;
  r.body.Add("size", Value::Int(size))
      .Add("working_buffer_size", Value::Int(workingSize))
      .Add("data", Value::Bytes(data));
  return r;
}

Report RunTxtStatus(const Invocation&, Session& session) {
  session.InitBiosApi();
  e_TxTStates state = TXT_STATE_OFF;
  USHORT err = 0;
  CheckService(GetTXTStatus(state, err), "GetTXTStatus", err, kLibraryStatus);
  Report r;
  // Any nonzero state is labelled "(on)", and only zero is labelled "(off)".
  r.body.Add("txt_state", Value::Int(state).WithText(std::to_string(state) + (state ? " (on)" : " (off)")));
  return r;
}

Report RunPowerDevice(const Invocation&, Session& session) {
  session.InitBiosApi();
  tagBiosApiDormixGetDeviceInfo info{};
  USHORT err = 0;
  CheckService(GetDormixDeviceInformation(&info, err), "GetDormixDeviceInformation", err, KELBAPI_SIG_VRXQD);
  Report r;
  // Reports the whole aucData array raw, with no decoding of its fields.
  r.body.Add("device_information", Bytes(info.aucData, sizeof info.aucData));
  return r;
}

Report RunPowerInterval(const Invocation& call, Session& session) {
  const bool one = !call.args.empty();
  const unsigned first = one ? static_cast<unsigned>(ParseNumber(call.args[0], 0xFFFFFFFF, "INDEX")) : 1;
  if (first == 0) throw UsageError("INDEX counts from 1");
  session.InitBiosApi();
  Value intervals = Value::List();
  // With an INDEX argument, only that interval is read. Without one, the loop runs from 1 up to
  // kMaxIntervals.
  for (unsigned index = first; index <= (one ? first : kMaxIntervals); ++index) {
    tagBiosApiDormixManageabilityInterval interval{};
    USHORT err = 0;
    const BOOL ok = GetDormixManageabilityIntervall(index, &interval, err);
    // Listing every interval ends at the first index whose function the BIOS
    // does not support; any other failure is one.
    if (!ok && !one && index > 1 && err == kIntervalNotSupported) break;
    // Index 1, a single requested index, and any other error code all throw here. Only a later
    // "not supported" code ends a listing quietly.
    CheckService(ok, "GetDormixManageabilityIntervall", err, KELBAPI_SIG_VRXQD);
    intervals.Push(
        Value::Object()
            .Add("index", Value::Int(index))
            .Add("length", Value::Int(interval.usLength))
            .Add("interval", Value::Bytes(std::vector<uint8_t>(interval.aucInterval, interval.aucInterval + 7))));
  }
  Report r;
  r.body.Add("intervals", intervals);
  return r;
}

}  // namespace bioscli
