/*
 * Byte-wise ASCII helpers: case folding touches only a to z, so every other byte compares exactly,
 * and the no-case functions compare upper-cased copies.
 */
#include "util/AsciiText.h"

#include <cerrno>
#include <cstdlib>

namespace stub {

namespace {
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
}  // namespace

std::string AsciiUpper(std::string text) {
  for (char& c : text) c = Upper(c);
  return text;
}

bool AsciiEqualsNoCase(const std::string& a, const std::string& b) {
  // Lengths are compared first, so texts of different size skip both copies.
  return a.size() == b.size() && AsciiUpper(a) == AsciiUpper(b);
}

std::size_t AsciiFindNoCase(const std::string& haystack, const std::string& needle, std::size_t from) {
  // Upper maps each byte to one byte, so a position in the upper-cased copy is the same in
  // haystack.
  return AsciiUpper(haystack).find(AsciiUpper(needle), from);
}

bool AsciiStartsWithNoCase(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && AsciiEqualsNoCase(text.substr(0, prefix.size()), prefix);
}

std::string TrimBlanks(const std::string& text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

bool ParseInt64(const std::string& text, std::int64_t& value) {
  const std::string trimmed = TrimBlanks(text);
  if (trimmed.empty()) return false;
  std::size_t digits = (trimmed[0] == '-' || trimmed[0] == '+') ? 1 : 0;
  if (digits == trimmed.size()) return false;
  // Checking every character first means strtoll sees only a sign and digits, so "12a" fails
  // instead of parsing a prefix; "9223372036854775808" fails through ERANGE.
  for (std::size_t i = digits; i < trimmed.size(); ++i)
    if (trimmed[i] < '0' || trimmed[i] > '9') return false;
  errno = 0;
  const long long parsed = std::strtoll(trimmed.c_str(), nullptr, 10);
  if (errno == ERANGE) return false;
  value = parsed;
  return true;
}

std::string ReplaceAll(std::string text, const std::string& what, const std::string& with) {
  if (what.empty()) return text;
  // Searching resumes after the inserted text, so it is never rescanned: "aa" with "a" replaced by
  // "aa" gives "aaaa" and stops.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

}  // namespace stub
