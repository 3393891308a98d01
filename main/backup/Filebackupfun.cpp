#include "main/backup/Filebackupfun.h"

#include <algorithm>
#include <cstdio>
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

// Suffixes of the names next to a backup file: the new copy while it is written, and
// the old backup while the new one takes its place. A number follows when taken.
constexpr wchar_t kNewCopySuffix[] = L".~kvnew";
constexpr wchar_t kOldCopySuffix[] = L".~kvold";
constexpr int kFreeNameTries = 100;

// Attributes of a source file that its backup copy takes over.
constexpr DWORD kCopiedAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                    FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
// FAT keeps file times in 2-second steps (100 ns units).
constexpr int64_t kFatTimeStep = 20000000;

// Why the split record could not be written (after a failed load, the load's code).
DWORD RecordError(const clFileSplitRecord& record) {
  return record.LastError() ? record.LastError() : static_cast<DWORD>(ERROR_WRITE_FAULT);
}

wchar_t UpperAscii(wchar_t c) { return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - 32) : c; }

int64_t FileTimeValue(const FILETIME& time) {
  return static_cast<int64_t>(Uint64FromHalves(time.dwHighDateTime, time.dwLowDateTime));
}

// True when anything, a file or a folder, stands at the path.
bool PathTaken(const std::wstring& path) { return ApiGetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::wstring NumberedName(const std::wstring& base, const wchar_t* suffix, int number) {
  std::wstring name = base + suffix;
  if (number > 0) name += std::to_wstring(number);
  return name;
}

// Logs a failure for a node whose path may be too long for the shared path buffer.
void LogNodeFailure(clFileBackupContext& context, const wchar_t* operation, clOrvuFolderItem* node, DWORD code) {
  constexpr int kLongPathCapacity = 32768;
  auto* path = static_cast<wchar_t*>(MemAllocZero(kLongPathCapacity * sizeof(wchar_t)));
  if (path && node->BuildPath(path, kLongPathCapacity) == 0) path[0] = 0;
  LogFailure(context, operation, path ? path : L"", code);
  MemFree(path);
}

void Unlink(clOrvuFolderItem* node) {
  if (auto* parent = node->Owner()) parent->Remove(node);
  delete node;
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

// A child made from a listing record is kept when its path can be built (else that is
// a failure of its own) and the filters let it pass; otherwise it is deleted. A null
// node (no memory) sets result to kBackupNoMemory.
template <class Node>
Node* KeepScannedNode(clFileBackupContext& context, Node* node, const wchar_t* operation, int& result) {
  if (!node) {
    result = kBackupNoMemory;
    return nullptr;
  }
  const wchar_t* path = ItemPath(node);
  if (!path) {
    LogNodeFailure(context, operation, node, ERROR_FILENAME_EXCED_RANGE);
  } else if (node->IsFile() ? !context.IsExcludedFilePath(path) : !context.IsExcludedFolderPath(path)) {
    return node;
  }
  delete node;
  return nullptr;
}

// A folder's listing record: the new child, or null when it is skipped.
clOrvuFolder* ScanAddFolder(clFileBackupContext& context, const WIN32_FIND_DATAW& record, clOrvuFolder* parent,
                            int& result) {
  // "." and "..", and every other name that begins with a dot (.git, .svn).
  if (record.cFileName[0] == L'.') return nullptr;
  // Junctions and symbolic links are not followed: they may lead back up the tree.
  if (record.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return nullptr;
  if (parent->IsRoot() && IsRecycleOrSystemName(record.cFileName)) return nullptr;
  return KeepScannedNode(context, NewFolderFromFindData(parent, record), kSearchFolder, result);
}

clOrvuFolderFile* ScanAddFile(clFileBackupContext& context, const WIN32_FIND_DATAW& record, clOrvuFolder* parent,
                              int& result) {
  if (parent->IsRoot() && IsPagingFileName(record.cFileName)) return nullptr;
  return KeepScannedNode(context, NewFileFromFindData(parent, record), kBackupFile, result);
}

int CreateBackupFolder(clFileBackupContext& context, char targetLetter, char sourceLetter, clOrvuFolder* node) {
  const wchar_t* path = ItemPath(node);
  if (!path) return kBackupPathFailed;
  std::wstring target = GetBackupTargetPath(targetLetter, sourceLetter, path) + L"\\";
  DWORD error = ForceFolderW(target.c_str());
  if (error) {
    LogFailure(context, kCreateFolder, target.c_str(), error);
  } else {
    GrantUsersFullAccessW(target.c_str());
  }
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

bool IsFileChanged(clFileBackupContext& context, const wchar_t* path, bool sizeTest, clWinFolderFile* node) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!ApiGetFileAttributesExW(path, GetFileExInfoStandard, &data)) return true;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return true;
  uint64_t size = Uint64FromHalves(data.nFileSizeHigh, data.nFileSizeLow);
  if (sizeTest && size != node->Size) return true;
  return !SameBackupFileTime(context, data.ftLastWriteTime, node->LastWriteTime);
}

// Copies count bytes from source to part in chunks; done counts the bytes of the whole
// file copied so far, total is its size. A short read (the source shrank) or a short
// write (the disk is full) fails; so does a cancel between chunks.
DWORD CopyChunks(clFileBackupContext& context, HANDLE source, HANDLE part, uint64_t count, uint64_t& done,
                 uint64_t total) {
  unsigned char* buffer = context.CopyBuffer;
  while (count > 0) {
    DWORD chunk = count < kCopyChunkSize ? static_cast<DWORD>(count) : kCopyChunkSize;
    DWORD got = 0;
    if (!FileBackupApi.ReadFile(source, buffer, chunk, &got, nullptr)) return ErrorOr(ERROR_READ_FAULT);
    if (got != chunk) return ERROR_HANDLE_EOF;
    DWORD written = 0;
    if (!FileBackupApi.WriteFile(part, buffer, chunk, &written, nullptr)) return ErrorOr(ERROR_WRITE_FAULT);
    if (written != chunk) return ERROR_DISK_FULL;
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

// The new copy of one backup file. Its parts are written to temporary files beside
// their names and put in place by Commit once every part is complete (a small file
// whose name is free is written under its name at once). Whatever Write made is
// deleted again unless Commit succeeded.
class clBackupCopy {
 public:
  clBackupCopy(clFileBackupContext& context, const wchar_t* target) : context_(context), target_(target) {}
  ~clBackupCopy() {
    for (const std::wstring& written : written_) DeleteFileForceW(written.c_str());
  }

  // Writes the parts from the open source.
  DWORD Write(HANDLE source, const BY_HANDLE_FILE_INFORMATION& info, uint64_t size, int parts);
  // Moves the old backup aside, the new parts in, updates the split record and only
  // then deletes the old backup. On failure everything is put back as it was.
  DWORD Commit(uint64_t size);

 private:
  DWORD CreatePart(const std::wstring& final, bool direct, HANDLE& handle);
  DWORD MoveAside(const std::wstring& path, std::wstring& aside);
  void Undo(size_t placed, const std::vector<std::pair<std::wstring, std::wstring>>& displaced);

  clFileBackupContext& context_;
  std::wstring target_;
  std::vector<std::wstring> written_;  // the file written for part k
  std::vector<bool> direct_;           // part k was written under its own name
};

DWORD clBackupCopy::CreatePart(const std::wstring& final, bool direct, HANDLE& handle) {
  constexpr DWORD kFlags = FILE_ATTRIBUTE_ARCHIVE | FILE_FLAG_SEQUENTIAL_SCAN;
  DWORD attributes = ApiGetFileAttributesW(final.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return ERROR_ACCESS_DENIED;  // a folder of that name is not ours to replace
  }
  if (direct && attributes == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_FILE_NOT_FOUND) {
    handle = ApiCreateFileW(final.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, kFlags, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      written_.push_back(final);
      direct_.push_back(true);
      return 0;
    }
  }
  for (int n = 0; n < kFreeNameTries; ++n) {
    std::wstring temp = NumberedName(final, kNewCopySuffix, n);
    handle = ApiCreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, kFlags, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      written_.push_back(temp);
      direct_.push_back(false);
      return 0;
    }
    DWORD error = ErrorOr(ERROR_OPEN_FAILED);
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return error;
  }
  return ERROR_FILE_EXISTS;
}

DWORD clBackupCopy::Write(HANDLE source, const BY_HANDLE_FILE_INFORMATION& info, uint64_t size, int parts) {
  const clFileSplitRecord& record = *context_.SplitRecord;
  // Parts need the record; and a record that could not be read may list this file with
  // parts, so replacing it could leave an entry that no longer matches.
  if (!record.CanSave() && (parts > 1 || PathTaken(SplitPartPath(target_, 1)))) return RecordError(record);
  DWORD attributes = parts == 1 ? info.dwFileAttributes & kCopiedAttributes : FILE_ATTRIBUTE_ARCHIVE;
  // A file written in one chunk under a free name needs no temporary file: the name
  // holds nothing to keep. Anything larger gets one, so that even a copy cut short by an
  // unplugged disk never leaves a truncated file or first part under the real name.
  bool direct = parts == 1 && size <= kCopyChunkSize;
  uint64_t done = 0;
  for (int k = 0; k < parts; ++k) {
    HANDLE part;
    DWORD error = CreatePart(SplitPartPath(target_, k), direct, part);
    if (error) return error;
    uint64_t count = parts == 1 ? size : std::min<uint64_t>(SplitPartSize, size - done);
    error = CopyChunks(context_, source, part, count, done, size);
    // The first part carries the source's times.
    if (!error && k == 0) SetFileTime(part, &info.ftCreationTime, &info.ftLastAccessTime, &info.ftLastWriteTime);
    if (!CloseHandle(part) && !error) error = ErrorOr(ERROR_WRITE_FAULT);
    if (error) return error;
  }
  if (parts == 1) {
    // Opened to every user of the PC; the attributes go on last, since a read-only
    // copy could not have been written (and Wine rebuilds them from the access list).
    GrantUsersFullAccessW(written_[0].c_str());
    if ((attributes & ~FILE_ATTRIBUTE_ARCHIVE) && !ApiSetFileAttributesW(written_[0].c_str(), attributes)) {
      return ErrorOr(ERROR_WRITE_FAULT);
    }
  }
  return 0;
}

DWORD clBackupCopy::MoveAside(const std::wstring& path, std::wstring& aside) {
  for (int n = 0; n < kFreeNameTries; ++n) {
    aside = NumberedName(path, kOldCopySuffix, n);
    if (FileBackupApi.MoveFileW(path.c_str(), aside.c_str())) return 0;
    DWORD error = ErrorOr(ERROR_ACCESS_DENIED);
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return error;
  }
  return ERROR_FILE_EXISTS;
}

void clBackupCopy::Undo(size_t placed, const std::vector<std::pair<std::wstring, std::wstring>>& displaced) {
  // Best effort: a rename back into a name that was just freed does not fail in practice.
  // Parts written under their own names are deleted with the rest of the new copy.
  for (size_t k = 0; k < placed; ++k) {
    if (!direct_[k]) FileBackupApi.MoveFileW(SplitPartPath(target_, static_cast<int>(k)).c_str(), written_[k].c_str());
  }
  for (const auto& [path, aside] : displaced) FileBackupApi.MoveFileW(aside.c_str(), path.c_str());
}

DWORD clBackupCopy::Commit(uint64_t size) {
  clFileSplitRecord& record = *context_.SplitRecord;
  int parts = static_cast<int>(written_.size());
  int oldIndex = record.FindEntryByPath(target_.c_str(), kSplitKindParts);
  int oldParts = oldIndex >= 0 ? record.Entry(oldIndex).PartCount : 1;

  std::vector<std::pair<std::wstring, std::wstring>> displaced;
  for (int k = 0; k < parts; ++k) {
    if (direct_[k]) continue;
    std::wstring path = SplitPartPath(target_, k), aside;
    DWORD error = MoveAside(path, aside);
    if (error == ERROR_FILE_NOT_FOUND) continue;  // gone meanwhile: nothing to keep
    if (error) {
      Undo(0, displaced);
      return error;
    }
    displaced.emplace_back(path, aside);
  }
  for (int k = 0; k < parts; ++k) {
    if (!direct_[k] && !FileBackupApi.MoveFileW(written_[k].c_str(), SplitPartPath(target_, k).c_str())) {
      DWORD error = ErrorOr(ERROR_ACCESS_DENIED);
      Undo(k, displaced);
      return error;
    }
  }
  bool recorded = true;
  if (parts > 1) {
    recorded = record.SetEntry(target_.c_str(), parts, static_cast<uint32_t>(size), static_cast<uint32_t>(size >> 32),
                               kSplitKindParts);
  } else if (oldIndex >= 0) {
    recorded = record.DeleteEntry(oldIndex);
  }
  if (!recorded) {
    DWORD error = RecordError(record);
    Undo(parts, displaced);
    return error;
  }
  written_.clear();
  for (const auto& moved : displaced) DeleteFileForceW(moved.second.c_str());
  for (int k = parts; k < oldParts; ++k) DeleteFileForceW(SplitPartPath(target_, k).c_str());
  return 0;
}

}  // namespace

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

bool SameBackupFileTime(const clFileBackupContext& context, const FILETIME& a, const FILETIME& b) {
  int64_t difference = FileTimeValue(a) - FileTimeValue(b);
  if (context.TargetPartitionType == kPartitionTypeNtfs) return difference == 0;
  return difference <= kFatTimeStep && difference >= -kFatTimeStep;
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
  if (index >= 0) {
    const clSplitEntry& entry = context.SplitRecord->Entry(index);
    uint64_t recorded = Uint64FromHalves(entry.SizeHigh, entry.SizeLow);
    if (recorded != node->Size) return true;
    return IsFileChanged(context, target, false, node);
  }
  return IsFileChanged(context, target, true, node);
}

DWORD CopyBackupFile(clFileBackupContext& context, const wchar_t* source, const wchar_t* target,
                     clWinFolderFile* node) {
  context.ShowCurrentFile(source);
  context.SetFileProgress(0);
  // Others may read the source meanwhile, but nobody may change it.
  HANDLE file = ApiCreateFileW(source, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return ErrorOr(ERROR_OPEN_FAILED);
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) {
    DWORD error = ErrorOr(ERROR_READ_FAULT);
    CloseFileHandle(file);
    return error;
  }
  // What is copied is the file as it is now, which may differ from the scan.
  uint64_t size = Uint64FromHalves(info.nFileSizeHigh, info.nFileSizeLow);
  node->Size = size;
  int parts = NeedsSplit(context, size) ? static_cast<int>(SplitPartsNeeded(size)) : 1;
  clBackupCopy copy(context, target);
  DWORD error = copy.Write(file, info, size, parts);
  CloseFileHandle(file);
  if (!error) error = copy.Commit(size);
  return error;
}

int BackupFile(clFileBackupContext& context, char targetLetter, char sourceLetter, clWinFolderFile* node) {
  const wchar_t* path = ItemPath(node);
  if (!path) return kBackupPathFailed;
  std::wstring source = path;
  std::wstring target = GetBackupTargetPath(targetLetter, sourceLetter, source.c_str());
  if (context.BackupType != 1 || IsBackupTargetChanged(context, target.c_str(), node)) {
    context.BeforeCopy(target.c_str());
    DWORD error = CopyBackupFile(context, source.c_str(), target.c_str(), node);
    if (error) {
      if (context.Cancelled) return kBackupCancelled;
      LogFailure(context, kBackupFile, source.c_str(), error);
      context.ProcessMessages();
      return 0;
    }
  }
  CountProcessedFile(context, node->Size);
  return 0;
}

int ScanFolder(clFileBackupContext& context, clOrvuFolder* folder) {
  const wchar_t* pattern = ItemSearchPattern(folder);
  if (!pattern) {
    LogNodeFailure(context, kSearchFolder, folder, ERROR_FILENAME_EXCED_RANGE);
    return 0;
  }
  WIN32_FIND_DATAW record;
  HANDLE search = ApiFindFirstFileW(pattern, &record);
  if (search == INVALID_HANDLE_VALUE) {
    DWORD error = ErrorOr(ERROR_PATH_NOT_FOUND);
    // An empty drive root lists nothing at all; that is no failure.
    if (error != ERROR_FILE_NOT_FOUND) LogFailure(context, kSearchFolder, ItemPath(folder), error);
    return 0;
  }
  int result = 0;
  clOrvuObject* last = nullptr;
  do {
    if (record.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (clOrvuFolder* child = ScanAddFolder(context, record, folder, result)) {
        folder->InsertAfter(child, last);
        last = child;
      }
    } else if (clOrvuFolderFile* child = ScanAddFile(context, record, folder, result)) {
      folder->InsertAfter(child, last);
      last = child;
      result = CountFoundFile(context, ItemPath(child), child->Size);
    }
  } while (result == 0 && ApiFindNextFileW(search, &record));
  if (result == 0) {
    DWORD error = ErrorOr(ERROR_READ_FAULT);
    if (error != ERROR_NO_MORE_FILES) LogFailure(context, kSearchFolder, ItemPath(folder), error);
  }
  FindClose(search);
  if (result) return result;
  for (clOrvuObject* item = folder->First(); item; item = item->Next()) {
    context.ProcessMessages();
    if (context.Cancelled) return kBackupCancelled;
    auto* child = static_cast<clOrvuFolderItem*>(item);
    if (child->IsFile()) continue;
    result = ScanFolder(context, static_cast<clOrvuFolder*>(child));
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
  wchar_t letter = UpperAscii(item[0]);
  // Never the target drive itself, nor a drive that the source tree no longer offers.
  if (letter == UpperAscii(static_cast<unsigned char>(context.TargetLetter))) return 0;
  if (letter > 0xFF || context.IsDriveExcluded(static_cast<char>(letter))) return 0;

  if (item.back() == L'*') {
    std::wstring path = item.substr(0, length - 2);
    if (context.IsExcludedFolderPath(path.c_str())) return 0;
    if (path.size() > 3 && IsRecycleOrSystemName(path.c_str() + 3)) return 0;
    clOrvuFolder* node = FindOrCreateFolderByPath(tree, item.c_str(), length - 2);
    if (!node) return kBackupNoMemory;
    return ScanFolder(context, node);
  }
  if (IsPagingFileName(item.c_str() + 3) || context.IsExcludedFilePath(item.c_str())) return 0;
  clOrvuFolderFile* node = AddFileByPath(tree, item.c_str(), length);
  if (!node) return kBackupNoMemory;
  const wchar_t* path = ItemPath(node);
  if (!path) {
    LogFailure(context, kBackupFile, item.c_str(), ERROR_FILENAME_EXCED_RANGE);
    Unlink(node);
    return 0;
  }
  return CountFoundFile(context, path, node->Size);
}

int RunFileBackup(clFileBackupContext& context) {
  char targetLetter = context.TargetLetter;
  if (targetLetter == 0 || !context.SplitRecord) return kBackupPathFailed;
  context.BeginRun();
  context.SplitRecord->LoadSplitRecord(targetLetter);
  auto* tree = new (std::nothrow) clWinRootFolderList();
  if (!tree) return kBackupNoMemory;
  context.BeginScanDisplay();
  delete context.Step;
  context.Step = new (std::nothrow) clFileBackupStep(&context);
  MemFree(context.CopyBuffer);
  context.CopyBuffer = static_cast<unsigned char*>(MemAllocZero(kCopyChunkSize));
  if (!context.Step || !context.CopyBuffer) {
    delete tree;
    return kBackupNoMemory;
  }
  int result = 0;
  for (const std::wstring& item : context.Selection) {
    result = ScanSelectionItem(context, item, tree);
    if (result) break;
  }
  if (result == 0) {
    context.BeginCopyDisplay(kCopyTitle);
    char root[16];
    std::snprintf(root, sizeof(root), "%c:\\%s", targetLetter, kMakerFolderName);
    ForceFolderA(root);
    GrantUsersFullAccessA(root);
    ApiSetFileAttributesA(root, context.HideBackupFolder ? FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_HIDDEN
                                                         : FILE_ATTRIBUTE_NORMAL);
    context.Step->Start();
    context.StartFileStep();
    for (clOrvuObject* item = tree->First(); item; item = item->Next()) {
      context.ProcessMessages();
      if (context.Cancelled) {
        result = kBackupCancelled;
        break;
      }
      auto* driveRoot = static_cast<clWinRootFolder*>(item);
      char folder[16];
      std::snprintf(folder, sizeof(folder), "%c:\\%s\\%c", targetLetter, kMakerFolderName, driveRoot->Letter);
      ForceFolderA(folder);
      GrantUsersFullAccessA(folder);
      result = BackupFolderTree(context, targetLetter, driveRoot->Letter, driveRoot);
      if (result) break;
    }
    context.Step->Refresh();
  }
  delete tree;
  MemFree(context.CopyBuffer);
  context.CopyBuffer = nullptr;
  return result;
}

void OnCancelBackupClick(clFileBackupContext& context) {
  if (!context.AskYesNo(kCancelQuestion)) return;
  context.Cancelled = true;
  context.DisableProcessButtons();
}

void FinishFileBackup(clFileBackupContext& context, int result) {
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
    context.SaveLastBackupTime();
    int failed = context.Step ? context.Step->Failed : 0;
    if (failed > 0) {
      context.ShowFinishedWithFailures(failed);
      delete context.Step;
      context.Step = nullptr;
      context.EnterCloseMode();
      return;
    }
    context.ShowFinished(context.AfterBackup);
    context.ActivateQuickLaunchPage();
  }
  delete context.Step;
  context.Step = nullptr;
  context.EndBusy();
}
