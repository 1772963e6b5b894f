// The system's judgement of a file's Authenticode signature (WinVerifyTrust with the
// generic verify action, no user interface, no revocation check) and the common names of
// its signer's subject, in UTF-8. "wintrust.dll" and "crypt32.dll" are loaded at run time from the
// system folder only, on first use.
#pragma once
#include <string>

#include "update/PublisherCheck.h"

namespace stub {

// The file stays open for the check with no sharing but reading, so it cannot change
// between the verification and the reading of its signer. A file that cannot be opened
// reads as unsigned; missing system libraries give kTrustCheckUnavailable.
AuthenticodeFindings AuthenticodeFindingsOf(const std::string& path);

// The signature check of a package that the running package's update publisher must have
// signed (see TGFileInfo::UpdatePublisher); accepted at once when the pin is empty.
PublisherDecision CheckPackagePublisher(const std::string& pin, const std::string& packagePath);

}  // namespace stub
