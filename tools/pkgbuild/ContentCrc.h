#pragma once
// pkgbuild keeps a CRC-32 of each volume's package bytes (from Start, or 0 in
// later volumes, up to the trailer) in the trailer's reserved bytes 20-23, marked
// by "CRC1" in bytes 24-27. The stub does not interpret them; `verify` uses them
// to find damage that the package checksum does not cover (it is only computed
// for volumes up to 51,200 bytes, and stored records carry no check of their own).
#include <cstdint>

#include "format/PackageFile.h"
#include "format/PackageFormat.h"

namespace pkgbuild {

void StoreContentCrc(pkg::PackageTrailer& trailer, uint32_t crc);
// False when the trailer carries no content CRC (another builder, or an older one).
bool ReadContentCrc(const pkg::PackageTrailer& trailer, uint32_t& crc);
// CRC-32 of the bytes [from, to) of a file; false when they cannot all be read.
bool ComputeContentCrc(pkg::PackageFile& file, uint64_t from, uint64_t to, uint32_t& crc);

}  // namespace pkgbuild
