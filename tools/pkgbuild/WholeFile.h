#pragma once
#include <string>

namespace pkgbuild {

// Reads a whole file. Throws BuildError "cannot read WHAT PATH: REASON" (for
// example "cannot read stub setup.exe: No such file or directory").
std::string ReadWholeFile(const std::string& path, const std::string& what);

}  // namespace pkgbuild
