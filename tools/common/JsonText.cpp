/*
 * Two byte-by-byte escapers for 8-bit text: JsonString makes a quoted JSON literal, and
 * PrintableText makes a line safe for a terminal. Each byte is judged alone, so a multi-byte UTF-8
 * character becomes several escapes.
 */
#include "JsonText.h"

#include <cstdio>

namespace tooltext {

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"')
      out += "\\\"";
    else if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else if (c == '\t')
      out += "\\t";
    else if (c < 0x20 || c >= 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string PrintableText(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    // DEL (0x7F) is escaped too, so a tab becomes "\x09" and 0x7F becomes "\x7f".
    if (c < 0x20 || c >= 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace tooltext
