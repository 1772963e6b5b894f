#include "update/win/HttpDownload.h"

#include <vector>

#include "ui/win/UiPump.h"
#include "update/DownloadAbort.h"
#include "update/DownloadRules.h"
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
  if (!InternetGetLastResponseInfoA(&error, buffer, &length)) return std::string();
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
  for (DWORD option : options) InternetSetOptionA(handle, option, &value, sizeof value);
}

// Asks the server for the URL once, so that a dial-up or proxy connection exists before
// the real request. The request is a HEAD: a GET closed unread would have the body
// drained first, a second transfer of the whole file on a fast link.
void PrimeConnection(const std::string& url) {
  char host[INTERNET_MAX_HOST_NAME_LENGTH + 1] = {};
  std::vector<char> path(url.size() + 2);
  URL_COMPONENTSA parts{};
  parts.dwStructSize = sizeof parts;
  parts.lpszHostName = host;
  parts.dwHostNameLength = sizeof host;
  parts.lpszUrlPath = path.data();
  parts.dwUrlPathLength = static_cast<DWORD>(path.size());
  if (!InternetCrackUrlA(url.c_str(), 0, 0, &parts)) return;
  const DWORD secure = SecureFlag(parts.nScheme == INTERNET_SCHEME_HTTPS);
  InetHandle internet(InetOpen(kPrimingAgent));
  if (!internet) return;
  InetHandle connection(
      InternetConnectA(internet.get(), host, parts.nPort, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
  if (!connection) return;
  InetHandle request(HttpOpenRequestA(connection.get(), "HEAD", path[0] ? path.data() : "/", nullptr, nullptr, nullptr,
                                      kReloadFlags | secure, 0));
  if (request) HttpSendRequestA(request.get(), nullptr, 0, nullptr, 0);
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
  connection.Reset(InternetConnectA(internet, target.host.c_str(), target.port, user.c_str(), password.c_str(),
                                    INTERNET_SERVICE_HTTP, 0, 0));
  if (!connection) {
    errorCode = GetLastError();
    return nullptr;
  }
  SetTimeouts(connection.get());
  InetHandle request(HttpOpenRequestA(connection.get(), "GET", target.object.c_str(), nullptr, nullptr, nullptr,
                                      kReloadFlags | SecureFlag(target.secure), 0));
  SetTimeouts(request.get());
  if (!request || !HttpSendRequestA(request.get(), nullptr, 0, nullptr, 0)) {
    errorCode = GetLastError();
    return nullptr;
  }
  return request.Release();
}

// Deletes the side files of earlier attempts: every file named target + "." + something.
// (The wildcard alone would also match the target itself, which must stay.)
void DeleteSideFiles(const std::string& target) {
  const std::string folder = FolderPart(target);
  const std::string prefix = FileNamePart(target) + ".";
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((target + ".*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = found.cFileName;
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || name.size() <= prefix.size() ||
        CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, name.c_str(), static_cast<int>(prefix.size()), prefix.c_str(),
                       static_cast<int>(prefix.size())) != CSTR_EQUAL)
      continue;
    DeleteFileA((folder + name).c_str());
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

// Receives the data: appends to the side file (kept open for the whole transfer) or to
// the body.
class DataSink {
 public:
  DataSink(const std::string& sideFile, std::string& body) : body_(body) {
    if (sideFile.empty()) return;
    toFile_ = true;
    file_ = CreateFileA(sideFile.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  }
  ~DataSink() { Close(); }
  DataSink(const DataSink&) = delete;
  DataSink& operator=(const DataSink&) = delete;

  bool Append(const char* data, DWORD n) {
    if (!toFile_) {
      body_.append(data, n);
      return true;
    }
    DWORD written = 0;
    return file_ != INVALID_HANDLE_VALUE && WriteFile(file_, data, n, &written, nullptr) && written == n;
  }
  void Close() {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
  }

 private:
  std::string& body_;
  bool toFile_ = false;
  HANDLE file_ = INVALID_HANDLE_VALUE;
};

}  // namespace

bool InternetIsConnected(std::string& errorText) {
  errorText.clear();
  DWORD flags = 0;
  if (InetGetConnectedState(&flags, 0)) return true;
  errorText = SystemMessage(GetLastError());
  return false;
}

std::int64_t HTTP_GetFileSize(const std::string& url) {
  PrimeConnection(url);
  std::int64_t size = -1;
  InetHandle internet(InetOpen(kPrimingAgent));
  InetHandle request(InetOpenUrl(internet.get(), url.c_str(), SecureFlag(IsSecureUrl(url))));
  if (request) {
    const std::uint32_t length = ContentLength(request.get());
    if (length != kNoContentLength) size = length;
  }
  TraceLine("HTTP_GetFileSize=" + std::to_string(size) + "  " + url);
  return size;
}

HttpDownloadResult HTTP_DownloadFile_Incremental(HWND owner, const std::string& url, const std::string& target,
                                                 TProgBar* progress, const std::string& user,
                                                 const std::string& password) {
  HttpDownloadResult result;
  const std::string displayName = DownloadDisplayName(url);
  PrimeConnection(DirectDownloadUrl(url));

  InetHandle internet(InetOpen(kDownloadAgent));
  if (!internet) {
    result.error = InitFailedText();
  } else {
    SetTimeouts(internet.get());
    InetHandle connection;
    DWORD openError = 0;
    InetHandle request(OpenDownload(internet.get(), url, user, password, connection, openError));
    if (!request) {
      result.error = OpenFailedText(url, openError);
    } else {
      result.contentLength = ContentLength(request.get());
      const std::uint32_t date = LastModified(request.get());
      if (result.contentLength == 0) {
        result.error = FileNotFoundText(url);
      } else {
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
        DataSink sink(sideFile, result.body);
        for (;;) {
          PumpPendingMessages(kPumpBudgetMs);
          DWORD got = 0;
          if (!InetReadFile(request.get(), buffer.data(), chunk, &got)) {
            const DWORD code = GetLastError();
            result.error = ReadFailedText(displayName, SystemMessage(code), LastResponseText());
            got = 0;
          } else if (got > 0) {
            if (!sink.Append(buffer.data(), got)) {
              // A full disk or a vanished folder: the transfer cannot go on.
              result.error = ReadFailedText(displayName, SystemMessage(GetLastError()), std::string());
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
        if (!target.empty() && FileExists(sideFile) && FileSize(sideFile) == result.contentLength) {
          DeleteFileA(target.c_str());
          result.targetWritten = MoveFileA(sideFile.c_str(), target.c_str()) != FALSE;
        }
      }
    }
  }
  if (!result.error.empty()) TracePid(" HTTP_DownloadFile_Incremental: " + result.error);
  return result;
}

}  // namespace stub
