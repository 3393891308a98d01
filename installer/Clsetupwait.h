// The steps that take a driver down: the stop and deletion of an NT-family driver
// service with their waits (a driver that is stopping, a service marked for deletion),
// and the unload of a Windows 9x VxD. A wait polls once per pass of the run; a pass
// that finds the state not yet reached pauses before the run goes on, and the wait
// gives up after about 30 seconds with ERROR_SERVICE_REQUEST_TIMEOUT. So a driver that
// never stops cannot keep the installer busy for ever, nor at full processor load. The
// clock is SystemApi's tick count and the pause SetupApi's, both of which tests replace.
#pragma once

#include <windows.h>

#include <string>

class clSetupWait {
 public:
  static constexpr DWORD kPauseMs = 200;
  static constexpr DWORD kLimitMs = 30000;

  // An item's step numbers for the removal of a driver service: stop it, wait for the
  // stop, delete it, wait until it is gone (-1: the item does not wait), and the step
  // that follows.
  struct clRemoveSteps {
    int Stop;
    int WaitStop;
    int Delete;
    int WaitDeleted;
    int Next;
  };

  // Runs the removal step *step (one of steps') for the service name and moves *step on
  // when that step is done; a wait that goes on, or a failure, leaves it where it is.
  // 0, the error of the service manager, or 1053 when a wait timed out.
  int RemoveStep(const char* name, const clRemoveSteps& steps, int* step);
  // Unloads the Windows 9x driver {name}.VXD by deleting its device \\.\{name}.VXD; 0 or
  // the error.
  static int UnloadVxd(const std::string& name);

 private:
  // Sends the service the stop (installer/Servicefun.h): 0 with *stopped telling
  // whether it is stopped already (or not registered), or the error. A new wait begins.
  int Stop(const char* name, bool* stopped);
  // One poll of the stop: 0 with *stopped, the query's error, or 1053.
  int PollStopped(const char* name, bool* stopped);
  // One poll of the deletion: 0 with *deleted once the service is gone, or 1053.
  int PollDeleted(const char* name, bool* deleted);
  // After a poll: 0 when the state was reached (the next wait starts afresh), else 0
  // after the pause while time is left, 1053 (ERROR_SERVICE_REQUEST_TIMEOUT) once
  // kLimitMs have passed since the first poll of this wait.
  int Polled(bool reached);

  bool started_ = false;
  DWORD start_ = 0;
};
