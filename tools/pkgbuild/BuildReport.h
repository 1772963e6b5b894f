#pragma once
#include <ostream>

#include "BuildOptions.h"
#include "PackageWriter.h"

namespace pkgbuild {

// What build prints when it is done: a few lines for people, or with --json one
// object for scripts (files, records, volumes with their sizes and checks).
void PrintBuildText(const BuildResult& result, std::ostream& out);
void PrintBuildJson(const BuildResult& result, const BuildOptions& options, std::ostream& out);

}  // namespace pkgbuild
