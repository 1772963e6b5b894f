/*
 * Checks that builds repeat byte for byte when SOURCE_DATE_EPOCH or --reproducible is given,
 * whatever the thread count, time zone, source folder or newer file times. Without either, only
 * the tokens may differ. The fixture passes an engine with arguments, a token, a language file and
 * a download entry to every build, so those header parts are covered too. Record times are
 * compared as packed DOS values made by UtcDosDateTime, and tokens are read back through
 * stub::TGFileInfo.
 */
#include <filesystem>

#include "PkgbuildHarness.h"
#include "format/TokenUnscramble.h"

using namespace harness;

namespace {

constexpr time_t kEpoch = 1700000000;  // 2023-11-14 22:13:20 UTC
const std::string kEpochEnv = "SOURCE_DATE_EPOCH=" + std::to_string(kEpoch);

// Packs the fields the DOS way: year minus 1980 in bits 25-31, month 21-24, day 16-20, hour 11-15,
// minute 5-10, and seconds halved in bits 0-4. So 20 seconds is stored as 10, and an odd second
// loses one.
uint32_t UtcDosDateTime(int year, int month, int day, int hour, int minute, int second) {
  return uint32_t(year - 1980) << 25 | uint32_t(month) << 21 | uint32_t(day) << 16 | uint32_t(hour) << 11 |
         uint32_t(minute) << 5 | uint32_t(second / 2);
}

}  // namespace

class ReproducibleTest : public PkgbuildTest {
 protected:
  // The file times straddle kEpoch so that clamping can be seen: readme is 5000 s after it,
  // big.bin 1 s after, old.bin well before.
  void SetUp() override {
    PkgbuildTest::SetUp();
    Source("setup.exe", "engine");
    Source("docs/readme.txt", Text(30000), kEpoch + 5000);      // newer than the source date
    Source("data/old.bin", RandomBytes(20000, 5), 1600000000);  // 2020-09-13 12:26:40 UTC
    // Six million bytes exceed one 5 MiB part, so this becomes big.bin plus big.bin.00002; the
    // second part's time is checked below.
    Source("data/big.bin", Text(6000000), kEpoch + 1);
    WriteAt(Path("en.txt"), "s0=Setup\n");
    options_ = "--engine 'setup.exe /q' --token s3cret --language English=" + Quote(Path("en.txt")) +
               " --download http://d/,s.exe,1,9";
  }
  std::string options_;
};

TEST_F(ReproducibleTest, SameInputsGiveTheSameBytesOnAnyMachineAndThreadCount) {
  // Each build differs in what must not matter: thread count, time zone, the
  // folder the sources lie in, and (for the newer files) their times.
  struct Case {
    const char* what;
    std::string env, extra;
  } cases[] = {
      {"SOURCE_DATE_EPOCH, 1 thread, UTC", kEpochEnv + " TZ=UTC", "--threads 1"},
      {"SOURCE_DATE_EPOCH, 2 threads, UTC+9", kEpochEnv + " TZ=JST-9", "--threads 2"},
      {"SOURCE_DATE_EPOCH, 3 threads, UTC-5", kEpochEnv + " TZ=EST+5", "--threads 3 --volume-size 0"},
  };
  std::string first;
  // The first build's bytes become the reference; every later build, including each moved one,
  // must match them.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = Path("out/p.exe");
    const Result r = Build(out, options_ + " " + c.extra, c.env);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string bytes = ReadFile(out);
    if (first.empty()) first = bytes;
    // EXPECT_TRUE on == avoids dumping megabytes of differing bytes when it fails.
    EXPECT_TRUE(bytes == first);
    // Another folder, touched later: the newer files are clamped anyway.
    std::filesystem::remove_all(Path("moved"));
    // cp -p keeps the file times, then setup.exe is touched far past kEpoch; with the source date
    // set, that time must be clamped and leave the bytes unchanged.
    ASSERT_EQ(Shell("cp -rp " + Quote(Src()) + " " + Quote(Path("moved")) + " && touch -d @" +
                        std::to_string(kEpoch + 99999) + " " + Quote(Path("moved/setup.exe")),
                    dir_)
                  .exitCode,
              0);
    const Result moved = Pkgbuild("build --no-progress --stub " + Quote(Stub()) + " --out " + Quote(out) + " " +
                                      options_ + " " + c.extra + " " + Quote(Path("moved")),
                                  c.env);
    ASSERT_EQ(moved.exitCode, 0) << moved.err;
    EXPECT_TRUE(ReadFile(out) == first);
  }

  // Times: newer files get the source date, older ones keep theirs, both in UTC.
  const Extracted x = Extract({Path("out/p.exe")});
  ASSERT_EQ(x.error, "");
  std::map<std::string, uint32_t> dates;
  for (const auto& rec : x.records) dates[rec.name] = rec.dosDateTime;
  // readme is newer than kEpoch, so it is stamped with kEpoch itself.
  EXPECT_EQ(dates.at("docs\\readme.txt"), UtcDosDateTime(2023, 11, 14, 22, 13, 20));
  EXPECT_EQ(dates.at("data\\big.bin.00002"), UtcDosDateTime(2023, 11, 14, 22, 13, 20));
  // The last build ran with TZ=EST+5, so matching the UTC value shows that the time zone plays no
  // part here.
  EXPECT_EQ(dates.at("data\\old.bin"), UtcDosDateTime(2020, 9, 13, 12, 26, 40));
  // The derived token is still a sound 42-letter token of the secret.
  const stub::TGFileInfo& info = x.volumes[0];
  // Token(false) is the stored form and is checked only for length and lowercase letters;
  // Token(true) gives back the value passed with --token.
  EXPECT_EQ(info.Token(false).size(), 42u);
  EXPECT_EQ(info.Token(false).find_first_not_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos);
  EXPECT_EQ(info.Token(true), "s3cret");
  EXPECT_EQ(info.DownloadToken(true), "s3cret");
}

TEST_F(ReproducibleTest, ReproducibleOptionAndDifferentInputs) {
  // --reproducible without a source date keeps the files' own times.
  ASSERT_EQ(Build(Path("out/a.exe"), options_ + " --reproducible --threads 1", "TZ=UTC").exitCode, 0);
  ASSERT_EQ(Build(Path("out/b.exe"), options_ + " --reproducible --threads 2", "TZ=JST-9").exitCode, 0);
  EXPECT_TRUE(ReadFile(Path("out/a.exe")) == ReadFile(Path("out/b.exe")));
  std::map<std::string, uint32_t> dates;
  for (const auto& rec : Extract({Path("out/a.exe")}).records) dates[rec.name] = rec.dosDateTime;
  // Without a source date readme keeps its own time, kEpoch + 5000 s: 22:13:20 plus 1:23:20 is
  // 23:36:40. Build b used JST-9 and matched a, so the zone is ignored.
  EXPECT_EQ(dates.at("docs\\readme.txt"), UtcDosDateTime(2023, 11, 14, 23, 36, 40));

  // Other options or other files give other bytes, and another token.
  ASSERT_EQ(Build(Path("out/c.exe"), options_ + " --reproducible --hidden").exitCode, 0);
  Source("docs/more.txt", "x");
  ASSERT_EQ(Build(Path("out/d.exe"), options_ + " --reproducible").exitCode, 0);
  // --hidden in c and the added file in d each change the bytes, and with them the derived token
  // differs from a's.
  const std::string tokenA = stub::TGFileInfo(Path("out/a.exe")).Token(false);
  EXPECT_NE(stub::TGFileInfo(Path("out/c.exe")).Token(false), tokenA);
  EXPECT_NE(stub::TGFileInfo(Path("out/d.exe")).Token(false), tokenA);
}

// Without a reproducibility option each build draws a fresh stored token; the decoded token and
// the file contents still match.
TEST_F(ReproducibleTest, WithoutItOnlyTheTokenDiffers) {
  ASSERT_EQ(Build(Path("out/a.exe"), options_, "TZ=UTC").exitCode, 0);
  ASSERT_EQ(Build(Path("out/b.exe"), options_, "TZ=UTC").exitCode, 0);
  const stub::TGFileInfo a(Path("out/a.exe")), b(Path("out/b.exe"));
  EXPECT_NE(a.Token(false), b.Token(false));
  EXPECT_NE(a.DownloadToken(false), b.DownloadToken(false));
  EXPECT_EQ(a.Token(true), b.Token(true));
  const Extracted x = Extract({Path("out/a.exe")}), y = Extract({Path("out/b.exe")});
  EXPECT_EQ(x.files, y.files);
  // Local time as before: the readme's time in a UTC+9 zone is nine hours later.
  ASSERT_EQ(Build(Path("out/c.exe"), options_, "TZ=JST-9").exitCode, 0);
  std::map<std::string, uint32_t> dates;
  for (const auto& rec : Extract({Path("out/c.exe")}).records) dates[rec.name] = rec.dosDateTime;
  // Here times are local: 23:36:40 UTC plus nine hours crosses midnight into the next day, at
  // 08:36:40.
  EXPECT_EQ(dates.at("docs\\readme.txt"), UtcDosDateTime(2023, 11, 15, 8, 36, 40));
}

TEST_F(ReproducibleTest, MalformedSourceDateIsAUsageError) {
  // Covers words, a sign, exponent notation and an overlong number; each must exit with usage code
  // 2 before anything reaches out/.
  for (const char* value : {"yesterday", "-5", "1e9", "99999999999999"}) {
    SCOPED_TRACE(value);
    const Result r = Build(Path("out/p.exe"), "", std::string("SOURCE_DATE_EPOCH=") + Quote(value));
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("SOURCE_DATE_EPOCH must be a whole number"), std::string::npos) << r.err;
    // out/ stays empty across rounds because no build in this loop succeeds.
    EXPECT_TRUE(OutputFolder().empty());
  }
  // Empty counts as unset.
  EXPECT_EQ(Build(Path("out/p.exe"), "", "SOURCE_DATE_EPOCH=").exitCode, 0);
}
