/*
 * Takes a driver service down in small polls, so that the calling list regains control between
 * them. RemoveStep picks the action from the caller's step number and moves that number on when
 * the action is done. Both waits share started_ and start_, so one object serves one removal at a
 * time.
 */
#include "installer/Clsetupwait.h"

#include "common/Memutil.h"
#include "installer/Clsetupapi.h"
#include "installer/Clsetupitem.h"
#include "installer/Servicefun.h"

int clSetupWait::RemoveStep(const char* name, const clRemoveSteps& steps, int* step) {
  bool reached = false;
  if (*step == steps.Stop) {
    int rc = Stop(name, &reached);
    // The code is tested first because reached means nothing after a failed stop. A service
    // already stopped skips the wait.
    if (rc == 0) *step = reached ? steps.Delete : steps.WaitStop;
    return rc;
  }
  if (*step == steps.WaitStop) {
    int rc = PollStopped(name, &reached);
    if (reached) *step = steps.Delete;
    return rc;
  }
  if (*step == steps.Delete) {
    int rc = static_cast<int>(DeleteDriverService(name));
    if (rc == 0) *step = steps.WaitDeleted >= 0 ? steps.WaitDeleted : steps.Next;
    return rc;
  }
  if (*step == steps.WaitDeleted) {
    int rc = PollDeleted(name, &reached);
    if (reached) *step = steps.Next;
    return rc;
  }
  return kSetupInitFailed;
}

int clSetupWait::UnloadVxd(const std::string& name) {
  return static_cast<int>(SetupApi.UnloadVxd(("\\\\.\\" + name + ".VXD").c_str()));
}

int clSetupWait::Stop(const char* name, bool* stopped) {
  // Drops a clock left by an earlier wait, which could time out the new one at once.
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
  // The first unsuccessful poll sets start_ to now, so its difference is 0 and it pauses rather
  // than times out.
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
