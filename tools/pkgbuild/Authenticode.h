#pragma once
// The Authenticode signature of a package file, read with OpenSSL: the PKCS#7 SignedData
// in the program's certificate table, its signer, whether its digest matches the file and
// whether the package lies in the signed part. The signer's chain to a trusted root is not
// checked here: that is the business of the machine that runs the package.
#include <cstdint>
#include <string>
#include <vector>

namespace pkgbuild {

struct PackageSignature {
  bool hasTable = false;                       // the program names a certificate table
  bool isSigned = false;                       // a PKCS#7 SignedData could be read from it
  std::string error;                           // why a table holds no readable signature
  std::string signerSubject;                   // e.g. "CN=Kelp Software Ltd,O=Kelp"
  std::vector<std::string> signerCommonNames;  // every CN of the signer's subject (UTF-8)
  std::string digestAlgorithm;                 // e.g. "SHA256"
  bool digestMatches = false;                  // the file's digest is the signed one
  bool signatureValid = false;                 // the signer's signature over the signed digest verifies
  bool packageInside = false;                  // the package ends before the certificate table
  bool Sound() const { return isSigned && digestMatches && signatureValid; }
};

// Reads the signature of the file whose package ends at packageEnd (0: no package).
PackageSignature ReadPackageSignature(const std::string& path, uint64_t packageEnd);

// Problems of a package whose configuration names the update publisher pin: no signature,
// a signature of somebody else, a digest or signature that does not verify, a package
// outside the signed part. Empty when the pin is empty.
std::vector<std::string> PublisherProblems(const std::string& pin, const PackageSignature& signature);

}  // namespace pkgbuild
