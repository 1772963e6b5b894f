/*
 * Builds the agent copy in memory. It finds the trailer, reads the file from byte 0 up to the
 * package end, and sets the trailer's IsAgent byte to 1.
 */
#include "core/StubAgentCopy.h"

#include "format/PackageFormat.h"
#include "format/PackageReader.h"

namespace stub {

namespace {

constexpr std::uint64_t kIsAgentOffset = 69;  // of the trailer's first byte

}  // namespace

std::string StubAgentCopyBytes(pkg::PackageFile& file) {
  const pkg::TrailerLocation found = pkg::FindTrailer(file);
  if (!found.IsPackage() || found.trailer.TrailerLength < pkg::kTrailerSize || found.packageEnd > kMaxStubAgentCopy)
    return std::string();
  std::string bytes(static_cast<std::size_t>(found.packageEnd), '\0');
  if (!file.ReadExact(0, &bytes[0], bytes.size())) return std::string();
  // The byte is set only in the copy in memory, never in the stub's own file.
  bytes[static_cast<std::size_t>(found.offset + kIsAgentOffset)] = 1;
  return bytes;
}

}  // namespace stub
