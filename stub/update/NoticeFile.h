// The notice file of a new version: optionally scrambled ("Scrambled=01"), then
// "anything|token|x|y|notice text", where the token must be the running package's.
#pragma once
#include <string>

namespace stub {

inline const char* kScrambledNoticePrefix = "Scrambled=01";

// A text that begins with the prefix: the prefix dropped, the next character's code taken
// as k and dropped, and the character at 1-based position i turned into itself XOR
// ((i + k) mod 256), k changing its sign after every character. Any other text is
// returned as it is.
std::string DescrambleNotice(const std::string& fileText);

struct NoticeContent {
  bool hasToken = false;  // the token field is closed by its "|"
  std::string token;      // scrambled, as the package stores it
  std::string text;       // everything after the fourth "|"; empty when there is none
};

// The notice file's content after descrambling.
NoticeContent ParseNotice(const std::string& fileText);

}  // namespace stub
