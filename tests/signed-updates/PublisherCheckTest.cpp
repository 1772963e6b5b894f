// The decision on a fetched package's signature: what the system said about it, who signed
// it and where the package lies, against the publisher the running package names.
#include <gtest/gtest.h>

#include "update/PublisherCheck.h"

namespace {

using stub::AuthenticodeFindings;
using stub::PublisherVerdict;

const char* kPin = "Kelp Software Ltd";

AuthenticodeFindings Found(std::uint32_t status, std::vector<std::string> names, bool inside = true) {
  AuthenticodeFindings f;
  f.trustStatus = status;
  f.signerCommonNames = std::move(names);
  f.packageInsideSignature = inside;
  return f;
}

TEST(PublisherCheck, DecisionTable) {
  const struct {
    const char* name;
    std::string pin;
    AuthenticodeFindings found;
    PublisherVerdict verdict;
    const char* reason;
  } cases[] = {
      // No publisher named: nothing is checked, whatever the file is.
      {"no pin, unsigned", "", Found(stub::kTrustNoSignature, {}), PublisherVerdict::kNotPinned, ""},
      {"no pin, tampered", "", Found(stub::kTrustBadDigest, {"B"}, false), PublisherVerdict::kNotPinned, ""},
      {"signed by the publisher", kPin, Found(0, {kPin}), PublisherVerdict::kAccepted, ""},
      {"unsigned", kPin, Found(stub::kTrustNoSignature, {}), PublisherVerdict::kNoSignature,
       "no Authenticode signature"},
      {"not a program", kPin, Found(stub::kTrustSubjectUnknown, {}), PublisherVerdict::kNoSignature,
       "no Authenticode signature"},
      {"unreadable", kPin, Found(stub::kTrustFileError, {}), PublisherVerdict::kNoSignature,
       "no Authenticode signature"},
      {"no provider", kPin, Found(stub::kTrustProviderUnknown, {}), PublisherVerdict::kNoSignature,
       "no Authenticode signature"},
      // A bad digest wins over the name, even the right one.
      {"changed after signing", kPin, Found(stub::kTrustBadDigest, {kPin}), PublisherVerdict::kBadDigest,
       "bad digest: the file was changed after it was signed"},
      {"untrusted root", kPin, Found(0x800B0109, {kPin}), PublisherVerdict::kNotTrusted,
       "the system does not accept the signature (0x800B0109)"},
      {"expired", kPin, Found(0x800B0101, {kPin}), PublisherVerdict::kNotTrusted,
       "the system does not accept the signature (0x800B0101)"},
      {"libraries missing", kPin, Found(stub::kTrustCheckUnavailable, {}), PublisherVerdict::kNotTrusted,
       "the signature could not be checked (0x8007007E)"},
      {"other publisher", kPin, Found(0, {"Forgers Inc"}), PublisherVerdict::kOtherPublisher,
       "other publisher: signed by \"Forgers Inc\", not by \"Kelp Software Ltd\""},
      // The name is compared exactly: case, blanks and a prefix all count.
      {"other case", kPin, Found(0, {"KELP SOFTWARE LTD"}), PublisherVerdict::kOtherPublisher,
       "signed by \"KELP SOFTWARE LTD\""},
      {"trailing blank", kPin, Found(0, {"Kelp Software Ltd "}), PublisherVerdict::kOtherPublisher,
       "signed by \"Kelp Software Ltd \""},
      {"longer name", kPin, Found(0, {"Kelp Software Ltd Evil"}), PublisherVerdict::kOtherPublisher, "Evil"},
      {"shorter name", kPin, Found(0, {"Kelp Software"}), PublisherVerdict::kOtherPublisher, "\"Kelp Software\""},
      // A subject must carry exactly one common name: a second one next to the right one
      // does not make a certificate the publisher's.
      {"two names", kPin, Found(0, {"Forgers Inc", kPin}), PublisherVerdict::kOtherPublisher,
       "signed by \"Forgers Inc\", \"Kelp Software Ltd\""},
      {"right name twice", kPin, Found(0, {kPin, kPin}), PublisherVerdict::kOtherPublisher, "signed by"},
      {"no common name", kPin, Found(0, {}), PublisherVerdict::kOtherPublisher, "signed by no common name"},
      // A NUL inside a certificate's name ends no comparison early.
      {"name with a NUL", kPin, Found(0, {std::string("Kelp Software Ltd\0.forgers", 26)}),
       PublisherVerdict::kOtherPublisher, "other publisher"},
      // Names beyond ASCII compare as the UTF-8 both are kept in.
      {"UTF-8 name", "K\xC3\xB6lp", Found(0, {"K\xC3\xB6lp"}), PublisherVerdict::kAccepted, ""},
      {"other UTF-8 name", "K\xC3\xB6lp", Found(0, {"Ko\xCC\x88lp"}), PublisherVerdict::kOtherPublisher, "other"},
      // A valid signature of the publisher over a file whose package lies behind the
      // certificate table signs nothing of the package.
      {"package outside", kPin, Found(0, {kPin}, false), PublisherVerdict::kOutsideSignature,
       "the package lies outside the signed part of the file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const stub::PublisherDecision d = stub::DecidePublisher(c.pin, c.found);
    EXPECT_EQ(d.verdict, c.verdict);
    EXPECT_EQ(d.Accepted(), c.verdict == PublisherVerdict::kNotPinned || c.verdict == PublisherVerdict::kAccepted);
    if (*c.reason == '\0')
      EXPECT_EQ(d.reason, "");
    else
      EXPECT_NE(d.reason.find(c.reason), std::string::npos) << d.reason;
  }
}

}  // namespace
