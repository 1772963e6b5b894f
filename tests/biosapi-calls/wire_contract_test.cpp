// The request of every BIOS service as it goes over the wire, and its status
// rule, from the driver protocol's own table (not from the call layer's). Each
// row calls one function with arguments that make every field tell: the test
// compares the logged request field by field, then drives the row's status
// rule through the simulator's faults.
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "calls_fixture.h"

using namespace simtest;

namespace {

// The trace is on for the whole program (services_test.cpp), so that the rules'
// trace lines can be read back.

// A data buffer as sent: its length (0: no buffer), the hex of its first bytes
// as sent, and whether every byte behind those is zero.
struct Sent {
  uint32_t length;
  const char* head;
  bool zeroTail;
};
constexpr Sent kNone{0, "", false};

// How the answer becomes the result.
enum Rule {
  kA,          // wrong signature or BIOS status: 1; else the driver status
  kB,          // all fine: 0; else 1
  kC,          // driver status first; then 1 for wrong signature or BIOS status
  kD,          // driver status; 1 when it is 0 but the BIOS failed; signature not checked
  kE,          // the BIOS's error code; 1 when it failed without one or the signature is wrong
  kEPowerOff,  // as E, but 2 for status 3 ("not supported") without an error code
  kNveTable,   // 0 when all is fine; else 1 (rule A's checks, answered as B)
  kFlashInfo,  // as A, with its own trace lines
};

struct Service {
  const char* name;
  // Calls the function on `fd`; `delivered` tells whether a result reached the caller.
  uint16_t (*call)(int fd, bool& delivered);
  const char* service;  // signature as its five letters
  uint32_t signature;
  uint32_t code;
  const char* param;  // hex of the parameter area at offset 10
  uint16_t allocIn, allocOut;
  uint32_t useMap;
  Sent in, out;
  Rule rule;
  bool delivers;  // the layer copies something to the caller on success
};

constexpr uint32_t NV = 0x5A584E56, QD = 0x5A585144, AC = 0x5A584143, BS = 0x5A584253;
constexpr uint32_t FA = 0x5A584641, FI = 0x5A584649, FU = 0x5A584655, OD = 0x5A584F44;

uint8_t g_big[65536];
uint8_t g_buf[300];

uint16_t RetrieveImage(int fd, bool&) {
  std::memset(g_big, 0x5A, sizeof g_big);
  return DRV_RetrieveImage(fd, g_big, sizeof g_big);
}
uint16_t UpdateSector(int fd, bool&) {
  std::memset(g_buf, 0x3C, 16);
  return DRV_UpdateSector(fd, g_buf, 16, 0x10003, 3);
}
uint16_t RetrieveNvram(int fd, bool&) {
  std::memset(g_big, 0x5A, 256);
  return DRV_RetrieveNvramImage(fd, g_big, 256, 1);
}
uint16_t UpdateNvMedia(int fd, bool&) {
  std::memset(g_buf, 0x11, 16);
  return DRV_UpdateNvMedia(fd, g_buf, 16, 1);
}
uint16_t TokenInfo(int fd, bool&) {
  std::memset(g_buf, 0xEE, 9);
  return DRV_NvramGetTokenInfo(fd, 0x10020, g_buf);
}
uint16_t ReadBits(int fd, bool& d) {
  USHORT v = 0x7777;
  uint16_t r = DRV_NvramReadTokenBitArray(fd, 0x10012, &v);
  d = v != 0x7777;
  return r;
}
// Runs `call` on g_buf filled with 0xEE; delivered when its first byte changed.
template <typename Call>
uint16_t IntoMarkedBuffer(size_t n, bool& d, Call call) {
  std::memset(g_buf, 0xEE, n);
  uint16_t r = call();
  d = g_buf[0] != 0xEE;
  return r;
}
uint16_t ReadString(int fd, bool& d) {
  return IntoMarkedBuffer(10, d, [fd] { return DRV_NvramReadTokenByteString(fd, 0x20, g_buf, 10); });
}
uint16_t NveTable(int fd, bool& d) {
  return IntoMarkedBuffer(12, d, [fd] { return DRV_GetNVETable(fd, g_buf, 12); });
}
uint16_t GetBoot(int fd, bool& d) {
  BootOrderList l;
  uint16_t r = DRV_GetBootOrder(fd, 1, &l);
  d = !l.empty();
  return r;
}
uint16_t SetBoot(int fd, bool&) {
  BootOrderList l{{1, 2}, {3, 4}, {5, 6}};
  return DRV_SetBootOrder(fd, 1, l);
}
uint16_t Txt(int fd, bool& d) {
  e_TxTStates s = static_cast<e_TxTStates>(7);
  uint16_t r = DRV_GetTXTStatus(fd, s);
  d = s != static_cast<e_TxTStates>(7);
  return r;
}
uint16_t DormixDevice(int fd, bool& d) {
  tagBiosApiDormixGetDeviceInfo dev;
  std::memset(&dev, 0xEE, sizeof dev);
  uint16_t r = DRV_GetDormixDeviceInformation(fd, &dev);
  d = dev.aucData[0] != 0xEE;
  return r;
}
uint16_t GetInterval(int fd, bool& d) {
  tagBiosApiDormixManageabilityInterval iv;
  std::memset(&iv, 0xEE, sizeof iv);
  uint16_t r = DRV_GetDormixManageabilityIntervall(fd, 2, &iv);
  d = iv.usLength != 0xEEEE;
  return r;
}
uint16_t SetInterval(int fd, bool&) {
  tagBiosApiDormixManageabilityInterval iv{9, {7, 6, 5, 4, 3, 2, 1}};
  return DRV_SetDormixManageabilityIntervall(fd, 3, &iv);
}
uint16_t OemInfo(int fd, bool& d) {
  ULONG size = 0xDEAD, tmp = 0xDEAD;
  uint16_t r = DRV_GetOemDataInfo(fd, &size, &tmp);
  d = size != 0xDEAD || tmp != 0xDEAD;
  return r;
}
uint16_t OemRead(int fd, bool& d) {
  return IntoMarkedBuffer(16, d, [fd] { return DRV_OemDataRead(fd, g_buf, 16); });
}
uint16_t OemWrite(int fd, bool&) {
  uint8_t data[5] = {1, 2, 3, 4, 5};
  return DRV_OemDataWrite(fd, data, 5, 512);
}
uint16_t FlashInfo(int fd, bool& d) {
  ULONG count = 0xDEAD;
  uint16_t r = DRV_FlashInfoGet(fd, 0x11223344, 0x55667788, &count, reinterpret_cast<tagFlashInfoItem*>(g_buf));
  d = count != 0xDEAD;
  return r;
}
uint16_t ImageSize(int fd, bool& d) {
  ULONG s = 0xDEAD;
  uint16_t r = DRV_GetImageInfo(fd, &s);
  d = s != 0xDEAD;
  return r;
}
uint16_t NvramSize(int fd, bool& d) {
  ULONG s = 0xDEAD;
  uint16_t r = DRV_GetNvramImageInfo(fd, &s);
  d = s != 0xDEAD;
  return r;
}

// A call whose function delivers nothing to the caller.
#define NOTHING [](int fd, bool&) -> uint16_t
// clang-format off
const Service kServices[] = {
  // name                 call                                                               svc      signature code         param       in    out  map data in                                              data out                         rule        delivers
  {"GetImageInfo",        ImageSize,                                                         "VRXBS", BS, 0,          "",          1024, 1024, 0, kNone,                                                {32, "2000", true},              kD,         true},
  {"RetrieveImage",       RetrieveImage,                                                     "VRXFA", FA, 0,          "",          1024, 1024, 1, {6, "060000000000", true},                            {65536, "5a5a5a5a", false},      kD,         false},
  {"UpdateSector",        UpdateSector,                                                      "VRXFU", FU, 0x01000003, "",          1024, 1024, 1, {16, "3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c3c", false},        {6, "0600", true},               kD,         false},
  {"GetNvramImageInfo",   NvramSize,                                                         "VRXBS", BS, NV,         "",          1024, 1024, 0, kNone,                                                {32, "2000", true},              kC,         true},
  {"RetrieveNvramImage",  RetrieveNvram,                                                     "VRXNV", NV, 1,          "0100",      1024, 1024, 1, kNone,                                                {256, "5a5a5a5a", false},        kA,         false},
  {"UpdateNvMedia",       UpdateNvMedia,                                                     "VRXNV", NV, 2,          "0100",      1024, 1024, 1, {16, "11111111111111111111111111111111", false},        {6, "0600", true},               kB,         false},
  {"ReadTokenBitArray",   ReadBits,                                                          "VRXNV", NV, 3,          "1200",      1024, 1024, 0, kNone,                                                {4, "0400", true},               kA,         true},
  {"ReadTokenByteString", ReadString,                                                        "VRXNV", NV, 3,          "2000",      1024, 1024, 0, kNone,                                                {10, "0a00", true},              kA,         true},
  {"WriteTokenBitArray",  NOTHING { return DRV_NvramWriteTokenBitArray(fd, 0x10010, 9); },  "VRXNV", NV, 4,          "1000",      1024, 1024, 0, {8, "0800090000000000", false},                       kNone,                           kA,         false},
  {"LoadNVRamDefaults",   NOTHING { return DRV_LoadNVRamDefaults(fd, 0x0102); },            "VRXNV", NV, 5,          "0201",      1024, 1024, 0, kNone,                                                kNone,                           kA,         false},
  {"NvramGetTokenInfo",   TokenInfo,                                                         "VRXNV", NV, 7,          "2000",      1024, 1024, 0, kNone,                                                {9, "090000000000000000", false},kA,         false},
  {"ChecksumOfMedia",     NOTHING { return DRV_NvramUpdateCheckumOfMedia(fd, 255); },       "VRXNV", NV, 8,          "ff00",      1024, 1024, 0, kNone,                                                kNone,                           kA,         false},
  {"UpdateNvChksum",      NOTHING { return DRV_UpdateNvChksum(fd, 1); },                    "VRXNV", NV, 8,          "0100",      1024, 1024, 0, kNone,                                                {6, "0600", true},               kB,         false},
  {"GetBootOrder",        GetBoot,                                                           "VRXNV", NV, 16,         "0100",      1064, 1024, 0, {6, "000000000000", false},                           {40, "2800", true},              kE,         true},
  {"SetBootOrder",        SetBoot,                                                           "VRXNV", NV, 17,         "0100",      1036, 1024, 0, {12, "0c000100010203040506ffff", false},               {6, "000000000000", false},      kE,         false},
  {"GetNVETable",         NveTable,                                                          "VRXNV", NV, 18,         "",          1036, 1024, 0, kNone,                                                {12, "", true},                  kNveTable,  true},
  {"GetTXTStatus",        Txt,                                                               "VRXAC", AC, 0,          "",          1024, 1024, 0, kNone,                                                {32, "", false},                 kA,         true},
  {"DormixDeviceInfo",    DormixDevice,                                                      "VRXQD", QD, 0,          "",          1024, 1024, 0, kNone,                                                {10, "", false},                 kEPowerOff, true},
  {"GetInterval",         GetInterval,                                                       "VRXQD", QD, 3,          "",          1033, 1024, 0, kNone,                                                {9, "0900", true},               kEPowerOff, true},
  {"SetInterval",         SetInterval,                                                       "VRXQD", QD, 6,          "",          1033, 1030, 0, {9, "090007060504030201", false},                     {6, "0600", true},               kEPowerOff, false},
  {"GetOemDataInfo",      OemInfo,                                                           "VRXOD", OD, 0,          "50634964",  1024, 1024, 0, kNone,                                                {10, "0a00", true},              kC,         true},
  {"OemDataRead",         OemRead,                                                           "VRXOD", OD, 1,          "50634964",  1024, 1024, 1, kNone,                                                {16, "", true},                  kB,         true},
  {"OemDataWrite",        OemWrite,                                                          "VRXOD", OD, 2,          "50634964",  1024, 1024, 1, {5, "0102030405", false},                             {768, "", true},                 kB,         false},
  {"FlashInfoGet",        FlashInfo,                                                         "VRXFI", FI, 0,          "",          1024, 1024, 0, {268, "0c014433221188776655", true},                  {268, "", false},                kFlashInfo, true},
  {"CheckFunction",       NOTHING { return DRV_CheckFunction(fd, 0x5A584F44); },            "VRXBS", BS, OD,         "",          1024, 1024, 0, kNone,                                                {32, "2000", true},              kD,         false},
};
// clang-format on
#undef NOTHING

std::string Hex(const std::vector<uint8_t>& b) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (uint8_t x : b) {
    s += d[x >> 4];
    s += d[x & 15];
  }
  return s;
}

std::vector<uint8_t> Le(uint64_t v, int bytes) {
  std::vector<uint8_t> b;
  for (int i = 0; i < bytes; ++i) b.push_back(uint8_t(v >> (8 * i)));
  return b;
}

// The control input the row describes: lengths, signature, code, parameter, zeros.
std::string ControlIn(const Service& s) {
  std::vector<uint8_t> b = Le(s.allocIn, 2);
  for (auto& part : {Le(s.signature, 4), Le(s.code, 4), FromHex(s.param)}) b.insert(b.end(), part.begin(), part.end());
  b.resize(1024, 0);
  return Hex(b);
}

// The control output's header before the call: its length, the signature, no status, no error code.
std::string ControlOutHeader(const Service& s) {
  std::vector<uint8_t> b = Le(s.allocOut, 2);
  auto sig = Le(s.signature, 4);
  b.insert(b.end(), sig.begin(), sig.end());
  b.resize(13, 0);
  return Hex(b);
}

const Service& ServiceNamed(const std::string& name) {
  for (const Service& s : kServices)
    if (name == s.name) return s;
  throw std::runtime_error("no service " + name);
}

void ExpectSent(const Record& r, const char* which, const Sent& want) {
  SCOPED_TRACE(which);
  std::string w = which;
  ASSERT_EQ(want.length, Num(r, w + "_length"));
  std::string bytes = w == "data_in" ? (r.count("data_in") ? r.at("data_in") : "")
                                     : (r.count("data_out_sent") ? r.at("data_out_sent") : "");
  ASSERT_EQ(2 * size_t(want.length), bytes.size());
  std::string head = want.head;
  EXPECT_EQ(head, bytes.substr(0, head.size()));
  if (want.zeroTail) {
    EXPECT_EQ(std::string(bytes.size() - head.size(), '0'), bytes.substr(head.size()));
  }
}

using WireContract = CallsTest;

TEST_F(WireContract, EveryServiceSendsItsRequestFieldForField) {
  for (const Service& s : kServices) {
    SCOPED_TRACE(s.name);
    Connect();
    bool delivered = false;
    EXPECT_EQ(0, s.call(fd_, delivered));
    EXPECT_EQ(s.delivers, delivered);
    auto log = Log();
    // A token write is followed by the checksum update of every media, as
    // the row of that update describes it.
    bool tokenWrite = s.code == 4 && s.signature == NV;
    ASSERT_EQ(tokenWrite ? 2u : 1u, log.size());
    if (tokenWrite) {
      const Service& checksum = ServiceNamed("ChecksumOfMedia");
      EXPECT_EQ(ControlIn(checksum), log[1].at("ctrl_in"));
      ExpectSent(log[1], "data_out", checksum.out);
    }
    const Record& r = log[0];
    EXPECT_EQ(0x4209, Num(r, "request"));
    EXPECT_EQ(0u, r.count("refused")) << r.at("refused");
    EXPECT_EQ(1024, Num(r, "ctrl_in_length"));
    EXPECT_EQ(1024, Num(r, "ctrl_out_length"));
    EXPECT_EQ(s.service, r.at("service"));
    EXPECT_EQ(s.code, uint32_t(Num(r, "code")));
    EXPECT_EQ(s.allocIn, Num(r, "alloc_in"));
    EXPECT_EQ(ControlIn(s), r.at("ctrl_in"));
    EXPECT_EQ(ControlOutHeader(s), r.at("ctrl_out_header"));
    EXPECT_EQ(s.useMap, uint32_t(Num(r, "use_map")));
    ExpectSent(r, "data_in", s.in);
    ExpectSent(r, "data_out", s.out);
  }
}

// One answer of the driver, made by a fault on the row's service, and what
// each rule makes of it.
struct Answer {
  const char* fault;
  uint16_t byRule[8];  // indexed by Rule
  bool allFine;        // driver, signature and BIOS status report success
};

// clang-format off
const Answer kAnswers[] = {
  //  fault                            A  B  C  D  E  E' NVE flash
  {"count=0 errno=1",                 {0, 0, 0, 0, 0, 0, 0,  0}, true},   // no fault at all
  {"errno=5",                         {1, 1, 1, 1, 1, 1, 1,  1}, false},  // the system call fails
  {"drv_status=7",                    {7, 1, 7, 7, 7, 7, 1,  7}, false},
  {"drv_status=7 bios_status=1",      {1, 1, 7, 7, 1, 1, 1,  1}, false},
  {"signature=0x01020304",            {1, 1, 1, 0, 1, 1, 1,  1}, false},
  {"bios_status=1 error_code=0",      {1, 1, 1, 1, 1, 1, 1,  1}, false},
  {"bios_status=1 error_code=5",      {1, 1, 1, 1, 5, 5, 1,  1}, false},
  {"bios_status=3 error_code=0",      {1, 1, 1, 1, 1, 2, 1,  1}, false},
  {"bios_status=0 error_code=5",      {0, 0, 0, 0, 5, 5, 0,  0}, true},   // the BIOS did its work and reports a code
};
// clang-format on

std::string TraceSince(std::streamoff from) {
  std::ifstream in(std::string(g_trc.FilePath()));
  in.seekg(from);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::streamoff TraceSize() {
  std::ifstream in(std::string(g_trc.FilePath()), std::ios::ate);
  return in ? std::streamoff(in.tellg()) : 0;
}

// What a rule traces for a wrong returned signature (0x01020304).
void ExpectWrongSignatureLine(const Service& s, const std::string& t) {
  std::string fn = std::string("DRV_") + s.name;
  const char* own = nullptr;
  switch (s.rule) {
    case kA:
      own = "] - Bapi returned signature: 0x01020304\n";
      break;
    case kFlashInfo:
      own = "] invalid signature 0x01020304\n";
      break;
    case kE:
    case kEPowerOff:
    case kNveTable:
      own = "\tpCtrlOut has wrong signature\texpected: 0x";
      break;
    default:
      break;
  }
  for (const char* line : {"] - Bapi returned signature: 0x01020304\n", "] invalid signature 0x01020304\n",
                           "\tpCtrlOut has wrong signature\texpected: 0x"}) {
    bool wanted = own && std::string(own) == line;
    EXPECT_EQ(wanted, t.find(line) != std::string::npos) << line;
  }
}

TEST_F(WireContract, EveryServiceAnswersByItsStatusRule) {
  for (const Service& s : kServices) {
    SCOPED_TRACE(s.name);
    std::string target = std::string("fault = ") + s.service + "." + std::to_string(s.code) + " ";
    for (const Answer& a : kAnswers) {
      SCOPED_TRACE(a.fault);
      Connect(target + a.fault + "\n");
      std::streamoff mark = TraceSize();
      bool delivered = false;
      uint16_t want = a.byRule[s.rule];
      EXPECT_EQ(want, s.call(fd_, delivered));
      // Results reach the caller on success only; the power-off records
      // whenever driver, signature and BIOS status are fine.
      bool copies = want == 0 || (s.rule == kEPowerOff && a.allFine);
      EXPECT_EQ(s.delivers && copies, delivered);
      if (std::string(a.fault) == "signature=0x01020304") ExpectWrongSignatureLine(s, TraceSince(mark));
    }
  }
}

}  // namespace
