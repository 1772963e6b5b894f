#pragma once
#include <ostream>
#include <string>

namespace pkgbuild {

// Prints what a package file holds, read with the stub's own reader. Returns the
// exit code: 0 for a sound package, 1 for a missing, damaged or invalid one.
int RunInspect(const std::string& path, bool json, std::ostream& out);

}  // namespace pkgbuild
