// A transfer's body collected in memory up to a limit. The stub ends on a failed
// allocation (it has no exceptions), so the body never grows by an allocation that has
// not been seen to succeed: more memory than can be had is a failed transfer, not the end
// of the process.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace stub {

class BoundedBody {
 public:
  enum Result { kAppended, kOverLimit, kOutOfMemory };
  // Whether a block of this many bytes can be allocated now.
  using AllocationProbe = bool (*)(std::size_t bytes);

  // body receives the data; limit is the most it may hold.
  BoundedBody(std::string& body, std::uint64_t limit, AllocationProbe probe = nullptr);

  // Appends n bytes; on kOverLimit or kOutOfMemory the body stays as it was.
  Result Append(const char* data, std::size_t n);
  // Makes room for an announced length (kept within the limit); false without memory.
  bool Reserve(std::uint64_t bytes);

 private:
  bool Grow(std::size_t capacity);

  std::string& body_;
  std::uint64_t limit_;
  AllocationProbe probe_;
};

}  // namespace stub
