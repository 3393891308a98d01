// The bound of a setup item's wait state (a driver that is stopping, a service marked
// for deletion): the state is polled once per pass of the run, a pass that finds it not
// yet reached pauses before the run goes on, and the wait gives up after about 30
// seconds with ERROR_SERVICE_REQUEST_TIMEOUT. So a driver that never stops cannot keep
// the installer busy for ever, nor at full processor load. The clock is SystemApi's
// tick count and the pause SetupApi's, both of which tests replace.
#pragma once

#include <windows.h>

class clSetupWait {
 public:
  static constexpr DWORD kPauseMs = 200;
  static constexpr DWORD kLimitMs = 30000;

  // A poll that found the state not yet reached: 0 after the pause while time is
  // left, 1053 (ERROR_SERVICE_REQUEST_TIMEOUT) once kLimitMs have passed since the
  // first such poll; the next wait then starts afresh.
  int NotYet();
  // The state was reached: the next wait starts afresh.
  void Reset() { started_ = false; }

 private:
  bool started_ = false;
  DWORD start_ = 0;
};
