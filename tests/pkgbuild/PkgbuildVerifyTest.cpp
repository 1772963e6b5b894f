/*
 * Runs the pkgbuild tool's verify command on packages it has just built, and checks the exit code
 * and the report text. The fixture adds three sources: a tiny engine file, a long text that the
 * builder keeps as a compressed record, and random bytes that stay a stored record. One test
 * expects intact single-file and multi-volume packages to pass. Another applies a table of
 * byte-level damages, each to a fresh copy of one good package, and expects exit code 1 with
 * messages that name the record and the offset. The last test swaps, deletes and truncates the
 * third volume of a series.
 */
#include <functional>

#include "PackageWriter.h"
#include "PkgbuildHarness.h"

using namespace harness;
using namespace pkgbuild;

class VerifyTest : public PkgbuildTest {
 protected:
  void SetUp() override {
    PkgbuildTest::SetUp();
    Source("setup.exe", "engine");
    Source("text.txt", Text(150000));             // a compressed record
    Source("random.bin", RandomBytes(90000, 3));  // a stored record
  }
  Result Verify(const std::string& file) { return Pkgbuild("verify " + Quote(file)); }
};

TEST_F(VerifyTest, SoundPackagesPass) {
  ASSERT_EQ(Build(Path("out/big.exe"), "--engine setup.exe").exitCode, 0);
  ASSERT_EQ(Build(Path("out/vol.exe"), "--volume-size 40000").exitCode, 0);
  Result r = Verify(Path("out/big.exe"));
  EXPECT_EQ(r.exitCode, 0) << r.out;
  // The single-file package holds the engine plus two sources, so it should report one volume and
  // three records. It should also say its checksum was not computed, which the small package at
  // the end of the damage test contrasts with.
  EXPECT_NE(r.out.find("sound: 1 volume, 3 records"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("checksum not computed"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("content CRC-32 0x"), std::string::npos) << r.out;
  r = Verify(Path("out/vol.exe"));
  EXPECT_EQ(r.exitCode, 0) << r.out;
  int volumes = 0;
  while (Exists(VolumeName(Path("out/vol.exe"), volumes + 1))) ++volumes;
  ASSERT_GE(volumes, 3);
  EXPECT_NE(r.out.find("sound: " + std::to_string(volumes) + " volumes, "), std::string::npos) << r.out;
  // Volumes of at most 40000 bytes are small enough for a real checksum, so the multi-volume
  // report must not say it skipped one.
  EXPECT_EQ(r.out.find("checksum not computed"), std::string::npos) << r.out;
}

TEST_F(VerifyTest, DamageIsReportedWithRecordAndOffset) {
  const std::string good = Path("out/good.exe");
  ASSERT_EQ(Build(good, "--engine setup.exe --token s3cret").exitCode, 0);
  const Extracted x = Extract({good});
  ASSERT_EQ(x.records.size(), 3u);
  const pkg::PackageRecord& text = x.records[2];  // setup.exe, random.bin, text.txt
  const pkg::PackageRecord& random = x.records[1];
  // These two asserts ensure the damage cases below really hit one compressed record and one
  // stored record.
  ASSERT_TRUE(text.compressed);
  ASSERT_FALSE(random.compressed);
  const stub::TGFileInfo& info = x.volumes[0];
  const std::string bytes = ReadFile(good);
  // Byte position of the token's text in the file; the damaged-token case overwrites a character 7
  // bytes into it.
  const size_t token = bytes.find(info.Token(false));
  const std::string crcChanged = "have the CRC-32";
  const std::string start = std::to_string(info.Start()), trailer = std::to_string(info.TrailerOffset());

  // Each case has a label, a function that alters a copy of the package bytes in place, and texts
  // that must all appear in the report. Record offsets get 4 added, which steps past the 32-bit
  // length that the zlib case rewrites at the record's offset.
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    std::vector<std::string> messages;
  } cases[] = {
      {"bit flip in a compressed record",
       [&](std::string& b) { b[text.offset + 4 + 500] ^= 0x10; },
       {"record 3: record at offset " + std::to_string(text.offset) + " is damaged", crcChanged}},
      {"bit flip in a stored record",
       [&](std::string& b) { b[random.offset + 4 + 4000] ^= 0x01; },
       {"the bytes from offset " + start + " to " + trailer + " have the CRC-32"}},
      {"record length beyond the package",
       [&](std::string& b) { b[random.offset + 3] = 0x3F; },
       {"record 2: record at offset " + std::to_string(random.offset) + " claims"}},
      {"truncated",
       [&](std::string& b) { b.resize(b.size() - 1000); },
       {"cut short: the package ends at offset " + std::to_string(bytes.size())}},
      {"damaged token",
       [&](std::string& b) { b[token + 7] = 'z'; },
       {"the configuration block's token", "is not a scrambled token", crcChanged}},
      // Someone passes off a package the stub refuses: a byte after the last record's zlib
      // stream, the end pointer moved past it and the content CRC taken out.
      {"bytes after a record's zlib stream",
       [&](std::string& b) {
         // One zero byte goes right after the record's body (offset + 4 + stored length). The
         // length field is then grown by one, the value at byte 252 is set to the new file size,
         // and 8 trailer bytes are zeroed, as the case comment describes. The expected report
         // therefore blames record 3 itself.
         const size_t bodyEnd = static_cast<size_t>(text.offset) + 4 + static_cast<size_t>(text.storedLength);
         b.insert(bodyEnd, 1, '\0');
         pkg::PutU32(reinterpret_cast<uint8_t*>(&b[text.offset]), static_cast<uint32_t>(text.storedLength + 1));
         pkg::PutU32(reinterpret_cast<uint8_t*>(&b[252]), static_cast<uint32_t>(b.size()));
         b.replace(static_cast<size_t>(info.TrailerOffset()) + 1 + 20, 8, 8, '\0');
       },
       {"record 3: record at offset " + std::to_string(text.offset) + " is damaged"}},
      {"wrong FilesCount",
       [&](std::string& b) { b[info.TrailerOffset() + 8] = 4; },
       {"FilesCount says 4 records, the package holds 3"}},
  };
  // Every case starts again from the intact bytes and overwrites the same bad.exe, so damage never
  // accumulates across cases.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string damaged = bytes;
    c.damage(damaged);
    WriteAt(Path("out/bad.exe"), damaged);
    const Result r = Verify(Path("out/bad.exe"));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("damaged: "), std::string::npos) << r.out;
    // Every listed message must occur somewhere in the output; their order is not checked.
    for (const auto& m : c.messages) EXPECT_NE(r.out.find(m), std::string::npos) << m << "\n" << r.out;
  }

  // A small package carries a real checksum, which catches a flip as well.
  const std::string small = Path("out/small.exe");
  // Shrinking the sources to one byte and 3000 characters before rebuilding gives a package small
  // enough for a real checksum. A bit flipped 20 bytes past the start of its records must then be
  // caught by that checksum.
  Source("random.bin", "r");
  Source("text.txt", Text(3000));
  ASSERT_EQ(Build(small, "").exitCode, 0);
  std::string b = ReadFile(small);
  b[stub::TGFileInfo(small).RecordsOffset() + 20] ^= 0x04;
  WriteAt(small, b);
  const Result r = Verify(small);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find(": checksum computed "), std::string::npos) << r.out;
}

TEST_F(VerifyTest, EveryVolumeIsFollowedAndMustBelong) {
  const std::string out = Path("out/vol.exe");
  ASSERT_EQ(Build(out, "--volume-size 40000 --token one").exitCode, 0);
  ASSERT_EQ(Build(Path("out/other.exe"), "--volume-size 40000 --token two").exitCode, 0);
  // The swap, delete and truncate steps below all need a third volume.
  ASSERT_TRUE(Exists(VolumeName(out, 3)));

  // A volume of another package in the series.
  const std::string third = ReadFile(VolumeName(out, 3));
  // Both series use the same volume size but different tokens, so the foreign third volume's
  // header blocks differ from the first volume's.
  WriteAt(VolumeName(out, 3), ReadFile(VolumeName(Path("out/other.exe"), 3)));
  Result r = Verify(out);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find(VolumeName(out, 3) + ": its header blocks differ from those of " + out), std::string::npos)
      << r.out;

  // A missing volume.
  ::unlink(VolumeName(out, 3).c_str());
  r = Verify(out);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(
      r.out.find(VolumeName(out, 3) + ": cannot read volume 3 (the volume before it says more follow): No such file"),
      std::string::npos)
      << r.out;

  // A later volume cut short (no executable image: the trailer is simply gone).
  WriteAt(VolumeName(out, 3), third.substr(0, third.size() - 10));
  r = Verify(out);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find(VolumeName(out, 3) + ": no package trailer"), std::string::npos) << r.out;
}
