// Whether a package that the agent or a download stub fetched was signed by the update
// publisher its own package names (configuration field 5). The system's Authenticode check
// (WinVerifyTrust) and the signer certificate are read by the platform binding; what they
// mean is decided here.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace stub {

// WinVerifyTrust results the decision tells apart; every other non-zero result is a
// signature the system does not accept (an untrusted root, an expired certificate, ...).
constexpr std::uint32_t kTrustOk = 0;
constexpr std::uint32_t kTrustNoSignature = 0x800B0100;      // TRUST_E_NOSIGNATURE
constexpr std::uint32_t kTrustSubjectUnknown = 0x800B0003;   // TRUST_E_SUBJECT_FORM_UNKNOWN: no program
constexpr std::uint32_t kTrustProviderUnknown = 0x800B0001;  // TRUST_E_PROVIDER_UNKNOWN
constexpr std::uint32_t kTrustBadDigest = 0x80096010;        // TRUST_E_BAD_DIGEST
constexpr std::uint32_t kTrustFileError = 0x80092003;        // CRYPT_E_FILE_ERROR: unreadable
// The binding could not run the check at all (wintrust.dll or crypt32.dll missing).
constexpr std::uint32_t kTrustCheckUnavailable = 0x8007007E;  // HRESULT of ERROR_MOD_NOT_FOUND

// What the platform found in a file.
struct AuthenticodeFindings {
  std::uint32_t trustStatus = kTrustNoSignature;  // WinVerifyTrust's result; 0: a valid signature
  std::vector<std::string> signerCommonNames;     // every common name of the signer's subject, UTF-8
  bool packageInsideSignature = false;            // the package ends before the certificate table
};

enum class PublisherVerdict {
  kNotPinned,         // the running package names no publisher: no check, today's behaviour
  kAccepted,          // signed, valid, by the named publisher
  kNoSignature,       // no Authenticode signature (or no program at all)
  kBadDigest,         // the file was changed after it was signed
  kNotTrusted,        // the system refuses the signature or could not check it
  kOtherPublisher,    // a valid signature of somebody else
  kOutsideSignature,  // the package lies (partly) in the unsigned part of the file
};

struct PublisherDecision {
  PublisherVerdict verdict = PublisherVerdict::kNotPinned;
  std::string reason;  // for the log and the error box; empty when accepted or not pinned
  bool Accepted() const { return verdict == PublisherVerdict::kNotPinned || verdict == PublisherVerdict::kAccepted; }
};

// The signer must carry exactly one common name, equal to the pin byte for byte (case and
// blanks count; both are UTF-8).
PublisherDecision DecidePublisher(const std::string& pin, const AuthenticodeFindings& found);

// The agent reports a refused package with a code of its own, beside the codes 0-6 of the
// update check.
constexpr int kPublisherRefusedCode = 7;
inline const char* kPublisherRefusedText = "Package signature refused";

}  // namespace stub
