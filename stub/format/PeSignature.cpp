/*
 * Reads a PE image's headers to find the checksum field and the security data-directory entry, and
 * through that entry the certificate table, whose PKCS signed data ReadAuthenticodeSignedData
 * extracts. ReadPeSignatureLayout sets isPe once the security entry lies within the optional
 * header, and sets tableOffset and tableSize only when the table lies after the headers and inside
 * the file. PackageInsideSignature checks that a package, found through its trailer, ends at or
 * before the certificate table.
 */
#include "format/PeSignature.h"

#include "format/PackageReader.h"

namespace pkg {

namespace {

constexpr uint64_t kNewHeaderPointer = 0x3C;  // e_lfanew in the DOS header
constexpr uint32_t kFileHeaderSize = 20;      // the COFF header after "PE\0\0"
constexpr uint16_t kPe32Magic = 0x10B;
constexpr uint16_t kPe32PlusMagic = 0x20B;
constexpr uint32_t kChecksumField = 64;  // in the optional header, both kinds
constexpr uint32_t kSecurityEntry = 4;   // index in the data directory
constexpr uint16_t kCertificateRevision2 = 0x0200;
constexpr uint16_t kCertificateTypePkcs = 0x0002;
constexpr uint32_t kCertificateHeaderSize = 8;  // dwLength, wRevision, wCertificateType

bool ReadU16(PackageFile& file, uint64_t offset, uint16_t& value) {
  uint8_t b[2];
  if (!file.ReadExact(offset, b, 2)) return false;
  value = static_cast<uint16_t>(b[0] | b[1] << 8);
  return true;
}

}  // namespace

PeSignatureLayout ReadPeSignatureLayout(PackageFile& file) {
  PeSignatureLayout layout;
  uint8_t mz[2];
  uint32_t peOffset = 0, signature = 0;
  if (!file.ReadExact(0, mz, 2) || mz[0] != 'M' || mz[1] != 'Z') return layout;
  // The signature must be "PE" followed by two zero bytes, at the offset that e_lfanew gives.
  if (!file.ReadU32(kNewHeaderPointer, peOffset) || !file.ReadU32(peOffset, signature) || signature != 0x00004550)
    return layout;
  const uint64_t fileHeader = uint64_t(peOffset) + 4;
  const uint64_t optional = fileHeader + kFileHeaderSize;
  uint16_t optionalSize = 0, magic = 0;
  // The optional header's size is 16 bytes into the COFF header, and its magic is its first two
  // bytes.
  if (!ReadU16(file, fileHeader + 16, optionalSize) || !ReadU16(file, optional, magic)) return layout;
  uint32_t countField = 0, directory = 0;
  // Offsets count from the optional header's start; the entry count and the data directory lie 16
  // bytes further in in PE32+ than in PE32.
  if (magic == kPe32Magic) {
    countField = 92;
    directory = 96;
  } else if (magic == kPe32PlusMagic) {
    countField = 108;
    directory = 112;
  } else {
    return layout;
  }
  uint32_t entries = 0;
  // Each directory entry is 8 bytes, so the security entry ends at directory + 40, 136 in PE32;
  // the optional header must reach that far and list at least 5 entries.
  const uint32_t entryEnd = directory + (kSecurityEntry + 1) * 8;
  if (!file.ReadU32(optional + countField, entries) || entries <= kSecurityEntry || entryEnd > optionalSize)
    return layout;
  layout.isPe = true;
  layout.checksumOffset = optional + kChecksumField;
  layout.directoryOffset = optional + directory + kSecurityEntry * 8;
  uint32_t tableOffset = 0, tableSize = 0;
  if (!file.ReadU32(layout.directoryOffset, tableOffset) || !file.ReadU32(layout.directoryOffset + 4, tableSize))
    return layout;
  const uint64_t headersEnd = optional + optionalSize;
  // The security entry holds a file offset rather than an address, so it is checked against the
  // headers' end and the file size.
  if (tableOffset == 0 || tableSize == 0 || tableOffset < headersEnd || uint64_t(tableOffset) + tableSize > file.Size())
    return layout;
  layout.tableOffset = tableOffset;
  layout.tableSize = tableSize;
  return layout;
}

bool ReadAuthenticodeSignedData(PackageFile& file, const PeSignatureLayout& layout, std::string& signedData) {
  signedData.clear();
  if (!layout.HasTable() || layout.tableSize < kCertificateHeaderSize) return false;
  uint32_t length = 0;
  uint16_t revision = 0, type = 0;
  if (!file.ReadU32(layout.tableOffset, length) || !ReadU16(file, layout.tableOffset + 4, revision) ||
      !ReadU16(file, layout.tableOffset + 6, type))
    return false;
  // Only a revision 2 PKCS entry is accepted; dwLength counts its 8-byte header, so the signed
  // data are length - 8 bytes.
  if (revision != kCertificateRevision2 || type != kCertificateTypePkcs || length <= kCertificateHeaderSize ||
      length > layout.tableSize)
    return false;
  signedData.assign(length - kCertificateHeaderSize, '\0');
  return file.ReadExact(layout.tableOffset + kCertificateHeaderSize, &signedData[0], signedData.size());
}

bool PackageInsideSignature(const PeSignatureLayout& layout, uint64_t packageEnd) {
  return layout.HasTable() && packageEnd > 0 && packageEnd <= layout.tableOffset;
}

bool PackageInsideSignature(const std::string& path) {
  PackageFile file(path);
  const TrailerLocation location = FindTrailer(file);
  if (!location.IsPackage()) return false;
  return PackageInsideSignature(ReadPeSignatureLayout(file), location.packageEnd);
}

}  // namespace pkg
