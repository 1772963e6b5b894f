// Fuzz target: CString::Format with formats built from the input. Each
// conversion takes the argument slot of its type in a fixed argument list, so
// every format is valid; the result must equal what snprintf gives, uncut.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CString.h"

namespace {

// The argument type that a conversion consumes.
enum Slot { kInt, kStr, kDouble, kLongLong, kPtr, kLongDouble };
// The same order as the arguments passed at each call below (i1, s1, d1, ll, i2, s2, ptr, ld, d2,
// i3). The nth conversion uses the nth slot, so every conversion's type matches its argument.
const Slot kSlots[] = {kInt, kStr, kDouble, kLongLong, kInt, kStr, kPtr, kLongDouble, kDouble, kInt};
const int kSlotCount = sizeof kSlots / sizeof kSlots[0];

// Builds one directive: up to three flags, an optional width of 0..3000, an optional precision of
// 0..400, and a conversion letter allowed for the slot. Length modifiers are added to match: h or
// hh sometimes for int, ll for long long, and L for long double.
std::string Conversion(FuzzedDataProvider& in, Slot slot) {
  std::string directive = "%";
  const char flags[] = "-+ #0";
  int flagCount = in.ConsumeIntegralInRange(0, 3);
  for (int i = 0; i < flagCount; ++i) directive += flags[in.ConsumeIntegralInRange(0, 4)];
  if (in.ConsumeBool()) directive += std::to_string(in.ConsumeIntegralInRange(0, 3000));
  if (in.ConsumeBool()) directive += "." + std::to_string(in.ConsumeIntegralInRange(0, 400));
  const char* options;
  switch (slot) {
    case kInt:
      options = "diuxXoc";
      break;
    case kStr:
      options = "s";
      break;
    case kDouble:
      options = "feEgGaAF";
      break;
    case kLongLong:
      options = "diuxXo";
      break;
    case kPtr:
      options = "p";
      break;
    default:
      options = "feg";
      break;
  }
  char conv = options[in.ConsumeIntegralInRange<size_t>(0, strlen(options) - 1)];
  // %c never gets a length modifier; only the integer conversions of an int slot may.
  if (slot == kInt && conv != 'c' && in.ConsumeBool()) directive += in.ConsumeBool() ? "h" : "hh";
  if (slot == kLongLong) directive += "ll";
  if (slot == kLongDouble) directive += "L";
  return directive + conv;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  int i1 = in.ConsumeIntegral<int>();
  int i2 = in.ConsumeIntegral<int>();
  int i3 = in.ConsumeIntegral<int>();
  long long ll = in.ConsumeIntegral<long long>();
  double d1 = in.ConsumeFloatingPoint<double>();
  double d2 = in.ConsumeFloatingPoint<double>();
  long double ld = in.ConsumeFloatingPoint<double>();
  std::string s1 = in.ConsumeRandomLengthString(500);
  // Sometimes null, so that the sixth conversion, a %s, receives a null pointer in both Format and
  // snprintf.
  const char* s2 = in.ConsumeBool() ? nullptr : "second";
  void* ptr = reinterpret_cast<void*>(in.ConsumeIntegral<uintptr_t>());

  std::string fmt;
  // From 0 to kSlotCount conversions; the arguments past the last one used are passed but ignored.
  int used = in.ConsumeIntegralInRange(0, kSlotCount);
  for (int slot = 0; slot < used; ++slot) {
    std::string literal = in.ConsumeRandomLengthString(20);
    for (char c : literal) {
      // A NUL would end the format early. Doubling '%' keeps literal text from starting a
      // conversion, which would shift the slot order.
      if (c == '\0') continue;
      fmt += c;
      if (c == '%') fmt += '%';
    }
    fmt += Conversion(in, kSlots[slot]);
  }

  CString out;
  out.Format(fmt.c_str(), i1, s1.c_str(), d1, ll, i2, s2, ptr, ld, d2, i3);
  // A null buffer of size 0 measures the full length; a negative result means snprintf failed, and
  // the input is skipped.
  int n = snprintf(nullptr, 0, fmt.c_str(), i1, s1.c_str(), d1, ll, i2, s2, ptr, ld, d2, i3);
  if (n < 0) return 0;
  std::vector<char> expect(static_cast<size_t>(n) + 1);
  snprintf(expect.data(), expect.size(), fmt.c_str(), i1, s1.c_str(), d1, ll, i2, s2, ptr, ld, d2, i3);
  // "%c" of 0 puts a terminator inside: compare the bytes, not the C strings.
  if (out.GetLength() > n ||
      memcmp(static_cast<const char*>(out), expect.data(), static_cast<size_t>(out.GetLength())) != 0)
    abort();
  // Same length and same bytes pass. A shorter result is accepted only when the expected text
  // contains a NUL, since Format's length stops at the first terminator.
  if (out.GetLength() == n) return 0;
  if (memchr(expect.data(), '\0', static_cast<size_t>(n)) == nullptr) abort();  // cut without reason
  return 0;
}
