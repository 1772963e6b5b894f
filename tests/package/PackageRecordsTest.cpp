/*
 * Checks how pkg::PackageRecordReader walks the file records that follow the header blocks up to
 * the trailer. The cases show a record as a 4-byte length followed by a body that is stored or
 * zlib-compressed, with L = 0 as an empty record. A body is a header line such as |name|date|
 * ended by a NUL, then the content. Next fills a PackageRecord and optionally the content, and
 * returns false at the end. An empty Error marks a clean end, while damage sets Damaged and an
 * error naming the offset of the record.
 */
#include <gtest/gtest.h>

#include "PackageFixture.h"
#include "format/PackageRecords.h"

using namespace fixture;

TEST(PackageRecords, StoredCompressedEmptyAndEngine) {
  TempDir dir;
  Package p;
  p.records.resize(4);
  // A '*' after the name marks the engine, and the text after it becomes engineArguments; the 5000
  // bytes must inflate back exactly.
  CompressedRecord(p.records[0], RecordData("setup.exe*/x /y", 1234, std::string(5000, 'e')));
  StoredRecord(p.records[1], RecordData("sub\\a.txt", 42, "abc"));
  AppendU32(p.records[2], 0);  // L = 0: empty stored record without header
  StoredRecord(p.records[3], RecordData("empty.txt", 1, ""));
  pkg::PackageRecordReader reader(dir.Write("p", p.Build()));

  pkg::PackageRecord r;
  std::string content;
  ASSERT_TRUE(reader.Next(r, &content));
  EXPECT_TRUE(r.compressed);
  EXPECT_TRUE(r.engine);
  EXPECT_EQ(r.name, "setup.exe");
  EXPECT_EQ(r.engineArguments, "/x /y");
  EXPECT_EQ(r.dosDateTime, 1234u);
  EXPECT_EQ(content, std::string(5000, 'e'));

  ASSERT_TRUE(reader.Next(r, &content));
  EXPECT_FALSE(r.compressed);
  EXPECT_FALSE(r.engine);
  EXPECT_EQ(r.name, "sub\\a.txt");
  EXPECT_EQ(content, "abc");

  ASSERT_TRUE(reader.Next(r, &content));
  // The length-0 record still counts as a record, but it has no header, so it makes no file.
  EXPECT_TRUE(r.headerMissing);
  EXPECT_EQ(r.storedLength, 0);

  ASSERT_TRUE(reader.Next(r, &content));
  EXPECT_EQ(r.name, "empty.txt");
  EXPECT_EQ(r.size, 0u);

  // The walk stops at the trailer with an empty Error, so reaching the end is not damage.
  EXPECT_FALSE(reader.Next(r));
  EXPECT_EQ(reader.Error(), "");
}

// Edges of the record format, with the one verdict the stub's extraction and the package
// builder's verify share: an error (damage) or the file the record makes.
TEST(PackageRecords, DamageStopsTheWalkWithAReason) {
  TempDir dir;
  Bytes compressed;
  CompressedRecord(compressed, RecordData("a", 1, std::string(3000, 'z')));
  // The first word is rewritten to the new body size, so a cut or extended zlib record fails in
  // inflation and not on its length.
  const auto withLength = [](Bytes b) {
    SetU32(b, 0, static_cast<uint32_t>(b.size() - 4));
    return b;
  };
  const auto stored = [](const std::string& data) {
    Bytes b;
    StoredRecord(b, data);
    return b;
  };
  const auto zlib = [](const std::string& data) {
    Bytes b;
    CompressedRecord(b, data);
    return b;
  };
  // longest has exactly kMaxHeaderLine bytes. "|" + longest + "|1|" is therefore 4 bytes over the
  // limit, and the 64 KiB case drops 4 'h' to land exactly on it.
  const std::string longest(pkg::PackageRecordReader::kMaxHeaderLine, 'h');
  struct Case {
    const char* what;
    Bytes record;
    const char* error;  // nullptr: a sound record
    const char* name;   // of a sound record; nullptr: it makes no file
  } cases[] = {
      {"length beyond the trailer",
       [] {
         Bytes b;
         // 0x00100000 claims 1048576 bytes while only 2 follow, and that number must appear in the
         // error.
         AppendU32(b, 0x00100000);
         Append(b, "xx");
         return b;
       }(),
       " claims 1048576 bytes beyond the end of the package", nullptr},
      {"negative length beyond the trailer",
       [] {
         Bytes b;
         // The top bit set is reported as 2147483648, so the length is taken as unsigned and not
         // as a negative value.
         AppendU32(b, 0x80000000u);
         return b;
       }(),
       " claims 2147483648 bytes beyond the end of the package", nullptr},
      {"zlib stream cut short", withLength(Bytes(compressed.begin(), compressed.end() - 10)), " is damaged", nullptr},
      {"not a zlib stream",
       [] {
         Bytes b;
         AppendU32(b, 6);
         Append(b, "garbag");
         return b;
       }(),
       " is damaged", nullptr},
      {"length word cut by the trailer", Bytes{1, 2}, " is cut off by the trailer", nullptr},
      {"bytes after the end of the zlib stream",
       [&] {
         Bytes b = compressed;
         b.push_back(0);
         return withLength(b);
       }(),
       " is damaged", nullptr},
      {"two zlib streams in one body",
       [&] {
         Bytes b = compressed;
         b.insert(b.end(), compressed.begin() + 4, compressed.end());
         return withLength(b);
       }(),
       " is damaged", nullptr},
      {"a header line longer than 64 KiB", stored("|" + longest + "|1|"), " is damaged", nullptr},
      {"stored data without a NUL: all header line, an empty file", stored("|nul-less.txt|5|"), nullptr,
       "nul-less.txt"},
      {"compressed data without a NUL: all header line, an empty file", zlib("|z.txt|5|"), nullptr, "z.txt"},
      {"a header line of 64 KiB",
       stored("|" + longest.substr(0, longest.size() - 4) + "|1|" + std::string(1, '\0') + "x"), nullptr, ""},
      {"data starting with a NUL: no file", stored(std::string(1, '\0') + "content"), nullptr, nullptr},
      {"L = 0: no file", Bytes{0, 0, 0, 0}, nullptr, nullptr},
  };
  // Each case is the package's only record. Errors must come from the first Next with the records'
  // start as offset, and a sound record must be followed by a clean end.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Package p;
    p.records = {c.record};
    pkg::PackageRecordReader reader(dir.Write("p", p.Build()));
    pkg::PackageRecord r;
    std::string content;
    const bool read = reader.Next(r, &content);
    if (c.error) {
      EXPECT_FALSE(read);
      EXPECT_TRUE(reader.Damaged());
      EXPECT_EQ(reader.Error(), "record at offset " + std::to_string(reader.RecordsStart()) + c.error);
      continue;
    }
    ASSERT_TRUE(read) << reader.Error();
    // headerMissing must be true exactly when the record makes no file; an empty expected name
    // means the name itself is not checked.
    EXPECT_EQ(r.headerMissing, c.name == nullptr);
    if (c.name && *c.name) {
      EXPECT_EQ(r.name, c.name);
    }
    EXPECT_EQ(r.size, content.size());
    EXPECT_FALSE(reader.Next(r));
    EXPECT_EQ(reader.Error(), "");
  }
}

TEST(PackageRecords, ContentLimitBoundsMemory) {
  TempDir dir;
  Package p;
  p.records.resize(1);
  CompressedRecord(p.records[0], RecordData("big", 1, std::string(1 << 20, 0)));
  pkg::PackageRecordReader reader(dir.Write("p", p.Build()));
  pkg::PackageRecord r;
  std::string content;
  // 1 MiB of zeros cannot be read with a 4096-byte limit. The test lets content grow to 4096 +
  // 65536 bytes before the reader stops.
  EXPECT_FALSE(reader.Next(r, &content, 4096));
  EXPECT_NE(reader.Error().find("more than 4096"), std::string::npos) << reader.Error();
  EXPECT_LE(content.size(), 4096u + 65536u);
}

TEST(PackageRecords, HeaderBlocksBeyondThreeAreSkipped) {
  TempDir dir;
  Package p;
  // Blocks four and five are skipped over, and the record after them is still found.
  p.trailer.HeaderCount = 5;
  p.blocks = {"|lang|", "|http://|a|b|t|0|", "|d|s|1|t|9|", "|four|", "|five|"};
  p.records.resize(1);
  StoredRecord(p.records[0], RecordData("a.txt", 1, "x"));
  pkg::PackageRecordReader reader(dir.Write("p", p.Build()));
  pkg::PackageRecord r;
  ASSERT_TRUE(reader.Next(r)) << reader.Error();
  EXPECT_EQ(r.name, "a.txt");
  EXPECT_FALSE(reader.Next(r));

  // A claimed fourth block that is not there ends the walk with an error.
  p.blocks.resize(3);
  p.records.clear();
  pkg::PackageRecordReader broken(dir.Write("q", p.Build()));
  EXPECT_FALSE(broken.Next(r));
  EXPECT_NE(broken.Error(), "");
}

// The records run up to the trailer, also when the trailer is shorter than 74 bytes.
TEST(PackageRecords, LastRecordBeforeAShortTrailerIsRead) {
  TempDir dir;
  Package p;
  p.records.resize(2);
  StoredRecord(p.records[0], RecordData("first.txt", 1, "1"));
  StoredRecord(p.records[1], RecordData("b", 2, "x"));  // 12 bytes
  Bytes b = p.Build();
  // Keeping 56 trailer bytes and adding the length 60 makes the trailer 60 bytes long. The records
  // must then end at end − 60, so the 12-byte record "b" is read whole.
  b.resize(b.size() - pkg::kTrailerSize + 56);  // the trailer's first 56 bytes and a length of 60
  AppendU32(b, 60);
  pkg::PackageRecordReader reader(dir.Write("p", b));
  ASSERT_TRUE(reader.IsOpen());
  pkg::PackageRecord r;
  std::string content;
  ASSERT_TRUE(reader.Next(r, &content)) << reader.Error();
  EXPECT_EQ(r.name, "first.txt");
  ASSERT_TRUE(reader.Next(r, &content)) << reader.Error();
  EXPECT_EQ(r.name, "b");
  EXPECT_EQ(content, "x");
  EXPECT_FALSE(reader.Next(r));
  EXPECT_EQ(reader.Error(), "");
}
