// The restore run: copies the items ticked in the target tree (the backup root
// T:\ORVU of the target drive) back to where they came from, T:\ORVU\D\rest to D:\rest,
// joining split files from their parts. Like the backup run it scans the items into a
// folder model, then walks it, logging a failure line per file or folder and going on.
//
// The PC's files are never put at risk: a restored file that replaces one is written to
// a temporary file in its PC folder (Clfilecommit.h), flushed, and put in place of the
// old one only once it is complete, keeping the old file's access list and creation
// time; a new file is written under its own name. Any failure or a cancel leaves the
// old file as it was (or no file) and no temporary file behind. A joined file is
// complete only when its parts hold exactly the recorded size. Restored files and the
// folders the restore makes inherit their access from their PC folder; nothing on the
// PC side is opened to other users. The backup itself is only read.
//
// Only items below T:\ORVU\ of the selected target are restored: the record, the
// temporary folder and the parts of split files are never taken as items, a file
// directly in T:\ORVU\ has no source drive and is skipped with a failure line, and so is
// a folder at the drive level whose name is not one offered drive letter.
#pragma once

#include <windows.h>

#include <string>

class clFileRestoreContext;
class clOrvuRootFolderList;
class clWinFolderFile;

// The Restore button: hidden items leave the target selection, the busy bracket opens,
// an empty selection is refused with 20328, FormFileRestoreConfirm asks, and a
// confirmed restore is run and finished.
void StartFileRestore(clFileRestoreContext& context);
// The whole run: 0, kBackupCancelled, kBackupPathFailed or kBackupNoMemory.
int RunFileRestore(clFileRestoreContext& context, bool changedOnly);
// The Cancel button during a restore: asks 20348 "Do you want to cancel restore ?"; Yes
// sets the cancel flag, read between files, folders and the chunks of a file.
void OnCancelRestoreClick(clFileRestoreContext& context);
// Ends the restore in the user interface by its result and frees the run's step.
void FinishFileRestore(clFileRestoreContext& context, int result);

// Adds one ticked item of the target tree to the tree of the run.
int ScanRestoreItem(clFileRestoreContext& context, const std::wstring& item, clOrvuRootFolderList* tree);
// Restores one file of the tree (with changedOnly, only when the PC's file differs in
// size or last-write time, or is missing); a failure is logged and the run goes on.
int RestoreFile(clFileRestoreContext& context, clWinFolderFile* node, bool changedOnly);

// "D:\rest" for the backup path "T:\ORVU\D\rest"; empty for a path that has no source
// drive letter folder or nothing below it.
std::wstring MapBackupPathToSource(const std::wstring& path);
// True for a path below "T:\ORVU\" of the target letter (the backup root itself too
// when root is set) without "." or ".." components: what the restore and the delete
// may act on.
bool IsInBackupRoot(char targetLetter, const std::wstring& path, bool root);
// Removes from the target selection every item that the target tree must not show (the
// record, the temporary files, the parts of split files) and refreshes the tree.
void DropHiddenFromTargetSelection(clFileRestoreContext& context);
