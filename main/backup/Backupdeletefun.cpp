/*
 * Deletes the ticked backup items in two stages. The confirmation first gets a list of all paths;
 * then the loop takes the items still checked one at a time from the context. A path ending in a
 * backslash takes the folder route, any other the file route. Both routes change the split record
 * in memory only, so it is loaded before the loop and saved once after it. Every exit after
 * BeginBusy must call EndBusy.
 */
#include "main/backup/Backupdeletefun.h"

#include <cwchar>
#include <vector>

#include "main/backup/Clfilebackupapi.h"
#include "main/backup/Clfilerestorecontext.h"
#include "main/backup/Clfilesplitrecord.h"
#include "main/backup/Filebackupfun.h"
#include "main/backup/Filerestorefun.h"

namespace {

// Deletes "%s<format>" for the numbers 1 .. count - 1, each name built in a buffer of
// 1024 characters; true when none is left.
bool DeleteNumberedFiles(const std::wstring& path, int count, const wchar_t* format) {
  bool gone = true;
  // The count includes the file at path itself, which has no number: a count of 3 deletes .split01
  // and .split02, and a count of 0 or 1 deletes nothing and gives true. A failure does not stop
  // the loop, so the remaining parts are still tried.
  for (int k = 1; k < count; ++k) {
    wchar_t name[1024];
    std::swprintf(name, 1024, format, path.c_str(), k);
    if (FileBackupApi.DeleteFileForceW(name) != 0) gone = false;
  }
  return gone;
}

}  // namespace

bool DeleteSplitParts(const std::wstring& path, int count) {
  return DeleteNumberedFiles(path, count, L"%ls.split%02i");
}

bool DeleteZipVolumes(const std::wstring& path, int count) { return DeleteNumberedFiles(path, count, L"%ls.z%02i"); }

bool DeleteBackupFile(clFileRestoreContext& context, const std::wstring& path) {
  clFileSplitRecord& record = *context.SplitRecord;
  bool zip = true;
  // The kind of the entry found decides which part names are deleted; with neither kind, only the
  // file itself goes.
  int index = record.FindEntryByPath(path.c_str(), kSplitKindZip);
  if (index < 0) {
    zip = false;
    index = record.FindEntryByPath(path.c_str(), kSplitKindParts);
  }
  bool gone = FileBackupApi.DeleteFileForceW(path.c_str()) == 0;
  if (index >= 0) {
    int count = record.Entry(index).PartCount;
    // The parts call stands left of && so that it runs even when the main file could not be
    // deleted.
    gone = (zip ? DeleteZipVolumes(path, count) : DeleteSplitParts(path, count)) && gone;
    // Parts left without their entry would show as files of their own.
    if (gone) record.ForgetEntry(index);
  }
  return true;
}

bool DeleteBackupFolder(clFileRestoreContext& context, const std::wstring& path) {
  // Drops the trailing backslash; the path must not be empty.
  std::wstring folder = path.substr(0, path.size() - 1);
  // The shell may report success and still leave a file it could not delete.
  if (!FileBackupApi.ShellDeleteFileW(folder.c_str(), true) || PathTaken(folder)) return false;
  context.SplitRecord->ClearEntriesUnder(folder.c_str());
  return true;
}

void DeleteSelectedBackupFiles(clFileRestoreContext& context) {
  char targetLetter = context.TargetLetter;
  if (!context.SplitRecord) return;
  DropHiddenFromTargetSelection(context);
  // Tested after the drop, so a selection that it leaves empty ends without a question.
  if (context.TargetSelection.empty() || targetLetter == 0) return;
  context.BeginBusy();
  std::vector<std::wstring> paths;
  for (std::wstring item : context.TargetSelection) {
    if (item.empty()) continue;
    // "T:\ORVU\dir\*" becomes "T:\ORVU\dir\", whose backslash still marks it as a folder.
    if (item.back() == L'*') item.pop_back();
    paths.push_back(item);
  }
  if (!context.ConfirmDelete(paths)) {
    context.EndBusy();
    return;
  }
  context.TargetSelection.clear();
  context.ShowTargetPlaceholder();
  clFileSplitRecord& record = *context.SplitRecord;
  record.LoadSplitRecord(targetLetter);
  std::wstring path;
  for (;;) {
    // Handled before each item is taken, so a click made during the deletes takes effect before
    // the next one.
    context.ProcessMessages();
    if (!context.TakeNextChecked(path)) break;
    // "T:\ORVU\dir\" gives folder true and the bare path "T:\ORVU\dir". The empty test keeps
    // back() off an empty string.
    bool folder = !path.empty() && path.back() == L'\\';
    std::wstring bare = folder ? path.substr(0, path.size() - 1) : path;
    // Only what lies in this target's backup, and never the backup's own files.
    if (!IsInBackupRoot(targetLetter, bare, folder) || record.IsHiddenBackupFile(bare.c_str())) continue;
    if (folder) {
      DeleteBackupFolder(context, path);
    } else {
      DeleteBackupFile(context, path);
    }
  }
  // Saved even when some deletes failed: the entries of those items are still in the record.
  record.SaveSplitRecord(targetLetter);
  context.OnTargetChanged();
  context.EndBusy();
}
