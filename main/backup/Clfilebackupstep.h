// Progress of one backup or restore run: the found files and their bytes (the step
// total), the processed files and their bytes (the step done count) and the failed
// files. Every change is passed to the display that the run was given.
#pragma once

#include "common/Clstep.h"

class clFileBackupContext;

class clFileBackupStep : public clStep {
 public:
  explicit clFileBackupStep(clFileBackupContext* display);
  ~clFileBackupStep() override = default;

  void OnUpdate() override;
  void Reset() override;

  int Found = 0;
  int Processed = 0;
  int Failed = 0;

 private:
  clFileBackupContext* display_;
};
