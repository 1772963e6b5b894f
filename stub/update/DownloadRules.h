// The rules of an HTTP transfer that need no network: chunk size, progress range, the
// side file's name, the request's address and the texts a transfer reports.
#pragma once
#include <cstdint>
#include <string>

namespace stub {

constexpr std::uint32_t kDownloadMaxChunk = 8192;
// Content length reported when the server sends none (-1 as an unsigned count).
constexpr std::uint32_t kNoContentLength = 0xFFFFFFFFu;
// Connect, send, receive, data send and data receive time-outs.
constexpr unsigned long kHttpTimeoutMs = 180000;
// The update-info file and the notice are short texts. A larger answer is refused, so that
// a server cannot make the agent hold an endless body in memory.
constexpr std::uint64_t kMaxUpdateTextBytes = 1048576;
// A transfer that takes whatever length comes (a package, written to disk).
constexpr std::uint64_t kNoTransferLimit = ~std::uint64_t{0};
inline const char* kPrimingAgent = "HTTP_Connect_2";
inline const char* kDownloadAgent = "HTTP_Connect_3";

// Content length / 10, clamped to 1 ... 8,192 bytes: small files still move the progress
// display in ten steps, large ones are read 8 KiB at a time.
std::uint32_t DownloadChunkSize(std::uint32_t contentLength);
// Maximum of the progress display: ceil(length / chunk) + 1.
int DownloadProgressMaximum(std::uint32_t contentLength, std::uint32_t chunk);

// Last path element of the URL, "/" and "\" both counting as separators.
std::string DownloadDisplayName(const std::string& url);
// target + "." + decimal (content length + packed date) as a 32-bit unsigned sum.
std::string DownloadSideFileName(const std::string& target, std::uint32_t contentLength, std::uint32_t dosDateTime);

// Whether the URL begins with "https://" (any case): it is fetched over TLS.
bool IsSecureUrl(const std::string& url);
// The URL opened directly (no user name): an "https://" URL as it is, any other URL with
// "http://" added when it does not begin with it.
std::string DirectDownloadUrl(const std::string& url);
// The request made with a user name: a leading "https://" removed (the request then goes
// over TLS to port 443, else to port 80), then every "http://" removed; host before the
// first "/", object "/" + the rest.
struct CredentialRequest {
  std::string host;
  std::string object;
  bool secure = false;
  std::uint16_t port = 80;
};
constexpr std::uint16_t kHttpPort = 80;
constexpr std::uint16_t kHttpsPort = 443;
CredentialRequest CredentialRequestFor(const std::string& url);

// A request succeeded only with a status of 200-299; any other answer (a 404 page, a
// server error, a redirect not followed) is no copy of the file, whatever its body says.
bool IsSuccessStatus(unsigned long status);
// Whether the answer to the priming request (a HEAD without credentials) fails the
// transfer: a status outside 2xx, except no answer at all (0), a request for
// credentials (401, 407: the transfer itself carries them, or the proxy settings do),
// and a server that does not take the HEAD method (405, 501).
bool PrimingStatusFailsTransfer(unsigned long status);

// Packed DOS date-time (date high, time low) of a calendar time; 0 when it cannot be
// represented (years before 1980 or after 2107, fields out of range).
std::uint32_t PackDosDateTime(int year, int month, int day, int hour, int minute, int second);

// Error texts of a transfer.
std::string InitFailedText();                        // the Internet handle
std::string OpenFailedText(const std::string& url);  // the URL
// The URL could not be opened for the given WinINet error: a refused server certificate
// or a failed TLS channel adds its reason, " (" + text + ")"; other errors add nothing.
std::string OpenFailedText(const std::string& url, unsigned long errorCode);
// The reason of a certificate or TLS error of WinINet; empty for other codes.
std::string SecureChannelErrorText(unsigned long errorCode);
std::string FileNotFoundText(const std::string& url);  // content length 0
// display name + " --- Error downloading file" [+ " (" + reason + ")"], the reason being
// the system's text for the error or else the server's last response text.
std::string ReadFailedText(const std::string& displayName, const std::string& systemText,
                           const std::string& serverText);
// url + " --- HTTP status " + status: the server answered, but not with the file.
std::string HttpStatusText(const std::string& url, unsigned long status);
// A body longer than the transfer's limit, or one for which no memory could be had: a
// failed read of the display name (" (more than N bytes)", " (not enough memory)").
std::string TooLargeText(const std::string& displayName, std::uint64_t limit);
std::string OutOfMemoryText(const std::string& displayName);
inline const char* kDownloadAbortedText = "Download Aborted";

}  // namespace stub
