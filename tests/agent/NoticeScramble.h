#pragma once
// The scrambling a notice's author applies: the inverse of stub::DescrambleNotice (an XOR
// with the same key sequence), for tests that need a scrambled notice of any text.
#include <string>

#include "update/NoticeFile.h"

namespace fake {

inline std::string ScrambleNotice(const std::string& plain, unsigned char k) {
  std::string out = std::string(stub::kScrambledNoticePrefix) + static_cast<char>(k);
  int sign = 1;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    const int key = static_cast<int>(i + 1) + sign * k;
    out += static_cast<char>(static_cast<unsigned char>(plain[i]) ^ static_cast<unsigned char>(key & 0xFF));
    sign = -sign;
  }
  return out;
}

}  // namespace fake
