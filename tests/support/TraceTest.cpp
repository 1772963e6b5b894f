/*
 * Exercises the global trace object g_trc through its profile setup. Each test writes an INI
 * section into a temporary folder, enables tracing from it, calls one output method and reads the
 * trace file back, splitting lines on tabs to check each field. The fixture calls Init and sets
 * the static m_fFirst before and after every test, so each starts as a fresh process would; this
 * matters for the once-per-process TraceClear. Lines and Fields turn file text into lines and
 * fields, and TodaysKey recomputes the day code so the unforced profile path can be tested.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <ctime>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ArdoTrace.h"
#include "TempFolder.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

// Splits on '\n' with getline, so a trailing newline adds no empty entry, but empty lines in the
// middle are kept: "a\n\nb\n" gives {"a", "", "b"}.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  // Cuts at every tab and keeps empty fields, so a line with n tabs yields n+1 fields: "a\t\tb"
  // gives {"a", "", "b"}, and a line without tabs gives one field.
  for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
    fields.push_back(line.substr(start, tab - start));
  fields.push_back(line.substr(start));
  return fields;
}

// The day code CheckKey accepts today: the digit sum of the date as ddmmyyyy.
unsigned TodaysKey() {
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  char date[16];
  // Uses local time, so the code changes at local midnight.
  strftime(date, sizeof date, "%d%m%Y", &local);
  unsigned sum = 0;
  // Eight digits make the sum at most 72; for 05.03.2024 the text is "05032024" and the sum is
  // 0+5+0+3+2+0+2+4 = 16.
  for (const char* p = date; *p; ++p) sum += static_cast<unsigned>(*p - '0');
  return sum;
}

class TraceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_trc.Init();
    // m_fFirst is a static member shared by every CArdoTrace, so it is reset on its own and not
    // through g_trc.
    CArdoTrace::m_fFirst = true;
  }
  void TearDown() override {
    g_trc.Init();
    CArdoTrace::m_fFirst = true;
  }
  // Switches g_trc on through a profile; extra lines go into the section.
  void Enable(unsigned level, const std::string& extra = "") {
    std::string ini = dir.File("trace.ini");
    // The file goes into the fixture's temp folder. Passing force as true means no Key line is
    // needed; ProfileSettings covers the unforced path.
    WriteFile(ini, "[TRACE_SETTINGS]\nTrace=1\nTraceFile=" + TraceFile() + "\nTraceLevel=" + std::to_string(level) +
                       "\n" + extra);
    g_trc.Enable_By_Profile(ini.c_str(), true);
  }
  std::string TraceFile() const { return dir.File("t.trc"); }
  std::string Output() const { return ReadFile(TraceFile()); }
  // Drops the empty lines that a message's own trailing "\n" leaves, so the count equals the
  // number of entries written.
  std::vector<std::string> OutputLines() const {
    std::vector<std::string> lines;
    for (const std::string& line : Lines(Output()))
      if (!line.empty()) lines.push_back(line);
    return lines;
  }
  TempFolder dir;
};

// One OutTV2 line has nine tab-separated fields: timestamp, process id, a field shown here as
// 0000, level label, class part and function part of the signature, kind label, caption and
// formatted message.
TEST_F(TraceTest, LineFormat) {
  Enable(4);
  g_trc.OutTV2(TRC_INFO, "BOOL CSharedObject::DataLoad(int)", TRC_ENTER, "some text", "value=%d", 42);
  std::string out = Output();
  ASSERT_EQ(out.back(), '\n');
  std::vector<std::string> lines = Lines(out);
  ASSERT_EQ(lines.size(), 1u);
  std::vector<std::string> f = Fields(lines[0]);
  ASSERT_EQ(f.size(), 9u);
  // dd.mm.yyyy hh:mm:ss.mmm
  EXPECT_EQ(f[0].size(), 23u);
  // Index 2 is the dot after dd, and index 19 is the dot between seconds and milliseconds.
  EXPECT_EQ(f[0][2], '.');
  EXPECT_EQ(f[0][19], '.');
  EXPECT_EQ(std::stoul(f[1]), static_cast<unsigned long>(getpid()));
  EXPECT_GE(f[1].size(), 4u);
  EXPECT_EQ(f[2], "0000");
  EXPECT_EQ(f[3], "Info");
  // The signature is cut at the first "::" and the argument list is dropped: "BOOL
  // CSharedObject::DataLoad(int)" gives "BOOL CSharedObject" and "DataLoad".
  EXPECT_EQ(f[4], "BOOL CSharedObject");
  EXPECT_EQ(f[5], "DataLoad");
  EXPECT_EQ(f[6], "Enter");
  EXPECT_EQ(f[7], "some text");
  EXPECT_EQ(f[8], "value=42");
}

// The text before the first "::" is the class, and the text after it up to "(" is the function;
// without "::" the class is "<global>". So "void A::B::f(const char*)" gives "void A" and "B::f",
// and an empty signature gives an empty function.
TEST_F(TraceTest, SignatureSplitting) {
  struct Case {
    const char* signature;
    const char* cls;
    const char* fn;
  } cases[] = {
      {"BOOL CSharedObject::DataLoad()", "BOOL CSharedObject", "DataLoad"},
      {"int main(int, char**)", "<global>", "int main"},
      {"Delay", "<global>", "Delay"},
      {"void A::B::f(const char*)", "void A", "B::f"},
      {"", "<global>", ""},
  };
  for (const Case& c : cases) {
    char cls[256], fn[256];
    g_trc.OutTVSplitFunction(c.signature, cls, fn);
    EXPECT_STREQ(cls, c.cls) << c.signature;
    EXPECT_STREQ(fn, c.fn) << c.signature;
  }
  // A 1202-character signature, 600 characters on each side of "::", checks that both outputs are
  // cut to 255 characters plus the terminator to fit the 256-byte buffers.
  std::string longSig(600, 'x');
  longSig += "::";
  longSig += std::string(600, 'y');
  char cls[256], fn[256];
  g_trc.OutTVSplitFunction(longSig.c_str(), cls, fn);
  EXPECT_EQ(strlen(cls), 255u);
  EXPECT_EQ(strlen(fn), 255u);
}

// Each Enter adds 10 to the depth, and a line is written when its level plus the depth is within
// the maximum: level 3 after one Enter counts as 13, written at maximum 13 but not at 4. Level 0
// still passes after two Enters at maximum 0. The label field is empty in every nested case.
TEST_F(TraceTest, LevelFilterWithNesting) {
  struct Case {
    unsigned maxLevel;
    int enters;
    unsigned level;
    bool written;
    const char* label;
  } cases[] = {
      {4, 0, 3, true, "Info"},      {4, 1, 3, false, ""}, {13, 1, 3, true, ""},
      {0, 0, 0, true, ""},          {0, 2, 0, true, ""},  {0, 0, 1, false, ""},
      {6, 0, 6, true, "CCVerbose"}, {6, 0, 7, false, ""}, {2, 0, 1, true, "Error"},
  };
  for (const Case& c : cases) {
    // Each case starts from a reset trace and a deleted file, so depth and lines from earlier
    // cases don't count.
    g_trc.Init();
    std::remove(TraceFile().c_str());
    Enable(c.maxLevel);
    for (int i = 0; i < c.enters; ++i) g_trc.Enter(TRC_ALWAYS, nullptr);
    g_trc.OutTV2(c.level, "void f()", TRC_INTERNAL, "", "m");
    std::vector<std::string> lines = OutputLines();
    SCOPED_TRACE(testing::Message() << "max " << c.maxLevel << " enters " << c.enters << " level " << c.level);
    ASSERT_EQ(lines.size(), c.written ? 1u : 0u);
    if (c.written) {
      EXPECT_EQ(Fields(lines[0])[3], c.label);
    }
  }
}

TEST_F(TraceTest, EnterAndLeaveMoveTheOffset) {
  Enable(20);
  // A Leave without a matching Enter keeps the depth at 0 rather than going below it. Each Enter
  // adds 10 and each Leave takes 10 back, whether it has a message or not.
  g_trc.Leave(TRC_INFO, "unmatched\n");
  EXPECT_EQ(g_trc.Depth(), 0u);
  g_trc.Enter(TRC_INFO, "in %d\n", 1);
  EXPECT_EQ(g_trc.Depth(), 10u);
  g_trc.Enter(TRC_INFO, nullptr);
  EXPECT_EQ(g_trc.Depth(), 20u);
  g_trc.Leave(TRC_INFO, nullptr);
  g_trc.Leave(TRC_INFO, "out\n");
  EXPECT_EQ(g_trc.Depth(), 0u);
  std::vector<std::string> lines = OutputLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(Fields(lines[0]).back(), "Infounmatched");  // no offset below 10: labelled
  EXPECT_EQ(Fields(lines[1]).back(), "in 1");           // level 13: no label
  EXPECT_EQ(Fields(lines[2]).back(), "out");

  // Hold also makes IsEnabled false (see BuildInfoDelayAndHold); Continue undoes it before the
  // test ends.
  g_trc.Hold();
  g_trc.Enter(TRC_INFO, "held\n");
  EXPECT_EQ(g_trc.Depth(), 0u);  // while held nothing moves
  g_trc.Continue();
}

TEST_F(TraceTest, OtherOutputForms) {
  Enable(4);
  // Out adds no prefix and no newline, so the stamped OutTS text that follows lands on the same
  // line, after its "Error" label.
  g_trc.Out(TRC_INFO, "plain %s", "text");
  g_trc.OutTS(TRC_ERROR, "|stamped\n");
  // Format 0 is selected before PrefixWidth is read and OutID is called, so the indent is measured
  // under that format; format 1 makes the prefix 4 wider.
  g_trc.TStampFormatSelect(0);
  int width = g_trc.PrefixWidth();
  g_trc.OutID(TRC_INFO, "indented\n");
  g_trc.TStampFormatSelect(1);
  EXPECT_EQ(g_trc.PrefixWidth(), width + 4);
  std::vector<std::string> lines = Lines(Output());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(0, 10), "plain text");
  EXPECT_NE(lines[0].find("Error|stamped"), std::string::npos);
  // OutID pads with as many spaces as the prefix is wide, so its text lines up under stamped
  // lines.
  EXPECT_EQ(lines[1], std::string(static_cast<size_t>(width), ' ') + "indented");
  // "%a, %H:%M:%S " plus 4, e.g. "Fri, 12:45:03 " is 14 characters
  EXPECT_EQ(width, 18);
}

TEST_F(TraceTest, LevelZeroPassesEveryFilterButNotTheSwitch) {
  // After Init the trace is off, so even TRC_ALWAYS creates no file until Enable.
  g_trc.OutTV2(TRC_ALWAYS, "void f()", TRC_INTERNAL, "", "off");
  EXPECT_FALSE(std::filesystem::exists(TraceFile()));
  Enable(0);
  g_trc.OutTV2(TRC_ALWAYS, "void f()", TRC_INTERNAL, "", "on");
  EXPECT_EQ(OutputLines().size(), 1u);
}

// Walks Enable_By_Profile through an unforced call with a wrong and then the right Key, a call
// while already on, a profile without TraceFile, and TraceInfo's stdout report for both outcomes.
TEST_F(TraceTest, ProfileSettings) {
  std::string ini = dir.File("trace.ini");
  // Without force the day code must match.
  WriteFile(ini, "[TRACE_SETTINGS]\nTrace=1\nKey=1\nTraceFile=" + TraceFile() + "\nTraceLevel=3\n");
  g_trc.Enable_By_Profile(ini.c_str(), false);
  EXPECT_FALSE(g_trc.IsEnabled());
  EXPECT_EQ(g_trc.MaxLevel(), 3u);  // read whether or not tracing came on

  WriteFile(ini, "[TRACE_SETTINGS]\nTrace=1\nKey=" + std::to_string(TodaysKey()) + "\nTraceFile=" + TraceFile() +
                     "\nTraceLevel=5\n");
  g_trc.Enable_By_Profile(ini.c_str(), false);
  EXPECT_TRUE(g_trc.IsEnabled());
  EXPECT_STREQ(g_trc.FilePath(), TraceFile().c_str());
  EXPECT_EQ(g_trc.MaxLevel(), 5u);
  EXPECT_TRUE(g_trc.CheckKey(std::to_string(TodaysKey()).c_str()));
  // CheckKey accepts the code as text and as a number; one more than today's sum is refused.
  EXPECT_FALSE(g_trc.CheckKey(TodaysKey() + 1));

  WriteFile(ini, "[TRACE_SETTINGS]\nTrace=1\nTraceLevel=1\n");
  g_trc.Enable_By_Profile(ini.c_str(), true);  // already on: nothing changes
  EXPECT_EQ(g_trc.MaxLevel(), 5u);

  g_trc.Init();
  g_trc.Enable_By_Profile(ini.c_str(), true);  // no TraceFile: an empty path
  EXPECT_TRUE(g_trc.IsEnabled());
  EXPECT_STREQ(g_trc.FilePath(), "");
  g_trc.OutTV2(TRC_ERROR, "void f()", TRC_INTERNAL, "", "lost");  // nowhere to go, no harm

  g_trc.Init();
  // Init brings back the default path "Trace.trc" that the missing TraceFile had replaced with an
  // empty one.
  EXPECT_STREQ(g_trc.FilePath(), "Trace.trc");
  WriteFile(ini, "[TRACE_SETTINGS]\nTrace=0\nTraceLevel=2\nTraceInfo=1\n");
  testing::internal::CaptureStdout();
  g_trc.Enable_By_Profile(ini.c_str(), true);
  // TraceInfo=1 prints one status line to stdout. When tracing stays off it names only the
  // profile; when on it also names the file and the level.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "TRACE OUTPUT DISABLED: " + ini + "\n");
  EXPECT_FALSE(g_trc.IsEnabled());
  g_trc.Init();
  WriteFile(ini, "[TRACE_SETTINGS]\nTrace=1\nTraceFile=" + TraceFile() + "\nTraceLevel=2\nTraceInfo=1\n");
  testing::internal::CaptureStdout();
  g_trc.Enable_By_Profile(ini.c_str(), true);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "TRACE OUTPUT ENABLED: " + ini + ", " + TraceFile() + ", level=2\n");
}

TEST_F(TraceTest, TraceClearEmptiesTheFileOncePerProcess) {
  WriteFile(TraceFile(), "old content\n");
  // The old line is gone and only the two new lines remain, so the second write appends: clearing
  // happens once, not on each write.
  Enable(4, "TraceClear=1\n");
  g_trc.OutTV2(TRC_ERROR, "void f()", TRC_INTERNAL, "", "first");
  g_trc.OutTV2(TRC_ERROR, "void f()", TRC_INTERNAL, "", "second");
  std::vector<std::string> lines = OutputLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(Fields(lines[0]).back(), "first");

  g_trc.Init();
  // m_fFirst is set again, but without TraceClear the existing line stays first and new output
  // follows it.
  WriteFile(TraceFile(), "kept\n");
  CArdoTrace::m_fFirst = true;
  Enable(4);  // without TraceClear lines are appended
  g_trc.OutTV2(TRC_ERROR, "void f()", TRC_INTERNAL, "", "more");
  EXPECT_EQ(Lines(Output())[0], "kept");
}

// The trace file and the dumps beside it come from a profile: the trace
// writes into a file of its own user only, and never through a link at the
// path. A file it may not write is left exactly as it is (TraceClear too).
TEST_F(TraceTest, OnlyFilesOfItsOwnUserAreWrittenOrEmptied) {
  const std::string other = dir.File("elsewhere");
  // A uid other than the test's own, so chown to it makes the file another user's.
  const uid_t someoneElse = 65534;
  struct Case {
    const char* what;
    std::function<void(const std::string&)> put;  // puts something at the path
    bool written;
  } cases[] = {
      {"no file yet", [](const std::string&) {}, true},
      {"a file of its own", [](const std::string& p) { WriteFile(p, "before\n"); }, true},
      {"another user's file",
       [&](const std::string& p) {
         WriteFile(p, "before\n");
         ASSERT_EQ(0, chown(p.c_str(), someoneElse, someoneElse));
         // The file is made world-writable, so the expected refusal rests on ownership and not on
         // permissions.
         chmod(p.c_str(), 0666);
       },
       false},
      {"a link to a file of its own",
       [&](const std::string& p) {
         WriteFile(other, "before\n");
         ASSERT_EQ(0, symlink(other.c_str(), p.c_str()));
       },
       false},
      {"a pipe nobody reads", [](const std::string& p) { ASSERT_EQ(0, mkfifo(p.c_str(), 0666)); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* name : {"t.trc", "dump.bin", "elsewhere"}) std::remove(dir.File(name).c_str());
    // The same thing is put at both the trace path and the dump path, so StoreBin is checked under
    // the same rule as the trace file.
    c.put(TraceFile());
    c.put(dir.File("dump.bin"));
    struct stat st;
    const bool pipe = lstat(TraceFile().c_str(), &st) == 0 && S_ISFIFO(st.st_mode);  // never read: no writer
    // Contents are taken before tracing so the refused cases can show nothing changed, including
    // the link's target.
    const std::string before = pipe ? "" : ReadFile(TraceFile()), beforeOther = ReadFile(other);
    g_trc.Init();
    CArdoTrace::m_fFirst = true;
    // TraceClear with m_fFirst set means a file that is written is first emptied, which is why a
    // written case expects exactly two lines.
    Enable(4, "TraceClear=1\n");
    g_trc.OutTV2(TRC_ERROR, "void f()", TRC_INTERNAL, "", "line");
    g_trc.StoreBin(TRC_ERROR, "void f()", TRC_INTERNAL, "dump.bin", "xyz", 3, false);
    if (c.written) {
      std::vector<std::string> lines = OutputLines();  // emptied first: the line and the dump's
      ASSERT_EQ(2u, lines.size());
      EXPECT_EQ("line", Fields(lines[0]).back());
      EXPECT_EQ("xyz", ReadFile(dir.File("dump.bin")));
    } else if (!pipe) {
      EXPECT_EQ(before, ReadFile(TraceFile()));
      EXPECT_EQ(beforeOther, ReadFile(other));
      EXPECT_NE("xyz", ReadFile(dir.File("dump.bin")));
    }
  }
}

TEST_F(TraceTest, LongMessagesAreCutAtTheLineBuffer) {
  Enable(4);
  std::string huge(100000, 'm');
  g_trc.OutTV2(TRC_ERROR, "void f()", TRC_INTERNAL, "", "%s", huge.c_str());
  std::string out = Output();
  // A 100000-character message is cut to kLineSize-1 characters, then the newline follows.
  EXPECT_EQ(out.size(), static_cast<size_t>(CArdoTrace::kLineSize - 1) + 1);  // cut line and "\n"
  g_trc.Out(TRC_ERROR, "%s", huge.c_str());
  // Out adds no newline, so it appends exactly the cut length.
  EXPECT_EQ(Output().size(), out.size() + CArdoTrace::kLineSize - 1);
}

TEST_F(TraceTest, HexDumpLayout) {
  Enable(4);
  unsigned char data[20];
  for (int i = 0; i < 20; ++i) data[i] = static_cast<unsigned char>(0x41 + i);
  data[3] = 0x0A;
  data[4] = 0x90;
  // With 16 bytes per line and groups of 8, each byte is two hex digits and a space, with an extra
  // space after each group. The text column follows and is split the same way; 0x0A and 0x90 show
  // as '.'.
  g_trc.OutBinary(TRC_INFO, data, 20, 16, 8, false, nullptr);
  std::vector<std::string> lines = Lines(Output());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "41 42 43 0A 90 46 47 48  49 4A 4B 4C 4D 4E 4F 50  ABC..FGH IJKLMNOP");
  // The short last line keeps the full layout: "51 52 53 54" plus 39 spaces fills the 50-character
  // hex area, and "QRST" plus 13 spaces fills the 17-character text area, 67 characters in all
  // like a full line.
  EXPECT_EQ(lines[1], "51 52 53 54" + std::string(39, ' ') + "QRST" + std::string(13, ' '));
  EXPECT_EQ(lines[1].size(), 67u);
}

TEST_F(TraceTest, HexDumpSkipsTrailingZeroLines) {
  Enable(4);
  unsigned char data[64] = {};
  data[20] = 0x33;
  g_trc.OutBinary(TRC_INFO, data, 64, 16, 8, true, nullptr);
  std::vector<std::string> lines = Lines(Output());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2], "... 2 zero lines skipped");

  std::remove(TraceFile().c_str());
  unsigned char zeros[64] = {};
  // Even all zeros show the first line, and only the 3 lines after it are counted as skipped.
  g_trc.OutBinary(TRC_INFO, zeros, 64, 16, 8, true, nullptr);
  lines = Lines(Output());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "... 3 zero lines skipped");

  std::remove(TraceFile().c_str());
  g_trc.OutBinary(TRC_INFO, zeros, 20, 16, 8, true, nullptr);  // fewer than a line of zeros behind the first
  EXPECT_EQ(Lines(Output()).size(), 2u);
}

TEST_F(TraceTest, HexDumpMasksAndNull) {
  Enable(4);
  // A null buffer writes one notice line in place of a dump.
  g_trc.OutBinary(TRC_INFO, nullptr, 10, 16, 8, false, nullptr);
  EXPECT_EQ(Output(), "OutBinary(..., <null>, ...)\n");
  std::remove(TraceFile().c_str());

  unsigned char data[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
  int masks[] = {1, 2, 6, 1, -1};
  g_trc.OutBinary(TRC_INFO, data, 8, 8, 4, false, masks);
  EXPECT_EQ(Lines(Output())[0], "61 ?? ?? 64  65 66 ?? 68  a??d ef?h");

  std::remove(TraceFile().c_str());
  // With 0 and 4 passed, the first four bytes come out hidden in both columns while "efgh" stays
  // readable, and the header reports the full 8-byte count.
  g_trc.OutTVBin2Secure(TRC_INFO, "void Send()", TRC_INTERNAL, "key", data, 8, 0, 4, -1);
  std::vector<std::string> lines = Lines(Output());
  ASSERT_EQ(lines.size(), 3u);  // header, the empty line of its "\n", one dump line
  EXPECT_NE(lines[0].find("(8 Bytes)"), std::string::npos);
  EXPECT_EQ(lines[2].substr(0, 12), "?? ?? ?? ?? ");
  EXPECT_NE(lines[2].find("????efgh"), std::string::npos);

  std::remove(TraceFile().c_str());
  g_trc.OutTVBin2(TRC_INFO, "void Send()", TRC_INTERNAL, "raw", data, 8, 4, 0, false);  // group 0: one group
  lines = Lines(Output());
  ASSERT_EQ(lines.size(), 4u);
  // Four bytes per line give two dump lines after the header and its empty line; the text column
  // follows after a double space.
  EXPECT_EQ(lines[2], "61 62 63 64  abcd");
}

TEST_F(TraceTest, StoreBinWritesBesideTheTraceFile) {
  Enable(4);
  const char first[] = "abc";
  const char second[] = "de";
  // A bare file name is placed in the trace file's folder. The last argument appends when true and
  // replaces the file when false: "abc", then "de" appended gives "abcde", then "de" alone.
  g_trc.StoreBin(TRC_INFO, "void f()", TRC_INTERNAL, "dump.bin", first, 3, false);
  g_trc.StoreBin(TRC_INFO, "void f()", TRC_INTERNAL, "dump.bin", second, 2, true);
  EXPECT_EQ(ReadFile(dir.File("dump.bin")), "abcde");
  g_trc.StoreBin(TRC_INFO, "void f()", TRC_INTERNAL, "dump.bin", second, 2, false);
  EXPECT_EQ(ReadFile(dir.File("dump.bin")), "de");
  std::vector<std::string> lines = OutputLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(Fields(lines[0])[7], "DUMPING DATA INTO FILE");
  // Each of the three calls logs one line naming the full dump path.
  EXPECT_NE(lines[0].find("path='" + dir.File("dump.bin") + "'"), std::string::npos);
}

// Each stop function adds a different weight, so the total shows which one ran and how often.
int g_calls = 0;
void StopA() { g_calls += 1; }
void StopB() { g_calls += 100; }

// The stop stack holds at most 10 functions. Stop calls only the top one and does not pop it, so
// two Stops with StopB (pushed at i=9) on top add 200. Pop on empty returns null and logs a
// Warning, and a push past 10 logs an Error. Both go to g_trc's file, though the stack belongs to
// a local instance.
TEST_F(TraceTest, StopStack) {
  Enable(4);
  CArdoTrace* local = new CArdoTrace;
  EXPECT_EQ(local->StopPop(), nullptr);
  local->Stop();  // empty: nothing happens
  for (int i = 0; i < 10; ++i) local->StopPush(i % 2 ? StopB : StopA);
  local->StopPush(StopA);  // the 11th is refused
  EXPECT_EQ(local->StopCount(), 10);
  g_calls = 0;
  local->Stop();
  local->Stop();
  EXPECT_EQ(g_calls, 200);  // the top entry, not removed
  // Pops come back newest first: StopB from i=9, then StopA from i=8.
  EXPECT_EQ(local->StopPop(), &StopB);
  EXPECT_EQ(local->StopPop(), &StopA);
  EXPECT_EQ(local->StopCount(), 8);
  delete local;

  std::vector<std::string> lines = OutputLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(Fields(lines[0])[7], "Pop on empty stop stack overflow");
  EXPECT_EQ(Fields(lines[0])[3], "Warning");
  EXPECT_EQ(Fields(lines[1])[7], "StopStack overflow");
  EXPECT_EQ(Fields(lines[1])[3], "Error");
}

TEST_F(TraceTest, DestructorReportsOnTheGlobalTrace) {
  Enable(6);
  CArdoTrace* local = new CArdoTrace;
  char expect[64];
  snprintf(expect, sizeof expect, "this=0x%p", static_cast<void*>(local));
  delete local;
  std::vector<std::string> lines = OutputLines();
  ASSERT_EQ(lines.size(), 2u);
  // Deleting any CArdoTrace writes an Enter and a Leave line for ~CArdoTrace to g_trc.
  EXPECT_EQ(Fields(lines[0])[4], "CArdoTrace");
  EXPECT_EQ(Fields(lines[0])[5], "~CArdoTrace");
  EXPECT_EQ(Fields(lines[0])[6], "Enter");
  EXPECT_EQ(Fields(lines[1])[6], "Leave");
}

TEST_F(TraceTest, BuildInfoDelayAndHold) {
  Enable(4);
  g_trc.BuildInfo(TRC_INFO, "int main()", TRC_INTERNAL);
  // Delay with 0 seconds writes nothing: the three expected lines are BuildInfo and the begin and
  // end of the 1-second Delay. OutTV2 while held adds no line either.
  g_trc.Delay(TRC_INFO, 0);
  g_trc.Hold();
  EXPECT_FALSE(g_trc.IsEnabled());
  g_trc.OutTV2(TRC_ERROR, "void f()", TRC_INTERNAL, "", "held");
  g_trc.Continue();
  EXPECT_TRUE(g_trc.IsEnabled());
  time_t start = time(nullptr);
  g_trc.Delay(TRC_INFO, 1);
  EXPECT_GE(time(nullptr) - start, 1);
  std::vector<std::string> lines = OutputLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(Fields(lines[0])[7], "BUILD INFORMATION");
  EXPECT_EQ(Fields(lines[0])[8].substr(0, 14), "NODEBUG; TIME=");
  EXPECT_EQ(Fields(lines[1])[4], "<global>");
  EXPECT_EQ(Fields(lines[1])[7], "EXECUTION DELAY BEGIN");
  EXPECT_EQ(Fields(lines[1])[8], "Execution is stopped for 1 seconds");
  EXPECT_EQ(Fields(lines[2])[8], "Execution continues");
}

TEST_F(TraceTest, MacroPassesTheCallersSignature) {
  Enable(4);
  // KEB_TRACE passes the enclosing function's signature, the same text KEB_SIG gives. So the class
  // field is the signature up to its first "::", and the function field ends in TestBody, the
  // method TEST_F defines.
  KEB_TRACE(TRC_INFO, TRC_INTERNAL, "macro", "n=%d", 5);
  std::string signature = KEB_SIG;
  std::vector<std::string> lines = OutputLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(Fields(lines[0])[4], signature.substr(0, signature.find("::")));
  EXPECT_EQ(Fields(lines[0])[5].substr(Fields(lines[0])[5].size() - 8), "TestBody");
  EXPECT_EQ(Fields(lines[0])[8], "n=5");
}

}  // namespace
