#include "installer/Clsetupwait.h"

#include "common/Memutil.h"
#include "installer/Clsetupapi.h"
#include "installer/Servicefun.h"

int clSetupWait::Stop(const char* name, bool* stopped) {
  started_ = false;
  DWORD state = SERVICE_STOPPED;
  DWORD rc = StopDriverService(name, &state);
  *stopped = state == SERVICE_STOPPED;
  return static_cast<int>(rc);
}

int clSetupWait::PollStopped(const char* name, bool* stopped) {
  DWORD state = SERVICE_STOPPED;
  DWORD rc = QueryServiceState(name, &state);
  *stopped = rc == 0 && state == SERVICE_STOPPED;
  return rc != 0 ? static_cast<int>(rc) : Polled(*stopped);
}

int clSetupWait::PollDeleted(const char* name, bool* deleted) {
  *deleted = !ServiceExists(name);
  return Polled(*deleted);
}

int clSetupWait::Polled(bool reached) {
  if (reached) {
    started_ = false;
    return 0;
  }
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
