#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace bioscli {

// Classic hex dump lines: address (counted from `base`), 16 bytes in two
// groups of 8, and the printable characters; runs of identical full lines
// show as one line "*". Each line begins with `indent` blanks.
std::string HexDump(const uint8_t* bytes, size_t size, uint64_t base, int indent);

// Lower-case hex digits of the bytes, two a byte, nothing between.
std::string HexDigits(const uint8_t* bytes, size_t size);

}  // namespace bioscli
