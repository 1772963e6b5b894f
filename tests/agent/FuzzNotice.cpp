// The notice file: descrambling and splitting arbitrary texts, and scrambling then
// descrambling arbitrary notices, which must give the notice back unchanged.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "update/NoticeFile.h"

namespace {

// The scrambling the notice's author applies: the inverse of the descrambling (XOR with
// the same key sequence).
std::string Scramble(const std::string& plain, unsigned char k) {
  std::string out = std::string(stub::kScrambledNoticePrefix) + static_cast<char>(k);
  int sign = 1;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    const int key = static_cast<int>(i + 1) + sign * k;
    out += static_cast<char>(static_cast<unsigned char>(plain[i]) ^ static_cast<unsigned char>(key & 0xFF));
    sign = -sign;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  const stub::NoticeContent notice = stub::ParseNotice(text);
  const std::string plain = stub::DescrambleNotice(text);
  // The notice text is the end of the descrambled file.
  if (notice.text.size() > plain.size() ||
      plain.compare(plain.size() - notice.text.size(), notice.text.size(), notice.text) != 0)
    std::abort();
  if (notice.hasToken && notice.token.find('|') != std::string::npos) std::abort();

  const unsigned char k = size > 0 ? data[0] : 0;
  if (stub::DescrambleNotice(Scramble(text, k)) != text) std::abort();
  return 0;
}
