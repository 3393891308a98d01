#include "main/backup/Filebackupfun.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <new>
#include <utility>
#include <vector>

#include "common/Fileutil.h"
#include "common/Memutil.h"
#include "common/Product.h"
#include "common/Securityutil.h"
#include "common/Sysapiutil.h"
#include "common/Textutil.h"
#include "main/backup/Clfilebackupapi.h"
#include "main/backup/Clfilebackupcontext.h"
#include "main/backup/Clfilebackupstep.h"
#include "main/backup/Clfilecommit.h"
#include "main/backup/Clfilesplitrecord.h"
#include "main/backup/Clwinfolder.h"
#include "main/backup/Foldermodelutil.h"
#include "main/backup/Sourcenameutil.h"

namespace {

constexpr wchar_t kSearchFolder[] = L"Search Folder";
constexpr wchar_t kCreateFolder[] = L"Create Folder";
constexpr wchar_t kBackupFile[] = L"Backup File";
constexpr int kCopyTitle = 20335;       // "Backup data from PC to USB HD"
constexpr int kCancelQuestion = 20347;  // "Do you want to cancel backup ?"

// A folder that is a junction or a symbolic link is not followed (it may lead back up
// the tree); its failure line says so with this code.
constexpr DWORD kLinkNotFollowed = 681;  // ERROR_STOPPED_ON_SYMLINK
// A source file named like a part of a split backup beside it.
constexpr DWORD kNamedLikeAPart = ERROR_ALREADY_EXISTS;
// The split record had entries that could not be read.
constexpr DWORD kRecordDamaged = ERROR_FILE_CORRUPT;

// Why the split record could not be written (after a failed load, the load's code).
DWORD RecordError(const clFileSplitRecord& record) {
  return record.LastError() ? record.LastError() : static_cast<DWORD>(ERROR_WRITE_FAULT);
}

// The run's temporary folder on the target, as a UTF-16 path.
std::wstring TempFolderW(char targetLetter) {
  char path[64];
  BackupTempFolderPath(targetLetter, path, sizeof(path));
  return std::wstring(path, path + std::strlen(path));
}

// Makes the temporary folder (hidden) and empties it: whatever a run that was killed or
// cut off left there, new copies and old backups moved aside, and the record's new copy
// beside the record. Done before the first file.
void PrepareTempFolder(char targetLetter) {
  char folder[64], pattern[72], path[MAX_PATH];
  BackupTempFolderPath(targetLetter, folder, sizeof(folder));
  SplitRecordPath(targetLetter, path, sizeof(path));
  std::strncat(path, ".new", sizeof(path) - std::strlen(path) - 1);
  DeleteFileForceA(path);
  ForceFolderA(folder);
  ApiSetFileAttributesA(folder, FILE_ATTRIBUTE_HIDDEN);
  std::snprintf(pattern, sizeof(pattern), "%s\\*", folder);
  WIN32_FIND_DATAA record;
  HANDLE search = FindFirstFileA(pattern, &record);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if (record.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    std::snprintf(path, sizeof(path), "%s\\%s", folder, record.cFileName);
    DeleteFileForceA(path);
  } while (FindNextFileA(search, &record));
  FindClose(search);
}

// Removes the temporary folder at the end of a run when nothing is left in it.
void RemoveTempFolder(char targetLetter) {
  char folder[64];
  BackupTempFolderPath(targetLetter, folder, sizeof(folder));
  RemoveDirectoryA(folder);
}

// The child of that kind and name among the children from first on; null when none.
clOrvuFolderItem* FindChildFrom(clOrvuObject* first, bool file, const wchar_t* name, int length) {
  for (clOrvuObject* item = first; item; item = item->Next()) {
    auto* child = static_cast<clOrvuFolderItem*>(item);
    if (child->IsFile() == file && child->NameLength() == length && SameItemName(child->GetItemName(), name, length)) {
      return child;
    }
  }
  return nullptr;
}

void Unlink(clOrvuFolderItem* node) {
  if (auto* parent = node->Owner()) parent->Remove(node);
  delete node;
}

// A child made from a listing record is kept when its path can be built (else that is
// a failure of its own) and the rules let it pass; otherwise it is deleted. A null
// node (no memory) sets result to kBackupNoMemory.
template <class Node>
Node* KeepScannedNode(clFileBackupContext& context, clScanRules& rules, Node* node, const wchar_t* operation,
                      int& result) {
  if (!node) {
    result = kBackupNoMemory;
    return nullptr;
  }
  const wchar_t* path = ItemPath(node);
  if (!path) {
    LogNodeFailure(context, operation, node, ERROR_FILENAME_EXCED_RANGE);
  } else if (rules.Keeps(node, path)) {
    return node;
  }
  delete node;
  return nullptr;
}

// A folder's listing record: the new child, or null when it is skipped.
clOrvuFolder* ScanAddFolder(clFileBackupContext& context, clScanRules& rules, const WIN32_FIND_DATAW& record,
                            clOrvuFolder* parent, int& result) {
  // "." and "..", and every other name that begins with a dot (.git, .svn).
  if (record.cFileName[0] == L'.' || rules.SkipsName(record, parent)) return nullptr;
  clOrvuFolder* node = KeepScannedNode(context, rules, NewFolderFromFindData(parent, record), kSearchFolder, result);
  // Junctions and symbolic links are not followed: they may lead back up the tree. The
  // data behind one is not taken, so the log says so.
  if (node && (record.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    LogNodeFailure(context, kSearchFolder, node, kLinkNotFollowed);
    delete node;
    return nullptr;
  }
  return node;
}

clOrvuFolderFile* ScanAddFile(clFileBackupContext& context, clScanRules& rules, const WIN32_FIND_DATAW& record,
                              clOrvuFolder* parent, int& result) {
  if (rules.SkipsName(record, parent)) return nullptr;
  return KeepScannedNode(context, rules, NewFileFromFindData(parent, record), rules.FileOperation(), result);
}

// What the backup takes from a source folder: what the source filters let pass, without
// the recycle bins, the system-volume folder and the paging files of a drive root.
class clBackupScanRules : public clScanRules {
 public:
  explicit clBackupScanRules(clFileBackupContext& context) : context_(context) {}
  const wchar_t* FileOperation() override { return kBackupFile; }
  bool SkipsName(const WIN32_FIND_DATAW& record, clOrvuFolder* parent) override {
    if (!parent->IsRoot()) return false;
    return (record.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? IsRecycleOrSystemName(record.cFileName)
                                                                : IsPagingFileName(record.cFileName);
  }
  bool Keeps(clOrvuFolderItem* node, const wchar_t* path) override {
    return node->IsFile() ? !context_.IsExcludedFilePath(path) : !context_.IsExcludedFolderPath(path);
  }
  int CountFile(clOrvuFolderFile* node, const wchar_t* path) override {
    return CountFoundFile(context_, path, node->Size);
  }

 private:
  clFileBackupContext& context_;
};

int CreateBackupFolder(clFileBackupContext& context, char targetLetter, char sourceLetter, clOrvuFolder* node) {
  const wchar_t* path = ItemPath(node);
  if (!path) return kBackupPathFailed;
  std::wstring target = GetBackupTargetPath(targetLetter, sourceLetter, path) + L"\\";
  // Access comes from the backup root's inherited grant.
  DWORD error = FileBackupApi.ForceFolderW(target.c_str());
  if (error) LogFailure(context, kCreateFolder, target.c_str(), error);
  return 0;
}

int BackupFolderTree(clFileBackupContext& context, char targetLetter, char sourceLetter, clOrvuFolder* folder) {
  for (clOrvuObject* item = folder->First(); item; item = item->Next()) {
    context.ProcessMessages();
    if (context.Cancelled) return kBackupCancelled;
    auto* child = static_cast<clOrvuFolderItem*>(item);
    int result;
    if (child->IsFile()) {
      result = BackupFile(context, targetLetter, sourceLetter, static_cast<clWinFolderFile*>(child));
    } else {
      auto* subfolder = static_cast<clOrvuFolder*>(child);
      result = CreateBackupFolder(context, targetLetter, sourceLetter, subfolder);
      if (result == 0) result = BackupFolderTree(context, targetLetter, sourceLetter, subfolder);
    }
    if (result) return result;
  }
  return 0;
}

// The new copy of one backup file: its parts written through a commit set, then put
// in place together with the split record's entry.
class clBackupCopy {
 public:
  clBackupCopy(clFileBackupContext& context, const wchar_t* target)
      : context_(context), target_(target), commit_(TempFolderW(static_cast<char>(target[0] & 0xFF)), L"") {}

  // Writes the parts from the open source, part 0 with the source's times.
  DWORD Write(HANDLE source, DWORD attributes, const FILETIME times[3], uint64_t size, int parts);
  // Puts the parts in place (the old parts beyond the new count are retired), then sets
  // or drops the record's entry; when that fails the old backup is put back.
  DWORD Commit(uint64_t size);

 private:
  clFileBackupContext& context_;
  std::wstring target_;
  clFileCommit commit_;
};

DWORD clBackupCopy::Write(HANDLE source, DWORD attributes, const FILETIME times[3], uint64_t size, int parts) {
  const clFileSplitRecord& record = *context_.SplitRecord;
  // Parts need the record; and a record that could not be read may list this file with
  // parts, so replacing it could leave an entry that no longer matches.
  if (!record.CanSave() && (parts > 1 || PathTaken(SplitPartPath(target_, 1)))) return RecordError(record);
  attributes = parts == 1 ? attributes & kCopiedAttributes : FILE_ATTRIBUTE_ARCHIVE;
  // A file written in one chunk under a free name needs no temporary file: the name
  // holds nothing to keep. Anything larger gets one, so that even a copy cut short by an
  // unplugged disk never leaves a truncated file or first part under the real name.
  bool direct = parts == 1 && size <= kCopyChunkSize;
  uint64_t done = 0;
  for (int k = 0; k < parts; ++k) {
    HANDLE part;
    DWORD error = commit_.Create(SplitPartPath(target_, k), direct, part);
    if (error) return error;
    uint64_t count = parts == 1 ? size : std::min<uint64_t>(SplitPartSize, size - done);
    error = CopyChunks(context_, source, part, count, done, size);
    if (!error && k == 0 && !FileBackupApi.SetFileTime(part, &times[0], &times[1], &times[2])) {
      error = ErrorOr(ERROR_WRITE_FAULT);
    }
    error = commit_.Close(part, error);
    if (error) return error;
  }
  // The attributes go on last, since a read-only copy could not have been written.
  if ((attributes & ~FILE_ATTRIBUTE_ARCHIVE) &&
      !FileBackupApi.SetFileAttributesW(commit_.WrittenPath(0).c_str(), attributes)) {
    return ErrorOr(ERROR_WRITE_FAULT);
  }
  return 0;
}

DWORD clBackupCopy::Commit(uint64_t size) {
  clFileSplitRecord& record = *context_.SplitRecord;
  int parts = static_cast<int>(commit_.Count());
  int oldIndex = record.FindEntryByPath(target_.c_str(), kSplitKindParts);
  int oldParts = oldIndex >= 0 ? record.Entry(oldIndex).PartCount : 1;
  DWORD error = commit_.PutInPlace(PresentSplitParts(target_, parts, oldParts));
  if (error) return error;
  bool recorded = true;
  if (parts > 1) {
    recorded = record.SetEntry(target_.c_str(), parts, static_cast<uint32_t>(size), static_cast<uint32_t>(size >> 32),
                               kSplitKindParts);
  } else if (oldIndex >= 0) {
    recorded = record.DeleteEntry(oldIndex);
  }
  if (!recorded) {
    commit_.Undo();
    return RecordError(record);
  }
  commit_.Finish();
  return 0;
}

// True for a source file named like a part of a split backup beside it: a part that
// the record lists ("<name>.split01" while "<name>" has at least two parts, or a zip
// volume), or one that this run's copy of the file "<name>" in the same folder makes.
// Its copy would overwrite that part.
bool IsNamedLikeAPart(clFileBackupContext& context, const wchar_t* target, clWinFolderFile* node) {
  if (context.SplitRecord->IsHiddenBackupFile(target)) return true;
  const wchar_t* name = node->GetItemName();
  int length = node->NameLength();
  int part = SplitPartNumberOf(name, length);
  if (part == 0) return false;
  clOrvuFolderFile* base = FindFileChild(static_cast<clOrvuFolder*>(node->Owner()), name, length - 8);
  return base && NeedsSplit(context, base->Size) && part < SplitPartsNeeded(base->Size);
}

}  // namespace

bool PathTaken(const std::wstring& path) {
  return FileBackupApi.GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

DWORD OpenFileSize(HANDLE file, uint64_t& size) {
  DWORD high = 0;
  SetLastError(0);
  DWORD low = FileBackupApi.GetFileSize(file, &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return ErrorOr(ERROR_READ_FAULT);
  size = Uint64FromHalves(high, low);
  return 0;
}

void LogNodeFailure(clFileBackupContext& context, const wchar_t* operation, clOrvuFolderItem* node, DWORD code) {
  constexpr int kLongPathCapacity = 32768;
  auto* path = static_cast<wchar_t*>(MemAllocZero(kLongPathCapacity * sizeof(wchar_t)));
  if (path && node->BuildPath(path, kLongPathCapacity) == 0) path[0] = 0;
  LogFailure(context, operation, path ? path : L"", code);
  MemFree(path);
}

int CountFoundFile(clFileBackupContext& context, const wchar_t* path, uint64_t size) {
  clFileBackupStep& step = *context.Step;
  ++step.Found;
  step.StepTotal += size;
  context.ShowCurrentFile(path);
  context.ShowFoundTotals(step.Found, step.StepTotal);
  context.ProcessMessages();
  return context.Cancelled ? kBackupCancelled : 0;
}

void CountProcessedFile(clFileBackupContext& context, uint64_t size) {
  ++context.Step->Processed;
  context.Step->AddDone(size);
}

bool IsFileChanged(const clBackupVolume& volume, const wchar_t* path, uint64_t size, clWinFolderFile* node) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!FileBackupApi.GetFileAttributesExW(path, GetFileExInfoStandard, &data)) return true;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return true;
  if (Uint64FromHalves(data.nFileSizeHigh, data.nFileSizeLow) != size) return true;
  return node && !SameTimeOnVolume(volume, data.ftLastWriteTime, node->LastWriteTime);
}

DWORD CopyChunks(clFileBackupContext& context, HANDLE source, HANDLE part, uint64_t count, uint64_t& done,
                 uint64_t total) {
  unsigned char* buffer = context.CopyBuffer;
  while (count > 0) {
    DWORD chunk = count < kCopyChunkSize ? static_cast<DWORD>(count) : kCopyChunkSize;
    DWORD got = 0;
    if (!FileBackupApi.ReadFile(source, buffer, chunk, &got, nullptr)) return ErrorOr(ERROR_READ_FAULT);
    if (got != chunk) return ERROR_HANDLE_EOF;
    for (DWORD at = 0; at < chunk; at += kCopyWriteSize) {
      DWORD piece = std::min(chunk - at, kCopyWriteSize);
      DWORD written = 0;
      if (!FileBackupApi.WriteFile(part, buffer + at, piece, &written, nullptr)) return ErrorOr(ERROR_WRITE_FAULT);
      if (written != piece) return ERROR_DISK_FULL;
    }
    count -= chunk;
    done += chunk;
    context.SetFileProgress(done == total ? 100 : static_cast<int>(done * 100 / total));
    if (done < total) {
      context.ProcessMessages();
      if (context.Cancelled) return ERROR_CANCELLED;
    }
  }
  return 0;
}

std::wstring GetBackupTargetPath(char targetLetter, char sourceLetter, const wchar_t* source) {
  std::wstring target;
  target.reserve(16 + std::wcslen(source));
  target += static_cast<wchar_t>(static_cast<unsigned char>(targetLetter));
  target += L":\\";
  target += kMakerFolderNameW;
  target += L'\\';
  target += static_cast<wchar_t>(static_cast<unsigned char>(sourceLetter));
  target += L'\\';
  if (std::wcslen(source) > 3) target += source + 3;
  return target;
}

std::wstring SplitPartPath(const std::wstring& target, int part) {
  if (part == 0) return target;
  wchar_t suffix[24];
  std::swprintf(suffix, 24, L".split%02i", part);
  return target + suffix;
}

bool NeedsSplit(const clFileBackupContext& context, uint64_t size) {
  if (context.TargetLetter == 0 || context.TargetPartitionType == kPartitionTypeNtfs) return false;
  return size > SplitPartSize;
}

std::vector<std::wstring> PresentSplitParts(const std::wstring& target, int from, int count) {
  std::vector<std::wstring> present;
  for (int k = std::max(from, 1); k < count && k < kMaxSplitParts; ++k) {
    std::wstring part = SplitPartPath(target, k);
    if (!PathTaken(part)) break;
    present.push_back(std::move(part));
  }
  return present;
}

std::wstring FailureLine(const wchar_t* operation, const wchar_t* path, DWORD code) {
  std::wstring line = std::wstring(operation) + L" [" + path + L"] fail";
  if (code == 0) return line;
  line += L"(" + std::to_wstring(static_cast<int>(code)) + L")";
  if (wchar_t* text = GetSystemErrorTextW(code)) {
    std::wstring message = text;
    MemFree(text);
    while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n')) message.pop_back();
    line += L" -" + message;
  }
  return line;
}

void LogFailure(clFileBackupContext& context, const wchar_t* operation, const wchar_t* path, DWORD code) {
  std::wstring line = FailureLine(operation, path, code);
  context.AddFailureLine(line.c_str());
  if (context.Step) ++context.Step->Failed;
}

bool IsBackupTargetChanged(clFileBackupContext& context, const wchar_t* target, clWinFolderFile* node) {
  int index = context.SplitRecord->FindEntryByPath(target, kSplitKindParts);
  if (index < 0) return IsFileChanged(context.TargetVolume, target, node->Size, node);
  const clSplitEntry& entry = context.SplitRecord->Entry(index);
  uint64_t size = Uint64FromHalves(entry.SizeHigh, entry.SizeLow);
  if (size != node->Size) return true;
  // A split backup is whole only when every part is there at its size (a copy cut off
  // while its parts were put in place leaves one missing); part 0 carries the time.
  for (int k = 0; k < entry.PartCount; ++k) {
    uint64_t partSize = k + 1 < entry.PartCount ? SplitPartSize : size - SplitPartSize * (entry.PartCount - 1);
    std::wstring part = SplitPartPath(target, k);
    if (IsFileChanged(context.TargetVolume, part.c_str(), partSize, k == 0 ? node : nullptr)) return true;
  }
  return false;
}

DWORD CopyBackupFile(clFileBackupContext& context, const wchar_t* source, const wchar_t* target,
                     clWinFolderFile* node) {
  context.ShowCurrentFile(source);
  context.SetFileProgress(0);
  HANDLE file = OpenSourceFile(source);
  if (file == INVALID_HANDLE_VALUE) return ErrorOr(ERROR_OPEN_FAILED);
  // What is copied is the file as it is now, which may differ from the scan. (Size and
  // times only: asking for the whole handle information costs a volume query per file.)
  uint64_t size = 0;
  FILETIME times[3];
  DWORD error = OpenFileSize(file, size);
  if (!error && !FileBackupApi.GetFileTime(file, &times[0], &times[1], &times[2])) error = ErrorOr(ERROR_READ_FAULT);
  int64_t parts = NeedsSplit(context, size) ? SplitPartsNeeded(size) : 1;
  // More parts than the part names can number cannot be recorded.
  if (!error && parts > kMaxSplitParts) error = ERROR_FILE_TOO_LARGE;
  if (error) {
    FileBackupApi.CloseHandle(file);
    return error;
  }
  node->Size = size;
  node->LastWriteTime = times[2];
  clBackupCopy copy(context, target);
  error = copy.Write(file, node->Attributes, times, size, static_cast<int>(parts));
  FileBackupApi.CloseHandle(file);
  if (!error) error = copy.Commit(size);
  return error;
}

int BackupFile(clFileBackupContext& context, char targetLetter, char sourceLetter, clWinFolderFile* node) {
  const wchar_t* path = ItemPath(node);
  if (!path) return kBackupPathFailed;
  std::wstring source = path;
  std::wstring target = GetBackupTargetPath(targetLetter, sourceLetter, source.c_str());
  if (IsNamedLikeAPart(context, target.c_str(), node)) {
    LogFailure(context, kBackupFile, source.c_str(), kNamedLikeAPart);
    context.ProcessMessages();
    return 0;
  }
  DWORD error = 0;
  if (context.BackupType != 1 || IsBackupTargetChanged(context, target.c_str(), node)) {
    context.BeforeCopy(target.c_str());
    error = CopyBackupFile(context, source.c_str(), target.c_str(), node);
  }
  return EndFileOperation(context, kBackupFile, source.c_str(), error, node->Size);
}

int EndFileOperation(clFileBackupContext& context, const wchar_t* operation, const wchar_t* path, DWORD error,
                     uint64_t size) {
  if (error) {
    if (context.Cancelled) return kBackupCancelled;
    LogFailure(context, operation, path, error);
    context.ProcessMessages();
    return 0;
  }
  CountProcessedFile(context, size);
  return 0;
}

int ScanFolder(clFileBackupContext& context, clOrvuFolder* folder) {
  clBackupScanRules rules(context);
  return ScanFolderWith(context, folder, rules);
}

int ScanFolderWith(clFileBackupContext& context, clOrvuFolder* folder, clScanRules& rules) {
  folder->Scanned = true;
  const wchar_t* pattern = ItemSearchPattern(folder);
  if (!pattern) {
    LogNodeFailure(context, kSearchFolder, folder, ERROR_FILENAME_EXCED_RANGE);
    return 0;
  }
  WIN32_FIND_DATAW record;
  HANDLE search = FileBackupApi.FindFirstFileW(pattern, &record);
  if (search == INVALID_HANDLE_VALUE) {
    DWORD error = ErrorOr(ERROR_PATH_NOT_FOUND);
    // An empty drive root lists nothing at all; that is no failure.
    if (error != ERROR_FILE_NOT_FOUND) LogFailure(context, kSearchFolder, ItemPath(folder), error);
    return 0;
  }
  // Children that other selection items made before this listing (a ticked file in
  // this folder, a ticked folder below it) stay behind the listed ones and are taken
  // for the listed child of their name, so that nothing is taken twice.
  clOrvuObject* earlier = folder->First();
  std::vector<clOrvuFolder*> subfolders;
  int result = 0;
  clOrvuObject* last = nullptr;
  do {
    bool isFolder = (record.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    clOrvuFolderItem* child = isFolder
                                  ? static_cast<clOrvuFolderItem*>(ScanAddFolder(context, rules, record, folder, result))
                                  : ScanAddFile(context, rules, record, folder, result);
    if (!child) continue;
    if (clOrvuFolderItem* same = earlier ? FindChildFrom(earlier, !isFolder, child->GetItemName(),
                                                         child->NameLength())
                                         : nullptr) {
      delete child;
      child = same;
    } else {
      folder->InsertAfter(child, last);
      last = child;
    }
    if (isFolder) {
      subfolders.push_back(static_cast<clOrvuFolder*>(child));
    } else if (!child->Scanned) {
      child->Scanned = true;
      result = rules.CountFile(static_cast<clOrvuFolderFile*>(child), ItemPath(child));
    }
  } while (result == 0 && FileBackupApi.FindNextFileW(search, &record));
  if (result == 0) {
    DWORD error = ErrorOr(ERROR_READ_FAULT);
    if (error != ERROR_NO_MORE_FILES) LogFailure(context, kSearchFolder, ItemPath(folder), error);
  }
  FindClose(search);
  if (result) return result;
  for (clOrvuFolder* subfolder : subfolders) {
    context.ProcessMessages();
    if (context.Cancelled) return kBackupCancelled;
    if (subfolder->Scanned) continue;
    result = ScanFolderWith(context, subfolder, rules);
    if (result) return result;
  }
  return 0;
}

int ScanSelectionItem(clFileBackupContext& context, const std::wstring& item, clOrvuRootFolderList* tree) {
  context.ProcessMessages();
  if (context.Cancelled) return kBackupCancelled;
  int length = static_cast<int>(item.size());
  // Only paths on a drive ("X:\...") can be backed up; anything else is skipped.
  if (length < 4 || item[1] != L':' || item[2] != L'\\') return 0;
  wchar_t letter = FoldAsciiCase(item[0]);
  // Never the target drive itself, nor a drive that the source tree no longer offers.
  if (letter == FoldAsciiCase(static_cast<unsigned char>(context.TargetLetter))) return 0;
  if (letter > 0xFF || context.IsDriveExcluded(static_cast<char>(letter))) return 0;

  if (item.back() == L'*') {
    std::wstring path = item.substr(0, length - 2);
    if (context.IsExcludedFolderPath(path.c_str())) return 0;
    if (path.size() > 3 && IsRecycleOrSystemName(path.c_str() + 3)) return 0;
  } else if (IsPagingFileName(item.c_str() + 3) || context.IsExcludedFilePath(item.c_str())) {
    return 0;
  }
  clBackupScanRules rules(context);
  return ScanItemWith(context, item, tree, rules);
}

int ScanItemWith(clFileBackupContext& context, const std::wstring& item, clOrvuRootFolderList* tree,
                 clScanRules& rules) {
  int length = static_cast<int>(item.size());
  if (item.back() == L'*') {
    clOrvuFolder* node = FindOrCreateFolderByPath(tree, item.c_str(), length - 2);
    if (!node) return kBackupNoMemory;
    // Listed already, by this item or by one of a folder above it.
    if (node->Scanned) return 0;
    return ScanFolderWith(context, node, rules);
  }
  clOrvuFolderFile* node = FindOrCreateFileByPath(tree, item.c_str(), length);
  if (!node) return kBackupNoMemory;
  if (node->Scanned) return 0;  // found already, by this item or by its folder's listing
  ReadFileInfo(static_cast<clWinFolderFile*>(node), item.c_str());
  const wchar_t* path = ItemPath(node);
  if (!path) {
    LogFailure(context, rules.FileOperation(), item.c_str(), ERROR_FILENAME_EXCED_RANGE);
    Unlink(node);
    return 0;
  }
  node->Scanned = true;
  return rules.CountFile(node, path);
}

int RunFileBackup(clFileBackupContext& context) {
  char targetLetter = context.TargetLetter;
  if (targetLetter == 0 || !context.SplitRecord) return kBackupPathFailed;
  context.BeginRun();
  context.SplitRecord->LoadSplitRecord(targetLetter);
  clOrvuRootFolderList* tree = BeginFileRun(context);
  if (!tree) return kBackupNoMemory;
  // Entries of a damaged record that could not be read are dropped at its next save.
  if (context.SplitRecord->DroppedEntries() > 0) {
    char recordPath[64];
    SplitRecordPath(targetLetter, recordPath, sizeof(recordPath));
    std::wstring recordPathW(recordPath, recordPath + std::strlen(recordPath));
    LogFailure(context, kBackupFile, recordPathW.c_str(), kRecordDamaged);
  }
  int result = ScanSelection(context.Selection,
                             [&](const std::wstring& item) { return ScanSelectionItem(context, item, tree); });
  if (result == 0) {
    context.BeginCopyDisplay(kCopyTitle);
    char root[16];
    std::snprintf(root, sizeof(root), "%c:\\%s", targetLetter, kMakerFolderName);
    ForceFolderA(root);
    // Every user of the PC may change the backup: one grant on the backup root that
    // everything below inherits, where the file system keeps access lists at all.
    context.TargetVolume = ReadBackupVolume(targetLetter, context.TargetPartitionType);
    if (context.TargetVolume.KeepsAccessLists) FileBackupApi.GrantUsersInheritedAccessA(root);
    ApiSetFileAttributesA(root, context.HideBackupFolder ? FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_HIDDEN
                                                         : FILE_ATTRIBUTE_NORMAL);
    PrepareTempFolder(targetLetter);
    result = CopyRootFolders(context, tree, [&](clOrvuFolder* root) {
      auto* driveRoot = static_cast<clWinRootFolder*>(root);
      char folder[16];
      std::snprintf(folder, sizeof(folder), "%c:\\%s\\%c", targetLetter, kMakerFolderName, driveRoot->Letter);
      ForceFolderA(folder);
      return BackupFolderTree(context, targetLetter, driveRoot->Letter, driveRoot);
    });
    RemoveTempFolder(targetLetter);
  }
  EndFileRun(context, tree);
  return result;
}

clOrvuRootFolderList* BeginFileRun(clFileBackupContext& context) {
  auto* tree = new (std::nothrow) clWinRootFolderList();
  if (!tree) return nullptr;
  context.BeginScanDisplay();
  delete context.Step;
  context.Step = new (std::nothrow) clFileBackupStep(&context);
  MemFree(context.CopyBuffer);
  context.CopyBuffer = static_cast<unsigned char*>(MemAllocZero(kCopyChunkSize));
  if (!context.Step || !context.CopyBuffer) {
    delete tree;
    return nullptr;
  }
  return tree;
}

int ScanSelection(const std::vector<std::wstring>& selection,
                  const std::function<int(const std::wstring& item)>& scanItem) {
  for (const std::wstring& item : selection) {
    int result = scanItem(item);
    if (result) return result;
  }
  return 0;
}

int CopyRootFolders(clFileBackupContext& context, clOrvuRootFolderList* tree,
                    const std::function<int(clOrvuFolder* root)>& copyRoot) {
  context.Step->Start();
  context.StartFileStep();
  int result = 0;
  for (clOrvuObject* item = tree->First(); item; item = item->Next()) {
    context.ProcessMessages();
    if (context.Cancelled) {
      result = kBackupCancelled;
      break;
    }
    result = copyRoot(static_cast<clOrvuFolder*>(item));
    if (result) break;
  }
  context.Step->Refresh();
  return result;
}

void EndFileRun(clFileBackupContext& context, clOrvuRootFolderList* tree) {
  delete tree;
  MemFree(context.CopyBuffer);
  context.CopyBuffer = nullptr;
}

void OnCancelBackupClick(clFileBackupContext& context) { CancelRunOnYes(context, kCancelQuestion); }

void CancelRunOnYes(clFileBackupContext& context, int questionId) {
  if (!context.AskYesNo(questionId)) return;
  context.Cancelled = true;
  context.DisableProcessButtons();
}

void FinishFileBackup(clFileBackupContext& context, int result) {
  FinishFileRun(context, result, [&context](int failed) {
    context.SaveLastBackupTime();
    if (failed > 0) {
      context.ShowFinishedWithFailures(failed);
    } else {
      context.ShowFinished(context.AfterBackup);
    }
  });
}

void FinishFileRun(clFileBackupContext& context, int result, const std::function<void(int failed)>& showFinished) {
  context.HideCurrentFile();
  if (result == kBackupCancelled) {
    context.ActivateQuickLaunchPage();
    context.RestoreFromTray();
  } else if (result != 0) {
    context.RestoreFromTray();
    context.ShowErrorMessage(result);
    context.ActivateFilesBackupPage();
  } else {
    context.CloseProcessForm();
    int failed = context.Step ? context.Step->Failed : 0;
    showFinished(failed);
    if (failed > 0) {
      // The log stays for the user; the busy state ends when Close is pressed.
      delete context.Step;
      context.Step = nullptr;
      context.EnterCloseMode();
      return;
    }
    context.ActivateQuickLaunchPage();
  }
  delete context.Step;
  context.Step = nullptr;
  context.EndBusy();
}
