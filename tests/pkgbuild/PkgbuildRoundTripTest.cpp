/*
 * Exercises building and reading back packages from end to end. It covers record contents and
 * order, the compression choice, header blocks and flags, inspect's text and JSON output, engine
 * arguments, the splitting of large files, checksums, DOS times, thread independence, and stubs
 * that already carry a package. Each test writes sources with Source, builds with Build or
 * Pkgbuild, and checks the result through Extract, stub::TGFileInfo or pkg::PackageChecksum.
 */
#include <cstdlib>
#include <ctime>

#include "PkgbuildHarness.h"
#include "format/PackageChecksum.h"
#include "format/TokenUnscramble.h"

using namespace harness;

TEST_F(PkgbuildTest, StoredAndCompressedRecordsRoundTrip) {
  const std::string text = Text(10000), random = RandomBytes(3000, 1);
  Source("setup.exe", "engine bytes");
  Source("docs/readme.txt", text);
  Source("data/random.bin", random);
  Source("data/empty.dat", "");

  // The empty mode builds p.exe with normal compression; --store builds p--store.exe, in which no
  // record may be compressed.
  for (const char* mode : {"", "--store"}) {
    SCOPED_TRACE(mode);
    const std::string out = Path(std::string("out/p") + mode + ".exe");
    const Result r = Build(out, std::string("--engine setup.exe ") + mode);
    ASSERT_EQ(r.exitCode, 0) << r.err;

    const Extracted x = Extract({out});
    EXPECT_EQ(x.error, "");
    ASSERT_EQ(x.records.size(), 4u);
    EXPECT_EQ(x.records[0].name, "setup.exe");  // engine first
    EXPECT_TRUE(x.records[0].engine);
    EXPECT_EQ(x.files.at("docs\\readme.txt"), text);
    EXPECT_EQ(x.files.at("data\\random.bin"), random);
    EXPECT_EQ(x.files.at("data\\empty.dat"), "");
    for (const auto& rec : x.records) {
      // Only the compressible readme is expected to be compressed, and only without --store; the
      // 12-byte engine, the empty file and the random data stay stored.
      const bool expectCompressed = *mode == '\0' && rec.name == "docs\\readme.txt";
      EXPECT_EQ(rec.compressed, expectCompressed) << rec.name;  // random data does not shrink
    }
    const stub::TGFileInfo& info = x.volumes[0];
    EXPECT_EQ(info.FilesCount(), 4u);
    // Records begin right after the 2048-byte stub.
    EXPECT_EQ(info.Start(), 2048u);
    // Extracted sizes 12, 10000, 3000 and 0 bytes, rounded per cluster size.
    EXPECT_EQ(info.RequiredSpaceForClusterSize(512), 512u + 10240 + 3072);
    // With 4096-byte clusters: 12 -> 4096, 10000 -> 12288 (3 clusters), 3000 -> 4096.
    EXPECT_EQ(info.RequiredSpaceForClusterSize(4096), 4096u + 12288 + 4096);
    // At 65536 each of the three nonempty files takes one cluster; a size of 0 yields the same
    // total here.
    EXPECT_EQ(info.RequiredSpaceForClusterSize(65536), 3u * 65536);
    EXPECT_EQ(info.RequiredSpaceForClusterSize(0), 3u * 65536);
  }
}

TEST_F(PkgbuildTest, FlagsAndHeaderBlocks) {
  Source("a.txt", "a");
  // Mixes a ; comment line, a CRLF ending and a blank line to show how the language file is
  // filtered.
  WriteAt(Path("en.txt"), "; English texts\nCharset=0\r\ns0=My Setup\n\nBtnText=|&OK|&Cancel|\n");
  WriteAt(Path("de.txt"), "s0=Mein Setup\n");
  const std::string out = Path("out/p.exe");
  Result r = Build(out, "--language English=" + Quote(Path("en.txt")) + " --language German=" + Quote(Path("de.txt")) +
                            " --config-url http://updates.example/app/ --info-file app.update.info"
                            " --agent-name AppAgent.exe --token s3cret --hidden"
                            " --download http://dl.example/a,b/,setup.exe,1,123456"
                            " --show-temp-notice --run-from-temp-copy --activity-bar --agent-logging"
                            " --download-package --confirm-download --install-agent --agent");
  ASSERT_EQ(r.exitCode, 0) << r.err;

  const stub::TGFileInfo info(out);
  ASSERT_TRUE(info.IsPackage());
  // --download adds a third block; the plain build below has only two.
  EXPECT_EQ(info.HeaderCount(), 3);
  // The download, confirm and agent options land in their own trailer fields rather than in Flags,
  // so only four bits are expected.
  EXPECT_EQ(info.Flags(),
            pkg::kShowTempDriveNotice | pkg::kRunFromTempCopy | pkg::kShowActivityBar | pkg::kAgentLogging);
  EXPECT_EQ(info.DownloadPackage(), 1);
  EXPECT_EQ(info.ConfirmDownload(), 1);
  EXPECT_EQ(info.InstallAgent(), 1);
  EXPECT_EQ(info.IsAgent(), 1);
  // One leading \x02, then for each language \x01, its name, each kept line followed by \x01, and
  // a closing \x02. The comment and blank lines are gone and the CR is stripped.
  EXPECT_EQ(info.LanguageBlock(),
            "\x02\x01"
            "English\x01"
            "Charset=0\x01"
            "s0=My Setup\x01"
            "BtnText=|&OK|&Cancel|\x01\x02\x01"
            "German\x01"
            "s0=Mein Setup\x01\x02");
  EXPECT_EQ(info.ConfigField(0), "http://updates.example/app/");
  EXPECT_EQ(info.InfoFileName(), "app.update.info");
  EXPECT_EQ(info.OriginalSetupFileName(), "app.original");
  EXPECT_EQ(info.ConfigField(2), "AppAgent.exe");
  EXPECT_EQ(info.Token(false).size(), 42u);
  EXPECT_EQ(info.Token(true), "s3cret");
  EXPECT_TRUE(info.Hidden());
  EXPECT_EQ(info.DownloadField(0), "http://dl.example/a,b/");  // commas in the URL survive
  EXPECT_EQ(info.DownloadField(1), "setup.exe");
  EXPECT_TRUE(info.AlwaysDownload());
  EXPECT_EQ(info.DownloadToken(true), "s3cret");
  EXPECT_EQ(info.DownloadField(4), "123456");

  // Without options: two blocks, the builder's defaults, no flags.
  const std::string plain = Path("out/plain.exe");
  r = Build(plain, "");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const stub::TGFileInfo d(plain);
  EXPECT_EQ(d.HeaderCount(), 2);
  EXPECT_EQ(d.Flags(), 0);
  EXPECT_EQ(d.LanguageBlock(), "");
  // Without options, config fields 0-2 hold bare defaults and field 4 is "0"; the stored token
  // still has 42 letters while the decoded token is empty.
  EXPECT_EQ(d.ConfigField(0), "http://");
  EXPECT_EQ(d.ConfigField(1), ".info");
  EXPECT_EQ(d.ConfigField(2), ".exe");
  EXPECT_EQ(d.Token(false).size(), 42u);
  EXPECT_EQ(d.Token(true), "");
  EXPECT_EQ(d.ConfigField(4), "0");
}

TEST_F(PkgbuildTest, InspectJsonDescribesThePackage) {
  Source("setup.exe", "e");
  Source("b.txt", Text(500));
  const std::string out = Path("out/p.exe");
  ASSERT_EQ(Build(out, "--engine 'setup.exe /q' --download http://d,s.exe,0,99").exitCode, 0);

  Result r = Pkgbuild("inspect --json " + Quote(out));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  WriteAt(Path("inspect.json"), r.out);
  // The script checks the JSON structure: validity, trailer keys and values, three blocks with the
  // download block third, agreeing checksums, record order and engine arguments; python3 must be
  // on the PATH.
  const std::string check =
      "import json,sys; d=json.load(open(sys.argv[1])); t=d['trailer'];"
      "assert d['valid'] is True and d['checksum_ok'] is True;"
      "assert all(k in t for k in ['HeaderCount','Start','FilesCount','Magic','Checksum','SpaceTable','flags',"
      "'DownloadPackage','ConfirmDownload','InstallAgent','IsAgent','TrailerLength']);"
      "assert t['HeaderCount']==3 and t['Magic']==0x4A3B2C1D and t['TrailerLength']==74 and len(t['SpaceTable'])==9;"
      "assert len(d['blocks'])==3 and d['blocks'][2].startswith('|http://d|s.exe|0|');"
      "assert d['checksum']==t['Checksum'];"
      "r=d['records']; assert [x['name'] for x in r]==['setup.exe','b.txt'];"
      "assert r[0]['engine'] and r[0]['engine_arguments']=='/q' and not r[1]['engine'];"
      "assert r[1]['size']==500 and r[1]['date']>0";
  // The JSON goes in through a file rather than as an argument, so its size and quoting cannot
  // break the shell command.
  const Result py = Shell("python3 -c " + Quote(check) + " " + Quote(Path("inspect.json")), dir_);
  EXPECT_EQ(py.exitCode, 0) << py.err << r.out;

  r = Pkgbuild("inspect " + Quote(out));
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("setup.exe"), std::string::npos);
  EXPECT_NE(r.out.find("-> ok"), std::string::npos) << r.out;

  // Not a package: exit code 1 and "valid": false.
  r = Pkgbuild("inspect --json " + Quote(Stub()));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find("\"valid\":false"), std::string::npos) << r.out;
}

TEST_F(PkgbuildTest, EngineNameWithBlanksAndArguments) {
  Source("My Setup.exe", "engine");
  Source("My.txt", "x");
  const std::string out = Path("out/p.exe");
  // The engine name itself contains a blank, so splitting at the first blank would give the wrong
  // name.
  const Result r = Build(out, "--engine 'My Setup.exe /s  /v=1'");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Extracted x = Extract({out});
  ASSERT_EQ(x.records.size(), 2u);
  // rfind(..., 0) == 0 tests that the header line starts with this text: the name, '*', then the
  // arguments with their double blank kept.
  EXPECT_EQ(x.records[0].headerLine.rfind("|My Setup.exe*/s  /v=1|", 0), 0u) << x.records[0].headerLine;
  EXPECT_EQ(x.records[0].name, "My Setup.exe");
  EXPECT_EQ(x.records[0].engineArguments, "/s  /v=1");
  EXPECT_FALSE(x.records[1].engine);
}

TEST_F(PkgbuildTest, FilesAbove5MiBAreCutIntoParts) {
  // 5 MiB, that is 5 * 1024 * 1024.
  const size_t part = 5242880;
  // big is 10 MiB plus 1000 bytes, giving parts of 5 MiB, 5 MiB and 1000 bytes; exact.bin is
  // exactly 5 MiB and stays a single record.
  const std::string big = RandomBytes(part, 2) + Text(part) + RandomBytes(1000, 3);
  Source("setup.exe", "e");
  Source("big.bin", big);
  Source("exact.bin", Text(part));
  const std::string out = Path("out/p.exe");
  const Result r = Build(out, "--engine setup.exe");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Extracted x = Extract({out});
  EXPECT_EQ(x.error, "");
  std::vector<std::pair<std::string, uint64_t>> names;
  for (const auto& rec : x.records) names.emplace_back(rec.name, rec.size);
  const std::vector<std::pair<std::string, uint64_t>> expected{
      {"setup.exe", 1}, {"big.bin", part}, {"big.bin.00002", part}, {"big.bin.00003", 1000}, {"exact.bin", part}};
  EXPECT_EQ(names, expected);
  EXPECT_EQ(x.files.at("big.bin") + x.files.at("big.bin.00002") + x.files.at("big.bin.00003"), big);
  // A package this large stores kNoChecksum rather than a computed value.
  EXPECT_EQ(x.volumes[0].Checksum(), pkg::kNoChecksum);
}

TEST_F(PkgbuildTest, SmallPackagesCarryTheirRealChecksum) {
  Source("a.txt", Text(3000));
  const std::string out = Path("out/p.exe");
  ASSERT_EQ(Build(out, "").exitCode, 0);
  const stub::TGFileInfo info(out);
  // PackageChecksum is given the trailer length read from the package itself.
  const uint32_t computed = pkg::PackageChecksum(out, info.TrailerLength());
  EXPECT_NE(info.Checksum(), pkg::kNoChecksum);
  EXPECT_EQ(info.Checksum(), computed);

  // One changed byte inside the records makes the check fail.
  std::string bytes = ReadFile(out);
  // Flips bit 6 of one byte ten bytes into the records.
  bytes[info.RecordsOffset() + 10] ^= 0x40;
  WriteAt(Path("out/damaged.exe"), bytes);
  // 74 is the same trailer length the JSON test expects.
  EXPECT_FALSE(pkg::ChecksumPasses(pkg::PackageChecksum(Path("out/damaged.exe"), 74), info.Checksum()));
  EXPECT_EQ(Pkgbuild("inspect " + Quote(Path("out/damaged.exe"))).exitCode, 1);
}

TEST_F(PkgbuildTest, ModificationTimeBecomesDosDateTime) {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  // 2021-03-04 05:06:08 UTC and 1975 (before DOS dates begin).
  Source("a.txt", "a", 1614834368);
  // 170000000 lies before 1980, the first DOS year, and is expected to clamp to the lowest DOS
  // date.
  Source("old.txt", "o", 170000000);
  const std::string out = Path("out/p.exe");
  // The child inherits the TZ=UTC set above, so local time and UTC coincide.
  ASSERT_EQ(Build(out, "").exitCode, 0);
  const Extracted x = Extract({out});
  ASSERT_EQ(x.records.size(), 2u);
  // 2021 is year 41 after 1980; 8 seconds are stored as 4 because DOS keeps two-second steps.
  const uint32_t date = (41u << 9) | (3u << 5) | 4u, time = (5u << 11) | (6u << 5) | 4u;
  EXPECT_EQ(x.records[0].dosDateTime, date << 16 | time);
  // Year field 0, month 1 and day 1, with a zero time word.
  EXPECT_EQ(x.records[1].dosDateTime, ((1u << 5) | 1u) << 16);  // 1980-01-01 00:00:00
}

TEST_F(PkgbuildTest, ThreadCountDoesNotChangeTheRecords) {
  // Twelve text files of rising size plus random data give the threads uneven work.
  for (int i = 0; i < 12; ++i) Source("f" + std::to_string(i) + ".txt", Text(20000 + 1000 * i));
  Source("r.bin", RandomBytes(70000, 4));
  ASSERT_EQ(Build(Path("out/one.exe"), "--threads 1").exitCode, 0);
  ASSERT_EQ(Build(Path("out/four.exe"), "--threads 4").exitCode, 0);
  const Extracted a = Extract({Path("out/one.exe")}), b = Extract({Path("out/four.exe")});
  EXPECT_EQ(a.files, b.files);
  ASSERT_EQ(a.records.size(), b.records.size());
  for (size_t i = 0; i < a.records.size(); ++i) {
    // Records must come out in the same order with identical header lines and stored lengths, not
    // just the same file contents.
    EXPECT_EQ(a.records[i].headerLine, b.records[i].headerLine);
    EXPECT_EQ(a.records[i].storedLength, b.records[i].storedLength);
  }
}

TEST_F(PkgbuildTest, StubCarryingAPackageAndOutputInsideTheSource) {
  Source("a.txt", "first");
  const std::string first = Src() + "/built.exe";  // the output lies in the source folder
  ASSERT_EQ(Build(first, "").exitCode, 0);
  ASSERT_EQ(Build(first, "").exitCode, 0);  // a rebuild must not pack its own output
  // One record after two builds shows that built.exe was left out both times.
  EXPECT_EQ(Extract({first}).records.size(), 1u);

  // A built package used as stub: only its program goes in front.
  const Result r = Pkgbuild("build --no-progress --stub " + Quote(first) + " --out " + Quote(Path("out/again.exe")) +
                            " " + Quote(Src()));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The program notes on stderr that the stub carried a package, and a Start of 2048 shows only
  // the original stub bytes were kept.
  EXPECT_NE(r.err.find("carried a package"), std::string::npos);
  EXPECT_EQ(stub::TGFileInfo(Path("out/again.exe")).Start(), 2048u);
}
