#include "update/HtmlErrorPage.h"

#include <cstdio>

#include "util/AsciiText.h"

namespace stub {

namespace {

constexpr std::size_t kHeadLength = 1000;

// 1-based position of needle ignoring case, 0 when absent.
std::size_t Position(const std::string& text, const char* needle) {
  const std::size_t at = AsciiFindNoCase(text, needle);
  return at == std::string::npos ? 0 : at + 1;
}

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

std::string PageHead(const std::string& pathOrText) {
  if (!pathOrText.empty() && pathOrText.find('\0') == std::string::npos && pathOrText.size() < 4096) {
    if (std::FILE* file = std::fopen(pathOrText.c_str(), "rb")) {
      char buffer[kHeadLength];
      const std::size_t n = std::fread(buffer, 1, sizeof buffer, file);
      const bool failed = std::ferror(file) != 0;
      std::fclose(file);
      if (!failed) return std::string(buffer, n);  // a folder reads as an error: taken as text
    }
  }
  return pathOrText.substr(0, kHeadLength);
}

bool IsHtmlErrorPage(const std::string& pathOrText) {
  const std::string head = PageHead(pathOrText);
  return InOrder(head, {"<TITLE", "404", "</TITLE>"}) || InOrder(head, {"<HTML>", "<HEAD>", "<TITLE>", "</TITLE>"});
}

std::string BuildNotFoundMessage(const std::string& pathOrText, const std::string& url,
                                 const std::string& defaultMessage, bool serverHint) {
  if (!IsHtmlErrorPage(pathOrText)) return defaultMessage;
  std::string message = "<B>404 File Not Found...</B><P><P>URL:  " + url + "." +
                        "<P><P>Please make sure the file is available and access is allowed to this file.";
  if (serverHint && AsciiFindNoCase(PageHead(pathOrText), "IIS") != std::string::npos)
    message += "<P><P>If you are using an IIS webserver you must define appropriate MIME-Types.";
  return message;
}

}  // namespace stub
