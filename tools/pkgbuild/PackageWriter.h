#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "BuildOptions.h"

namespace pkgbuild {

struct VolumeResult {
  std::string name;
  uint64_t size = 0;
  uint32_t checksum = 0;    // the trailer's Checksum (1234: not computed)
  uint32_t contentCrc = 0;  // CRC-32 of the package bytes before the trailer
};

struct BuildResult {
  std::vector<VolumeResult> volumes;  // in order
  uint64_t records = 0;               // file records in all volumes
  uint64_t files = 0;                 // source files packed
  uint64_t inputBytes = 0;
  uint64_t outputBytes = 0;
  bool movedPeHeader = false;
  bool strippedPackage = false;
};

// Builds a package (one file or a series of volumes). Either every volume is
// written completely or no output is left behind; failures throw BuildError.
BuildResult BuildPackage(const BuildOptions& options);

// Names of the volumes of OUT: "OUT", "OUT.002", ... or, when OUT ends with
// ".001", "BASE.001", "BASE.002", ...
std::string VolumeName(const std::string& out, int number);

}  // namespace pkgbuild
