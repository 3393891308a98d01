#include "main/backup/Filerestorefun.h"

#include <cwchar>
#include <vector>

#include "common/Fileutil.h"
#include "common/Memutil.h"
#include "common/Product.h"
#include "main/backup/Backupvolumeutil.h"
#include "main/backup/Clfilebackupapi.h"
#include "main/backup/Clfilebackupstep.h"
#include "main/backup/Clfilecommit.h"
#include "main/backup/Clfilerestorecontext.h"
#include "main/backup/Clfilesplitrecord.h"
#include "main/backup/Clwinfolder.h"
#include "main/backup/Filebackupfun.h"
#include "main/backup/Foldermodelutil.h"

namespace {

constexpr wchar_t kRestoreFolder[] = L"Restore Folder";
constexpr wchar_t kRestoreFile[] = L"Restore File";
constexpr int kSelectFiles = 20328;      // "Please select file(s)!"
constexpr int kRestoreTitle = 20336;     // "Restore data from USB HD to PC"
constexpr int kCancelQuestion = 20348;   // "Do you want to cancel restore ?"
// Temporary files of a restore in the PC's folder; only a killed run leaves one behind.
constexpr wchar_t kRestoreTempPrefix[] = L"" PRODUCT_NAME ".Orvu.";
// Characters of "T:\ORVU" and of "T:\ORVU\D".
constexpr size_t kRootLength = 3 + sizeof(kMakerFolderName) - 1;
constexpr size_t kDriveFolderLength = kRootLength + 2;
// A split file whose record entry is missing from a record that could not be read
// whole, or whose parts do not hold the recorded size.
constexpr DWORD kSplitFileDamaged = ERROR_FILE_CORRUPT;

// The drive letter that a drive-level backup folder name stands for; 0 when the name is
// not one letter A-Z.
char DriveLetterOf(const std::wstring& path) {
  if (path.size() < kDriveFolderLength || (path.size() > kDriveFolderLength && path[kDriveFolderLength] != L'\\')) {
    return 0;
  }
  wchar_t letter = FoldAsciiCase(path[kDriveFolderLength - 1]);
  return (letter >= L'A' && letter <= L'Z') ? static_cast<char>(letter) : 0;
}

// "name.splitNN" (NN 01 to 99) beside a file "name": a part of a split file.
bool IsPartBesideItsFile(const wchar_t* path) {
  int length = static_cast<int>(std::wcslen(path));
  if (SplitPartNumberOf(path, length) == 0) return false;
  return PathTaken(std::wstring(path, length - 8));
}

// What the restore takes from a backup folder: everything but the backup's own files
// (the record and its new copy, the temporary folder, the parts of recorded split
// files). When the record could not be read whole, parts beside their first part are
// left out too: that file fails as a whole instead.
class clRestoreScanRules : public clScanRules {
 public:
  explicit clRestoreScanRules(clFileRestoreContext& context) : context_(context) {}
  const wchar_t* FileOperation() override { return kRestoreFile; }
  bool SkipsName(const WIN32_FIND_DATAW&, clOrvuFolder*) override { return false; }
  bool Keeps(clOrvuFolderItem* node, const wchar_t* path) override {
    if (context_.SplitRecord->IsHiddenBackupFile(path)) return false;
    return !node->IsFile() || context_.RecordReadable || !IsPartBesideItsFile(path);
  }
  // A recorded split file counts with the size of the whole file.
  int CountFile(clOrvuFolderFile* node, const wchar_t* path) override {
    int index = context_.SplitRecord->FindEntryByPath(path, kSplitKindParts);
    if (index >= 0) {
      const clSplitEntry& entry = context_.SplitRecord->Entry(index);
      node->Size = Uint64FromHalves(entry.SizeHigh, entry.SizeLow);
    }
    return CountFoundFile(context_, path, node->Size);
  }

 private:
  clFileRestoreContext& context_;
};

// The file system of the PC drive that a file is restored to, asked once per drive.
const clBackupVolume& SourceVolumeOf(clFileRestoreContext& context, char letter) {
  if (context.SourceVolumeLetter != letter) {
    context.SourceVolume = ReadBackupVolume(letter, 0);
    context.SourceVolumeLetter = letter;
  }
  return context.SourceVolume;
}

// The open parts of a backup file, closed together.
class clOpenParts {
 public:
  ~clOpenParts() {
    for (HANDLE part : handles_) FileBackupApi.CloseHandle(part);
  }
  // Opens the part and adds its size; 0 or the error.
  DWORD Open(const std::wstring& path) {
    HANDLE part = OpenSourceFile(path.c_str());
    if (part == INVALID_HANDLE_VALUE) return ErrorOr(ERROR_FILE_NOT_FOUND);
    handles_.push_back(part);
    uint64_t size = 0;
    DWORD error = OpenFileSize(part, size);
    if (error) return error;
    sizes_.push_back(size);
    total_ += size;
    return 0;
  }
  size_t Count() const { return handles_.size(); }
  HANDLE Handle(size_t k) const { return handles_[k]; }
  uint64_t Size(size_t k) const { return sizes_[k]; }
  uint64_t Total() const { return total_; }

 private:
  std::vector<HANDLE> handles_;
  std::vector<uint64_t> sizes_;
  uint64_t total_ = 0;
};

// Gives the file at to the access list of the file at from. A volume or system that
// keeps no access lists has nothing to give: 0.
DWORD CopyAccessList(const std::wstring& from, const std::wstring& to) {
  DWORD needed = 0;
  if (!FileBackupApi.GetFileSecurityW(from.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed)) {
    DWORD error = ErrorOr(ERROR_ACCESS_DENIED);
    if (error == ERROR_NOT_SUPPORTED || error == ERROR_CALL_NOT_IMPLEMENTED) return 0;
    if (error != ERROR_INSUFFICIENT_BUFFER) return error;
  }
  if (needed == 0) return 0;
  auto* descriptor = static_cast<PSECURITY_DESCRIPTOR>(MemAllocZero(needed));
  if (!descriptor) return ERROR_NOT_ENOUGH_MEMORY;
  DWORD error = 0;
  if (!FileBackupApi.GetFileSecurityW(from.c_str(), DACL_SECURITY_INFORMATION, descriptor, needed, &needed) ||
      !FileBackupApi.SetFileSecurityW(to.c_str(), DACL_SECURITY_INFORMATION, descriptor)) {
    error = ErrorOr(ERROR_ACCESS_DENIED);
  }
  MemFree(descriptor);
  return error;
}

// Restores the backup file source (joined from its parts when the record lists it) to
// target: written to a temporary file beside the target, then put in its place.
DWORD RestoreOneFile(clFileRestoreContext& context, const std::wstring& source, const std::wstring& target,
                     clWinFolderFile* node) {
  const clFileSplitRecord& record = *context.SplitRecord;
  int index = record.FindEntryByPath(source.c_str(), kSplitKindParts);
  // Without its entry a split file would come back as its first part alone.
  if (index < 0 && !context.RecordReadable && PathTaken(SplitPartPath(source, 1))) return kSplitFileDamaged;
  context.ShowCurrentFile(source.c_str());
  context.SetFileProgress(0);
  clOpenParts parts;
  int count = index >= 0 ? record.Entry(index).PartCount : 1;
  for (int k = 0; k < count; ++k) {
    DWORD error = parts.Open(SplitPartPath(source, k));
    if (error) return error;
  }
  uint64_t size = parts.Total();
  if (index >= 0 && size != Uint64FromHalves(record.Entry(index).SizeHigh, record.Entry(index).SizeLow)) {
    return kSplitFileDamaged;
  }
  FILETIME times[3];
  if (!FileBackupApi.GetFileTime(parts.Handle(0), &times[0], &times[1], &times[2])) return ErrorOr(ERROR_READ_FAULT);
  node->Size = size;

  // The old file keeps its creation time and access list, as a replacing save does.
  WIN32_FILE_ATTRIBUTE_DATA old;
  bool replacing = FileBackupApi.GetFileAttributesExW(target.c_str(), GetFileExInfoStandard, &old) != 0;
  if (replacing) times[0] = old.ftCreationTime;
  clFileCommit commit(target.substr(0, target.rfind(L'\\')), kRestoreTempPrefix);
  HANDLE file;
  // A new file is written under its own name: there is no old file to keep, and one
  // cut short (a killed run) differs in size, so a restore of changed files redoes it.
  DWORD error = commit.Create(target, !replacing, file);
  if (error) return error;
  uint64_t done = 0;
  for (size_t k = 0; !error && k < parts.Count(); ++k) {
    error = CopyChunks(context, parts.Handle(k), file, parts.Size(k), done, size);
  }
  if (!error && !FileBackupApi.SetFileTime(file, &times[0], &times[1], &times[2])) error = ErrorOr(ERROR_WRITE_FAULT);
  error = commit.Close(file, error);
  if (error) return error;
  const std::wstring& written = commit.WrittenPath(0);
  if (replacing && SourceVolumeOf(context, static_cast<char>(target[0])).KeepsAccessLists) {
    error = CopyAccessList(target, written);
    if (error) return error;
  }
  // The attributes go on last, since a read-only file could not have been written.
  DWORD attributes = node->Attributes & kCopiedAttributes;
  if ((attributes & ~FILE_ATTRIBUTE_ARCHIVE) && !FileBackupApi.SetFileAttributesW(written.c_str(), attributes)) {
    return ErrorOr(ERROR_WRITE_FAULT);
  }
  error = commit.PutInPlace({});
  if (error) return error;
  commit.Finish();
  return 0;
}

// Decides whether the walk goes below a backup folder: the backup root and the folders
// of offered drives, and every folder below those that exists on the PC or can be made
// there. Any other folder is logged and skipped with everything below it.
int PrepareRestoreFolder(clFileRestoreContext& context, clOrvuFolder* folder, bool& descend) {
  descend = false;
  const wchar_t* built = ItemPath(folder);
  if (!built) return kBackupPathFailed;
  std::wstring path = built;
  if (path.size() == kRootLength) {
    descend = true;
    return 0;
  }
  char letter = DriveLetterOf(path);
  if (letter == 0 || context.IsDriveExcluded(letter)) {
    LogFailure(context, kRestoreFolder, path.c_str(), 0);
    return 0;
  }
  if (path.size() > kDriveFolderLength) {
    // Made folders inherit the access of the PC folder they are made in.
    DWORD error = FileBackupApi.ForceFolderW((MapBackupPathToSource(path) + L"\\").c_str());
    if (error) {
      LogFailure(context, kRestoreFolder, path.c_str(), error);
      return 0;
    }
  }
  descend = true;
  return 0;
}

int RestoreFolderTree(clFileRestoreContext& context, clOrvuFolder* folder, bool changedOnly) {
  context.ProcessMessages();
  for (clOrvuObject* item = folder->First(); item; item = item->Next()) {
    if (context.Cancelled) return kBackupCancelled;
    auto* child = static_cast<clOrvuFolderItem*>(item);
    int result = 0;
    if (child->IsFile()) {
      result = RestoreFile(context, static_cast<clWinFolderFile*>(child), changedOnly);
    } else {
      auto* subfolder = static_cast<clOrvuFolder*>(child);
      bool descend = false;
      result = PrepareRestoreFolder(context, subfolder, descend);
      if (result == 0 && descend) result = RestoreFolderTree(context, subfolder, changedOnly);
    }
    if (result) return result;
  }
  return 0;
}

}  // namespace

std::wstring MapBackupPathToSource(const std::wstring& path) {
  char letter = DriveLetterOf(path);
  if (letter == 0 || path.size() <= kDriveFolderLength + 1) return std::wstring();
  return std::wstring(1, static_cast<wchar_t>(path[kDriveFolderLength - 1])) + L":\\" +
         path.substr(kDriveFolderLength + 1);
}

bool IsInBackupRoot(char targetLetter, const std::wstring& path, bool root) {
  if (targetLetter == 0 || path.size() < kRootLength) return false;
  std::wstring backupRoot = std::wstring(1, static_cast<wchar_t>(static_cast<unsigned char>(targetLetter))) + L":\\" +
                            kMakerFolderNameW;
  if (!SameItemName(path.c_str(), backupRoot.c_str(), static_cast<int>(kRootLength))) return false;
  if (path.size() == kRootLength) return root;
  if (path[kRootLength] != L'\\' || path.size() == kRootLength + 1) return false;
  // Every name below the root is a plain name: no "." or "..", nothing empty, no "/".
  size_t start = kRootLength + 1;
  while (start <= path.size()) {
    size_t end = path.find(L'\\', start);
    if (end == std::wstring::npos) end = path.size();
    std::wstring name = path.substr(start, end - start);
    if (name.empty() || name == L"." || name == L".." || name.find(L'/') != std::wstring::npos) return false;
    start = end + 1;
  }
  return true;
}

void DropHiddenFromTargetSelection(clFileRestoreContext& context) {
  std::vector<std::wstring>& selection = context.TargetSelection;
  std::vector<std::wstring> shown;
  for (const std::wstring& item : selection) {
    if (!context.SplitRecord || !context.SplitRecord->IsHiddenBackupFile(item.c_str())) shown.push_back(item);
  }
  selection.swap(shown);
  context.RefreshTargetTree();
}

int ScanRestoreItem(clFileRestoreContext& context, const std::wstring& item, clOrvuRootFolderList* tree) {
  context.ProcessMessages();
  if (context.Cancelled) return kBackupCancelled;
  if (item.empty()) return 0;
  bool folder = item.back() == L'*';
  std::wstring path = folder ? item.substr(0, item.size() - (item.size() >= 2 ? 2 : 1)) : item;
  // A selection left from another drive, or any other path outside this backup, has no
  // source to go back to.
  if (!IsInBackupRoot(context.TargetLetter, path, folder) || (folder && item[item.size() - 2] != L'\\')) {
    LogFailure(context, folder ? kRestoreFolder : kRestoreFile, path.c_str(), 0);
    return 0;
  }
  if (context.SplitRecord->IsHiddenBackupFile(path.c_str())) return 0;
  clRestoreScanRules rules(context);
  return ScanItemWith(context, item, tree, rules);
}

int RestoreFile(clFileRestoreContext& context, clWinFolderFile* node, bool changedOnly) {
  const wchar_t* built = ItemPath(node);
  if (!built) return kBackupPathFailed;
  std::wstring source = built;
  std::wstring target = MapBackupPathToSource(source);
  if (target.empty()) {
    // A file directly in the backup root: its name is no source drive.
    LogFailure(context, kRestoreFile, source.c_str(), 0);
    context.ProcessMessages();
    return 0;
  }
  DWORD error = 0;
  // Times compare exactly only when both the backup and the PC drive keep them so.
  clBackupVolume volume = SourceVolumeOf(context, static_cast<char>(target[0]));
  volume.ExactTimes = volume.ExactTimes && context.TargetVolume.ExactTimes;
  if (!changedOnly || IsFileChanged(volume, target.c_str(), node->Size, node)) {
    context.BeforeCopy(target.c_str());
    error = RestoreOneFile(context, source, target, node);
  }
  return EndFileOperation(context, kRestoreFile, source.c_str(), error, node->Size);
}

int RunFileRestore(clFileRestoreContext& context, bool changedOnly) {
  char targetLetter = context.TargetLetter;
  if (targetLetter == 0 || !context.SplitRecord) return kBackupPathFailed;
  context.BeginRestoreRun();
  clOrvuRootFolderList* tree = BeginFileRun(context);
  if (!tree) return kBackupNoMemory;
  // The record as it is on the disk now; a record that could not be read whole may
  // miss the entries of split files.
  clFileSplitRecord& record = *context.SplitRecord;
  record.LoadSplitRecord(targetLetter);
  context.RecordReadable = record.LastError() == 0 && record.DroppedEntries() == 0;
  context.SourceVolumeLetter = 0;
  int result = ScanSelection(context.TargetSelection,
                             [&](const std::wstring& item) { return ScanRestoreItem(context, item, tree); });
  if (result == 0) {
    context.BeginCopyDisplay(kRestoreTitle);
    context.TargetVolume = ReadBackupVolume(targetLetter, context.TargetPartitionType);
    result = CopyRootFolders(context, tree,
                             [&](clOrvuFolder* root) { return RestoreFolderTree(context, root, changedOnly); });
  }
  EndFileRun(context, tree);
  return result;
}

void OnCancelRestoreClick(clFileRestoreContext& context) { CancelRunOnYes(context, kCancelQuestion); }

void FinishFileRestore(clFileRestoreContext& context, int result) {
  FinishFileRun(context, result, [&context](int failed) {
    if (failed > 0) {
      context.ShowRestoreFinishedWithFailures(failed);
    } else {
      context.ShowRestoreFinished();
    }
  });
}

void StartFileRestore(clFileRestoreContext& context) {
  DropHiddenFromTargetSelection(context);
  context.BeginBusy();
  if (context.TargetSelection.empty()) {
    context.RestoreFromTray();
    context.ActivateFilesBackupPage();
    context.ShowInfoMessage(kSelectFiles);
    context.EndBusy();
    return;
  }
  bool changedOnly = context.BackupType == 1;
  if (!context.ConfirmRestore(changedOnly)) {
    context.EndBusy();
    return;
  }
  FinishFileRestore(context, RunFileRestore(context, changedOnly));
}
