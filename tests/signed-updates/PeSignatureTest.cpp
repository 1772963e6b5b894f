// Finding a program's certificate table and telling whether a package lies in the part of
// the file a signature covers, on hand-made program headers.
#include <gtest/gtest.h>

#include "PackageFixture.h"
#include "format/PackageReader.h"
#include "format/PeSignature.h"

using namespace fixture;

namespace {

constexpr uint32_t kPeAt = 256;  // where pkgbuild puts the PE header
constexpr uint16_t kPe32 = 0x10B, kPe32Plus = 0x20B;

void SetU16(Bytes& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}

// "MZ", the PE header at peAt with an optional header of the given kind, 16 directory
// entries, and room up to size.
Bytes Program(uint16_t magic = kPe32, uint32_t peAt = kPeAt, size_t size = 1024) {
  Bytes b(size, 0);
  b[0] = 'M';
  b[1] = 'Z';
  SetU32(b, 0x3C, peAt);
  b[peAt] = 'P';
  b[peAt + 1] = 'E';
  const size_t optional = peAt + 24;
  SetU16(b, peAt + 4 + 16, magic == kPe32 ? 224 : 240);
  SetU16(b, optional, magic);
  SetU32(b, optional + (magic == kPe32 ? 92 : 108), 16);
  return b;
}

size_t SecurityEntry(const Bytes& b) {
  const uint32_t peAt = pkg::GetU32(&b[0x3C]);
  const uint16_t magic = uint16_t(b[peAt + 24] | b[peAt + 25] << 8);
  return peAt + 24 + (magic == kPe32 ? 96 : 112) + 4 * 8;
}

// A certificate table entry (WIN_CERTIFICATE) holding data, padded to eight bytes.
Bytes Certificate(const std::string& data, uint16_t revision = 0x200, uint16_t type = 2) {
  Bytes b;
  AppendU32(b, static_cast<uint32_t>(8 + data.size()));
  b.push_back(uint8_t(revision));
  b.push_back(uint8_t(revision >> 8));
  b.push_back(uint8_t(type));
  b.push_back(uint8_t(type >> 8));
  Append(b, data);
  while (b.size() % 8) b.push_back(0);
  return b;
}

// Appends the table and names it in the security entry.
void AddTable(Bytes& file, const Bytes& table) {
  const size_t at = file.size();
  file.insert(file.end(), table.begin(), table.end());
  SetU32(file, SecurityEntry(file), static_cast<uint32_t>(at));
  SetU32(file, SecurityEntry(file) + 4, static_cast<uint32_t>(table.size()));
}

pkg::PeSignatureLayout LayoutOf(const TempDir& dir, const Bytes& bytes) {
  pkg::PackageFile file(dir.Write("p.exe", bytes));
  return pkg::ReadPeSignatureLayout(file);
}

}  // namespace

TEST(PeSignature, LayoutOfTheHeaders) {
  TempDir dir;
  const Bytes table = Certificate("signed data");
  const auto with = [&](Bytes b) {
    AddTable(b, table);
    return b;
  };
  const auto changed = [&](Bytes b, size_t at, uint32_t value) {
    SetU32(b, at, value);
    return b;
  };
  const Bytes pe32 = with(Program(kPe32));
  const Bytes plus = with(Program(kPe32Plus, 0x80));
  const size_t entry32 = SecurityEntry(pe32);
  const struct {
    const char* name;
    Bytes file;
    bool isPe;
    uint64_t checksum, directory;
    uint32_t tableOffset;
  } cases[] = {
      {"PE32", pe32, true, kPeAt + 24 + 64, kPeAt + 24 + 96 + 32, 1024},
      {"PE32+ at 0x80", plus, true, 0x80 + 24 + 64, 0x80 + 24 + 112 + 32, 1024},
      {"no table", Program(), true, kPeAt + 24 + 64, kPeAt + 24 + 128, 0},
      {"table runs past the end", changed(pe32, entry32 + 4, uint32_t(table.size() + 1)), true, kPeAt + 88, kPeAt + 152,
       0},
      {"table inside the headers", changed(pe32, entry32, 300), true, kPeAt + 88, kPeAt + 152, 0},
      {"table of size 0", changed(pe32, entry32 + 4, 0), true, kPeAt + 88, kPeAt + 152, 0},
      {"four directory entries", changed(pe32, kPeAt + 24 + 92, 4), false, 0, 0, 0},
      {"optional header too short",
       [&] {
         Bytes b = pe32;
         b[kPeAt + 20] = 100;
         b[kPeAt + 21] = 0;
         return b;
       }(),
       false, 0, 0, 0},
      {"unknown optional header", changed(pe32, kPeAt + 24, 0x107), false, 0, 0, 0},
      {"no PE signature", changed(pe32, kPeAt, 0x4551), false, 0, 0, 0},
      {"PE header beyond the file", changed(pe32, 0x3C, 0x7FFFFFF0), false, 0, 0, 0},
      {"not MZ", changed(pe32, 0, 0x5A4E), false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const pkg::PeSignatureLayout layout = LayoutOf(dir, c.file);
    EXPECT_EQ(layout.isPe, c.isPe);
    EXPECT_EQ(layout.checksumOffset, c.checksum);
    EXPECT_EQ(layout.directoryOffset, c.directory);
    EXPECT_EQ(layout.tableOffset, c.tableOffset);
    EXPECT_EQ(layout.HasTable(), c.tableOffset != 0);
    if (c.tableOffset) {
      EXPECT_EQ(layout.tableSize, table.size());
    }
  }
}

TEST(PeSignature, SignedDataOfTheFirstCertificate) {
  TempDir dir;
  const struct {
    const char* name;
    Bytes table;
    bool found;
  } cases[] = {
      {"PKCS#7, revision 2.0", Certificate("0123456789"), true},
      {"revision 1.0", Certificate("0123456789", 0x100), false},
      {"X.509 type", Certificate("0123456789", 0x200, 1), false},
      {"empty", Certificate(""), false},
      {"length beyond the table",
       [] {
         Bytes b = Certificate("0123456789");
         SetU32(b, 0, static_cast<uint32_t>(b.size() + 1));
         return b;
       }(),
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file = Program();
    AddTable(file, c.table);
    pkg::PackageFile f(dir.Write("s.exe", file));
    std::string data = "left over";
    EXPECT_EQ(pkg::ReadAuthenticodeSignedData(f, pkg::ReadPeSignatureLayout(f), data), c.found);
    EXPECT_EQ(data, c.found ? "0123456789" : "");
  }
}

TEST(PeSignature, PackageMustEndBeforeTheCertificateTable) {
  TempDir dir;
  Package p;
  p.image = Program();
  p.records.emplace_back();
  StoredRecord(p.records.back(), RecordData("setup.exe", 7, "engine"));
  const Bytes package = p.Build();

  // As signed: the package, the end pointer at its end, the table behind it.
  Bytes signedFile = package;
  SetU32(signedFile, 252, static_cast<uint32_t>(package.size()));
  AddTable(signedFile, Certificate("signature"));

  // A signed program that carries no package of its own (pointer unset), with a package
  // hidden in its certificate table, where no digest reaches: the reader finds that
  // package's trailer at the end of the file.
  Bytes smuggled = Program();
  AddTable(smuggled, [&] {
    Bytes t = Certificate("signature");
    Package inner;
    inner.image.clear();
    const Bytes hidden = inner.Build();
    t.insert(t.end(), hidden.begin(), hidden.end());
    return t;
  }());

  // The pointer of a package that ends inside the table.
  Bytes overlapping = signedFile;
  SetU32(overlapping, SecurityEntry(overlapping), static_cast<uint32_t>(package.size() - 10));

  const struct {
    const char* name;
    Bytes file;
    bool inside;
  } cases[] = {
      {"package before the table", signedFile, true},
      {"unsigned package", package, false},
      {"package in the table", smuggled, false},
      {"package reaching into the table", overlapping, false},
      {"no package", Program(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.Write("f.exe", c.file);
    // Every package here is found by the reader; only where it lies differs.
    if (c.file.size() > 1024) {
      EXPECT_TRUE(pkg::FindTrailer(path).IsPackage());
    }
    EXPECT_EQ(pkg::PackageInsideSignature(path), c.inside);
  }
  EXPECT_FALSE(pkg::PackageInsideSignature(dir.Path() + "/missing.exe"));
}
