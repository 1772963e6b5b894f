// The link of the notice window (DownloadURL_INFORM). It comes from the update-info file,
// which nobody has authenticated, and the shell opens whatever it is given: a program, a
// share, a document, any protocol handler. Only a web address is opened.
#pragma once
#include <string>

namespace stub {

// True for "http://" or "https://" (any case) followed by a host name, where the whole
// link holds no blank, control character, double quote, "<", ">" or "\" (none belongs in
// an address, and a quote would end it inside the browser's command line).
bool IsOpenableNoticeLink(const std::string& link);

}  // namespace stub
