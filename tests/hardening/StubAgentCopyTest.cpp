// The agent copy that a download stub writes of itself: cut at the end of its package
// whatever follows it (a code signature of any length), marked as agent, or not written
// at all when the end pointer does not lead to a package.
#include <gtest/gtest.h>

#include "PackageFixture.h"
#include "format/PackageReader.h"
#include "core/StubAgentCopy.h"

namespace {

using fixture::Bytes;

enum class Pointer { None, AtPackageEnd, PastTheFile, IntoTheSignature };

struct StubFile {
  Bytes bytes;
  std::size_t packageEnd = 0;
  std::size_t trailerStart = 0;
};

// A download stub: an executable image (or not), its package with a trailer of the given
// stored length, then `signature` bytes, and the end pointer as asked.
StubFile MakeStub(bool image, std::uint32_t trailerLength, std::size_t signature, Pointer pointer,
                  std::uint32_t magic = pkg::kMagic) {
  fixture::Package package;
  package.trailer.Magic = magic;
  package.image = image ? fixture::Image(1024) : Bytes(1024, 'x');
  package.trailer.DownloadPackage = 1;
  package.trailer.InstallAgent = 1;
  StubFile stub;
  stub.bytes = package.Build();
  if (trailerLength != pkg::kTrailerSize) {  // a stored record of another length
    const Bytes record(stub.bytes.end() - 74, stub.bytes.end() - 4);
    stub.bytes.resize(stub.bytes.size() - 74);
    const std::size_t keep = std::min<std::size_t>(70, trailerLength - 4);
    stub.bytes.insert(stub.bytes.end(), record.begin(), record.begin() + static_cast<long>(keep));
    stub.bytes.resize(stub.bytes.size() + (trailerLength - 4 - keep), 0);
    fixture::AppendU32(stub.bytes, trailerLength);
  }
  stub.packageEnd = stub.bytes.size();
  stub.trailerStart = stub.packageEnd - trailerLength;
  for (std::size_t i = 0; i < signature; ++i) stub.bytes.push_back(static_cast<std::uint8_t>(0x30 + i % 7));
  std::uint32_t at = 0;
  if (pointer == Pointer::AtPackageEnd) at = static_cast<std::uint32_t>(stub.packageEnd);
  if (pointer == Pointer::PastTheFile) at = static_cast<std::uint32_t>(stub.bytes.size() + 1);
  if (pointer == Pointer::IntoTheSignature) at = static_cast<std::uint32_t>(stub.packageEnd + signature / 2);
  fixture::SetU32(stub.bytes, pkg::kPointerLowOffset, at);
  return stub;
}

TEST(StubAgentCopy, CutAtTheEndOfThePackageWhateverFollows) {
  const struct {
    const char* name;
    bool image;
    std::uint32_t trailerLength;
    std::size_t signature;
    Pointer pointer;
    bool written;
    std::uint32_t magic = pkg::kMagic;
  } cases[] = {
      {"unsigned, no pointer", true, 74, 0, Pointer::None, true},
      {"short signature", true, 74, 1500, Pointer::AtPackageEnd, true},
      {"signature just under 10,000 bytes", true, 74, 9999, Pointer::AtPackageEnd, true},
      {"signature of 10,000 bytes", true, 74, 10000, Pointer::AtPackageEnd, true},
      {"nested signatures, 40,000 bytes", true, 74, 40000, Pointer::AtPackageEnd, true},
      {"longer stored trailer", true, 80, 12000, Pointer::AtPackageEnd, true},
      {"no executable image: pointer not consulted", false, 74, 0, Pointer::PastTheFile, true},
      {"pointer past the file", true, 74, 12000, Pointer::PastTheFile, false},
      {"pointer into the signature (no Magic there)", true, 74, 12000, Pointer::IntoTheSignature, false},
      {"signature but no pointer", true, 74, 12000, Pointer::None, false},
      {"trailer too short to hold IsAgent", true, 70, 0, Pointer::AtPackageEnd, false},
      {"trailer at the pointer without the Magic", true, 74, 12000, Pointer::AtPackageEnd, false, 0x4A3B2C1C},
  };
  fixture::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const StubFile stub = MakeStub(c.image, c.trailerLength, c.signature, c.pointer, c.magic);
    pkg::PackageFile file(dir.Write("stub.exe", stub.bytes));
    const std::string copy = stub::StubAgentCopyBytes(file);
    if (!c.written) {
      EXPECT_EQ(copy, "");
      continue;
    }
    std::string expected(stub.bytes.begin(), stub.bytes.begin() + static_cast<long>(stub.packageEnd));
    expected[stub.trailerStart + 69] = 1;
    EXPECT_EQ(copy.size(), expected.size());
    EXPECT_TRUE(copy == expected);
    // The copy is a package of its own whose trailer says agent.
    pkg::PackageFile written(dir.Write("agent.exe", Bytes(copy.begin(), copy.end())));
    const pkg::TrailerLocation found = pkg::FindTrailer(written);
    EXPECT_TRUE(found.IsPackage());
    EXPECT_EQ(found.trailer.IsAgent, 1);
    EXPECT_EQ(found.trailer.InstallAgent, 1);
    EXPECT_EQ(found.packageEnd, copy.size());
  }
}

TEST(StubAgentCopy, NoFileNoCopy) {
  pkg::PackageFile missing("/nonexistent/stub.exe");
  EXPECT_EQ(stub::StubAgentCopyBytes(missing), "");
}

}  // namespace
