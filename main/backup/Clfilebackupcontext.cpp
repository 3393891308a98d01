/*
 * The context owns Step and CopyBuffer and frees what is left of them at its end, so code that
 * frees either one earlier must set the pointer to null.
 */
#include "main/backup/Clfilebackupcontext.h"

#include "main/backup/Clfilebackupstep.h"
#include "common/Memutil.h"
#include "ui/Application.h"

clFileBackupContext::~clFileBackupContext() {
  delete Step;
  MemFree(CopyBuffer);
}

void clFileBackupContext::ProcessMessages() {
  if (Application) Application->ProcessMessages();
}
