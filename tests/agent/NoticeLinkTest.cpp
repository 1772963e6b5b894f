/*
 * Checks which notice links may be opened: only http or https addresses, with the scheme in any
 * case and a host right after the two slashes. A link is refused if it holds a blank, a quote, an
 * angle bracket, a backslash or a control character anywhere.
 */
#include <gtest/gtest.h>

#include "update/NoticeLink.h"

namespace {

TEST(NoticeLink, OnlyWebAddressesAreOpened) {
  const struct {
    const char* link;
    bool opened;
  } cases[] = {
      {"http://example.test/download", true},
      {"https://example.test/get?v=5&lang=de#top", true},
      {"HTTP://EXAMPLE.TEST/", true},
      {"Https://127.0.0.1:8443/x", true},
      {"http://h", true},
      {"", false},
      {"http://", false},
      {"http:///etc/passwd", false},
      {"http:\\\\host\\share", false},
      {"C:\\Windows\\System32\\calc.exe", false},
      {"\\\\host\\share\\setup.exe", false},
      {"file:///C:/Windows/notepad.exe", false},
      {"ftp://example.test/x", false},
      {"mailto:someone@example.test", false},
      {"javascript:alert(1)", false},
      {"ms-settings:", false},
      {"search-ms:query=x", false},
      {"notepad.exe", false},
      {" http://example.test/", false},  // the caller trims; a blank is no part of an address
      {"http://example.test/a b", false},
      {"http://example.test/\" -new-window file:///c:/", false},  // ends the quoted argument
      {"http://example.test/\"x", false},
      {"http://example.test/<x>", false},
      {"http://example.test/\\..\\calc.exe", false},
      {"http://example.test/\tx", false},
      {"http://example.test/\x7f", false},
      {"xhttp://example.test/", false},
  };
  // SCOPED_TRACE names the link in any failure, since the expectation alone would only show true
  // or false.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    EXPECT_EQ(stub::IsOpenableNoticeLink(c.link), c.opened);
  }
}

}  // namespace
