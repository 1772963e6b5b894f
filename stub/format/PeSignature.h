#pragma once
// Where a Windows program keeps its Authenticode signature: the certificate table named by
// the security entry of the PE optional header's data directory. The digest of a signature
// covers the whole file except the header's checksum field, that entry and the table, so a
// package counts as signed only when it ends before the table begins.
#include <cstdint>
#include <string>

#include "format/PackageFile.h"

namespace pkg {

struct PeSignatureLayout {
  bool isPe = false;             // the PE headers could be read
  uint64_t checksumOffset = 0;   // the optional header's CheckSum field (4 bytes)
  uint64_t directoryOffset = 0;  // the security entry of the data directory (8 bytes)
  uint32_t tableOffset = 0;      // the certificate table: file offset and size, 0 when none
  uint32_t tableSize = 0;
  bool HasTable() const { return tableOffset != 0 && tableSize != 0; }
};

// Reads the PE headers (found through the DOS header's offset at 0x3C). A table that does
// not lie within the file, or that begins inside the headers, counts as none.
PeSignatureLayout ReadPeSignatureLayout(PackageFile& file);

// The PKCS#7 SignedData of the first certificate in the table (revision 2.0, type PKCS
// SignedData); false when the file carries none or its entry is damaged.
bool ReadAuthenticodeSignedData(PackageFile& file, const PeSignatureLayout& layout, std::string& signedData);

// Whether every byte of the package (up to packageEnd) lies before the certificate table,
// that is inside the part of the file a signature's digest covers.
bool PackageInsideSignature(const PeSignatureLayout& layout, uint64_t packageEnd);
// The same for a file: its package must be valid and the file must carry a table.
bool PackageInsideSignature(const std::string& path);

}  // namespace pkg
