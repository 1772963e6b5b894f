// The stub's HTTP transfers over WinINet: the connection check, the size query and the
// incremental download to memory or to a file. Everything runs on the calling (window)
// thread; pending window messages are let through before every chunk, and the transfer
// stops after the chunk during which DownloadAbortRequested() became true.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "ui/ProgressDisplay.h"
#include "update/DownloadRules.h"

namespace stub {

// Whether the system has an Internet connection configured. On false, errorText is the
// system's message for the last error (may be empty).
bool InternetIsConnected(std::string& errorText);

// Content length of the URL in bytes, or -1 when it cannot be opened, the server answers
// with a status outside 2xx (to the priming request or this one) or sends no length.
std::int64_t HTTP_GetFileSize(const std::string& url);

struct HttpDownloadResult {
  std::string error;                // empty on success
  std::string body;                 // the data, when no target file was given
  std::uint32_t contentLength = 0;  // as announced; kNoContentLength when none was sent
  std::uint64_t received = 0;       // bytes read
  bool targetWritten = false;       // the side file had the exact length and became the target
};

// Downloads url. With a target path the data go to a side file (target + "." + number,
// earlier side files of the target deleted first: the target's name, a dot and digits,
// nothing else) that replaces the target only when its size equals the announced length;
// a short transfer leaves the side file and the target as they are and reports no error.
// Without a target the data are returned in body. owner (may be null) is shown; progress
// (may be null) starts at 1 and steps per chunk. An "https://" URL is fetched over TLS
// with the server's certificate checked; a refused certificate fails the transfer with
// its reason in the error text. With a user name the request goes to the URL's host on
// port 80 (443 for "https://") with Basic credentials.
//
// Failed transfers, with nothing written and no body: a status outside 2xx (of the
// priming request, see PrimingStatusFailsTransfer, or of the download), a body longer
// than maxBytes (announced or received), a body for which no memory could be had.
HttpDownloadResult HTTP_DownloadFile_Incremental(HWND owner, const std::string& url, const std::string& target,
                                                 TProgBar* progress, const std::string& user,
                                                 const std::string& password,
                                                 std::uint64_t maxBytes = kNoTransferLimit);

}  // namespace stub
