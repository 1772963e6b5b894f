#pragma once
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace pkgbuild {

// What `pkgbuild verify` found in a package and its further volumes.
struct VerifyReport {
  std::vector<std::string> volumes;   // one summary line each
  std::vector<std::string> problems;  // empty for a sound package
  uint64_t records = 0;
  // False when the setup stub itself refuses the package or finds nothing to extract: a
  // volume that cannot be read or holds no package, a damaged header block or record, a
  // wrong checksum. The other problems (tokens, the record count, the content CRC,
  // volumes of different packages) are checks of the builder's own that the stub does not
  // make.
  bool extractable = true;
  bool Sound() const { return problems.empty(); }
};

// Reads every volume with the stub's reader, inflates every record, and checks
// the checksums, the content CRCs, the tokens, the record count and that the
// volumes belong together.
VerifyReport VerifyPackage(const std::string& path);
// Prints the report; returns 0 for a sound package and 1 otherwise.
int RunVerify(const std::string& path, std::ostream& out);

}  // namespace pkgbuild
