// Recognising the HTML error page a web server sends instead of the wanted file, and the
// message the stub shows for it.
#pragma once
#include <string>

namespace stub {

// The first 1,000 bytes of the file named by pathOrText when such a file exists,
// otherwise the first 1,000 characters of the text itself.
std::string PageHead(const std::string& pathOrText);

// An error page has "<TITLE", "404" and "</TITLE>" in this order, or "<HTML>", "<HEAD>",
// "<TITLE>" and "</TITLE>" in this order, within its first 1,000 characters (any case).
bool IsHtmlErrorPage(const std::string& pathOrText);

// The not-found message for an error page, else defaultMessage. With serverHint, a page
// that mentions "IIS" gets a hint about MIME types.
std::string BuildNotFoundMessage(const std::string& pathOrText, const std::string& url,
                                 const std::string& defaultMessage, bool serverHint);

}  // namespace stub
