/*
 * Checks a file's Authenticode signature through wintrust.dll and crypt32.dll, which are loaded
 * once from the system folder into a table of entry points shared by the whole process.
 * AuthenticodeFindingsOf holds the file open with read-only sharing and asks WinVerifyTrust for a
 * status. Only when that status is kTrustOk does it go on to read the signer certificate's common
 * names and whether the package lies inside the signature. CheckPackagePublisher hands these
 * findings to DecidePublisher, or hands it empty findings when the pin is empty.
 */
#include "update/win/Authenticode.h"

#include <windows.h>
// windows.h first: the crypto headers build on it.
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <vector>

#include "format/PeSignature.h"

namespace stub {

namespace {

using WinVerifyTrustFn = LONG(WINAPI*)(HWND, GUID*, LPVOID);
using CryptQueryObjectFn = BOOL(WINAPI*)(DWORD, const void*, DWORD, DWORD, DWORD, DWORD*, DWORD*, DWORD*, HCERTSTORE*,
                                         HCRYPTMSG*, const void**);
using CryptMsgGetParamFn = BOOL(WINAPI*)(HCRYPTMSG, DWORD, DWORD, void*, DWORD*);
using CryptMsgCloseFn = BOOL(WINAPI*)(HCRYPTMSG);
using CertFindCertificateInStoreFn = PCCERT_CONTEXT(WINAPI*)(HCERTSTORE, DWORD, DWORD, DWORD, const void*,
                                                             PCCERT_CONTEXT);
using CertFreeCertificateContextFn = BOOL(WINAPI*)(PCCERT_CONTEXT);
using CertCloseStoreFn = BOOL(WINAPI*)(HCERTSTORE, DWORD);
using CryptDecodeObjectExFn = BOOL(WINAPI*)(DWORD, LPCSTR, const BYTE*, DWORD, DWORD, PCRYPT_DECODE_PARA, void*,
                                            DWORD*);
using CertRDNValueToStrWFn = DWORD(WINAPI*)(DWORD, PCERT_RDN_VALUE_BLOB, LPWSTR, DWORD);

// The signed message and its certificates are queried, matched and decoded with both encodings
// combined.
constexpr DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;

// A DLL of the system folder, never one found next to the program or in the current
// folder: neither DLL is one of the system's known DLLs. Systems without the search flags
// get the full path, with the DLL's own imports looked up in its folder.
HMODULE LoadSystemLibrary(const char* name) {
  // ERROR_INVALID_PARAMETER marks a system that does not know the search flag. Any other failure
  // returns null at once, with no fallback.
  HMODULE module = LoadLibraryExA(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module || GetLastError() != ERROR_INVALID_PARAMETER) return module;
  char folder[MAX_PATH] = {};
  const UINT n = GetSystemDirectoryA(folder, MAX_PATH);
  // A result of MAX_PATH or more is the buffer size the path would need, so a truncated folder is
  // never used.
  if (n == 0 || n >= MAX_PATH) return nullptr;
  const std::string path = std::string(folder, n) + "\\" + name;
  return LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

template <typename Fn>
Fn Entry(HMODULE module, const char* name) {
  // A module that failed to load yields a null entry, and Complete() then reports the table as
  // unusable instead of a call through null. FARPROC goes through void* on its way to the typed
  // pointer.
  return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

// The entry points, looked up once; the libraries stay loaded until the process ends.
struct CryptoApi {
  WinVerifyTrustFn verifyTrust = nullptr;
  CryptQueryObjectFn queryObject = nullptr;
  CryptMsgGetParamFn msgGetParam = nullptr;
  CryptMsgCloseFn msgClose = nullptr;
  CertFindCertificateInStoreFn findCertificate = nullptr;
  CertFreeCertificateContextFn freeCertificate = nullptr;
  CertCloseStoreFn closeStore = nullptr;
  CryptDecodeObjectExFn decodeObject = nullptr;
  CertRDNValueToStrWFn valueToString = nullptr;

  // All nine entries must resolve; if even one is missing, AuthenticodeFindingsOf reports
  // kTrustCheckUnavailable without opening the file.
  bool Complete() const {
    return verifyTrust && queryObject && msgGetParam && msgClose && findCertificate && freeCertificate && closeStore &&
           decodeObject && valueToString;
  }
};

const CryptoApi& Api() {
  // The lambda runs once, on the first call. A failed load is therefore kept for the rest of the
  // process and never retried.
  static const CryptoApi api = [] {
    CryptoApi a;
    // crypt32 first: wintrust imports it, and then finds it loaded already.
    const HMODULE crypt32 = LoadSystemLibrary("crypt32.dll");
    const HMODULE wintrust = LoadSystemLibrary("wintrust.dll");
    a.verifyTrust = Entry<WinVerifyTrustFn>(wintrust, "WinVerifyTrust");
    a.queryObject = Entry<CryptQueryObjectFn>(crypt32, "CryptQueryObject");
    a.msgGetParam = Entry<CryptMsgGetParamFn>(crypt32, "CryptMsgGetParam");
    a.msgClose = Entry<CryptMsgCloseFn>(crypt32, "CryptMsgClose");
    a.findCertificate = Entry<CertFindCertificateInStoreFn>(crypt32, "CertFindCertificateInStore");
    a.freeCertificate = Entry<CertFreeCertificateContextFn>(crypt32, "CertFreeCertificateContext");
    a.closeStore = Entry<CertCloseStoreFn>(crypt32, "CertCloseStore");
    a.decodeObject = Entry<CryptDecodeObjectExFn>(crypt32, "CryptDecodeObjectEx");
    a.valueToString = Entry<CertRDNValueToStrWFn>(crypt32, "CertRDNValueToStrW");
    return a;
  }();
  return api;
}

// The path as the wide-character functions take it (a vector: std::wstring would bring
// its whole library instantiation into the stub).
std::vector<wchar_t> Wide(const std::string& text) {
  // With -1 as the length, n counts the terminator. If conversion fails, the vector holds a single
  // NUL, so data() is still a terminated (empty) path.
  const int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  std::vector<wchar_t> wide(n > 0 ? static_cast<std::size_t>(n) : 1, L'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), n);
  return wide;
}

LONG VerifyTrust(const CryptoApi& api, const wchar_t* path, HANDLE file) {
  WINTRUST_FILE_INFO fileInfo{};
  fileInfo.cbStruct = sizeof fileInfo;
  fileInfo.pcwszFilePath = path;
  fileInfo.hFile = file;
  WINTRUST_DATA data{};
  data.cbStruct = sizeof data;
  data.dwUIChoice = WTD_UI_NONE;
  data.fdwRevocationChecks = WTD_REVOKE_NONE;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &fileInfo;
  data.dwStateAction = WTD_STATEACTION_VERIFY;
  data.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL;  // no fetches from the network
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  // INVALID_HANDLE_VALUE as the window tells WinVerifyTrust that no interactive user is present.
  // The CLOSE call that follows releases the state left by VERIFY, and its own result is ignored.
  const LONG status = api.verifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  data.dwStateAction = WTD_STATEACTION_CLOSE;
  api.verifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  return status;
}

// A name value in UTF-8, the form in which the package keeps its publisher's name. An
// embedded NUL stays part of it, so "Name\0anything" never equals "Name".
std::string Utf8Value(const CryptoApi& api, CERT_RDN_ATTR& attribute) {
  // The size query counts the terminator, so n <= 1 means the value is empty.
  const DWORD n = api.valueToString(attribute.dwValueType, &attribute.Value, nullptr, 0);  // with the terminator
  if (n <= 1) return std::string();
  std::vector<wchar_t> wide(n, L'\0');
  const DWORD got = api.valueToString(attribute.dwValueType, &attribute.Value, wide.data(), n);
  // A count beyond the buffer is rejected. got - 1 drops only the final terminator, so a NUL
  // inside the value reaches the UTF-8 text.
  if (got <= 1 || got > n) return std::string();
  const int length = static_cast<int>(got - 1);
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return std::string();
  std::string text(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, &text[0], bytes, nullptr, nullptr);
  return text;
}

// Every common name of a certificate's subject.
std::vector<std::string> SubjectCommonNames(const CryptoApi& api, PCCERT_CONTEXT certificate) {
  std::vector<std::string> names;
  CERT_NAME_INFO* subject = nullptr;
  DWORD size = 0;
  // The subject is still in encoded form. CRYPT_DECODE_ALLOC_FLAG makes the decoder allocate the
  // result, which LocalFree releases below.
  const CERT_NAME_BLOB& blob = certificate->pCertInfo->Subject;
  if (!api.decodeObject(kEncoding, X509_NAME, blob.pbData, blob.cbData, CRYPT_DECODE_ALLOC_FLAG, nullptr, &subject,
                        &size) ||
      !subject)
    return names;
  for (DWORD r = 0; r < subject->cRDN; ++r) {
    const CERT_RDN& rdn = subject->rgRDN[r];
    for (DWORD a = 0; a < rdn.cRDNAttr; ++a) {
      CERT_RDN_ATTR& attribute = rdn.rgRDNAttr[a];
      // Only common-name attributes are kept. One whose value is empty or cannot be converted
      // still adds an empty string to the list.
      if (!attribute.pszObjId || lstrcmpA(attribute.pszObjId, szOID_COMMON_NAME) != 0) continue;
      names.push_back(Utf8Value(api, attribute));
    }
  }
  LocalFree(subject);
  return names;
}

// The signer certificate of the file's (first) embedded signature.
std::vector<std::string> SignerCommonNames(const CryptoApi& api, const wchar_t* path) {
  std::vector<std::string> names;
  DWORD encoding = 0, contentType = 0, formatType = 0;
  HCERTSTORE store = nullptr;
  HCRYPTMSG message = nullptr;
  // The signature is read again through the path, while the caller's handle keeps writers out. If
  // the query fails there is no store or message to close.
  if (!api.queryObject(CERT_QUERY_OBJECT_FILE, path, CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED_EMBED,
                       CERT_QUERY_FORMAT_FLAG_BINARY, 0, &encoding, &contentType, &formatType, &store, &message,
                       nullptr))
    return names;
  DWORD size = 0;
  // The size must cover at least a CMSG_SIGNER_INFO before the buffer is cast; index 0 selects the
  // first signer.
  if (api.msgGetParam(message, CMSG_SIGNER_INFO_PARAM, 0, nullptr, &size) && size >= sizeof(CMSG_SIGNER_INFO)) {
    std::vector<BYTE> buffer(size);
    if (api.msgGetParam(message, CMSG_SIGNER_INFO_PARAM, 0, buffer.data(), &size)) {
      const auto* signer = reinterpret_cast<const CMSG_SIGNER_INFO*>(buffer.data());
      CERT_INFO wanted{};
      wanted.Issuer = signer->Issuer;
      wanted.SerialNumber = signer->SerialNumber;
      // The signer certificate is looked up in the signature's own store, matched by the issuer
      // and serial number taken from the signer info.
      PCCERT_CONTEXT certificate = api.findCertificate(store, kEncoding, 0, CERT_FIND_SUBJECT_CERT, &wanted, nullptr);
      if (certificate) {
        names = SubjectCommonNames(api, certificate);
        api.freeCertificate(certificate);
      }
    }
  }
  // Both handles are released whether or not a certificate was found.
  api.msgClose(message);
  api.closeStore(store, 0);
  return names;
}

}  // namespace

AuthenticodeFindings AuthenticodeFindingsOf(const std::string& path) {
  AuthenticodeFindings found;
  const CryptoApi& api = Api();
  if (!api.Complete()) {
    // Nothing is opened in this case: trustStatus alone carries the result, and names and package
    // position keep their defaults.
    found.trustStatus = kTrustCheckUnavailable;
    return found;
  }
  // Shared for reading only: nobody can write, rename or delete the file meanwhile.
  HANDLE file =
      CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    // A file that cannot be opened ends the check with kTrustFileError.
    found.trustStatus = kTrustFileError;
    return found;
  }
  const std::vector<wchar_t> widePath = Wide(path);
  // The LONG status is kept as unsigned 32 bits, so negative HRESULT codes keep their bit pattern
  // for comparison with the kTrust constants.
  found.trustStatus = static_cast<std::uint32_t>(VerifyTrust(api, widePath.data(), file));
  // Signer names and the package position are read only for a file the system trusts; for any
  // other status they stay empty or default.
  if (found.trustStatus == kTrustOk) {
    found.signerCommonNames = SignerCommonNames(api, widePath.data());
    found.packageInsideSignature = pkg::PackageInsideSignature(path);
  }
  // The handle is closed only after every read of the file is done, so the file cannot change
  // between verification and reading its signer.
  CloseHandle(file);
  return found;
}

PublisherDecision CheckPackagePublisher(const std::string& pin, const std::string& packagePath) {
  // An empty pin is decided on empty findings, without loading the libraries or touching the
  // package.
  if (pin.empty()) return DecidePublisher(pin, AuthenticodeFindings());
  return DecidePublisher(pin, AuthenticodeFindingsOf(packagePath));
}

}  // namespace stub
