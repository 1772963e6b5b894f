/*
 * Drives the progress display through ProgressDriver and TProgBar and records what reaches the
 * bars. RecordingBars turns each bar call into one text line. The fixture attaches it before each
 * test and detaches it afterwards, so the globally attached bars do not leak between tests.
 * ProgressDriver takes a mode, low, maximum, text, step and position. Mode 0 starts both bars and
 * mode 1 advances the activity bar. The tests check that the main range is cut to 16 bits and that
 * the activity position cycles through six values.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/ProgressDisplay.h"

using namespace stub;

namespace {

// Records what the driver sends to the bars.
class RecordingBars : public ProgressBars {
 public:
  std::vector<std::string> calls;
  void SetMainRange(int low, int high) override { Add("main range", low, high); }
  void SetMainPosition(int p) override { Add("main pos", p); }
  void SetMainStep(int s) override { Add("main step", s); }
  void StepMain() override { calls.push_back("main stepit"); }
  void SetActivityRange(int low, int high) override { Add("activity range", low, high); }
  void SetActivityPosition(int p) override { Add("activity pos", p); }
  void SetActivityStep(int s) override { Add("activity step", s); }

 private:
  // b defaults to -1, so one-value calls print a single number; any negative second value would be
  // left out the same way.
  void Add(const char* what, int a, int b = -1) {
    calls.push_back(std::string(what) + " " + std::to_string(a) + (b >= 0 ? " " + std::to_string(b) : ""));
  }
};

class ProgressTest : public ::testing::Test {
 protected:
  void SetUp() override { ProgressAttachBars(&bars); }
  void TearDown() override { ProgressAttachBars(nullptr); }
  RecordingBars bars;
};

TEST_F(ProgressTest, StartSetsBothBars) {
  ProgressDriver(0, 0, 100, "ignored", 1, 5);
  std::vector<std::string> want = {"main range 0 100",   "main pos 5",     "main step 1",
                                   "activity range 0 5", "activity pos 0", "activity step 1"};
  EXPECT_EQ(bars.calls, want);
}

TEST_F(ProgressTest, MaximumTravelsInSixteenBits) {
  struct Case {
    int maximum;
    int range;
  } cases[] = {{70000, 4464}, {65535, 65535}, {65536, 0}, {10, 10}};
  for (const auto& c : cases) {
    bars.calls.clear();
    ProgressDriver(0, 0, c.maximum, nullptr, 1, 0);
    EXPECT_EQ(bars.calls.at(0), "main range 0 " + std::to_string(c.range));
  }
}

TEST_F(ProgressTest, ActivityCyclesThroughSixPositions) {
  ProgressDriver(0, 0, 100, nullptr, 1, 0);
  std::vector<int> seen;
  for (int i = 0; i < 8; ++i) {
    // Mode 1 ignores its other arguments. The position runs 1 to 5, wraps to 0, then goes on, so
    // eight steps from a fresh start end on 2.
    ProgressDriver(1, 0, 0, nullptr, 0, 0);
    seen.push_back(ProgressActivityPosition());
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 0, 1, 2}));
  EXPECT_EQ(bars.calls.back(), "activity pos 2");
  ProgressDriver(0, 0, 10, nullptr, 1, 0);  // a new start restarts the cycle
  EXPECT_EQ(ProgressActivityPosition(), 0);
  bars.calls.clear();
  ProgressDriver(7, 0, 10, nullptr, 1, 0);  // unknown modes do nothing
  EXPECT_TRUE(bars.calls.empty());
}

// With no bars attached, the activity counter still advances while no call is recorded.
TEST_F(ProgressTest, WithoutBarsOnlyCounts) {
  ProgressAttachBars(nullptr);
  ProgressDriver(0, 0, 10, nullptr, 1, 0);
  ProgressDriver(1, 0, 0, nullptr, 0, 0);
  EXPECT_EQ(ProgressActivityPosition(), 1);
  EXPECT_TRUE(bars.calls.empty());
}

TEST(TProgBar, OperationsPumpAroundEachDriverCall) {
  // TProgBar takes plain functions, so these capture-less lambdas can reach the log only through a
  // static; clear() keeps repeated runs independent.
  static std::vector<std::string> log;  // the bar calls plain functions
  log.clear();
  auto driver = [](int mode, int low, int maximum, const char*, int step, int position) {
    log.push_back("drv " + std::to_string(mode) + " " + std::to_string(low) + " " + std::to_string(maximum) + " " +
                  std::to_string(step) + " " + std::to_string(position));
  };
  {
    TProgBar bar(driver, [] { log.push_back("pump"); });
    bar.Start(1, 11);
    bar.Step("chunk");
    bar.SetItemName("file.bin");
    EXPECT_EQ(bar.ItemName(), "file.bin");
    bar.Finish();
  }  // destruction resets the bars once more
  // Each driver call has a pump before and after it. Start(1, 11) sends mode 0 with maximum 11,
  // step 1 and position 1, and Step sends mode 1. Finish and the destructor each send a mode-0
  // reset with maximum 0. SetItemName sends nothing.
  std::vector<std::string> want = {"pump", "drv 0 0 11 1 1", "pump", "pump", "drv 1 0 0 0 0", "pump",
                                   "pump", "drv 0 0 0 1 0",  "pump", "pump", "drv 0 0 0 1 0", "pump"};
  EXPECT_EQ(log, want);
}

}  // namespace
