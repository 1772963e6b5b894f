/*
 * Computes what an HTTP transfer needs without touching the network. It sizes the read chunks and
 * the progress range from the content length, and names the displayed file and the side file. It
 * also turns a URL into a direct address or a credential request, judges status codes, and packs a
 * DOS date-time. The rest composes the error texts a transfer reports, all from the values passed
 * in.
 */
#include "update/DownloadRules.h"

#include "util/AsciiText.h"

namespace stub {

// Examples: a length of 50,000 gives 5,000; 200,000 gives 20,000, clamped to 8,192; 5 gives 0,
// raised to 1. kNoContentLength gives 8,192.
std::uint32_t DownloadChunkSize(std::uint32_t contentLength) {
  const std::uint32_t chunk = contentLength / 10;
  if (chunk < 1) return 1;
  return chunk > kDownloadMaxChunk ? kDownloadMaxChunk : chunk;
}

// The sum is taken in 64 bits because kNoContentLength plus the chunk would overflow 32 bits.
// Example: a length of 20,000 with a chunk of 8,192 gives ceil 3, plus 1, so 4. A chunk of 0 is
// treated as 1.
int DownloadProgressMaximum(std::uint32_t contentLength, std::uint32_t chunk) {
  if (chunk == 0) chunk = 1;
  const std::uint64_t steps = (static_cast<std::uint64_t>(contentLength) + chunk - 1) / chunk;
  return static_cast<int>(steps + 1);
}

std::string DownloadDisplayName(const std::string& url) {
  // A URL ending in a separator gives an empty name; a URL with no separator is returned whole.
  const std::size_t cut = url.find_last_of("/\\");
  return cut == std::string::npos ? url : url.substr(cut + 1);
}

std::string DownloadSideFileName(const std::string& target, std::uint32_t contentLength, std::uint32_t dosDateTime) {
  // Example: target "a.exe" with length 1,000 and date-time 5 gives "a.exe.1005". A sum past 2^32
  // wraps.
  const std::uint32_t sum = contentLength + dosDateTime;  // wraps like the 32-bit sum it is
  return target + "." + std::to_string(sum);
}

bool IsSecureUrl(const std::string& url) { return AsciiStartsWithNoCase(url, "https://"); }

std::string DirectDownloadUrl(const std::string& url) {
  return IsSecureUrl(url) || AsciiStartsWithNoCase(url, "http://") ? url : "http://" + url;
}

CredentialRequest CredentialRequestFor(const std::string& url) {
  CredentialRequest request;
  request.secure = IsSecureUrl(url);
  request.port = request.secure ? kHttpsPort : kHttpPort;
  std::string rest = request.secure ? url.substr(8) : url;
  // The search resumes at the same index after each erase, because erase moves the following text
  // into place.
  for (std::size_t at = AsciiFindNoCase(rest, "http://"); at != std::string::npos;
       at = AsciiFindNoCase(rest, "http://", at))
    rest.erase(at, 7);
  const std::size_t slash = rest.find('/');
  request.host = rest.substr(0, slash);
  request.object = "/" + (slash == std::string::npos ? std::string() : rest.substr(slash + 1));
  return request;
}

bool IsSuccessStatus(unsigned long status) { return status >= 200 && status <= 299; }

bool PrimingStatusFailsTransfer(unsigned long status) {
  // Example: 404 or 302 fails the transfer, 204 passes, and 405 lets the transfer itself try.
  switch (status) {
    case 0:    // no answer: the transfer finds out for itself
    case 401:  // credentials wanted
    case 407:  // proxy credentials wanted
    case 405:  // method not allowed: HEAD refused
    case 501:  // method not implemented
      return false;
    default:
      return !IsSuccessStatus(status);
  }
}

std::uint32_t PackDosDateTime(int year, int month, int day, int hour, int minute, int second) {
  // The day is only range-checked, so 31 February is packed as it stands.
  if (year < 1980 || year > 2107 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
      minute < 0 || minute > 59 || second < 0 || second > 59)
    return 0;
  // The year minus 1980 takes date bits 9-15, the month bits 5-8 and the day bits 0-4. Example:
  // 2000-01-01 gives (20<<9)|(1<<5)|1 = 10,273.
  const auto date = static_cast<std::uint32_t>(((year - 1980) << 9) | (month << 5) | day);
  // The hour takes bits 11-15, the minute bits 5-10 and the halved seconds bits 0-4, so 59 seconds
  // is stored as 29.
  const auto time = static_cast<std::uint32_t>((hour << 11) | (minute << 5) | (second / 2));
  return date << 16 | time;
}

std::string InitFailedText() { return "Unable to initialize \"WinINet.dll\""; }

std::string OpenFailedText(const std::string& url) { return "Unable to open Internet Connection: " + url; }

std::string OpenFailedText(const std::string& url, unsigned long errorCode) {
  const std::string reason = SecureChannelErrorText(errorCode);
  // The reason is appended only for codes that SecureChannelErrorText knows.
  return reason.empty() ? OpenFailedText(url) : OpenFailedText(url) + " (" + reason + ")";
}

std::string SecureChannelErrorText(unsigned long errorCode) {
  // WinINet's certificate and TLS errors (12000 + n); the system has no message for them.
  static const struct {
    unsigned long code;
    const char* text;
  } kTexts[] = {
      {12037, "the server's certificate is expired or not yet valid"},
      {12038, "the server's certificate is for another host name"},
      {12044, "the server asks for a client certificate"},
      {12045, "the server's certificate is issued by an authority that is not trusted"},
      {12055, "the server's certificate has errors"},
      {12056, "the server's certificate could not be checked for revocation"},
      {12057, "the server's certificate could not be checked for revocation"},
      {12157, "the secure channel to the server could not be set up"},
      {12169, "the server's certificate is not valid"},
      {12170, "the server's certificate was revoked"},
  };
  // Codes 12056 and 12057 share one text; any other code gives an empty string.
  for (const auto& t : kTexts)
    if (t.code == errorCode) return "TLS error " + std::to_string(errorCode) + ": " + t.text;
  return std::string();
}

std::string FileNotFoundText(const std::string& url) { return url + " --- File Not Found !"; }

std::string ReadFailedText(const std::string& displayName, const std::string& systemText,
                           const std::string& serverText) {
  // The system's text is preferred once trimmed; the server's text is used only when the system's
  // is blank.
  const std::string reason = TrimBlanks(systemText).empty() ? TrimBlanks(serverText) : TrimBlanks(systemText);
  std::string text = displayName + " --- Error downloading file";
  if (!reason.empty()) text += " (" + reason + ")";
  return text;
}

std::string HttpStatusText(const std::string& url, unsigned long status) {
  return url + " --- HTTP status " + std::to_string(status);
}

std::string TooLargeText(const std::string& displayName, std::uint64_t limit) {
  // Example: "f.txt" with the limit 1,048,576 gives "f.txt --- Error downloading file (more than
  // 1048576 bytes)".
  return ReadFailedText(displayName, "more than " + std::to_string(limit) + " bytes", std::string());
}

std::string OutOfMemoryText(const std::string& displayName) {
  return ReadFailedText(displayName, "not enough memory", std::string());
}

}  // namespace stub
