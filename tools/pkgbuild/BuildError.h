#pragma once
#include <stdexcept>
#include <string>

namespace pkgbuild {

// A failure that stops a build or an inspection with a message for the user
// (exit code 1).
class BuildError : public std::runtime_error {
 public:
  explicit BuildError(const std::string& what) : std::runtime_error(what) {}
};

// A command line pkgbuild cannot follow: unknown option, missing or malformed
// value (exit code 2).
class UsageError : public BuildError {
 public:
  explicit UsageError(const std::string& what) : BuildError(what) {}
};

}  // namespace pkgbuild
