// The notice file: descrambling and splitting arbitrary texts, and scrambling then
// descrambling arbitrary notices, which must give the notice back unchanged.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "NoticeScramble.h"
#include "update/NoticeFile.h"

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
  if (stub::DescrambleNotice(fake::ScrambleNotice(text, k)) != text) std::abort();
  return 0;
}
