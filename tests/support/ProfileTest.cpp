/*
 * Tests for CProfile, which reads and edits INI-style text files of bracketed sections and
 * key=value lines, plus sections holding bytes as hex. Each test writes a profile through the
 * fixture and then checks returned values or the exact file text after an edit. Many cases probe
 * the kMaxText limit of 8192 bytes. A file longer than that is read only up to the limit and never
 * changed, while an edit that would push the text past it is skipped but still reported as done.
 * One test switches on the global trace from a settings file and calls Init afterwards, so later
 * tests run untraced.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "ArdoTrace.h"
#include "CProfile.h"
#include "TempFolder.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

// Profile always writes the same p.ini, so a later call in one test overwrites the earlier text.
class ProfileTest : public ::testing::Test {
 protected:
  // A profile file with the given text; returns its path.
  std::string Profile(const std::string& text) {
    std::string path = dir.File("p.ini");
    WriteFile(path, text);
    return path;
  }
  TempFolder dir;
};

TEST_F(ProfileTest, IntGet) {
  // Values are read as leading integers: " 7" gives 7, "abc" gives 0 and not the default, "-12x"
  // gives -12.
  std::string path = Profile("[S]\nseven= 7\nword=abc\nneg=-12x\n");
  CProfile p(path.c_str());
  EXPECT_EQ(p.IntGet("S", "seven", 0), 7);
  EXPECT_EQ(p.IntGet("S", "word", 5), 0);
  EXPECT_EQ(p.IntGet("S", "neg", 0), -12);
  EXPECT_EQ(p.IntGet("S", "missing", 99), 99);
  EXPECT_EQ(p.IntGet("T", "seven", 98), 98);
  CProfile absent(dir.File("absent.ini").c_str());
  EXPECT_EQ(absent.IntGet("S", "seven", 97), 97);
}

TEST_F(ProfileTest, StringGetIntoBufferResults) {
  std::string path = Profile("[S]\nkey=value\r\nempty=\n");
  CProfile p(path.c_str());
  char out[32];
  // A found value returns its length plus one: "value" gives 6.
  EXPECT_EQ(p.StringGet("S", "key", "def", out, sizeof out), 6);
  EXPECT_STREQ(out, "value");  // the "\r" is not part of the value
  EXPECT_EQ(p.StringGet("S", "empty", "def", out, sizeof out), 1);
  EXPECT_STREQ(out, "");
  // A missing key returns 1 and copies the default; a file that cannot be read returns 0.
  EXPECT_EQ(p.StringGet("S", "nokey", "def", out, sizeof out), 1);
  EXPECT_STREQ(out, "def");
  CProfile absent(dir.File("absent.ini").c_str());
  EXPECT_EQ(absent.StringGet("S", "key", "dflt", out, sizeof out), 0);
  EXPECT_STREQ(out, "dflt");

  // A value that fills the buffer is copied without a terminator.
  char small[5];
  memset(small, '#', sizeof small);
  EXPECT_EQ(p.StringGet("S", "key", "", small, 5), 5);
  EXPECT_EQ(std::string(small, 5), "value");
  memset(small, '#', sizeof small);
  // With size 3 only "val" is written, and the bytes after it stay "##".
  EXPECT_EQ(p.StringGet("S", "key", "", small, 3), 3);
  EXPECT_EQ(std::string(small, 5), "val##");
}

TEST_F(ProfileTest, StringGetIntoCString) {
  std::string path = Profile("[S]\nkey=value\n");
  CProfile p(path.c_str());
  CString out;
  EXPECT_EQ(p.StringGet("S", "key", "def", out), 6);
  EXPECT_STREQ(out, "value");
  // In the CString form a missing key returns the default's length plus one: "def" gives 4.
  EXPECT_EQ(p.StringGet("S", "other", "def", out), 4);
  EXPECT_STREQ(out, "def");
  CProfile absent(dir.File("absent.ini").c_str());
  EXPECT_EQ(absent.StringGet("S", "key", "zz", out), 0);
  EXPECT_STREQ(out, "zz");
}

TEST_F(ProfileTest, DefaultOfAnUnreadableFileStaysInsideTheBuffer) {
  CProfile absent(dir.File("absent.ini").c_str());
  char out[8];
  memset(out, '#', sizeof out);
  // Only four bytes of the default are copied, with no terminator, and the rest of the buffer is
  // untouched.
  EXPECT_EQ(absent.StringGet("S", "key", "a rather long default", out, 4), 0);
  EXPECT_EQ(std::string(out, 8), "a ra####");
}

TEST_F(ProfileTest, LongValuesAreCutAt79Characters) {
  std::string value(200, 'v');
  std::string path = Profile("[S]\nkey=" + value + "\n");
  CProfile p(path.c_str());
  CString out;
  // Of 200 characters, 79 are kept, and the result is 80, that length plus one.
  EXPECT_EQ(p.StringGet("S", "key", "", out), 80);
  EXPECT_EQ(std::string(out), value.substr(0, 79));
}

TEST_F(ProfileTest, PrefixMatchingOfSectionsAndKeys) {
  std::string path = Profile("[TRACE_SETTINGS2]\nTraceClear=1\nTrace=5\n");
  CProfile p(path.c_str());
  // The section header only has to start with the name; the key likewise.
  EXPECT_EQ(p.IntGet("TRACE_SETTINGS", "Trace", 0), 1);
  EXPECT_EQ(p.IntGet("TRACE_SETTINGS", "Trace=", 0), 0);
  std::string caseSensitive = Profile("[s]\nkey=1\n");
  // "[s]" is not found by "S", so the default 9 comes back.
  EXPECT_EQ(CProfile(caseSensitive.c_str()).IntGet("S", "key", 9), 9);
}

TEST_F(ProfileTest, EntryLookupStopsAtTheNextSection) {
  std::string path = Profile("[A]\nx=1\n[B]\ny=2\n");
  CProfile p(path.c_str());
  EXPECT_EQ(p.IntGet("A", "y", -1), -1);
  EXPECT_EQ(p.IntGet("B", "y", -1), 2);
}

TEST_F(ProfileTest, StringSetEdits) {
  struct Case {
    const char* name;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
  } cases[] = {
      {"new section appended", "[A]\nx=1\n", "B", "k", "v", "[A]\nx=1\n[B]\nk=v\n\n"},
      {"new key first in its section", "[A]\nx=1\n", "A", "k", "v", "[A]\nk=v\nx=1\n"},
      {"value replaced", "[A]\nx=1\ny=2\n", "A", "x", "long value", "[A]\nx=long value\ny=2\n"},
      {"carriage return dropped", "[A]\nx=old\r\ny=2\n", "A", "x", "n", "[A]\nx=n\ny=2\n"},
      {"last value without line end", "[A]\nx=1", "A", "x", "22", "[A]\nx=22"},
      {"header as last line counts as missing", "[A]\n", "A", "k", "v", "[A]\n[A]\nk=v\n\n"},
      {"glued to a last line without line end", "[A]\nx=1", "B", "k", "v", "[A]\nx=1[B]\nk=v\n\n"},
      {"empty file", "", "S", "k", "v", "[S]\nk=v\n\n"},
  };
  for (const Case& c : cases) {
    std::string path = Profile(c.before);
    EXPECT_EQ(CProfile(path.c_str()).StringSet(c.section, c.key, c.value), 1) << c.name;
    EXPECT_EQ(ReadFile(path), c.after) << c.name;
  }
  // A file that cannot be opened gives 0 and is not created.
  EXPECT_EQ(CProfile(dir.File("absent.ini").c_str()).StringSet("S", "k", "v"), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.File("absent.ini")));
}

TEST_F(ProfileTest, IntSetAndReadBack) {
  std::string path = Profile("");
  CProfile p(path.c_str());
  EXPECT_EQ(p.IntSet("N", "n", -42), 1);
  EXPECT_EQ(p.IntGet("N", "n", 0), -42);
}

TEST_F(ProfileTest, EntryAndSectionAddDel) {
  std::string path = Profile("[A]\nx=1\ny=2\n[B]\nz=3\n");
  CProfile p(path.c_str());
  EXPECT_EQ(p.EntryAdd("A", "w"), 1);
  // An existing key returns 1 and leaves the file unchanged; a missing section returns 0.
  EXPECT_EQ(p.EntryAdd("A", "x"), 1);  // present already: unchanged
  EXPECT_EQ(p.EntryAdd("C", "q"), 0);  // no such section
  EXPECT_EQ(ReadFile(path), "[A]\nw=\nx=1\ny=2\n[B]\nz=3\n");

  EXPECT_EQ(p.EntryDel("A", "x"), 1);
  EXPECT_EQ(ReadFile(path), "[A]\nw=\n\ny=2\n[B]\nz=3\n");  // an empty line remains
  // Deleting from a missing section still returns 1 and changes nothing.
  EXPECT_EQ(p.EntryDel("Q", "x"), 1);
  EXPECT_EQ(ReadFile(path), "[A]\nw=\n\ny=2\n[B]\nz=3\n");

  EXPECT_EQ(p.SectionAdd("B"), 1);
  // An existing section returns 1 unchanged; a new one is appended as "[C]" and a blank line.
  EXPECT_EQ(p.SectionAdd("C"), 1);
  EXPECT_EQ(ReadFile(path), "[A]\nw=\n\ny=2\n[B]\nz=3\n[C]\n\n");

  EXPECT_EQ(p.SectionDel("A"), 1);
  // The header and its entries go, but one line end stays behind.
  EXPECT_EQ(ReadFile(path), "\n[B]\nz=3\n[C]\n\n");
  EXPECT_EQ(p.SectionDel("B"), 1);
  EXPECT_EQ(ReadFile(path), "\n\n[C]\n\n");

  std::string tail = Profile("[A]\nx=1\n[B]\nlast=99");
  EXPECT_EQ(CProfile(tail.c_str()).EntryDel("B", "last"), 1);
  EXPECT_EQ(ReadFile(tail), "[A]\nx=1\n[B]\n9");  // all but its last character
  std::string lastSection = Profile("[A]\nx=1\n[B]\ny=2\n");
  EXPECT_EQ(CProfile(lastSection.c_str()).SectionDel("B"), 1);
  EXPECT_EQ(ReadFile(lastSection), "[A]\nx=1\n\n");

  CProfile absent(dir.File("absent.ini").c_str());
  EXPECT_EQ(absent.EntryAdd("A", "x"), 0);
  EXPECT_EQ(absent.EntryDel("A", "x"), 0);
  EXPECT_EQ(absent.SectionAdd("A"), 0);
  EXPECT_EQ(absent.SectionDel("A"), 0);
}

TEST_F(ProfileTest, CreateEmptiesTheFile) {
  std::string path = Profile("[A]\nx=1\n");
  CProfile p;
  // Create truncates the existing file to empty and keeps its name for FileName.
  EXPECT_EQ(p.Create(0, path.c_str()), 1);
  EXPECT_EQ(ReadFile(path), "");
  EXPECT_STREQ(p.FileName(), path.c_str());
  // A path in a missing directory gives 0.
  EXPECT_EQ(p.Create(0, dir.File("no/such/dir.ini").c_str()), 0);
}

TEST_F(ProfileTest, BinarySections) {
  std::string path = Profile("[A]\nx=1\n");
  CProfile p(path.c_str());
  unsigned char three[] = {0x01, 0xAB, 0xFF};
  EXPECT_EQ(p.BinarySectSet("BIN", three, 3), 1);
  // Bytes are written as lower-case two-digit hex separated by spaces, 16 to a line.
  EXPECT_EQ(ReadFile(path), "[A]\nx=1\n[BIN]\n01 ab ff\n");
  unsigned char back[8] = {};
  EXPECT_EQ(p.BinarySectGet("BIN", back, 8), 3);
  EXPECT_EQ(memcmp(back, three, 3), 0);
  // A null buffer returns the stored count; a smaller buffer gets what fits, and its size is
  // returned.
  EXPECT_EQ(p.BinarySectGet("BIN", nullptr, 0), 3);
  EXPECT_EQ(p.BinarySectGet("BIN", back, 2), 2);
  EXPECT_EQ(p.BinarySectGet("NONE", back, 8), 0);

  unsigned char twenty[20];
  for (int i = 0; i < 20; ++i) twenty[i] = static_cast<unsigned char>(i);
  EXPECT_EQ(p.BinarySectSet("BIN", twenty, 20), 1);
  EXPECT_EQ(ReadFile(path), "[A]\nx=1\n[BIN]\n00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f\n10 11 12 13\n");
  unsigned char many[100];
  for (int i = 0; i < 100; ++i) many[i] = static_cast<unsigned char>(i * 3);
  EXPECT_EQ(p.BinarySectSet("BIN", many, 100), 1);
  std::string text = ReadFile(path);
  std::string block = text.substr(text.find("[BIN]\n") + 6);
  // Each byte takes three characters, two digits plus a space or line end: 100 × 3 = 300.
  EXPECT_EQ(block.size(), 300u);
  EXPECT_EQ(block.find('\n'), 47u);            // 16 bytes on the first line
  EXPECT_EQ(block.find('\n', 48), 47u + 141);  // 47 on the next
  unsigned char read[100];
  EXPECT_EQ(p.BinarySectGet("BIN", read, 100), 100);
  EXPECT_EQ(memcmp(read, many, 100), 0);

  // The old block is replaced; text behind it stays; upper-case digits read too.
  std::string mixed = Profile("[B]\n  0A Ff\n 11\n[C]\nk=v\n");
  CProfile m(mixed.c_str());
  EXPECT_EQ(m.BinarySectGet("B", read, 10), 3);
  EXPECT_EQ(read[1], 0xFF);
  unsigned char one[] = {0x7e};
  EXPECT_EQ(m.BinarySectSet("B", one, 1), 1);
  EXPECT_EQ(ReadFile(mixed), "[B]\n7e\n[C]\nk=v\n");
  // Zero bytes return 0.
  EXPECT_EQ(m.BinarySectSet("B", one, 0), 0);
}

TEST_F(ProfileTest, ChangesThatDoNotFitAreNotMade) {
  std::string filler(8150, 'f');
  // The text is 6 + 8150 + 1 = 8157 bytes, so adding 8190 characters cannot fit.
  std::string before = "[A]\nx=" + filler + "\n";
  std::string path = Profile(before);
  CProfile p(path.c_str());
  EXPECT_EQ(p.StringSet("A", "x", std::string(8190, 'g').c_str()), 1);
  EXPECT_EQ(ReadFile(path), before);
  EXPECT_EQ(p.StringSet("NEW_SECTION_NAME_THAT_IS_LONG", std::string(60, 'k').c_str(), "v"), 1);
  EXPECT_EQ(ReadFile(path), before);
  unsigned char data[64] = {};
  EXPECT_EQ(p.BinarySectSet("BIN", data, 64), 1);
  EXPECT_EQ(ReadFile(path), before);
  // Shrinking keeps the text under the limit, so the edit is made.
  EXPECT_EQ(p.StringSet("A", "x", "short"), 1);  // shrinking is fine
  EXPECT_EQ(ReadFile(path), "[A]\nx=short\n");
}

TEST_F(ProfileTest, FileLongerThanTheLimitIsReadButNeverChanged) {
  TempFolder traceDir;
  std::string settings = traceDir.File("trace.ini");
  std::string traceFile = traceDir.File("t.trc");
  WriteFile(settings, "[TRACE_SETTINGS]\nTrace=1\nTraceFile=" + traceFile + "\nTraceLevel=4\n");
  g_trc.Init();
  // Tracing is on so the refusal message below reaches the trace file.
  g_trc.Enable_By_Profile(settings.c_str(), true);

  std::string text = "[A]\nx=1\n" + std::string(9000, '#') + "\n[B]\ny=2\n";
  std::string path = Profile(text);
  CProfile p(path.c_str());
  EXPECT_EQ(p.IntGet("A", "x", 0), 1);  // the first 8192 bytes are seen
  EXPECT_EQ(p.IntGet("B", "y", 0), 0);  // the rest is not
  EXPECT_EQ(p.StringSet("A", "x", "2"), 0);
  EXPECT_EQ(p.EntryDel("A", "x"), 0);
  EXPECT_EQ(p.SectionAdd("C"), 0);
  EXPECT_EQ(p.SectionDel("A"), 0);
  EXPECT_EQ(p.EntryAdd("A", "z"), 0);
  unsigned char b[] = {1};
  EXPECT_EQ(p.BinarySectSet("A", b, 1), 0);
  EXPECT_EQ(ReadFile(path), text);
  EXPECT_NE(ReadFile(traceFile).find("Profile file too long"), std::string::npos);
  // Init switches tracing back off for the tests that follow.
  g_trc.Init();
}

// Every kind of change may fill the text to exactly 8192 bytes; one byte more
// and the file stays as it was (the operation still reports 1, as a change
// that does not fit always does).
TEST_F(ProfileTest, ChangesFillTheTextToExactlyItsLimitButNotOneBytePast) {
  unsigned char data[20];
  for (int i = 0; i < 20; ++i) data[i] = static_cast<unsigned char>(i);
  struct Case {
    const char* name;
    size_t adds;  // bytes the change adds to the text
    std::function<BOOL(CProfile&)> change;
  };
  const Case cases[] = {
      {"longer value", 99, [](CProfile& p) { return p.StringSet("A", "x", std::string(100, 'v').c_str()); }},
      {"new key", 52, [](CProfile& p) { return p.EntryAdd("A", std::string(50, 'k').c_str()); }},  // key, "=", "\n"
      {"new key and value", 53, [](CProfile& p) { return p.StringSet("A", std::string(50, 'k').c_str(), "v"); }},
      {"new section", 54, [](CProfile& p) { return p.SectionAdd(std::string(50, 'S').c_str()); }},  // "[", "]\n\n"
      {"new binary section", 64,  // header "[B]\n\n", 20 bytes of three characters, less the one line end reused
       [&](CProfile& p) { return p.BinarySectSet("B", data, 20); }},
  };
  const std::string head = "[A]\nx=1\n";
  for (const Case& c : cases) {
    for (size_t over : {0, 1}) {
      SCOPED_TRACE(std::string(c.name) + (over ? ", one byte past" : ", exactly"));
      // The text is head.size() + filler + 1 = kMaxText + over - adds bytes. For example, the
      // "longer value" case replaces "1" with 100 characters and adds 99 bytes, so the edit lands
      // exactly on kMaxText, or one past it.
      std::string text = head + std::string(CProfile::kMaxText + over - c.adds - head.size() - 1, '#') + "\n";
      std::string path = Profile(text);
      CProfile p(path.c_str());
      EXPECT_EQ(c.change(p), 1);
      std::string after = ReadFile(path);
      if (over) {
        EXPECT_EQ(after, text);
      } else {
        EXPECT_EQ(after.size(), size_t{CProfile::kMaxText});
      }
    }
  }
}

// A file of exactly 8192 bytes is read whole and may change; one byte more and
// every change is refused.
TEST_F(ProfileTest, FileOfExactlyTheLimitChangesButNotOneBytePast) {
  // The text is 8 bytes of head, size - 9 filler and one line end: exactly size bytes.
  for (size_t size : {CProfile::kMaxText, CProfile::kMaxText + 1}) {
    SCOPED_TRACE(size);
    std::string text = "[A]\nx=1\n" + std::string(size - 9, '#') + "\n";
    std::string path = Profile(text);
    CProfile p(path.c_str());
    EXPECT_EQ(p.IntGet("A", "x", 0), 1);
    bool fits = size == CProfile::kMaxText;
    EXPECT_EQ(p.StringSet("A", "x", "2"), fits ? 1 : 0);
    // x reads 1 either way, but 2 only when the edit was written.
    EXPECT_EQ(p.IntGet("A", "x", 0), fits ? 2 : 1);
  }
}

}  // namespace
