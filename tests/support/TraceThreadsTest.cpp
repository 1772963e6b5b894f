// The trace from several threads at once, as services called from several
// threads write it: every line whole, none lost, and the nesting depth back at
// zero afterwards. Built twice: in the sanitizer build with the other trace
// tests, and on its own under ThreadSanitizer, which reports any unguarded
// access to the trace's state.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "ArdoTrace.h"
#include "TempFolder.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

const int kThreads = 8;
const int kRounds = 300;

class TraceThreadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_trc.Init();
    CArdoTrace::m_fFirst = true;
  }
  void TearDown() override {
    g_trc.Init();
    CArdoTrace::m_fFirst = true;
  }
  void Enable(unsigned level) {
    const std::string ini = dir.File("trace.ini");
    WriteFile(ini, "[TRACE_SETTINGS]\nTrace=1\nTraceClear=1\nTraceFile=" + dir.File("t.trc") +
                       "\nTraceLevel=" + std::to_string(level) + "\n");
    g_trc.Enable_By_Profile(ini.c_str(), true);
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    const std::string text = ReadFile(dir.File("t.trc"));
    for (size_t start = 0, end; start < text.size(); start = end + 1) {
      end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      lines.push_back(text.substr(start, end - start));
    }
    return lines;
  }
  // Runs body(thread) on kThreads threads at once.
  template <class Body>
  static void OnThreads(Body body) {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back(body, t);
    for (std::thread& th : threads) th.join();
  }
  TempFolder dir;
};

// Each round nests one level, as a service's Enter and Leave lines do, and
// writes one OutTV2 line inside it. With a level this high every line passes
// the filter whatever the depth, so each must arrive exactly once and whole.
TEST_F(TraceThreadsTest, EveryLineWholeAndTheDepthBackAtZero) {
  Enable(1000);
  OnThreads([](int t) {
    for (int i = 0; i < kRounds; ++i) {
      g_trc.Enter(TRC_INFO, "[worker] - entered %d %d\n", t, i);
      g_trc.OutTV2(TRC_VERBOSE, "void Pool::Worker(int)", TRC_INTERNAL, "step", "thread=%d round=%d", t, i);
      g_trc.Leave(TRC_INFO, "[worker] - leaving %d %d\n", t, i);
    }
  });
  EXPECT_EQ(0u, g_trc.Depth());
  std::vector<std::string> lines = Lines();
  ASSERT_EQ(static_cast<size_t>(3 * kThreads * kRounds), lines.size());
  size_t entered = 0, steps = 0, leaving = 0;
  for (const std::string& line : lines) {
    const bool step = line.find("\tWorker\tInternal\tstep\tthread=") != std::string::npos;
    entered += line.find("[worker] - entered ") != std::string::npos;
    leaving += line.find("[worker] - leaving ") != std::string::npos;
    steps += step;
    // A whole line: its own prefix once, and nothing of another line in it.
    EXPECT_EQ(step ? 8 : 3, std::count(line.begin(), line.end(), '\t')) << line;
  }
  EXPECT_EQ(static_cast<size_t>(kThreads * kRounds), entered);
  EXPECT_EQ(static_cast<size_t>(kThreads * kRounds), steps);
  EXPECT_EQ(static_cast<size_t>(kThreads * kRounds), leaving);
}

// With the usual level, the depth decides what is written: after the threads
// are done, one more Enter at depth 10 must still be written. A depth left
// anywhere else would silence such lines for the rest of the process.
TEST_F(TraceThreadsTest, TheTraceStillWritesAfterwards) {
  Enable(12);
  OnThreads([](int) {
    for (int i = 0; i < kRounds * 4; ++i) {
      g_trc.Enter(2, nullptr);
      g_trc.Leave(2, nullptr);
    }
  });
  EXPECT_EQ(0u, g_trc.Depth());
  g_trc.Enter(2, "[after] - entered\n");
  g_trc.Leave(2, "[after] - leaving\n");
  std::vector<std::string> lines = Lines();
  ASSERT_EQ(2u, lines.size());
  EXPECT_NE(std::string::npos, lines[0].find("[after] - entered"));
  EXPECT_NE(std::string::npos, lines[1].find("[after] - leaving"));
}

}  // namespace
