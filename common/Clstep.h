// Progress of a long run (a backup, a restore, a format with cluster verification):
// 64-bit amounts of work done against 64-bit totals, the percentage, the time since
// the first piece of work and an estimate of the total time. The time-based values are
// refreshed at most once a second, so that a run reporting thousands of small pieces a
// second redraws its display (and processes window messages) about once a second.
//
// Two counts add up: the percentage is (Done + StepDone) against (Total + StepTotal).
// The step's users set the totals directly or through the adders; the formatter counts
// its writes in the step count and its cluster verify in the main count, and polls the
// cancel flag through the checking adders after every piece of work. Elapsed times
// come from the unsigned difference of millisecond ticks, so a run stays right when the
// system's tick count wraps (after 49.7 days of uptime).
#pragma once

#include <windows.h>

#include <cstdint>

class clStep {
 public:
  clStep() { clStep::Reset(); }
  virtual ~clStep() = default;

  // Notification after every change; nothing in the base class.
  virtual void OnUpdate() {}
  // Starts the clock; false when it was already running.
  virtual bool Start();
  // Sets every field to 0 and stops the clock.
  virtual void Reset();

  // Adds to the step count. The first piece of work starts the clock and only marks
  // the step changed; later pieces refresh the times (at most once a second). Then
  // OnUpdate.
  void AddDone(uint64_t amount);
  // The same for the main count.
  void AddMainDone(uint64_t amount);
  // AddDone or AddMainDone, then false when the user has cancelled.
  bool AddDoneCheckCancel(uint64_t amount);
  bool AddMainDoneCheckCancel(uint64_t amount);
  void AddStepTotal(uint64_t amount) { StepTotal += amount; }
  void AddMainTotal(uint64_t amount) { Total += amount; }
  // The run is over: 100 %, the final elapsed time as the estimate, changed, notified.
  void Finish();
  // Marks the step changed, recomputes the percentage and notifies; used after a scan
  // has set the totals.
  void Refresh();
  // Percent over the two counts; unchanged while the combined total is 0.
  void UpdatePercent();
  // The once-a-second refresh of elapsed time, percentage and estimate.
  void UpdateTime();

  bool Started() const { return started_; }
  // Seconds since the clock started (0 when it has not).
  float SecondsSinceStart() const;

  bool Changed = false;       // set on every refresh; cleared by Reset and by the display
  float Percent = 0;          // 0 to 100
  float EstimatedTotal = 0;   // seconds
  float Elapsed = 0;          // seconds since the start, as of the last refresh
  uint64_t Done = 0;          // main count
  uint64_t StepDone = 0;      // step count
  uint64_t Total = 0;         // total of the main count
  uint64_t StepTotal = 0;     // total of the step count
  bool Cancel = false;        // set by the step's user when the user cancels

 private:
  // Adds to one of the two counts, refreshes and notifies (AddDone, AddMainDone).
  void Add(uint64_t& count, uint64_t amount);

  bool started_ = false;
  DWORD startTick_ = 0;
};
