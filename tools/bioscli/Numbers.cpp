/*
 * Reads numbers typed as decimal or 0x hex, throwing UsageError that names the accepted range, and
 * formats values as 0x hex. ParseBytePair uses ParseNumber for each half of a boot order entry.
 */
#include "Numbers.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "Errors.h"

namespace bioscli {

uint64_t ParseNumber(const std::string& text, uint64_t max, const std::string& what) {
  const std::string range = what + " must be a number from 0 to " + std::to_string(max);
  // Plain "0x" is not treated as hex; it then fails the decimal check.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string digits = hex ? text.substr(2) : text;
  // Checking the characters first rejects signs, blanks and "-1", which strtoull would otherwise
  // accept or wrap.
  if (digits.empty() || digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos)
    throw UsageError(range + ", not \"" + text + "\"");
  errno = 0;
  const unsigned long long value = std::strtoull(digits.c_str(), nullptr, hex ? 16 : 10);
  // ERANGE catches text beyond 64 bits; for example "256" with max 255 fails the second test.
  if (errno == ERANGE || value > max) throw UsageError(range + ", not " + text);
  return value;
}

std::pair<unsigned char, unsigned char> ParseBytePair(const std::string& text) {
  // Splits at the first colon, so "1:2:3" leaves "2:3" and fails, as do empty halves.
  const size_t colon = text.find(':');
  if (colon == std::string::npos)
    throw UsageError("a boot order entry is FIRST:SECOND (two bytes), not \"" + text + "\"");
  const std::string what = "each byte of a boot order entry";
  return {static_cast<unsigned char>(ParseNumber(text.substr(0, colon), 255, what)),
          static_cast<unsigned char>(ParseNumber(text.substr(colon + 1), 255, what))};
}

std::string Hex(uint64_t value, int digits) {
  char buf[24];
  // Zero-pads to `digits` but keeps every digit of wider values: Hex(0x1F, 4) gives "0x001F".
  std::snprintf(buf, sizeof buf, "0x%0*llX", digits, static_cast<unsigned long long>(value));
  return buf;
}

}  // namespace bioscli
