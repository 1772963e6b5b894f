/*
 * Formats bytes as text. HexDump builds the multi-line dump that Report uses for long byte values
 * and RunObject uses for object bytes. HexDigits gives the bare digit string used in JSON and in
 * one-line byte text.
 */
#include "HexDump.h"

#include <cstdio>
#include <cstring>

namespace bioscli {

std::string HexDump(const uint8_t* bytes, size_t size, uint64_t base, int indent) {
  std::string out;
  const std::string pad(static_cast<size_t>(indent), ' ');
  bool starred = false;
  for (size_t at = 0; at < size; at += 16) {
    const size_t n = size - at < 16 ? size - at : 16;
    const bool sameAsLast = at >= 16 && n == 16 && std::memcmp(bytes + at, bytes + at - 16, 16) == 0;
    const bool last = at + 16 >= size;
    if (sameAsLast && !last) {
      if (!starred) out += pad + "*\n";
      starred = true;
      continue;
    }
    // Reset so that a later run of repeats gets its own "*".
    starred = false;
    // A full line is 78 characters: 9 of address, 1 gap, 48 of hex, "  |", 16 characters and "|".
    char line[100];
    int len = std::snprintf(line, sizeof line, "%08llx ", static_cast<unsigned long long>(base + at));
    for (size_t i = 0; i < 16; ++i) {
      if (i == 8) line[len++] = ' ';
      if (i < n)
        len += std::snprintf(line + len, sizeof line - static_cast<size_t>(len), " %02x", bytes[at + i]);
      else
        len += std::snprintf(line + len, sizeof line - static_cast<size_t>(len), "   ");
    }
    len += std::snprintf(line + len, sizeof line - static_cast<size_t>(len), "  |");
    for (size_t i = 0; i < n; ++i) {
      const uint8_t c = bytes[at + i];
      line[len++] = c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '.';
    }
    line[len++] = '|';
    out += pad + std::string(line, static_cast<size_t>(len)) + "\n";
  }
  return out;
}

std::string HexDigits(const uint8_t* bytes, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    // Writes the high nibble first: 0xA5 gives "a5".
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

}  // namespace bioscli
