// What the restore run and the delete of backup items are given by the program around
// them, beyond what a backup run is given (Clfilebackupcontext.h): the ticked items of
// the target tree (the backup root of the target drive), the busy bracket, the restore
// and delete confirmations, and the restore's own texts. The Files Backup page and its
// dialogs fill it in; tests fill it with their own answers and watch the calls.
//
// Every operation here does nothing (or answers "not confirmed") until the page
// overrides it, so a run without its windows changes nothing on any disk.
#pragma once

#include <string>
#include <vector>

#include "main/backup/Backupvolumeutil.h"
#include "main/backup/Clfilebackupcontext.h"

class clFileRestoreContext : public clFileBackupContext {
 public:
  // Ticked items of the target tree: "T:\ORVU\...\*" for a folder, else a file.
  std::vector<std::wstring> TargetSelection;

  // The busy bracket of the main page list: hot keys and button polling off, and on
  // again (EndBusy, inherited).
  virtual void BeginBusy() {}
  // The target tree shows the target selection again (after hidden items left it).
  virtual void RefreshTargetTree() {}
  // The information box with the text of the message id (20328 "Please select file(s)!").
  virtual void ShowInfoMessage(int messageId) {}

  // FormFileRestoreConfirm: its box 20346 "Restore changed or not exist files" shown and
  // ticked as changedOnly comes in; true when Start was pressed, changedOnly then the
  // box's state.
  virtual bool ConfirmRestore(bool& changedOnly) { return false; }
  // The restore begins: the process window gets the restore background (21353), both
  // process buttons the restore's Cancel (OnCancelRestoreClick) and are enabled.
  virtual void BeginRestoreRun() {}
  // FormFinished with the restore background: 20338 "Restore finished!", kept until OK.
  virtual void ShowRestoreFinished() {}
  // The red text 20340 "Restore finished, %i file(s) restore fail !" with the count.
  virtual void ShowRestoreFinishedWithFailures(int failed) {}

  // FormFileDeleteConfirm: lists the paths (a folder ends in "\"), all ticked, with the
  // question 20330; true when Yes was pressed.
  virtual bool ConfirmDelete(const std::vector<std::wstring>& paths) { return false; }
  // After a confirmed delete: the next path of the list that is still ticked, the
  // unticked ones before it dropped; false when none is left.
  virtual bool TakeNextChecked(std::wstring& path) { return false; }
  // The target tree's selection is cleared and the placeholder shown in its place.
  virtual void ShowTargetPlaceholder() {}
  // The target drive's backup changed: the page reloads the record and shows the target
  // tree again when the backup root still exists.
  virtual void OnTargetChanged() {}

  // State of a restore run, set by the run.
  // The split record was read whole (or there is none): every split file has its entry.
  bool RecordReadable = true;
  // The PC drive of the file restored last and its file system.
  char SourceVolumeLetter = 0;
  clBackupVolume SourceVolume;
};
