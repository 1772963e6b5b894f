/*
 * Keeps builds repeatable with a FNV-1a digest of the inputs, a SplitMix64 byte stream seeded from
 * a value, and file times taken in UTC and clamped to the source date.
 */
#include "Reproducible.h"

#include <algorithm>
#include <memory>

#include "DosTime.h"

namespace pkgbuild {

InputDigest& InputDigest::Add(const std::string& text) {
  Add(static_cast<uint64_t>(text.size()));  // keeps "ab"+"c" apart from "a"+"bc"
  for (unsigned char c : text) {
    hash_ ^= c;
    hash_ *= 1099511628211ull;
  }
  return *this;
}

InputDigest& InputDigest::Add(uint64_t value) {
  // The value is fed one byte at a time, least significant first, so the digest does not depend on
  // the machine's byte order.
  for (int i = 0; i < 8; ++i) {
    hash_ ^= (value >> (8 * i)) & 0xFF;
    hash_ *= 1099511628211ull;
  }
  return *this;
}

std::function<uint8_t()> DerivedBytes(uint64_t seed) {
  // Held in a shared_ptr, so copies of the returned function advance one shared sequence.
  auto state = std::make_shared<uint64_t>(seed);
  return [state] {
    uint64_t z = (*state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    // Only the top byte of each 64-bit output is returned.
    return static_cast<uint8_t>((z ^ (z >> 31)) >> 56);
  };
}

uint32_t StoredDosDateTime(int64_t mtime, const BuildOptions& o) {
  if (!o.reproducible) return ToDosDateTime(static_cast<std::time_t>(mtime), false);
  // Only times later than the source date are pulled back to it.
  if (o.hasSourceDate) mtime = std::min(mtime, o.sourceDate);
  return ToDosDateTime(static_cast<std::time_t>(mtime), true);
}

}  // namespace pkgbuild
