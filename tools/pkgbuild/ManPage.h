#pragma once
#include <string>

// pkgbuild(1), written from the option table: every option under its command, with
// its description-file key.
std::string PkgbuildManPage();
