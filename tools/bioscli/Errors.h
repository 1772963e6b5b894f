// What can end a bioscli command: a command line that cannot be followed
// (exit code 2), a BIOS service that failed or anything else that went wrong
// (exit code 1).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace bioscli {

class UsageError : public std::runtime_error {
 public:
  explicit UsageError(const std::string& what) : std::runtime_error(what) {}
};

class Failure : public std::runtime_error {
 public:
  explicit Failure(const std::string& what) : std::runtime_error(what) {}
};

// A library function that returned FALSE, with the error code it left and the
// signature of the BIOS service whose texts the code takes (kLibraryStatus
// where the code is the library's own, see Session.h).
class ServiceFailure : public Failure {
 public:
  ServiceFailure(const std::string& function, uint16_t errorCode, uint32_t signature);
  const std::string& Function() const { return function_; }
  uint16_t ErrorCode() const { return errorCode_; }
  // The text of the error code, e.g. "VRXNV: Token not found".
  const std::string& StatusText() const { return statusText_; }

 private:
  std::string function_;
  uint16_t errorCode_;
  std::string statusText_;
};

}  // namespace bioscli
