// Frozen: the trace and log texts written here are read by administrators and their tools (docs/CONVENTIONS.md).
#include "update/win/HttpDownload.h"

#include <vector>

#include "ui/win/UiPump.h"
#include "update/BoundedBody.h"
#include "update/DownloadAbort.h"
#include "update/DownloadRules.h"
#include "update/UpdateFileName.h"
#include "update/win/WinInetLibrary.h"
#include "util/DebugLog.h"
#include "util/PathText.h"
#include "util/win/SystemQueries.h"

namespace stub {

namespace {

constexpr unsigned kPumpBudgetMs = 2;
constexpr DWORD kReloadFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE;

// TLS for an "https://" address. The server's certificate is always checked: no flag that
// ignores certificate errors is ever set, so such an error fails the request.
DWORD SecureFlag(bool secure) { return secure ? INTERNET_FLAG_SECURE : 0; }

// Closes an Internet handle when the scope ends.
class InetHandle {
 public:
  explicit InetHandle(HINTERNET handle = nullptr) : handle_(handle) {}
  ~InetHandle() { Reset(); }
  InetHandle(const InetHandle&) = delete;
  InetHandle& operator=(const InetHandle&) = delete;
  void Reset(HINTERNET handle = nullptr) {
    if (handle_) InetCloseHandle(handle_);
    handle_ = handle;
  }
  HINTERNET get() const { return handle_; }
  // Gives the handle up without closing it.
  HINTERNET Release() {
    HINTERNET handle = handle_;
    handle_ = nullptr;
    return handle;
  }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  HINTERNET handle_;
};

// The system's message for an error code; empty when it has none (WinINet's own codes).
std::string SystemMessage(DWORD code) {
  char* text = nullptr;
  const DWORD n =
      FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = n && text ? std::string(text, n) : std::string();
  if (text) LocalFree(text);
  return message;
}

std::string LastResponseText() {
  DWORD error = 0;
  char buffer[1024] = {};
  DWORD length = sizeof buffer;
  if (!InetGetLastResponseInfo(&error, buffer, &length)) return std::string();
  return std::string(buffer, length < sizeof buffer ? length : sizeof buffer - 1);
}

// The five time-outs. The session handle keeps them for what it opens; WinINet applies a
// receive time-out only when it is set on the connection or request handle itself, so
// they are set on every handle of the transfer.
void SetTimeouts(HINTERNET handle) {
  if (!handle) return;
  static const DWORD options[] = {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT,
                                  INTERNET_OPTION_RECEIVE_TIMEOUT, INTERNET_OPTION_DATA_SEND_TIMEOUT,
                                  INTERNET_OPTION_DATA_RECEIVE_TIMEOUT};
  DWORD value = kHttpTimeoutMs;
  for (DWORD option : options) InetSetOption(handle, option, &value, sizeof value);
}

// The status code of the answer to a sent request; 0 when there is none.
unsigned long StatusCode(HINTERNET request) {
  DWORD status = 0;
  DWORD size = sizeof status;
  if (!InetQueryInfo(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size)) return 0;
  return status;
}

// Asks the server for the URL once, so that a dial-up or proxy connection exists before
// the real request. The request is a HEAD: a GET closed unread would have the body
// drained first, a second transfer of the whole file on a fast link. Returns the answer's
// status, 0 when there was none.
unsigned long PrimeConnection(const std::string& url) {
  char host[INTERNET_MAX_HOST_NAME_LENGTH + 1] = {};
  std::vector<char> path(url.size() + 2);
  URL_COMPONENTSA parts{};
  parts.dwStructSize = sizeof parts;
  parts.lpszHostName = host;
  parts.dwHostNameLength = sizeof host;
  parts.lpszUrlPath = path.data();
  parts.dwUrlPathLength = static_cast<DWORD>(path.size());
  if (!InetCrackUrl(url.c_str(), &parts)) return 0;
  const DWORD secure = SecureFlag(parts.nScheme == INTERNET_SCHEME_HTTPS);
  InetHandle internet(InetOpen(kPrimingAgent));
  if (!internet) return 0;
  InetHandle connection(InetConnect(internet.get(), host, parts.nPort, nullptr, nullptr));
  if (!connection) return 0;
  InetHandle request(InetOpenRequest(connection.get(), "HEAD", path[0] ? path.data() : "/", kReloadFlags | secure));
  if (request && InetSendRequest(request.get())) return StatusCode(request.get());
  return 0;
}

std::uint32_t ContentLength(HINTERNET request) {
  DWORD length = 0;
  DWORD size = sizeof length;
  if (!InetQueryInfo(request, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &length, &size))
    return kNoContentLength;
  return length;
}

std::uint32_t LastModified(HINTERNET request) {
  SYSTEMTIME time{};
  DWORD size = sizeof time;
  if (!InetQueryInfo(request, HTTP_QUERY_LAST_MODIFIED | HTTP_QUERY_FLAG_SYSTEMTIME, &time, &size)) return 0;
  return PackDosDateTime(time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond);
}

// The request handle of the download (connect handle kept in connection), or null with
// the error code of the step that failed.
HINTERNET OpenDownload(HINTERNET internet, const std::string& url, const std::string& user, const std::string& password,
                       InetHandle& connection, DWORD& errorCode) {
  if (user.empty()) {
    HINTERNET request =
        InetOpenUrl(internet, DirectDownloadUrl(url).c_str(), kReloadFlags | SecureFlag(IsSecureUrl(url)));
    errorCode = request ? 0 : GetLastError();
    SetTimeouts(request);
    return request;
  }
  const CredentialRequest target = CredentialRequestFor(url);
  connection.Reset(InetConnect(internet, target.host.c_str(), target.port, user.c_str(), password.c_str()));
  if (!connection) {
    errorCode = GetLastError();
    return nullptr;
  }
  SetTimeouts(connection.get());
  InetHandle request(
      InetOpenRequest(connection.get(), "GET", target.object.c_str(), kReloadFlags | SecureFlag(target.secure)));
  SetTimeouts(request.get());
  if (!request || !InetSendRequest(request.get())) {
    errorCode = GetLastError();
    return nullptr;
  }
  return request.Release();
}

// Deletes the side files of earlier attempts: the target's name, a dot and digits. The
// wildcard also matches the target itself and every other file that merely begins with
// its name ("app" would reach "app.info", "app.original", "app.exe"), which must stay.
void DeleteSideFiles(const std::string& target) {
  const std::string folder = FolderPart(target);
  const std::string targetName = FileNamePart(target);
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((target + ".*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = found.cFileName;
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && IsTransferSideFile(name, targetName))
      DeleteFileA((folder + name).c_str());
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

// Receives the data: appends to the side file (kept open for the whole transfer) or to
// the body, which grows only by memory that can be had.
class DataSink {
 public:
  DataSink(const std::string& sideFile, std::string& body, std::uint64_t maxBytes, std::uint32_t contentLength)
      : body_(body, maxBytes) {
    if (sideFile.empty() && contentLength != kNoContentLength && !body_.Reserve(contentLength)) outOfMemory_ = true;
    if (sideFile.empty()) return;
    toFile_ = true;
    file_ = CreateFileA(sideFile.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  }
  ~DataSink() { Close(); }
  DataSink(const DataSink&) = delete;
  DataSink& operator=(const DataSink&) = delete;

  bool OutOfMemory() const { return outOfMemory_; }
  bool Append(const char* data, DWORD n) {
    if (!toFile_) {
      outOfMemory_ = body_.Append(data, n) != BoundedBody::kAppended;
      return !outOfMemory_;
    }
    DWORD written = 0;
    return file_ != INVALID_HANDLE_VALUE && WriteFile(file_, data, n, &written, nullptr) && written == n;
  }
  void Close() {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
  }

 private:
  BoundedBody body_;
  bool toFile_ = false;
  bool outOfMemory_ = false;
  HANDLE file_ = INVALID_HANDLE_VALUE;
};

// Reads the answer to an opened request into the side file of target (or the body) and
// renames the side file into place at the exact length.
void Receive(HINTERNET request, HWND owner, const std::string& url, const std::string& target, TProgBar* progress,
             std::uint64_t maxBytes, HttpDownloadResult& result) {
  const std::string displayName = DownloadDisplayName(url);
  const unsigned long status = StatusCode(request);
  if (!IsSuccessStatus(status)) {
    result.error = HttpStatusText(url, status);  // an error page is no copy of the file
    return;
  }
  result.contentLength = ContentLength(request);
  const std::uint32_t date = LastModified(request);
  if (result.contentLength == 0) {
    result.error = FileNotFoundText(url);
    return;
  }
  if (result.contentLength != kNoContentLength && result.contentLength > maxBytes) {
    result.error = TooLargeText(displayName, maxBytes);
    return;
  }
  if (owner && IsWindow(owner)) ShowWindow(owner, SW_SHOW);
  std::string sideFile;
  if (!target.empty()) {
    sideFile = DownloadSideFileName(target, result.contentLength, date);
    DeleteSideFiles(target);
  }
  const std::uint32_t chunk = DownloadChunkSize(result.contentLength);
  if (progress) {
    progress->Start(1, DownloadProgressMaximum(result.contentLength, chunk));
    progress->SetItemName(displayName.c_str());
  }
  std::vector<char> buffer(chunk);
  DataSink sink(sideFile, result.body, maxBytes, result.contentLength);
  bool refused = sink.OutOfMemory();  // the body is given up, whatever was received
  if (refused) result.error = OutOfMemoryText(displayName);
  while (!refused) {
    PumpPendingMessages(kPumpBudgetMs);
    DWORD got = 0;
    if (!InetReadFile(request, buffer.data(), chunk, &got)) {
      const DWORD code = GetLastError();
      result.error = ReadFailedText(displayName, SystemMessage(code), LastResponseText());
      got = 0;
    } else if (got > maxBytes - result.received) {
      // More than the limit: an endless body, or one longer than it announced.
      result.error = TooLargeText(displayName, maxBytes);
      refused = true;
      got = 0;
    } else if (got > 0) {
      if (!sink.Append(buffer.data(), got)) {
        // No memory, a full disk or a vanished folder: the transfer cannot go on.
        refused = sink.OutOfMemory();
        result.error = refused ? OutOfMemoryText(displayName)
                               : ReadFailedText(displayName, SystemMessage(GetLastError()), std::string());
        got = 0;
      } else {
        result.received += got;
      }
    }
    if (got > 0 && progress) progress->Step(displayName.c_str());
    if (got == 0 || DownloadAbortRequested()) break;
  }
  sink.Close();
  if (DownloadAbortRequested()) result.error = kDownloadAbortedText;
  if (refused) {
    std::string().swap(result.body);
    if (!sideFile.empty()) DeleteFileA(sideFile.c_str());
    return;
  }
  if (!target.empty() && FileExists(sideFile) && FileSize(sideFile) == result.contentLength) {
    DeleteFileA(target.c_str());
    result.targetWritten = MoveFileA(sideFile.c_str(), target.c_str()) != FALSE;
  }
}

}  // namespace

bool InternetIsConnected(std::string& errorText) {
  errorText.clear();
  DWORD flags = 0;
  if (InetGetConnectedState(&flags, 0)) return true;
  errorText = SystemMessage(GetLastError());
  return false;
}

std::int64_t HTTP_GetFileSize(const std::string& url) {
  std::int64_t size = -1;
  unsigned long status = PrimeConnection(url);
  if (!PrimingStatusFailsTransfer(status)) {
    InetHandle internet(InetOpen(kPrimingAgent));
    InetHandle request(InetOpenUrl(internet.get(), url.c_str(), SecureFlag(IsSecureUrl(url))));
    status = request ? StatusCode(request.get()) : 0;
    if (request && IsSuccessStatus(status)) {
      const std::uint32_t length = ContentLength(request.get());
      if (length != kNoContentLength) size = length;
    }
  }
  // The length of an error page is no size of the file.
  if (status != 0 && !IsSuccessStatus(status)) TracePid(" HTTP_GetFileSize: " + HttpStatusText(url, status));
  TraceLine("HTTP_GetFileSize=" + std::to_string(size) + "  " + url);
  return size;
}

HttpDownloadResult HTTP_DownloadFile_Incremental(HWND owner, const std::string& url, const std::string& target,
                                                 TProgBar* progress, const std::string& user,
                                                 const std::string& password, std::uint64_t maxBytes) {
  HttpDownloadResult result;
  const unsigned long primed = PrimeConnection(DirectDownloadUrl(url));
  if (PrimingStatusFailsTransfer(primed)) {
    result.error = HttpStatusText(url, primed);
  } else {
    InetHandle internet(InetOpen(kDownloadAgent));
    if (!internet) {
      result.error = InitFailedText();
    } else {
      SetTimeouts(internet.get());
      InetHandle connection;
      DWORD openError = 0;
      InetHandle request(OpenDownload(internet.get(), url, user, password, connection, openError));
      if (!request)
        result.error = OpenFailedText(url, openError);
      else
        Receive(request.get(), owner, url, target, progress, maxBytes, result);
    }
  }
  if (!result.error.empty()) TracePid(" HTTP_DownloadFile_Incremental: " + result.error);
  return result;
}

}  // namespace stub
