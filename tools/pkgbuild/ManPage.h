#pragma once
#include <string>

namespace pkgbuild {

// pkgbuild(1), written from the option table: every option under its command, with
// its description-file key.
std::string PkgbuildManPage();

}  // namespace pkgbuild
