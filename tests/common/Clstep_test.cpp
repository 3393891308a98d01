/*
 * Runs clStep on a clock the tests control and checks the percent, elapsed time and estimated
 * total it works out. The fixture puts a fake tick function into SystemApi; a test sets the time
 * with At, reports work through the Add methods, then reads the public fields. The first report
 * starts the clock, and later ones recompute once a second has passed since the last refresh.
 * Expected values therefore depend on the order of At and Add calls.
 */
#include "common/Clstep.h"

#include <gtest/gtest.h>

#include "common/Clsystemapi.h"

namespace {

// Global because the table takes a plain function, which has no object to read from. The value
// outlives a test, so each one calls At before it starts the clock.
DWORD fakeTicks = 0;
DWORD WINAPI FakeTickCount() { return fakeTicks; }

// A step that counts its notifications, on a clock the test sets.
class CountingStep : public clStep {
 public:
  void OnUpdate() override { ++updates; }
  int updates = 0;
};

class StepTest : public ::testing::Test {
 protected:
  // Adding 0.5 rounds to the nearest millisecond; the cast alone would cut a product that falls
  // just below a whole number.
  void At(double seconds) { fakeTicks = start_ + static_cast<DWORD>(seconds * 1000 + 0.5); }

  // Declared before step_, so the fake clock is in place when the step is built and stays until
  // the step is destroyed.
  clScopedOverride<DWORD(WINAPI*)()> clock_{SystemApi.GetTickCount, &FakeTickCount};
  DWORD start_ = 1000000;
  CountingStep step_;
};

TEST_F(StepTest, FirstAddStartsTheClockWithoutComputing) {
  step_.StepTotal = 1000;
  At(0);
  step_.AddDone(900);
  EXPECT_TRUE(step_.Started());
  EXPECT_TRUE(step_.Changed);
  EXPECT_EQ(step_.StepDone, 900u);
  EXPECT_EQ(step_.Percent, 0);
  EXPECT_EQ(step_.Elapsed, 0);
  EXPECT_EQ(step_.EstimatedTotal, 0);
  EXPECT_EQ(step_.updates, 1);
  EXPECT_FALSE(step_.Start());  // already running
}

TEST_F(StepTest, RefreshesAtMostOnceASecond) {
  step_.StepTotal = 100;
  At(0);
  step_.AddDone(10);
  step_.Changed = false;
  At(0.5);
  step_.AddDone(10);
  EXPECT_EQ(step_.StepDone, 20u);
  EXPECT_EQ(step_.Percent, 0);
  EXPECT_FALSE(step_.Changed);
  EXPECT_EQ(step_.updates, 2);  // notified all the same
  // 1.2 s since the start is over a second, so this report recomputes: 30 of 100 done.
  At(1.2);
  step_.AddDone(10);
  EXPECT_TRUE(step_.Changed);
  EXPECT_FLOAT_EQ(step_.Elapsed, 1.2f);
  EXPECT_FLOAT_EQ(step_.Percent, 30);
  At(2.1);  // 0.9 s after the last refresh
  step_.AddDone(10);
  // StepDone is already 40; only the derived values wait for the next refresh.
  EXPECT_FLOAT_EQ(step_.Percent, 30);
  EXPECT_FLOAT_EQ(step_.Elapsed, 1.2f);
}

TEST_F(StepTest, EstimateRisesFreelyButFallsOnlyByMoreThanTenSeconds) {
  step_.StepTotal = 1000;
  At(0);
  step_.AddDone(0);
  At(60);
  step_.AddDone(500);  // 50 % after 60 s
  EXPECT_FLOAT_EQ(step_.Percent, 50);
  EXPECT_FLOAT_EQ(step_.EstimatedTotal, 120);
  At(61);
  // Writing StepDone directly sets the progress exactly; the AddDone(0) that follows only triggers
  // the recomputation.
  step_.StepDone = 530;  // 61 / 0.53 = 115.1 s: 4.9 s less, kept
  step_.AddDone(0);
  EXPECT_FLOAT_EQ(step_.EstimatedTotal, 120);
  At(62);
  step_.StepDone = 570;  // 62 / 0.57 = 108.8 s: 11.2 s less, taken
  step_.AddDone(0);
  EXPECT_NEAR(step_.EstimatedTotal, 108.77f, 0.01f);
  At(63);
  step_.StepDone = 300;  // slower: 210 s, taken at once
  step_.AddDone(0);
  EXPECT_FLOAT_EQ(step_.EstimatedTotal, 210);
}

TEST_F(StepTest, AboveNinetyPercentTheEstimateFollowsTheRateAndAtTheEndEqualsElapsed) {
  step_.StepTotal = 1000;
  At(0);
  step_.AddDone(0);
  At(10);
  step_.AddDone(100);  // 10 %: 100 s
  EXPECT_FLOAT_EQ(step_.EstimatedTotal, 100);
  At(95);
  step_.StepDone = 950;  // 95 % after 95 s: exactly 100 s
  step_.AddDone(0);
  EXPECT_FLOAT_EQ(step_.EstimatedTotal, 100);
  At(96);
  step_.StepDone = 920;  // 92 %: 104.3 s, less than 10 s above but taken above 90 %
  step_.AddDone(0);
  EXPECT_NEAR(step_.EstimatedTotal, 104.35f, 0.01f);
  At(97);
  // With the percent held at 100 the estimate is 97 / 1.0, the elapsed time itself.
  step_.StepDone = 1200;  // more than the total: capped
  step_.AddDone(0);
  EXPECT_FLOAT_EQ(step_.Percent, 100);
  EXPECT_FLOAT_EQ(step_.EstimatedTotal, 97);
  EXPECT_FLOAT_EQ(step_.Elapsed, 97);
}

TEST_F(StepTest, ZeroTotalsLeaveThePercentAndGiveNoEstimate) {
  At(0);
  step_.AddDone(50);
  // Elapsed time needs no total, so it moves on while the percent and the estimate stay 0.
  At(5);
  step_.AddDone(50);
  EXPECT_EQ(step_.Percent, 0);
  EXPECT_EQ(step_.EstimatedTotal, 0);
  EXPECT_FLOAT_EQ(step_.Elapsed, 5);
  step_.Refresh();
  EXPECT_EQ(step_.Percent, 0);
}

TEST_F(StepTest, TotalsAboveFourGigabytesAndBothCounts) {
  // The low 32 bits of these counts are all zero, so a cut to 32 bits anywhere would lose them
  // entirely. Both pairs are summed: (1 + 1) of (3 + 5) gives 25 %.
  step_.Total = 3ull << 32;       // main count (the formatter's)
  step_.StepTotal = 5ull << 32;   // step count
  step_.Done = 1ull << 32;
  step_.StepDone = 1ull << 32;
  step_.Refresh();
  EXPECT_FLOAT_EQ(step_.Percent, 25);
  EXPECT_TRUE(step_.Changed);
  EXPECT_EQ(step_.updates, 1);
  At(0);
  step_.AddDone(2ull << 32);
  At(30);
  // Done is now 1 + 3 of 8 units, so 50 % after 30 s gives 60 s.
  step_.AddDone(0);
  EXPECT_FLOAT_EQ(step_.Percent, 50);
  EXPECT_FLOAT_EQ(step_.EstimatedTotal, 60);
}

TEST_F(StepTest, KeepsCountingAcrossTheTickWrap) {
  start_ = 0xFFFFFFFFu - 1500;  // the tick count wraps 1.5 s into the run
  step_.StepTotal = 100;
  At(0);
  step_.AddDone(10);
  // The tick count is now 1499, below the start value; unsigned subtraction still yields 3000 ms.
  At(3);
  ASSERT_LT(fakeTicks, 2000u);  // wrapped
  step_.AddDone(20);
  EXPECT_FLOAT_EQ(step_.Elapsed, 3);
  EXPECT_FLOAT_EQ(step_.Percent, 30);
  EXPECT_FLOAT_EQ(step_.EstimatedTotal, 10);
  At(6);
  step_.AddDone(30);
  EXPECT_FLOAT_EQ(step_.Elapsed, 6);
  EXPECT_FLOAT_EQ(step_.Percent, 60);
}

TEST_F(StepTest, ResetStopsTheClockAndClearsEverything) {
  step_.StepTotal = 10;
  At(0);
  step_.AddDone(1);
  At(2);
  step_.AddDone(1);
  step_.Cancel = true;
  step_.Reset();
  EXPECT_FALSE(step_.Started());
  EXPECT_FALSE(step_.Changed);
  EXPECT_FALSE(step_.Cancel);
  EXPECT_EQ(step_.StepDone + step_.StepTotal + step_.Done + step_.Total, 0u);
  EXPECT_EQ(step_.Percent + step_.Elapsed + step_.EstimatedTotal, 0);
  EXPECT_EQ(step_.SecondsSinceStart(), 0);
  step_.UpdateTime();  // not started: nothing to refresh
  EXPECT_FALSE(step_.Changed);
  At(10);
  EXPECT_TRUE(step_.Start());
}

TEST_F(StepTest, MainCountAddersTotalsCancelAndFinish) {
  step_.AddStepTotal(1000);
  step_.AddMainTotal(3000);
  At(0);
  EXPECT_TRUE(step_.AddMainDoneCheckCancel(500));  // starts the clock, computes nothing
  EXPECT_EQ(step_.Done, 500u);
  EXPECT_EQ(step_.Percent, 0);
  EXPECT_EQ(step_.updates, 1);
  At(2);
  EXPECT_TRUE(step_.AddDoneCheckCancel(1000));
  EXPECT_FLOAT_EQ(step_.Percent, 37.5f);  // (500 + 1000) of 4000
  step_.Cancel = true;
  At(2.5);
  // A cancelled step still counts the work and notifies; only the return value tells the caller to
  // stop.
  EXPECT_FALSE(step_.AddMainDoneCheckCancel(500));
  EXPECT_FALSE(step_.AddDoneCheckCancel(0));
  EXPECT_EQ(step_.Done, 1000u);
  EXPECT_FLOAT_EQ(step_.Percent, 37.5f);  // under a second since the last refresh
  EXPECT_EQ(step_.updates, 4);
  step_.Changed = false;
  At(7.25);
  // Finish sets 100 % although only 2000 of 4000 are counted, and does so without regard to
  // Cancel.
  step_.Finish();
  EXPECT_FLOAT_EQ(step_.Percent, 100);
  EXPECT_FLOAT_EQ(step_.Elapsed, 7.25f);
  EXPECT_FLOAT_EQ(step_.EstimatedTotal, 7.25f);
  EXPECT_TRUE(step_.Changed);
  EXPECT_EQ(step_.updates, 5);
}

}  // namespace
