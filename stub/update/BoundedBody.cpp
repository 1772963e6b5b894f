#include "update/BoundedBody.h"

#include <cstdlib>

namespace stub {

namespace {

// Tries the allocation with malloc, which reports failure instead of ending the process,
// and gives the block back at once: the string's own allocation of the same size follows
// directly on this single thread.
bool MallocProbe(std::size_t bytes) {
  void* block = std::malloc(bytes);
  std::free(block);
  return block != nullptr;
}

}  // namespace

BoundedBody::BoundedBody(std::string& body, std::uint64_t limit, AllocationProbe probe)
    : body_(body), limit_(limit), probe_(probe ? probe : MallocProbe) {}

bool BoundedBody::Grow(std::size_t capacity) {
  if (capacity <= body_.capacity()) return true;
  if (!probe_(capacity + 1)) return false;  // + the terminating NUL
  // A string may take more than it is asked for when it grows (twice its capacity); an
  // empty one takes what it is asked for, so the probed size is the size allocated.
  std::string grown;
  grown.reserve(capacity);
  grown.append(body_);
  body_.swap(grown);
  return true;
}

bool BoundedBody::Reserve(std::uint64_t bytes) {
  const std::uint64_t wanted = bytes < limit_ ? bytes : limit_;
  if (wanted > body_.max_size()) return false;
  return Grow(static_cast<std::size_t>(wanted));
}

BoundedBody::Result BoundedBody::Append(const char* data, std::size_t n) {
  const std::uint64_t size = body_.size();
  if (n > limit_ || size > limit_ - n) return kOverLimit;
  const std::uint64_t needed = size + n;
  if (needed > body_.max_size()) return kOutOfMemory;
  if (needed > body_.capacity()) {
    // Double the capacity (fewer copies), but never beyond the limit or the string's reach.
    std::uint64_t capacity = static_cast<std::uint64_t>(body_.capacity()) * 2;
    if (capacity < needed) capacity = needed;
    if (capacity > limit_) capacity = limit_;
    if (capacity > body_.max_size()) capacity = body_.max_size();
    if (!Grow(static_cast<std::size_t>(capacity)) && !Grow(static_cast<std::size_t>(needed))) return kOutOfMemory;
  }
  body_.append(data, n);
  return kAppended;
}

}  // namespace stub
