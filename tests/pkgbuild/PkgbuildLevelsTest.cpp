/*
 * Checks pkgbuild's compression settings through the harness. One test builds the same sources at
 * several --level values: each result must read back identically and pass verify, and the highest
 * level must be clearly smaller than the lowest. The other test mixes random and text data to
 * check which records end up stored rather than compressed.
 */
#include <algorithm>
#include <iterator>

#include "PkgbuildHarness.h"

using namespace harness;

// Every level's output is a zlib stream that the stub's reader inflates (with
// zlib, as the stub does) back to the files.
TEST_F(PkgbuildTest, EveryLevelInflatesThroughTheStubsReader) {
  std::string structured;
  // Names cycling modulo 977, followed by 13 copies of one of seven byte values, give data that
  // compresses, but less trivially than Text.
  for (int i = 0; structured.size() < 200000; ++i)
    structured += "REC" + std::to_string(i % 977) + std::string(13, char(i % 7));
  // Names use backslashes because the reader reports them that way; the loop below turns them into
  // real subfolders.
  const std::map<std::string, std::string> files{{"docs\\readme.txt", Text(300000)},
                                                 {"data\\table.bin", structured},
                                                 {"data\\random.bin", RandomBytes(50000, 8)},
                                                 {"empty.txt", ""}};
  for (const auto& [name, content] : files) {
    std::string rel = name;
    std::replace(rel.begin(), rel.end(), '\\', '/');
    Source(rel, content);
  }
  uint64_t sizeAtLevel1 = 0, sizeAtLevel12 = 0;
  // Levels 6 and 9 also write sizeAtLevel12, but 12 runs last and overwrites it, so only levels 1
  // and 12 are compared.
  for (int level : {1, 6, 9, 12}) {
    SCOPED_TRACE(level);
    const std::string out = Path("out/l" + std::to_string(level) + ".exe");
    const Result r = Build(out, "--level " + std::to_string(level));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Extracted x = Extract({out});
    EXPECT_EQ(x.error, "");
    EXPECT_EQ(x.files, files);
    EXPECT_EQ(Pkgbuild("verify " + Quote(out)).exitCode, 0);
    (level == 1 ? sizeAtLevel1 : sizeAtLevel12) = ReadFile(out).size();
  }
  // Level 12 must be at least 5% smaller than level 1; multiplying before dividing keeps integer
  // precision.
  EXPECT_LT(sizeAtLevel12, sizeAtLevel1 * 95 / 100);
}

// Large records that do not compress are stored without a full attempt; the
// quick samples must not mistake partly compressible data for such a record.
TEST_F(PkgbuildTest, OnlyIncompressibleRecordsAreStored) {
  // 1 MiB of random data and 512 KiB of text. The mixed cases put random data and text at opposite
  // ends, or add a text tail after 900000 random bytes, so a sampler that reads only one end would
  // misjudge them.
  const std::string random = RandomBytes(1 << 20, 4), text = Text(1 << 19);
  struct Case {
    const char* name;
    std::string content;
    bool compressed;
  } cases[] = {
      {"random.bin", random, false},
      {"random-then-text.bin", random.substr(0, 1 << 19) + text, true},
      {"text-then-random.bin", text + random.substr(0, 1 << 19), true},
      {"random-with-text-tail.bin", random.substr(0, 900000) + Text(150000), true},
      {"small-random.bin", random.substr(0, 1000), false},
      {"small-text.txt", text.substr(0, 1000), true},
  };
  for (const auto& c : cases) Source(c.name, c.content);
  const std::string out = Path("out/p.exe");
  ASSERT_EQ(Build(out, "").exitCode, 0);
  const Extracted x = Extract({out});
  // Every case must give exactly one record; none is large enough to be cut into parts.
  ASSERT_EQ(x.records.size(), std::size(cases));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(x.files.at(c.name), c.content);
    for (const auto& rec : x.records) {
      if (rec.name == c.name) {
        EXPECT_EQ(rec.compressed, c.compressed);
      }
    }
  }
}
