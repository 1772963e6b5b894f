/*
 * Recognises a web server's HTML error page by finding tags and "404" in a set order within the
 * first kPageHeadLength characters, and turns such a page into the not-found message.
 * PageHeadOfFile reads the leading bytes of a local file, so a file and a downloaded body go
 * through the same test.
 */
#include "update/HtmlErrorPage.h"

#include <cstdio>

#include "util/AsciiText.h"

namespace stub {

namespace {

// 1-based position of needle ignoring case, 0 when absent.
std::size_t Position(const std::string& text, const char* needle) {
  // Returning at + 1 frees 0 to mean absent, so InOrder uses one comparison for both a missing
  // needle and one that is out of order.
  const std::size_t at = AsciiFindNoCase(text, needle);
  return at == std::string::npos ? 0 : at + 1;
}

// Example: "<title>404</title>" gives positions 1, 8 and 11, each above the one before, so the
// result is true.
bool InOrder(const std::string& text, std::initializer_list<const char*> needles) {
  std::size_t previous = 0;
  for (const char* needle : needles) {
    const std::size_t at = Position(text, needle);
    if (at <= previous) return false;  // absent (0) or not after the one before
    previous = at;
  }
  return true;
}

}  // namespace

std::string PageHeadOfFile(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return std::string();
  char buffer[kPageHeadLength];
  const std::size_t n = std::fread(buffer, 1, sizeof buffer, file);
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  return failed ? std::string() : std::string(buffer, n);  // a folder reads as an error
}

bool IsHtmlErrorPage(const std::string& content) {
  const std::string head = content.substr(0, kPageHeadLength);
  return InOrder(head, {"<TITLE", "404", "</TITLE>"}) || InOrder(head, {"<HTML>", "<HEAD>", "<TITLE>", "</TITLE>"});
}

std::string BuildNotFoundMessage(const std::string& content, const std::string& url, const std::string& defaultMessage,
                                 bool serverHint) {
  if (!IsHtmlErrorPage(content)) return defaultMessage;
  std::string message = "<B>404 File Not Found...</B><P><P>URL:  " + url + "." +
                        "<P><P>Please make sure the file is available and access is allowed to this file.";
  if (serverHint && AsciiFindNoCase(content.substr(0, kPageHeadLength), "IIS") != std::string::npos)
    message += "<P><P>If you are using an IIS webserver you must define appropriate MIME-Types.";
  return message;
}

}  // namespace stub
