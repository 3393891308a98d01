/*
 * Counts work and derives percentage, elapsed time and estimate from it. Add is the common path:
 * it starts the clock or refreshes the times, then calls OnUpdate even when the refresh was
 * skipped, so Changed tells whether there is something new to show.
 */
#include "common/Clstep.h"

#include "common/Memutil.h"

bool clStep::Start() {
  if (started_) return false;
  started_ = true;
  startTick_ = TickCount();
  return true;
}

void clStep::Reset() {
  started_ = false;
  startTick_ = 0;
  Changed = false;
  Percent = 0;
  EstimatedTotal = 0;
  Elapsed = 0;
  Done = 0;
  StepDone = 0;
  Total = 0;
  StepTotal = 0;
  Cancel = false;
}

float clStep::SecondsSinceStart() const {
  if (!started_) return 0;
  // A start at 0xFFFFFF00 and a present tick of 0x00000100 give 0x200, or 512 ms.
  DWORD ticks = TickCount() - startTick_;  // unsigned: right across the wrap
  return static_cast<float>(ticks * 0.001);
}

void clStep::Add(uint64_t& count, uint64_t amount) {
  // Start returns true only when it sets the clock going, which singles out the first piece of
  // work.
  if (Start()) {
    count += amount;
    Changed = true;
  } else {
    count += amount;
    UpdateTime();
  }
  OnUpdate();
}

void clStep::AddDone(uint64_t amount) { Add(StepDone, amount); }

void clStep::AddMainDone(uint64_t amount) { Add(Done, amount); }

bool clStep::AddDoneCheckCancel(uint64_t amount) {
  AddDone(amount);
  return !Cancel;
}

bool clStep::AddMainDoneCheckCancel(uint64_t amount) {
  AddMainDone(amount);
  return !Cancel;
}

void clStep::Finish() {
  Percent = 100;
  Elapsed = SecondsSinceStart();
  EstimatedTotal = Elapsed;
  Changed = true;
  OnUpdate();
}

void clStep::Refresh() {
  Changed = true;
  UpdatePercent();
  OnUpdate();
}

void clStep::UpdatePercent() {
  uint64_t t = Total + StepTotal;
  float ft = static_cast<float>(t);
  if (t == 0 || ft == 0) return;
  // With Done 30, StepDone 20, Total 150 and StepTotal 50 this gives 50 * 100 / 200 = 25.
  Percent = static_cast<float>(Done + StepDone) * 100.0f / ft;
}

void clStep::UpdateTime() {
  if (!started_) return;
  float d = SecondsSinceStart();
  if (d - Elapsed < 1) return;
  Elapsed = d;
  UpdatePercent();
  Changed = true;
  if (Percent >= 100) {
    EstimatedTotal = Elapsed;
    Percent = 100;
    return;
  }
  if (Percent > 90) {
    // Near the end the estimate follows the measured rate directly: 190 seconds at 95 % give 200.
    EstimatedTotal = Elapsed / Percent * 100;
    return;
  }
  if (Percent == 0) {
    EstimatedTotal = 0;
    return;
  }
  // Up to 90 % the estimate may rise at every refresh but falls only by more than ten
  // seconds at once, so that a shown total does not flicker downwards.
  float g = Elapsed / Percent * 100;
  // From an estimate of 100 seconds, a new value of 95 is ignored, while 85 or 101 replaces it.
  if (g > EstimatedTotal || EstimatedTotal - g > 10) EstimatedTotal = g;
}
