/*
 * Asks a running program to close, one attempt per step, until its window can no longer be found
 * or the attempts run out.
 */
#include "installer/Clwinsetupstopapp.h"

#include <windows.h>

#include "installer/Clsetupapi.h"
#include "installer/Setupmsgutil.h"

clWinSetupStopApp::clWinSetupStopApp() {
  SetTypeCode(kSetupStopApp);
  SetTotalSteps(20);
}

bool clWinSetupStopApp::IsSame(clSetupItem* other) {
  auto* same = SameType<clWinSetupStopApp>(other);
  return same && same->Title == Title;
}

bool clWinSetupStopApp::TryClose() {
  HWND window = FindWindowA("TApplication", Title.c_str());
  if (!window) return true;
  if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
  DWORD_PTR result = 0;
  // A program that does not answer within the time-out (or is known to hang) simply
  // fails this attempt.
  SendMessageTimeoutA(window, WM_CLOSE, 0, 0, SMTO_NORMAL | SMTO_ABORTIFHUNG, kCloseTimeoutMs, &result);
  for (int i = 0; i < 20; ++i) {
    ProcessPendingMessages();
    SetupApi.Sleep(50);
  }
  // Even a window that has just closed counts as still open here; the next attempt's search
  // confirms that it is gone.
  return false;
}

int clWinSetupStopApp::DoStep() {
  if (TryClose()) {
    Finish();
    return 0;
  }
  // With 20 steps, the attempt made at DoneSteps 19 fails here, as 19 + 1 is 20. The count stays
  // at 19, so running out of attempts never marks the item finished.
  if (DoneSteps() + 1 == TotalSteps()) return kSetupAppNotClosed;
  SetDoneSteps(DoneSteps() + 1);
  return 0;
}
