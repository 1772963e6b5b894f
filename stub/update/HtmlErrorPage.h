// Recognising the HTML error page a web server sends instead of the wanted file, and the
// message the stub shows for it.
//
// Content and files have separate entries: a body that came from a server is only ever
// looked at as text, never taken for the name of a file to open (a body such as
// "\\host\share\x" would otherwise make the stub connect to that host).
#pragma once
#include <string>

namespace stub {

// How much of a page the test looks at.
constexpr std::size_t kPageHeadLength = 1000;

// The first 1,000 bytes of the file; empty when it cannot be read.
std::string PageHeadOfFile(const std::string& path);

// An error page has "<TITLE", "404" and "</TITLE>" in this order, or "<HTML>", "<HEAD>",
// "<TITLE>" and "</TITLE>" in this order, within its first 1,000 characters (any case).
bool IsHtmlErrorPage(const std::string& content);

// The not-found message when content is an error page, else defaultMessage. With
// serverHint, a page that mentions "IIS" gets a hint about MIME types.
std::string BuildNotFoundMessage(const std::string& content, const std::string& url, const std::string& defaultMessage,
                                 bool serverHint);

}  // namespace stub
