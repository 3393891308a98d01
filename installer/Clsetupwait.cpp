#include "installer/Clsetupwait.h"

#include "common/Memutil.h"
#include "installer/Clsetupapi.h"

int clSetupWait::NotYet() {
  DWORD now = TickCount();
  if (!started_) {
    started_ = true;
    start_ = now;
  }
  // The unsigned difference stays right when the tick count wraps.
  if (now - start_ >= kLimitMs) {
    started_ = false;
    return ERROR_SERVICE_REQUEST_TIMEOUT;
  }
  SetupApi.Sleep(kPauseMs);
  return 0;
}
