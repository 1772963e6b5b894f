// Numbers and byte pairs as an administrator types them: decimal or 0x hex.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace bioscli {

// `text` as a whole number from 0 to `max`; `what` names it in the usage error.
uint64_t ParseNumber(const std::string& text, uint64_t max, const std::string& what);

// "FIRST:SECOND", each byte decimal or 0x hex.
std::pair<unsigned char, unsigned char> ParseBytePair(const std::string& text);

// 0x-prefixed upper-case hex with at least `digits` digits.
std::string Hex(uint64_t value, int digits);

}  // namespace bioscli
