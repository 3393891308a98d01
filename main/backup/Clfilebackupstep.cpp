/*
 * Passes updates to the display when there is one; a reset clears the base step, then the
 * counters.
 */
#include "main/backup/Clfilebackupstep.h"

#include "main/backup/Clfilebackupcontext.h"

clFileBackupStep::clFileBackupStep(clFileBackupContext* display) : display_(display) {}

void clFileBackupStep::OnUpdate() {
  if (display_) display_->ShowStep(*this);
}

void clFileBackupStep::Reset() {
  clStep::Reset();
  Found = 0;
  Processed = 0;
  Failed = 0;
}
