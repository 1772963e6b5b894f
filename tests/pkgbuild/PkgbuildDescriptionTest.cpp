/*
 * Tests the description file that `pkgbuild build -f` reads. Each test writes an ini into pkg/ of
 * a prepared folder and runs the builder as a child process. One test checks that the file builds
 * byte for byte the same volumes as the matching command-line options, and that options given
 * alongside it take precedence. Another checks that each mistake is reported with file and line
 * and leaves the output folder empty. The remaining tests cover the header block limit and the
 * example that `init` writes.
 */
#include "OptionTable.h"
#include "PackageWriter.h"
#include "PkgbuildHarness.h"

using namespace harness;
using namespace pkgbuild;

namespace {
// Both builds of a comparison get the same fixed epoch in their environment, so nothing
// time-dependent can make their bytes differ.
const std::string kEpochEnv = "SOURCE_DATE_EPOCH=1700000000";
}

class DescriptionTest : public PkgbuildTest {
 protected:
  void SetUp() override {
    PkgbuildTest::SetUp();
    // The engine file that `engine = setup.exe /q` must find in the source folder; the text and
    // random files are large enough that a 30000-byte volume size splits the package, which the
    // first test asserts.
    Source("setup.exe", "engine");
    Source("docs/readme.txt", Text(40000));
    Source("data/random.bin", RandomBytes(30000, 9));
    WriteAt(Path("en.txt"), "s0=Setup\n");
    WriteAt(Path("de.txt"), "s0=Einrichtung\n");
    ::mkdir(Path("pkg").c_str(), 0755);
  }
  // The ini sits one level down in pkg/, which is why every path in the descriptions starts with
  // ../; the builder resolves them against the file's folder.
  std::string Ini() const { return Path("pkg/package.ini"); }
  void WriteIni(const std::string& text) const { WriteAt(Ini(), text); }

  // Every volume of a package, in order.
  static std::vector<std::string> Volumes(const std::string& out) {
    // Reads file.exe, then its numbered volumes until the first missing one, so comparing two such
    // vectors checks both the volume count and each volume's bytes.
    std::vector<std::string> bytes;
    for (int n = 1; Exists(VolumeName(out, n)); ++n) bytes.push_back(ReadFile(VolumeName(out, n)));
    return bytes;
  }
};

// Every key of the file, paths relative to the file (pkg/).
const char* const kFullDescription =
    "; every key\n"
    "[package]\n"
    "stub = ../stub.exe\n"
    "out = ../out/file.exe\n"
    "source = \"../src\"\n"
    "engine = setup.exe /q\n"
    "level = 12\n"
    "store = no\n"
    "volume-size = 30000\n"
    "threads = 2\n"
    "reproducible = yes\n"
    "\n"
    "[languages]\n"
    "English = ../en.txt\n"
    "German = ../de.txt\n"
    "[update]\n"
    "config-url = http://updates.example/app/\n"
    "info-file = app.info\n"
    "agent-name = Agent.exe\n"
    "token = s3cret\n"
    "hidden = yes\n"
    "[download]\n"
    "download-url = http://downloads.example/\n"
    "download-name = setup.exe\n"
    "download-always = yes\n"
    "download-size = 4711\n"
    "[FLAGS]\r\n"
    "show-temp-notice = yes\r\n"
    "run-from-temp-copy = on\n"
    "activity-bar = no\n"
    "agent-logging = true\n"
    "download-package = 1\n"
    "confirm-download = yes\n"
    "install-agent = yes\n"
    "agent = off\n";

TEST_F(DescriptionTest, FileGivesTheSamePackageAsTheOptions) {
  WriteIni(kFullDescription);
  // Run from "/" so that paths relative to the working folder would fail.
  Result r = Shell("cd / && " + kEpochEnv + " " + PKGBUILD_EXE + " build --no-progress -f " + Quote(Ini()), dir_);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Mirrors kFullDescription key by key. Keys set to no or off (store, activity-bar, agent) are
  // simply left out, and the four download keys become one --download url,name,always,size.
  const std::string options =
      "--engine 'setup.exe /q' --level 12 --volume-size 30000 --threads 2 --reproducible"
      " --language English=" +
      Quote(Path("en.txt")) + " --language German=" + Quote(Path("de.txt")) +
      " --config-url http://updates.example/app/ --info-file app.info --agent-name Agent.exe --token s3cret --hidden"
      " --download http://downloads.example/,setup.exe,1,4711 --show-temp-notice --run-from-temp-copy"
      " --agent-logging --download-package --confirm-download --install-agent";
  r = Build(Path("out/options.exe"), options, kEpochEnv);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<std::string> fromFile = Volumes(Path("out/file.exe")),
                                 fromOptions = Volumes(Path("out/options.exe"));
  ASSERT_GE(fromFile.size(), 2u);
  // EXPECT_TRUE rather than EXPECT_EQ, so a failure does not print whole volumes.
  EXPECT_TRUE(fromFile == fromOptions);

  // Options on the command line override the file; --language replaces its list.
  r = Pkgbuild("build --no-progress -f " + Quote(Ini()) + " --level 1 --volume-size 0 --out " +
                   Quote(Path("out/override.exe")) + " --language German=" + Quote(Path("de.txt")) + " --agent",
               kEpochEnv);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The reference build drops --volume-size and keeps only German, matching what --volume-size 0
  // and --language did to the file's values.
  r = Build(Path("out/override-options.exe"),
            "--engine 'setup.exe /q' --level 1 --threads 2 --reproducible --language German=" + Quote(Path("de.txt")) +
                " --config-url http://updates.example/app/ --info-file app.info --agent-name Agent.exe --token s3cret"
                " --hidden --download http://downloads.example/,setup.exe,1,4711 --show-temp-notice"
                " --run-from-temp-copy --agent-logging --download-package --confirm-download --install-agent --agent",
            kEpochEnv);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // volume-size 0 from the command line replaced the file's 30000, so no second volume was
  // written.
  EXPECT_FALSE(Exists(Path("out/override.exe.002")));
  EXPECT_TRUE(ReadFile(Path("out/override.exe")) == ReadFile(Path("out/override-options.exe")));
  // --agent won over the file's `agent = off`.
  EXPECT_EQ(stub::TGFileInfo(Path("out/override.exe")).IsAgent(), 1);

  // A file that names what is missing here builds when the command line
  // gives the stub and the languages instead.
  WriteIni(
      "[package]\nstub = ../../elsewhere/pkgstub.exe\nout = ../out/moved.exe\nsource = ../src\n"
      "[languages]\nEnglish = ../../elsewhere/english.lang\n");
  // The ini's stub and English file do not exist; --stub and --language replace them, so those
  // entries are never needed.
  r = Pkgbuild("build --no-progress -f " + Quote(Ini()) + " --stub " + Quote(Stub()) +
               " --language German=" + Quote(Path("de.txt")));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The whole list was replaced: the block holds German alone, its line without the trailing
  // newline.
  EXPECT_EQ(stub::TGFileInfo(Path("out/moved.exe")).LanguageBlock(), "\x02\x01German\x01s0=Einrichtung\x01\x02");
}

TEST_F(DescriptionTest, MistakesNameTheFileAndLineAndWriteNothing) {
  const std::string base = "[package]\nstub = ../stub.exe\nout = ../out/p.exe\nsource = ../src\n";  // lines 1-4
  struct Case {
    const char* what;
    std::string text;
    std::string message;
  } cases[] = {
      {"unknown key", base + "colour = blue\n", ":5: unknown key \"colour\""},
      {"key in the wrong section", base + "token = x\n", ":5: \"token\" belongs in [update], not [package]"},
      {"unknown section", base + "[extras]\n", ":5: unknown section [extras]"},
      {"unclosed section", base + "[update\n", ":5: a section line must end with ']'"},
      {"line without =", base + "just words\n", ":5: expected KEY = VALUE"},
      {"key before any section", "level = 3\n" + base, ":1: \"level\" comes before the first [section]"},
      {"key given twice", base + "out = ../out/q.exe\n", ":5: \"out\" is given twice (first at " + Ini() + ":3)"},
      {"bad switch value", base + "store = maybe\n", ":5: store needs yes or no, not \"maybe\""},
      {"level out of range", base + "level = 13\n", ":5: level needs a whole number from 1 to 12, not 13"},
      {"threads out of range", base + "\nthreads = 1024\n", ":6: threads needs a whole number from 1 to 256"},
      {"'|' in a field", base + "[update]\nconfig-url = http://a|b\n", ":6: config-url must not contain '|'"},
      {"bad download size", base + "[download]\ndownload-size = lots\n", ":6: download-size needs a whole number"},
      {"missing stub", "[package]\nstub = ../none.exe\n",
       ":2: stub: cannot read " + Path("pkg/../none.exe") + ": No such file or directory"},
      {"missing source folder", "[package]\n\nsource = ../nosrc\n", ":3: source: cannot read"},
      {"missing language file", base + "[languages]\nEnglish = ../none.lang\n",
       ":6: language English: cannot read " + Path("pkg/../none.lang") + ": No such file or directory"},
      {"language given twice", base + "[languages]\nEnglish = ../en.txt\nEnglish = ../de.txt\n",
       ":7: language \"English\" is given twice"},
      {"engine not in the source folder", base + "engine = nothere.exe /q\n",
       ":5: engine file \"nothere.exe /q\" is not in the source folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteIni(c.text);
    const Result r = Pkgbuild("build --no-progress -f " + Quote(Ini()));
    EXPECT_EQ(r.exitCode, 1) << r.err;
    // The message must carry the prefix, the ini's full path and ":line:" exactly, though it may
    // sit anywhere in stderr.
    EXPECT_NE(r.err.find("pkgbuild: error: " + Ini() + c.message), std::string::npos) << r.err;
    EXPECT_TRUE(OutputFolder().empty());
  }
  // A description file that cannot be opened is named without a line number.
  const Result r = Pkgbuild("build -f " + Quote(Path("pkg/none.ini")));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("cannot read description file " + Path("pkg/none.ini") + ": No such file or directory"),
            std::string::npos)
      << r.err;
}

TEST_F(DescriptionTest, HeaderBlockOverTheLimitIsRefused) {
  // A stub reads a header block over 16 MiB as damage; the builder refuses to write one.
  WriteAt(Path("huge.txt"), "s0=" + std::string(pkg::kMaxHeaderBlockBytes, 'x') + "\n");
  const Result r = Build(Path("out/huge.exe"), "--language English=" + Quote(Path("huge.txt")));
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.err.find("a header block holds at most 16777216 bytes"), std::string::npos) << r.err;
  EXPECT_TRUE(OutputFolder().empty());
}

TEST_F(DescriptionTest, InitWritesAnExampleThatBuilds) {
  const std::string dir = Path("new"), ini = Path("new/package.ini");
  Result r = Pkgbuild("init " + Quote(dir));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find(ini), std::string::npos);
  const std::string example = ReadFile(ini);
  // Every option that belongs to a section must appear in the example with its help text as a "# "
  // line, and every one except language entries also as a "name = " line.
  for (const auto& o : OptionTable()) {
    if (!o.section) continue;
    SCOPED_TRACE(o.name);
    EXPECT_NE(example.find(std::string("# ") + o.help + "\n"), std::string::npos);
    if (o.kind != OptionKind::kLanguage) {
      EXPECT_NE(example.find(std::string(o.name) + " = "), std::string::npos);
    }
  }

  // A second init keeps the author's file.
  WriteAt(ini, "[package]\n");
  // The second init fails with exit code 1 and leaves the file as the author wrote it.
  r = Pkgbuild("init " + Quote(dir));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find(ini + " exists already"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(ini), "[package]\n");

  // The example builds as it is, and with every key switched on.
  WriteAt(ini, example);
  ::mkdir(Path("new/files").c_str(), 0755);
  ::mkdir(Path("new/build").c_str(), 0755);
  WriteAt(Path("new/files/setup.exe"), "engine");
  WriteAt(Path("new/pkgstub.exe"), ReadFile(Stub()));
  WriteAt(Path("new/english.lang"), "s0=Example\n");
  r = Pkgbuild("build --no-progress -f " + Quote(ini));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The engine named by the example came through extraction with its bytes intact.
  EXPECT_EQ(Extract({Path("new/build/setup.exe")}).files.at("setup.exe"), "engine");

  std::string everything;
  std::istringstream lines(example);
  // Strips only a leading ';' from each line, so every commented-out key in the example becomes
  // active; rfind(';', 0) == 0 is a starts-with test.
  for (std::string line; std::getline(lines, line);)
    everything += (line.rfind(';', 0) == 0 ? line.substr(1) : line) + "\n";
  WriteAt(ini, everything);
  r = Pkgbuild("build --no-progress -f " + Quote(ini));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const stub::TGFileInfo info(Path("new/build/setup.exe"));
  // The keys switched on produce a third header block, and the token and engine arguments come
  // back with the values that the example's commented lines hold.
  EXPECT_EQ(info.HeaderCount(), 3);
  EXPECT_EQ(info.Token(true), "my-secret");
  EXPECT_EQ(Extract({Path("new/build/setup.exe")}).records[0].engineArguments, "/quiet");
}
