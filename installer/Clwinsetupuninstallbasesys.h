// Removal of the NT-family kernel driver: unless other products use it, the service is
// stopped (the wait is bounded, installer/Clsetupwait.h) and deleted, the driver's
// records removed and its file deleted. 6 steps.
//
// Skip, when the uninstall goes on past a failure here: a driver whose service is no
// longer registered loses its records and file as usual. One whose service is still
// there (it could not be stopped or deleted) keeps its records, and its service and
// file are marked to go at the next restart, so that no boot-start service is left
// pointing at a deleted file; a service that cannot even be marked keeps its file.
#pragma once

#include "installer/Clsetupwait.h"
#include "installer/Clwinsetupuninstallservice.h"

class clWinSetupUninstallBaseSys : public clWinSetupUninstallService {
 public:
  clWinSetupUninstallBaseSys();

  int DoStep() override;
  void Skip() override;

 private:
  clSetupWait wait_;
};
