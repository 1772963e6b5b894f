#pragma once
// Reproducible builds: the same inputs and options give the same bytes on any
// machine and with any number of threads. Files are packed in name order, their
// times are taken in UTC (clamped to SOURCE_DATE_EPOCH when it is set), and the
// token's random values are derived from the inputs.
#include <cstdint>
#include <functional>
#include <string>

#include "BuildOptions.h"

namespace pkgbuild {

// FNV-1a, 64 bits: a digest that is the same on every machine.
class InputDigest {
 public:
  InputDigest& Add(const std::string& text);
  InputDigest& Add(uint64_t value);
  uint64_t Value() const { return hash_; }

 private:
  uint64_t hash_ = 14695981039346656037ull;
};

// A stream of bytes from a seed (SplitMix64), the same on every machine.
std::function<uint8_t()> DerivedBytes(uint64_t seed);

// The DOS date-time stored for a file modified at mtime (seconds since 1970).
uint32_t StoredDosDateTime(int64_t mtime, const BuildOptions& options);

}  // namespace pkgbuild
