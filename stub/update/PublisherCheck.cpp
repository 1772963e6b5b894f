/*
 * Turns the platform's Authenticode findings into a verdict and a readable reason. An empty pin
 * skips the check; otherwise the trust status is judged first, then the signer's common names, and
 * last whether the package lies inside the signed bytes.
 */
#include "update/PublisherCheck.h"

#include "util/NumberText.h"

namespace stub {

namespace {

std::string Hex(std::uint32_t value) { return "0x" + HexText(value, 8); }

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

PublisherDecision Refused(PublisherVerdict verdict, std::string reason) { return {verdict, std::move(reason)}; }

}  // namespace

PublisherDecision DecidePublisher(const std::string& pin, const AuthenticodeFindings& found) {
  using V = PublisherVerdict;
  if (pin.empty()) return {V::kNotPinned, std::string()};
  // Statuses without a case of their own, including any unknown code, fall to default and are
  // refused as not trusted.
  switch (found.trustStatus) {
    case kTrustOk:
      break;
    case kTrustNoSignature:
    case kTrustSubjectUnknown:
    case kTrustProviderUnknown:
    case kTrustFileError:
      return Refused(V::kNoSignature, "no Authenticode signature");
    case kTrustBadDigest:
      return Refused(V::kBadDigest, "bad digest: the file was changed after it was signed");
    case kTrustCheckUnavailable:
      return Refused(V::kNotTrusted, "the signature could not be checked (" + Hex(found.trustStatus) + ")");
    default:
      return Refused(V::kNotTrusted, "the system does not accept the signature (" + Hex(found.trustStatus) + ")");
  }
  const std::vector<std::string>& names = found.signerCommonNames;
  // A signer with two names is refused even when one of them equals the pin.
  if (names.size() != 1 || names[0] != pin) {
    std::string signer;
    // Names are quoted and joined with ", ", giving for example "A", "B".
    for (const std::string& name : names) signer += (signer.empty() ? "" : ", ") + Quoted(name);
    return Refused(V::kOtherPublisher, "other publisher: signed by " + (signer.empty() ? "no common name" : signer) +
                                           ", not by " + Quoted(pin));
  }
  // The signature is sound, but only the bytes before the certificate table are signed.
  if (!found.packageInsideSignature)
    return Refused(V::kOutsideSignature, "the package lies outside the signed part of the file");
  return {V::kAccepted, std::string()};
}

}  // namespace stub
