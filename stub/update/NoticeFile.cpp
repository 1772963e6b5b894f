/*
 * Undoes the optional scrambling of a notice file, then splits the result at its "|" separators
 * into the token and the notice text.
 */
#include "update/NoticeFile.h"

#include <cstring>

namespace stub {

std::string DescrambleNotice(const std::string& fileText) {
  const std::size_t prefix = std::strlen(kScrambledNoticePrefix);
  if (fileText.compare(0, prefix, kScrambledNoticePrefix) != 0) return fileText;
  // The prefix with no key character after it yields an empty text.
  if (fileText.size() <= prefix) return std::string();
  const int k = static_cast<unsigned char>(fileText[prefix]);
  std::string text = fileText.substr(prefix + 1);
  int sign = 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int position = static_cast<int>(i % 256) + 1;  // only the value mod 256 counts
    // Example with k = 5: the first character is XORed with 6, the second with (2 - 5) & 0xFF =
    // 253.
    const int key = (position + sign * k) & 0xFF;
    text[i] = static_cast<char>(static_cast<unsigned char>(text[i]) ^ key);
    sign = -sign;
  }
  return text;
}

NoticeContent ParseNotice(const std::string& fileText) {
  const std::string text = DescrambleNotice(fileText);
  NoticeContent notice;
  std::size_t bars[4];
  std::size_t from = 0;
  int found = 0;
  for (; found < 4; ++found) {
    const std::size_t at = text.find('|', from);
    if (at == std::string::npos) break;
    bars[found] = at;
    from = at + 1;
  }
  // Two bars are enough for the token; "a|T|x|y|hi" gives token "T" and text "hi".
  if (found >= 2) {
    notice.hasToken = true;
    notice.token = text.substr(bars[0] + 1, bars[1] - bars[0] - 1);
  }
  if (found == 4) notice.text = text.substr(bars[3] + 1);
  return notice;
}

}  // namespace stub
