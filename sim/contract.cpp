// What the driver checks before a request reaches the BIOS: the checks every
// request gets, then the contract of its service from the table below. A
// service the table does not know goes to the BIOS after the common checks
// (the BIOS then says whether it has it).
#include "contract.h"

#include <cstdio>

#include "sim_wire.h"

namespace kebsim {
namespace {

constexpr uint32_t kCtrlSize = 1024;

enum class Code : uint8_t {
  kExactly,      // the given value
  kAny,          // anything (the service check asks for any signature)
  kOdd,          // reading a power-off management interval: 2i - 1
  kEvenFromTwo,  // writing one: 2i
  kSector,       // any, but checked: sector number in bytes 6-7, byte 8 zero, only bit 0 of byte 9
};

enum class Size : uint8_t {
  kNone,     // no buffer
  kExactly,  // exactly `bytes`
  kAtLeast,  // `bytes` or more
  kCallers,  // the caller's buffer: any length, or none
};

enum class Content : uint8_t {
  kAny,
  kZero,         // cleared
  kLengthWord,   // its own length in the first 16 bits, the rest cleared
  kTokenWrite,   // length word 8, a 16-bit value, four bytes of zero
  kFlashInfoIn,  // length word 268, two 32-bit parameters, the rest cleared
  kBootOrder,    // length word, the value 1, byte pairs, 0xFFFF at the end
};

struct Data {
  Size size;
  uint32_t bytes;
  Content content;
};

enum class Alloc : uint8_t { kFixed, kPlusDataIn, kPlusDataOut };

struct Contract {
  const char* service;
  uint32_t signature;
  Code codeRule;
  uint32_t code;
  unsigned paramBytes;  // bytes of the parameter area in use; the rest of the control input is cleared
  uint16_t allocIn;
  Alloc allocPlus;
  uint16_t allocOut;
  Data in, out;
  uint32_t useMap;
};

constexpr Data kNone{Size::kNone, 0, Content::kAny};
constexpr Data kCallers{Size::kCallers, 0, Content::kAny};
constexpr Data Exactly(uint32_t n, Content c) { return {Size::kExactly, n, c}; }
constexpr Data AtLeast(uint32_t n, Content c) { return {Size::kAtLeast, n, c}; }
constexpr auto LW = Content::kLengthWord;
constexpr auto Zero = Content::kZero;
constexpr auto Any = Content::kAny;

// clang-format off
const Contract kContracts[] = {
//  service                          signature  code rule            code  param alloc in            out   data in                                  data out                 map
  {"image or NVRAM size, service check", kSigVRXBS, Code::kAny,         0, 0, 1024, Alloc::kFixed,      1024, kNone,                                   Exactly(32, LW),         0},
  {"image retrieval",                kSigVRXFA, Code::kExactly,     0,  0, 1024, Alloc::kFixed,       1024, Exactly(6, LW),                          kCallers,                1},
  {"sector update",                  kSigVRXFU, Code::kSector,      0,  0, 1024, Alloc::kFixed,       1024, kCallers,                                Exactly(6, LW),          1},
  {"NVRAM image retrieval",          kSigVRXNV, Code::kExactly,     1,  2, 1024, Alloc::kFixed,       1024, kNone,                                   kCallers,                1},
  {"NVRAM media update",             kSigVRXNV, Code::kExactly,     2,  2, 1024, Alloc::kFixed,       1024, kCallers,                                Exactly(6, LW),          1},
  {"token read",                     kSigVRXNV, Code::kExactly,     3,  2, 1024, Alloc::kFixed,       1024, kNone,                                   AtLeast(2, LW),          0},
  {"token write",                    kSigVRXNV, Code::kExactly,     4,  2, 1024, Alloc::kFixed,       1024, Exactly(8, Content::kTokenWrite),        kNone,                   0},
  {"NVRAM defaults",                 kSigVRXNV, Code::kExactly,     5,  2, 1024, Alloc::kFixed,       1024, kNone,                                   kNone,                   0},
  {"token information",              kSigVRXNV, Code::kExactly,     7,  2, 1024, Alloc::kFixed,       1024, kNone,                                   Exactly(9, LW),          0},
  {"checksum update",                kSigVRXNV, Code::kExactly,     8,  2, 1024, Alloc::kFixed,       1024, kNone,                                   kNone,                   0},
  {"checksum update with answer",    kSigVRXNV, Code::kExactly,     8,  2, 1024, Alloc::kFixed,       1024, kNone,                                   Exactly(6, LW),          0},
  {"boot order read",                kSigVRXNV, Code::kExactly,    16,  2, 1064, Alloc::kFixed,       1024, Exactly(6, Zero),                        Exactly(40, LW),         0},
  {"boot order write",               kSigVRXNV, Code::kExactly,    17,  2, 1024, Alloc::kPlusDataIn,  1024, AtLeast(8, Content::kBootOrder),         Exactly(6, Zero),        0},
  {"NVE table",                      kSigVRXNV, Code::kExactly,    18,  0, 1024, Alloc::kPlusDataOut, 1024, kNone,                                   AtLeast(1, Zero),        0},
  {"TXT status",                     kSigVRXAC, Code::kExactly,     0,  0, 1024, Alloc::kFixed,       1024, kNone,                                   Exactly(32, Any),        0},
  {"power-off device information",   kSigVRXQD, Code::kExactly,     0,  0, 1024, Alloc::kFixed,       1024, kNone,                                   Exactly(10, Any),        0},
  {"power-off interval read",        kSigVRXQD, Code::kOdd,         0,  0, 1033, Alloc::kFixed,       1024, kNone,                                   Exactly(9, LW),          0},
  {"power-off interval write",       kSigVRXQD, Code::kEvenFromTwo, 0,  0, 1033, Alloc::kFixed,       1030, Exactly(9, Any),                         Exactly(6, LW),          0},
  {"OEM data information",           kSigVRXOD, Code::kExactly,     0,  4, 1024, Alloc::kFixed,       1024, kNone,                                   Exactly(10, LW),         0},
  {"OEM data read",                  kSigVRXOD, Code::kExactly,     1,  4, 1024, Alloc::kFixed,       1024, kNone,                                   AtLeast(1, Zero),        1},
  {"OEM data write",                 kSigVRXOD, Code::kExactly,     2,  4, 1024, Alloc::kFixed,       1024, AtLeast(1, Any),                         AtLeast(256, Zero),      1},
  {"flash information",              kSigVRXFI, Code::kExactly,     0,  0, 1024, Alloc::kFixed,       1024, Exactly(268, Content::kFlashInfoIn),     Exactly(268, Any),       0},
};
// clang-format on

bool CodeMatches(const Contract& c, uint32_t code) {
  switch (c.codeRule) {
    case Code::kExactly:
      return code == c.code;
    case Code::kAny:
      return true;
    case Code::kOdd:
      return code % 2 == 1;
    case Code::kEvenFromTwo:
      return code >= 2 && code % 2 == 0;
    case Code::kSector:
      return true;
  }
  return false;
}

bool Cleared(const uint8_t* p, uint32_t from, uint32_t to) {
  for (uint32_t i = from; i < to; ++i)
    if (p[i]) return false;
  return true;
}

std::string Num(uint64_t v) { return std::to_string(v); }
std::string Hex8(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", v);
  return buf;
}

// Why a data buffer breaks its part of the contract, or empty.
std::string DataRefusal(const char* which, const Data& want, const WireBuffer& b) {
  std::string w = which;
  const uint32_t n = b.length;
  switch (want.size) {
    case Size::kNone:
      return b.p ? w + " buffer of " + Num(n) + " bytes, expected none" : "";
    case Size::kCallers:
      return "";
    case Size::kExactly:
      if (!b.p || n != want.bytes) return w + " length " + Num(n) + ", expected " + Num(want.bytes);
      break;
    case Size::kAtLeast:
      if (!b.p || n < want.bytes) return w + " length " + Num(n) + ", expected at least " + Num(want.bytes);
      break;
  }
  const uint8_t* p = b.p;
  uint16_t word = n >= 2 ? Load<uint16_t>(p) : 0;
  auto wordIs = [&](uint32_t v) -> std::string {
    if (word == static_cast<uint16_t>(v)) return "";
    return w + " length word " + Num(word) + ", expected " + Num(static_cast<uint16_t>(v));
  };
  std::string why;
  switch (want.content) {
    case Content::kAny:
      return "";
    case Content::kZero:
      return Cleared(p, 0, n) ? "" : w + " buffer not cleared";
    case Content::kLengthWord:
      if (!(why = wordIs(n)).empty()) return why;
      return Cleared(p, 2, n) ? "" : w + " buffer not cleared behind its length word";
    case Content::kTokenWrite:
      if (!(why = wordIs(8)).empty()) return why;
      return Cleared(p, 4, 8) ? "" : w + " bytes 4-7 not zero";
    case Content::kFlashInfoIn:
      if (!(why = wordIs(268)).empty()) return why;
      return Cleared(p, 10, n) ? "" : w + " buffer not cleared behind the two parameters";
    case Content::kBootOrder:
      if (!(why = wordIs(n)).empty()) return why;
      if (n % 2) return w + " length " + Num(n) + " is odd";
      if (Load<uint16_t>(p + 2) != 1) return w + " word at 2 is " + Num(Load<uint16_t>(p + 2)) + ", expected 1";
      if (Load<uint16_t>(p + n - 2) != 0xFFFF) return w + " does not end with 0xFFFF";
      return "";
  }
  return "";
}

std::string ContractRefusal(const Contract& c, const WireRequest& rq) {
  const uint8_t* in = rq.ctrlIn.p;
  const uint8_t* out = rq.ctrlOut.p;
  uint32_t allocIn = c.allocIn;
  if (c.allocPlus == Alloc::kPlusDataIn) allocIn += rq.dataIn.length;
  if (c.allocPlus == Alloc::kPlusDataOut) allocIn += rq.dataOut.length;
  if (c.codeRule == Code::kSector && (Load<uint32_t>(in + ctl::kServiceCode) & 0xFEFF0000u))
    return "sector update: byte 8 or bits 1-7 of byte 9 set";
  uint16_t gotIn = Load<uint16_t>(in + ctl::kAllocLen), gotOut = Load<uint16_t>(out + ctl::kAllocLen);
  if (gotIn != static_cast<uint16_t>(allocIn))
    return "control input usAllocatedLength " + Num(gotIn) + ", expected " + Num(static_cast<uint16_t>(allocIn));
  if (gotOut != c.allocOut) return "control output usAllocatedLength " + Num(gotOut) + ", expected " + Num(c.allocOut);
  if (!Cleared(in, static_cast<uint32_t>(ctl::kParam) + c.paramBytes, kCtrlSize))
    return "control input not cleared behind its parameter area of " + Num(c.paramBytes) + " bytes";
  if (rq.useMap != c.useMap) return "ulUseMap " + Num(rq.useMap) + ", expected " + Num(c.useMap);
  std::string why = DataRefusal("data input", c.in, rq.dataIn);
  if (why.empty()) why = DataRefusal("data output", c.out, rq.dataOut);
  return why;
}

// Checks of every request, known service or not.
std::string CommonRefusal(const WireRequest& rq) {
  if (rq.ctrlIn.length != kCtrlSize) return "ulCtrlInLength " + Num(rq.ctrlIn.length) + ", expected 1024";
  if (rq.ctrlOut.length != kCtrlSize) return "ulCtrlOutLength " + Num(rq.ctrlOut.length) + ", expected 1024";
  if ((!rq.dataIn.p) != (rq.dataIn.length == 0)) return "data input pointer and length disagree";
  if ((!rq.dataOut.p) != (rq.dataOut.length == 0)) return "data output pointer and length disagree";
  if (rq.useMap > 1) return "ulUseMap " + Num(rq.useMap) + " is neither 0 nor 1";
  uint32_t sig = Load<uint32_t>(rq.ctrlIn.p + ctl::kSignature);
  uint32_t preset = Load<uint32_t>(rq.ctrlOut.p + ctl::kSignature);
  if (preset != sig) return "control output signature preset " + Hex8(preset) + ", expected " + Hex8(sig);
  if (!Cleared(rq.ctrlOut.p, static_cast<uint32_t>(ctl::kServiceCode), kCtrlSize))
    return "control output not cleared behind its signature";
  return "";
}

}  // namespace

std::string RequestRefusal(const WireRequest& rq) {
  std::string why = CommonRefusal(rq);
  if (!why.empty()) return why;
  uint32_t sig = Load<uint32_t>(rq.ctrlIn.p + ctl::kSignature);
  uint32_t code = Load<uint32_t>(rq.ctrlIn.p + ctl::kServiceCode);
  // Services that share a signature and code (two checksum updates) pass when
  // one of their contracts holds; the first one's reason is given otherwise.
  std::string first;
  for (const Contract& c : kContracts) {
    if (c.signature != sig || !CodeMatches(c, code)) continue;
    why = ContractRefusal(c, rq);
    if (why.empty()) return "";
    if (first.empty()) first = std::string(c.service) + ": " + why;
  }
  return first;
}

}  // namespace kebsim
