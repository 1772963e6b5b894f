/*
 * Checks how pkgbuild splits a package over volumes of a fixed maximum size, and that extraction
 * joins the volumes again. VolumesOf finds the series by probing numbered names from 1 upward. The
 * main test compares the extracted contents, then each volume's size, header fields, checksum and
 * executable image. The last test checks that a volume size too small to fit is refused before any
 * file is written.
 */
#include "PkgbuildHarness.h"
#include "PackageWriter.h"
#include "format/PackageChecksum.h"
#include "format/PackageReader.h"

using namespace harness;
using namespace pkgbuild;

namespace {

// Stops at the first gap, so a missing middle volume also hides every later one.
std::vector<std::string> VolumesOf(const std::string& out) {
  std::vector<std::string> names;
  for (int n = 1; Exists(VolumeName(out, n)); ++n) names.push_back(VolumeName(out, n));
  return names;
}

}  // namespace

TEST(VolumeNames, NumberedAfterTheOutputName) {
  // Volume 1 keeps the output name. Later volumes append a three-digit number, or replace an
  // existing .001 suffix: number 12 turns pkg.001 into pkg.012.
  EXPECT_EQ(VolumeName("setup.exe", 1), "setup.exe");
  EXPECT_EQ(VolumeName("setup.exe", 2), "setup.exe.002");
  EXPECT_EQ(VolumeName("dir/pkg.001", 1), "dir/pkg.001");
  EXPECT_EQ(VolumeName("dir/pkg.001", 12), "dir/pkg.012");
}

TEST_F(PkgbuildTest, VolumesSplitAndJoinAgain) {
  const std::string text = Text(150000), random = RandomBytes(90000, 7);
  Source("setup.exe", "engine");
  Source("text.txt", text);
  Source("random.bin", random);
  Source("small.txt", "small");
  const uint64_t volumeSize = 40000;

  // Builds both naming schemes, one plain name and one that already ends in .001.
  for (const std::string& out : {Path("out/setup.exe"), Path("out/pkg.001")}) {
    SCOPED_TRACE(out);
    const Result r = Build(out, "--engine setup.exe --volume-size " + std::to_string(volumeSize));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> volumes = VolumesOf(out);
    ASSERT_GE(volumes.size(), 3u);

    const Extracted x = Extract(volumes);
    EXPECT_EQ(x.error, "");
    EXPECT_EQ(x.files.at("text.txt"), text);
    EXPECT_EQ(x.files.at("random.bin"), random);
    EXPECT_EQ(x.files.at("small.txt"), "small");
    EXPECT_EQ(x.records[0].name, "setup.exe");

    for (size_t i = 0; i < volumes.size(); ++i) {
      SCOPED_TRACE(volumes[i]);
      const stub::TGFileInfo& v = x.volumes[i];
      ASSERT_TRUE(v.IsPackage());
      EXPECT_LE(harness::ReadFile(volumes[i]).size(), volumeSize);
      // Only the last volume says that no more follow.
      EXPECT_EQ(v.MoreVolumes(), i + 1 < volumes.size());
      // The first volume starts its package data at 2048, after the executable image, which the
      // last check confirms only it carries; every other volume starts at 0.
      EXPECT_EQ(v.Start(), i == 0 ? 2048u : 0u);
      EXPECT_EQ(v.FilesCount(), x.records.size());
      // Every volume repeats the record count and the first volume's configuration block.
      EXPECT_EQ(v.ConfigBlock(), x.volumes[0].ConfigBlock());
      // Every volume is small enough for a real checksum, and it holds.
      EXPECT_NE(v.Checksum(), pkg::kNoChecksum);
      EXPECT_EQ(pkg::PackageChecksum(volumes[i], 74), v.Checksum());
      pkg::PackageFile f(volumes[i]);
      EXPECT_EQ(pkg::IsExecutableImage(f), i == 0);
    }
  }
}

TEST_F(PkgbuildTest, VolumeTooSmallIsRefusedWithoutOutput) {
  Source("a.txt", Text(5000));
  const Result r = Build(Path("out/p.exe"), "--volume-size 2100");
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find("--volume-size 2100 is too small"), std::string::npos) << r.err;
  // The refusal happens before anything is written, so the output folder stays empty.
  EXPECT_TRUE(OutputFolder().empty());
}
