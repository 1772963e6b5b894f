/*
 * Runs the pkgbuild command line with bad input and checks how each run fails. Exit code 1 means
 * the command line was understood but the work could not be done, and 2 means the command line
 * itself cannot be followed. Every failure must print "pkgbuild: error: " with its specific
 * reason, mention --help only for usage errors, and leave the output folder empty. Further tests
 * check that a failed rebuild keeps the earlier package and that names containing '|' and
 * unreadable source files are refused. The last test checks that the help text and the parser list
 * the same options from one table, and that --version reports the program and libdeflate.
 */
#include "Command.h"
#include "OptionTable.h"
#include "PkgbuildHarness.h"

using namespace harness;
using namespace pkgbuild;

// Each case runs one command line against a source folder holding setup.exe and a.txt, so only the
// argument a case changes can be at fault.
TEST_F(PkgbuildTest, BadInputFailsClearlyAndLeavesNothingBehind) {
  Source("setup.exe", "engine");
  Source("a.txt", "a");
  // This file has no MZ header, so it serves both as a source that is not a folder and as a stub
  // that is no executable.
  WriteAt(Path("notexe"), "just text, no MZ header at all");
  WriteAt(Path("lang-bad.txt"), "s0=ok\nno equals sign here\n");
  const std::string out = Path("out/p.exe");
  // The build prefix names a good stub and output, and src starts with a blank, so a case can add
  // an option before or after the source folder.
  const std::string build = "build --stub " + Quote(Stub()) + " --out " + Quote(out);
  const std::string src = " " + Quote(Src());
  constexpr int kFailure = 1, kUsage = 2;

  // The message field is a substring of stderr, not the whole of it. For the oversized volume
  // size, 99999999999999999999 is above 18446744073709551615, the largest 64-bit unsigned value,
  // so it must be refused just like -5.
  struct Case {
    const char* what;
    std::string args;
    int exitCode;
    std::string message;
  } cases[] = {
      // Failures: the command line was understood, the work could not be done.
      {"missing source folder", build + " " + Quote(Path("nope")), kFailure,
       "cannot read source folder " + Path("nope") + ": No such file or directory"},
      {"source is a file", build + " " + Quote(Path("notexe")), kFailure,
       "cannot read source folder " + Path("notexe") + ": Not a directory"},
      {"missing stub", "build --stub " + Quote(Path("nostub")) + " --out " + Quote(out) + src, kFailure,
       "cannot read stub " + Path("nostub") + ": No such file or directory"},
      {"stub is a folder", "build --stub " + Quote(Src()) + " --out " + Quote(out) + src, kFailure,
       "cannot read stub " + Src() + ": Is a directory"},
      {"stub is not an executable", "build --stub " + Quote(Path("notexe")) + " --out " + Quote(out) + src, kFailure,
       "no MZ header"},
      {"unwritable output", "build --stub " + Quote(Stub()) + " --out " + Quote(Path("out/missing/p.exe")) + src,
       kFailure, "cannot write " + Path("out/missing/p.exe") + ": No such file or directory"},
      {"missing engine file", build + " --engine other.exe" + src, kFailure,
       "engine file \"other.exe\" is not in the source folder"},
      {"missing language file", build + " --language English=" + Quote(Path("no.txt")) + src, kFailure,
       "cannot read language file " + Path("no.txt") + ": No such file or directory"},
      {"language line without =", build + " --language English=" + Quote(Path("lang-bad.txt")) + src, kFailure,
       "line 2 is not key=value"},
      {"inspect of a missing file", "inspect " + Quote(Path("none.exe")), kFailure, "No such file or directory"},
      // Usage errors: the command line itself cannot be followed.
      {"'|' in the engine", build + " --engine 'setup.exe /a|b'" + src, kUsage, "--engine must not contain '|'"},
      {"bad download settings", build + " --download http://x,setup.exe" + src, kUsage,
       "--download needs URL,SETUPNAME,ALWAYS,SIZE"},
      {"download size not a number", build + " --download http://x,s.exe,1,big" + src, kUsage,
       "--download SIZE needs a whole number"},
      {"download package without settings", build + " --download-package" + src, kUsage, "--download-package needs"},
      {"'|' in a configuration field", build + " --agent-name 'a|b.exe'" + src, kUsage,
       "--agent-name must not contain '|'"},
      {"threads out of range", build + " --threads 1024" + src, kUsage,
       "--threads needs a whole number from 1 to 256, not 1024"},
      {"no threads", build + " --threads 0" + src, kUsage, "--threads needs a whole number from 1 to 256"},
      {"level too high", build + " --level 13" + src, kUsage, "--level needs a whole number from 1 to 12, not 13"},
      {"level zero", build + " --level=0" + src, kUsage, "--level needs a whole number from 1 to 12"},
      {"level not a number", build + " --level fast" + src, kUsage, "--level needs a whole number from 1 to 12"},
      {"negative volume size", build + " --volume-size -5" + src, kUsage, "--volume-size needs a whole number"},
      {"volume size too large", build + " --volume-size 99999999999999999999" + src, kUsage,
       "--volume-size needs a whole number"},
      {"option without its value", build + src + " --threads", kUsage, "--threads needs a value"},
      {"switch with a value", build + " --store=yes" + src, kUsage, "--store takes no value"},
      {"unknown option", build + " --frobnicate" + src, kUsage, "unknown option --frobnicate for build"},
      {"build option given to inspect", "inspect --level 3 x.exe", kUsage, "unknown option --level for inspect"},
      {"no output named", "build --stub " + Quote(Stub()) + src, kUsage, "build needs --out OUT"},
      {"two source folders", build + src + src, kUsage, "build takes one DIR"},
      {"unknown command", "frob", kUsage, "unknown command"},
      {"no command", "", kUsage, "no command given"},
      {"inspect without file", "inspect", kUsage, "inspect needs a FILE"},
      {"verify of two files", "verify a.exe b.exe", kUsage, "verify takes one FILE"},
      {"init without folder", "init", kUsage, "init needs a DIR"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Result r = Pkgbuild(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    // The prefix may appear anywhere in stderr here; the feed tests require it at the very start.
    EXPECT_NE(r.err.find("pkgbuild: error: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // Comparing two booleans fails both a usage error that does not point to --help and a work
    // failure that does.
    EXPECT_EQ(r.err.find("--help") != std::string::npos, c.exitCode == kUsage) << r.err;
    // This holds for every case, including those refused late in a build, so no partial package
    // may ever be left behind.
    EXPECT_TRUE(OutputFolder().empty());
  }
}

TEST_F(PkgbuildTest, FailedRebuildKeepsThePreviousOutput) {
  Source("a.txt", "a");
  const std::string out = Path("out/p.exe");
  // The first build must succeed, so the file compared below is a real package.
  ASSERT_EQ(Build(out, "").exitCode, 0);
  const std::string before = ReadFile(out);
  // The second build fails only because the engine file is missing, after the options were
  // accepted.
  EXPECT_NE(Build(out, "--engine missing.exe").exitCode, 0);
  EXPECT_EQ(ReadFile(out), before);
  // Only p.exe is present, so the failed build also left no temporary file beside it.
  EXPECT_EQ(OutputFolder(), std::vector<std::string>{"p.exe"});
}

TEST_F(PkgbuildTest, NamesThePackageCannotCarryAreRefused) {
  // '|' in a source file name makes the whole build fail, and nothing is written.
  Source("a|b.txt", "x");
  const Result r = Build(Path("out/p.exe"), "");
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find("cannot carry"), std::string::npos) << r.err;
  EXPECT_TRUE(OutputFolder().empty());
}

TEST_F(PkgbuildTest, UnreadableSourceFileFails) {
  Source("a.txt", "a");
  // The link points at a file that does not exist, so reading through it fails even though the
  // folder listing shows it.
  ASSERT_EQ(::symlink((Src() + "/gone.txt").c_str(), (Src() + "/link.txt").c_str()), 0);  // dangling
  Result r = Build(Path("out/p.exe"), "");
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find("cannot read"), std::string::npos) << r.err;
  EXPECT_TRUE(OutputFolder().empty());

  // Root ignores permission bits, so chmod 0 would not make a.txt unreadable; only the
  // dangling-link check runs then.
  if (::geteuid() == 0) return;  // root reads files without read permission
  ::unlink((Src() + "/link.txt").c_str());
  ::chmod((Src() + "/a.txt").c_str(), 0);
  // With the link gone, the only failure left is a.txt with mode 0.
  r = Build(Path("out/p.exe"), "");
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find("cannot read"), std::string::npos) << r.err;
  EXPECT_TRUE(OutputFolder().empty());
}

TEST_F(PkgbuildTest, HelpAndParserShareOneOptionTable) {
  const Result r = Pkgbuild("--help");
  EXPECT_EQ(r.exitCode, 0);
  // Help must be exactly the library's usage text, so a separately maintained copy cannot drift
  // from it.
  EXPECT_EQ(r.out, UsageText());
  // "build --help" prints the same text, so --help takes precedence over the command.
  EXPECT_EQ(Pkgbuild("build --help").out, r.out);
  // Every option the parser knows is in the help, and every option the help
  // shows is one the parser knows.
  for (const auto& o : OptionTable())
    EXPECT_NE(r.out.find(std::string("--") + o.name + " "), std::string::npos) << o.name;
  // Each "--" in the help is read as an option name made of lowercase letters and '-'; for
  // example, "--volume-size N" gives "volume-size". Each name must be known to FindOption for
  // kForAll, which is the reverse of the loop above.
  int shown = 0;
  // The next search starts after the two dashes just found.
  for (size_t at = r.out.find("--"); at != std::string::npos; at = r.out.find("--", at + 2), ++shown) {
    const size_t end = r.out.find_first_not_of("abcdefghijklmnopqrstuvwxyz-", at + 2);
    const std::string name = r.out.substr(at + 2, end - at - 2);
    EXPECT_NE(FindOption(name, kForAll), nullptr) << name;
  }
  // At least 30 matches are required, so the loop cannot pass just because the help text is short.
  EXPECT_GE(shown, 30);
  for (const char* verb : {"build", "inspect", "verify", "init", "SOURCE_DATE_EPOCH"})
    EXPECT_NE(r.out.find(verb), std::string::npos) << verb;

  const Result v = Pkgbuild("--version");
  EXPECT_EQ(v.exitCode, 0);
  // rfind(..., 0) == 0 is a starts-with test on the version line.
  EXPECT_EQ(v.out.rfind("pkgbuild 1.", 0), 0u) << v.out;
  EXPECT_NE(v.out.find("libdeflate"), std::string::npos) << v.out;
  // --version, like --help, wins over a command.
  EXPECT_EQ(Pkgbuild("inspect --version").out, v.out);
}
