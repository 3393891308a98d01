// The backup run: scans the ticked source items into a folder model and copies them to
// the backup root ORVU of the target drive, one folder per source drive letter,
// mirroring the source paths. Files over the part size bound for a drive that is not
// NTFS are split into parts and recorded in the target's split record.
//
// A file is copied to temporary files in the temporary folder of the backup root and
// put in place of the old backup (and its parts and record entry) only once the whole
// copy is complete (Clfilecommit.h), so a failed copy leaves the previous backup as it
// was. Each run first empties that folder of what a killed run left there.
//
// Selection items that overlap (a folder and a folder or file inside it) take each
// folder and file once. Where the target's file system keeps access lists, the Users
// group gets one inherited grant on the backup root instead of one per file.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "main/backup/Backupvolumeutil.h"

class clFileBackupContext;
class clOrvuFolder;
class clOrvuFolderFile;
class clOrvuFolderItem;
class clOrvuRootFolderList;
class clWinFolderFile;

// Result codes of the run.
constexpr int kBackupCancelled = 20005;
constexpr int kBackupPathFailed = 20030;  // "Inital fail !"
constexpr int kBackupNoMemory = 20031;    // "Allocated memory fail !"

// Size of the chunks in which files are copied: one read, then the progress and the
// cancel flag, per chunk.
constexpr DWORD kCopyChunkSize = 1048576;
// Size of the writes that put a chunk on the target, the size Wine's own file copy
// writes. Linux gives the page cache large blocks of memory for large writes; on a
// virtual machine that hands freed memory back to its host, the first touch of each
// such block is paid for again, and 1 MiB writes took several times the kernel time
// per byte of 64 KiB writes.
constexpr DWORD kCopyWriteSize = 65536;
// Attributes of a file that its copy takes over (a backup from its source, a restored
// file from its backup).
constexpr DWORD kCopiedAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                    FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The whole run for the context's target: 0, kBackupCancelled, kBackupPathFailed or
// kBackupNoMemory. Per-file failures become lines of the failure log and never stop it.
int RunFileBackup(clFileBackupContext& context);
// The Cancel button during a run: asks 20347 "Do you want to cancel backup ?"; Yes sets
// the cancel flag, which the run reads between files, folders, listing entries and the
// chunks of a file, and disables both process buttons.
void OnCancelBackupClick(clFileBackupContext& context);
// A run's Cancel button: the yes/no question with the text of the message id; Yes sets
// the cancel flag and disables both process buttons.
void CancelRunOnYes(clFileBackupContext& context, int questionId);
// Ends the run in the user interface by its result and frees the run's step.
void FinishFileBackup(clFileBackupContext& context, int result);

// What a backup and a restore run share at their ends. BeginFileRun makes the run's
// empty tree, shows the scan display and makes the step and the copy buffer; null when
// memory runs out. EndFileRun deletes the tree and frees the buffer.
clOrvuRootFolderList* BeginFileRun(clFileBackupContext& context);
void EndFileRun(clFileBackupContext& context, clOrvuRootFolderList* tree);
// And the two walks between them. ScanSelection adds each item of the selection to the
// tree with scanItem. CopyRootFolders starts the step and copies the tree's root folders
// (one per drive) in turn with copyRoot, messages processed and the cancel flag read
// (kBackupCancelled) before each, then refreshes the step. Both stop at the first
// result that is not 0 and return it.
int ScanSelection(const std::vector<std::wstring>& selection,
                  const std::function<int(const std::wstring& item)>& scanItem);
int CopyRootFolders(clFileBackupContext& context, clOrvuRootFolderList* tree,
                    const std::function<int(clOrvuFolder* root)>& copyRoot);
// The finish of a run by its result: a cancel opens the Quick Launch page, an error
// shows its message; after a complete run the process window closes and showFinished
// shows the run's own finish texts with the number of failed files. Failures leave the
// log on screen in close mode; otherwise the Quick Launch page opens and the busy state
// ends. The step is freed.
void FinishFileRun(clFileBackupContext& context, int result, const std::function<void(int failed)>& showFinished);

// Adds one ticked item to the tree: a folder "X:\dir\*", a drive "X:\*" or a file.
int ScanSelectionItem(clFileBackupContext& context, const std::wstring& item, clOrvuRootFolderList* tree);
// Lists the folder into the tree and scans its subfolders.
int ScanFolder(clFileBackupContext& context, clOrvuFolder* folder);

// What a folder scan takes from a listing and how it counts a file it takes: the
// backup's source filters, or the restore's hiding of the backup's own files. Names that
// begin with "." are never taken as folders, and junctions and symbolic links never
// followed (a "Search Folder" line says so), whatever the rules.
class clScanRules {
 public:
  virtual ~clScanRules() = default;
  // Operation word of the failure line of a file whose path cannot be built.
  virtual const wchar_t* FileOperation() = 0;
  // A listing record of the parent that is skipped by its name alone.
  virtual bool SkipsName(const WIN32_FIND_DATAW& record, clOrvuFolder* parent) = 0;
  // The new node at path is taken.
  virtual bool Keeps(clOrvuFolderItem* node, const wchar_t* path) = 0;
  // Counts a file taken: 0, or a result that ends the run.
  virtual int CountFile(clOrvuFolderFile* node, const wchar_t* path) = 0;
};
// Adds one item of a selection to the tree under the given rules: a folder "X:\dir\*"
// (listed with ScanFolderWith) or a file (read and counted); items that overlap are
// taken once.
int ScanItemWith(clFileBackupContext& context, const std::wstring& item, clOrvuRootFolderList* tree,
                 clScanRules& rules);
// ScanFolder under the given rules: the listing's children in the system's order, then
// their subfolders; children that earlier selection items made are taken once.
int ScanFolderWith(clFileBackupContext& context, clOrvuFolder* folder, clScanRules& rules);

// The end of one file's copy, or of a file that needed none (error 0): a failure is
// logged and the run goes on (kBackupCancelled when the cancel flag caused it), else
// the file counts as processed with its size.
int EndFileOperation(clFileBackupContext& context, const wchar_t* operation, const wchar_t* path, DWORD error,
                     uint64_t size);
// The run's counters: a file found (its path shown; kBackupCancelled when the cancel flag
// is set), a file processed.
int CountFoundFile(clFileBackupContext& context, const wchar_t* path, uint64_t size);
void CountProcessedFile(clFileBackupContext& context, uint64_t size);
// Logs a failure for a node whose path may be too long for the shared path buffer.
void LogNodeFailure(clFileBackupContext& context, const wchar_t* operation, clOrvuFolderItem* node, DWORD code);

// True when no file of that size stands at path or, with a node, when its last-write
// time differs from the node's as the volume keeps times.
bool IsFileChanged(const clBackupVolume& volume, const wchar_t* path, uint64_t size, clWinFolderFile* node);
// Copies count bytes from source to target in chunks through the context's copy buffer,
// each chunk written in kCopyWriteSize pieces; done counts the bytes of the whole file
// copied so far, total is its size. A short read (the source shrank) or a short write
// (the disk is full) fails; so does a cancel between chunks (ERROR_CANCELLED).
DWORD CopyChunks(clFileBackupContext& context, HANDLE source, HANDLE target, uint64_t count, uint64_t& done,
                 uint64_t total);
// True when anything, a file or a folder, stands at the path.
bool PathTaken(const std::wstring& path);
// The size of an open file, asked through the file-call table: 0 or the error.
DWORD OpenFileSize(HANDLE file, uint64_t& size);

// Copies one file of the tree (only when changed, with backup type 1).
int BackupFile(clFileBackupContext& context, char targetLetter, char sourceLetter, clWinFolderFile* node);
// Copies source to the backup path target, split when NeedsSplit; 0 or a Win32 code.
DWORD CopyBackupFile(clFileBackupContext& context, const wchar_t* source, const wchar_t* target,
                     clWinFolderFile* node);
// True when the backup at target differs from the node by size or last-write time (on
// a FAT or exFAT target within 2 seconds), and for a split backup also when a part is
// missing or of the wrong size.
bool IsBackupTargetChanged(clFileBackupContext& context, const wchar_t* target, clWinFolderFile* node);
// True when a file of that size goes to the target in parts.
bool NeedsSplit(const clFileBackupContext& context, uint64_t size);

// "T:\ORVU\D\rest" for the source path "D:\rest".
std::wstring GetBackupTargetPath(char targetLetter, char sourceLetter, const wchar_t* source);
// Path of part k of a backup file: the file itself for 0, "%s.split%02i" after it.
std::wstring SplitPartPath(const std::wstring& target, int part);
// The paths of the parts from (at least 1) to count - 1 of a backup file that are on
// the disk, up to the first that is not: what a replaced or deleted backup leaves.
std::vector<std::wstring> PresentSplitParts(const std::wstring& target, int from, int count);

// Appends a failure line ("%s [%s] fail", "%s [%s] fail(%i)", "%s [%s] fail(%i) -%s")
// to the context's log and counts the failure.
void LogFailure(clFileBackupContext& context, const wchar_t* operation, const wchar_t* path, DWORD code);
std::wstring FailureLine(const wchar_t* operation, const wchar_t* path, DWORD code);
