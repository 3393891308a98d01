// What a backup run is given by the program around it: the target drive and its
// partition type, the settings the run reads, the ticked source items, the source
// filters, the split record of the target, the progress display with its failure log,
// and the cancel flag. The Files Backup page, its settings sub-page and the progress
// page fill it in; tests fill it with their own values and watch the display calls.
//
// The display operations do nothing here; the progress page overrides them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "main/backup/Backupvolumeutil.h"

class clFileBackupStep;
class clFileSplitRecord;

// Partition type byte of an NTFS drive; every other type is treated as FAT.
constexpr unsigned char kPartitionTypeNtfs = 7;

class clFileBackupContext {
 public:
  virtual ~clFileBackupContext();

  // The target drive; 0 when none is selected.
  char TargetLetter = 0;
  // Partition type byte of the target drive (7 is NTFS).
  unsigned char TargetPartitionType = 0;
  // 0 back up every file, 1 back up changed files only (the type in effect).
  int BackupType = 1;
  // The backup root ORVU carries the hidden attribute.
  bool HideBackupFolder = true;
  // After a backup without failures: 0 keep the message, 1 close it after 3 seconds,
  // 2 power off after 3 seconds.
  int AfterBackup = 0;
  // Ticked source items: "X:\dir\*" for a folder, "X:\*" for a drive, else a file.
  std::vector<std::wstring> Selection;
  // Split record of the target drive (the Files Backup page's); must be set.
  clFileSplitRecord* SplitRecord = nullptr;

  // Set by the user's Cancel (after the yes/no question); polled by the run.
  bool Cancelled = false;

  // The run's counters; made by the run, freed by the finish.
  clFileBackupStep* Step = nullptr;
  // The run's copy buffer of kCopyChunkSize bytes.
  unsigned char* CopyBuffer = nullptr;
  // The target's file system as the run found it at its start.
  clBackupVolume TargetVolume;

  // Source filters: drives that are not offered, and folders and files that are not.
  virtual bool IsDriveExcluded(char letter) { return false; }
  virtual bool IsExcludedFolderPath(const wchar_t* path) { return false; }
  virtual bool IsExcludedFilePath(const wchar_t* path) { return false; }

  // Handles pending window messages (the application's, when it exists).
  virtual void ProcessMessages();

  // The run begins: the device-map timer is detached, the target tree's selection
  // cleared, the process window gets the backup background and the Cancel handlers.
  virtual void BeginRun() {}
  // Scan display: the progress page active with the title 20334 "Search Files", an
  // empty log and 0 files and bytes found.
  virtual void BeginScanDisplay() {}
  // Copy display: the title (message id) set, the bars and times reset.
  virtual void BeginCopyDisplay(int titleId) {}
  // The step's clock started: the per-file bar shows 0.
  virtual void StartFileStep() {}
  virtual void ShowCurrentFile(const wchar_t* path) {}
  virtual void ShowFoundTotals(int count, uint64_t bytes) {}
  virtual void SetFileProgress(int percent) {}
  // The step changed (percentage, times, processed totals).
  virtual void ShowStep(const clFileBackupStep& step) {}
  // A line for the failure log; the first one makes the log visible.
  virtual void AddFailureLine(const wchar_t* line) {}
  virtual void BeforeCopy(const wchar_t* target) {}

  // The yes/no question with the text of the message id; true for Yes.
  virtual bool AskYesNo(int messageId) { return false; }
  // Both process buttons (main window and process window) stop taking clicks.
  virtual void DisableProcessButtons() {}

  // The finish (FinishFileBackup), in the order in which it uses them.
  virtual void HideCurrentFile() {}
  virtual void ActivateQuickLaunchPage() {}
  virtual void ActivateFilesBackupPage() {}
  virtual void RestoreFromTray() {}
  // The error box with the text of the message id (20030, 20031).
  virtual void ShowErrorMessage(int messageId) {}
  virtual void CloseProcessForm() {}
  virtual void SaveLastBackupTime() {}
  // Red text 20339 with the number of failed files; the log stays for the user.
  virtual void ShowFinishedWithFailures(int failed) {}
  // Text 20337, dismissed by the AfterBackup choice.
  virtual void ShowFinished(int afterBackup) {}
  // The process buttons become Close; the busy state ends when it is pressed.
  virtual void EnterCloseMode() {}
  virtual void EndBusy() {}
};
