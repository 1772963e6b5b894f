/*
 * Gives the pkgbuild tests a fixture that sets up a temporary folder with src/, out/ and a minimal
 * stub image. It runs the program through the shell, captures its output in files, and decodes
 * built volumes with the package record reader. Tests call Source to write inputs, Build or
 * Pkgbuild to run the program, then Extract or stub::TGFileInfo to inspect the result. SetUp must
 * run before any path helper, because dir_ is only set there. TearDown releases the TempFolder
 * that holds everything written.
 */
#pragma once
// Runs the pkgbuild program in a private folder and reads back what it wrote
// with the stub's reader.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <utime.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "format/PackageRecords.h"
#include "format/TGFileInfo.h"

namespace harness {

// exitCode stays -1 when the child did not exit normally, so a signal can be told apart from a
// real exit status.
struct Result {
  int exitCode = -1;
  std::string out, err;
};

// Wraps s in single quotes for the shell and turns each embedded quote into '\'' (close, escaped
// quote, reopen), so it's becomes 'it'\''s'.
inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

using testsupport::Exists;
using testsupport::ReadFile;

// Output goes through files rather than pipes, so the whole text can be read after std::system
// returns; both files are deleted afterwards.
inline Result Shell(const std::string& command, const std::string& scratch) {
  Result r;
  const std::string out = scratch + "/.stdout", err = scratch + "/.stderr";
  const int rc = std::system((command + " >" + Quote(out) + " 2>" + Quote(err)).c_str());
  // std::system returns a wait status; WEXITSTATUS pulls out the program's own code, so a usage
  // error exiting with 2 comes back as 2.
  r.exitCode = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  r.out = ReadFile(out);
  r.err = ReadFile(err);
  std::remove(out.c_str());
  std::remove(err.c_str());
  return r;
}

// What extraction makes of a series of volumes: records appended by name.
struct Extracted {
  std::map<std::string, std::string> files;
  std::vector<pkg::PackageRecord> records;
  std::vector<stub::TGFileInfo> volumes;
  std::string error;
};

// Reads volumes in the given order. A path the reader cannot open adds a note to error and is
// skipped, and later volumes are still read. Content of records sharing a name is concatenated,
// which rebuilds a file spread over volumes; records with headerMissing are listed but add no
// content.
inline Extracted Extract(const std::vector<std::string>& volumePaths) {
  Extracted x;
  for (const auto& path : volumePaths) {
    pkg::PackageRecordReader reader(path);
    // Info is taken before the open check so volumes stays index-aligned with volumePaths even for
    // a non-package.
    x.volumes.push_back(reader.Info());
    if (!reader.IsOpen()) {
      x.error += path + " is not a package; ";
      continue;
    }
    pkg::PackageRecord r;
    std::string content;
    while (reader.Next(r, &content)) {
      x.records.push_back(r);
      if (!r.headerMissing) x.files[r.name] += content;
    }
    // The reader's own error is appended only after its records are drained, so it covers the
    // whole volume.
    x.error += reader.Error();
  }
  return x;
}

class PkgbuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::make_unique<testsupport::TempFolder>("", "pkgbuild-test");
    dir_ = folder_->Path();
    ::mkdir((dir_ + "/src").c_str(), 0755);
    ::mkdir((dir_ + "/out").c_str(), 0755);
    // A stub that looks like an executable image with its PE header at 256.
    std::string stub(2048, '\0');
    stub[0] = 'M';
    stub[1] = 'Z';
    // Low byte 0 and high byte 1 form the little-endian value 1 * 256.
    stub[0x3C] = 0;
    stub[0x3D] = 1;  // e_lfanew = 256
    // The explicit length 4 is needed because the string constructor would otherwise stop at the
    // first NUL and drop the two zero bytes.
    stub.replace(256, 4, std::string("PE\0\0", 4));
    WriteAt(dir_ + "/stub.exe", stub);
  }
  void TearDown() override { folder_.reset(); }

  std::string Path(const std::string& rel) const { return dir_ + "/" + rel; }
  std::string Src() const { return Path("src"); }
  std::string Stub() const { return Path("stub.exe"); }

  static void WriteAt(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
  }
  // A file under src/ (folders made as needed); mtime 0 leaves the time alone.
  void Source(const std::string& rel, const std::string& content, time_t mtime = 0) {
    std::string p = Src();
    size_t start = 0;
    // Creates each intermediate folder in turn: for a/b/c.txt it makes src/a, then src/a/b. mkdir
    // fails harmlessly on folders that already exist.
    for (size_t slash; (slash = rel.find('/', start)) != std::string::npos; start = slash + 1)
      ::mkdir((Src() + "/" + rel.substr(0, slash)).c_str(), 0755);
    p += "/" + rel;
    WriteAt(p, content);
    // Because 0 means "leave alone", a file cannot be given the epoch itself as its time.
    if (mtime) {
      struct utimbuf t {
        mtime, mtime
      };
      ::utime(p.c_str(), &t);
    }
  }

  // env: shell assignments put before the program, e.g. "SOURCE_DATE_EPOCH=1 TZ=UTC".
  Result Pkgbuild(const std::string& args, const std::string& env = "") {
    // env comes first so the shell treats it as assignments for this one command only;
    // PKGBUILD_EXE expands to the program's path.
    return Shell(env + (env.empty() ? "" : " ") + PKGBUILD_EXE + " " + args, dir_);
  }
  // options is inserted unquoted so callers can pass several flags at once, and the source folder
  // is always the last argument.
  Result Build(const std::string& out, const std::string& options, const std::string& env = "") {
    return Pkgbuild(
        "build --no-progress --stub " + Quote(Stub()) + " --out " + Quote(out) + " " + options + " " + Quote(Src()),
        env);
  }

  // Files in out/ (to prove that failures leave nothing behind).
  std::vector<std::string> OutputFolder() const {
    // ls -A also lists hidden entries but not . and ..; Shell's capture files live in dir_, not
    // out/, so they never show up here.
    const Result r = Shell("ls -A " + Quote(Path("out")), dir_);
    std::vector<std::string> names;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) names.push_back(line);
    return names;
  }

  // A fixed seed gives the same bytes on every run, so failures reproduce; only the low 8 bits of
  // each draw are kept.
  static std::string RandomBytes(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(gen());
    return s;
  }
  // Appends numbered lines until there are at least n bytes, then cuts to exactly n, so the last
  // line may be partial; the repetition makes it compress well.
  static std::string Text(size_t n) {
    std::string s;
    for (int i = 0; s.size() < n; ++i) s += "line " + std::to_string(i) + " of some compressible text\n";
    s.resize(n);
    return s;
  }

  std::unique_ptr<testsupport::TempFolder> folder_;
  std::string dir_;
};

}  // namespace harness
