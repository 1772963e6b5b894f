/*
 * Accepts a notice link only when it is an http or https address with a host and holds none of the
 * refused characters anywhere.
 */
#include "update/NoticeLink.h"

#include "util/AsciiText.h"

namespace stub {

namespace {

bool IsRefusedLinkCharacter(char c) {
  const auto code = static_cast<unsigned char>(c);
  return code <= 0x20 || code == 0x7F || c == '"' || c == '<' || c == '>' || c == '\\';
}

}  // namespace

bool IsOpenableNoticeLink(const std::string& link) {
  std::size_t hostStart = 0;
  if (AsciiStartsWithNoCase(link, "http://"))
    hostStart = 7;
  else if (AsciiStartsWithNoCase(link, "https://"))
    hostStart = 8;
  else
    return false;
  if (link.size() <= hostStart || link[hostStart] == '/') return false;
  for (char c : link)
    if (IsRefusedLinkCharacter(c)) return false;
  return true;
}

}  // namespace stub
