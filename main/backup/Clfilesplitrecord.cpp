/*
 * Keeps a drive's list of multi-part files in memory and rewrites the whole list on disk at each
 * save. A load must come first: it notes the drive and whether saving is allowed, and MaySave
 * checks both before SaveEntries touches the disk. SetEntry and DeleteEntry save at once and roll
 * the memory back when that fails, while ForgetEntry and ClearEntriesUnder wait for a later save.
 * Lookups use the path below the backup root plus the kind, and the hidden-file tests use them to
 * tell recorded parts from ordinary files with similar names.
 */
#include "main/backup/Clfilesplitrecord.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <initializer_list>

#include "common/Sysapiutil.h"
#include "common/Fileutil.h"
#include "common/Memutil.h"
#include "common/Product.h"
#include "main/backup/Clfilebackupapi.h"
#include "main/backup/Foldermodelutil.h"

uint64_t SplitPartSize = 2147483648ull;

namespace {

constexpr int kRecordPathCapacity = 64;
// Characters of "X:\ORVU\" that every full target path starts with.
constexpr int kRootPrefixLength = 3 + static_cast<int>(sizeof(kMakerFolderName) - 1) + 1;
constexpr wchar_t kRecordFileName[] = L"" SPLIT_RECORD_NAME;
// The record's new copy while it is written, before it takes the record's place.
constexpr char kRecordNewSuffix[] = ".new";
constexpr wchar_t kRecordNewFileName[] = L"" SPLIT_RECORD_NAME ".new";
constexpr wchar_t kTempFolderName[] = L"" BACKUP_TEMP_FOLDER_NAME;
// A record larger than this is not one of ours; refusing it keeps a damaged file from
// exhausting memory (this is still room for some 250,000 split files).
constexpr uint64_t kMaxRecordBytes = 512ull * 1024 * 1024;

int NameLength(const clSplitEntry& entry) { return static_cast<int>(wcsnlen(entry.Name, kSplitEntryNameCapacity)); }

uint64_t EntrySize(const clSplitEntry& entry) {
  return Uint64FromHalves(entry.SizeHigh, entry.SizeLow);
}

// For kind 0 the count must follow from the size: 5 GiB at 2 GiB a part needs exactly 3, so a
// stored 2 or 4 is rejected. A zip's count is only range-checked. Changing SplitPartSize therefore
// makes kind 0 entries written under the old value fail here.
bool IsValidEntry(const clSplitEntry& entry) {
  int length = NameLength(entry);
  if (length == 0 || length >= kSplitEntryNameCapacity) return false;  // empty, or no NUL
  if (entry.PartCount <= 1 || entry.PartCount > kMaxSplitParts || EntrySize(entry) == 0) return false;
  if (entry.Kind == kSplitKindParts) return entry.PartCount == SplitPartsNeeded(EntrySize(entry));
  return entry.Kind == kSplitKindZip;
}

// Reads count bytes from the start of the file; false on a failed or short read.
bool ReadWhole(HANDLE file, void* buffer, DWORD count) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  DWORD done = 0;
  while (done < count) {
    DWORD got = 0;
    if (!FileBackupApi.ReadFile(file, bytes + done, count - done, &got, nullptr) || got == 0) return false;
    done += got;
  }
  return true;
}

// Puts the new record file in place of the old one. Windows 9x has no replacing rename,
// so there the old file is deleted first.
bool ReplaceRecordFile(const char* temp, const char* path) {
  if (FileBackupApi.MoveFileExA(temp, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
  // Only the missing-function error leads to the delete-first way; after any other failure the old
  // record must stay where it is.
  if (GetLastError() != ERROR_CALL_NOT_IMPLEMENTED) return false;
  return DeleteFileForceA(path) == 0 && MoveFileA(temp, path);
}

}  // namespace

int PartNumberOf(const wchar_t* name, int length) {
  if (!name || length < 2) return 0;
  wchar_t tens = name[length - 2], ones = name[length - 1];
  if (tens < L'0' || tens > L'9' || ones < L'0' || ones > L'9') return 0;
  return (tens - L'0') * 10 + (ones - L'0');
}

// The suffix takes 8 characters and something must precede it: "a.split07" has length 9 and gives
// 7, while ".split07" alone gives 0. So does "a.split00", since 0 means no part.
int SplitPartNumberOf(const wchar_t* name, int length) {
  if (!name || length <= 8 || !SameItemName(name + length - 8, L".split", 6)) return 0;
  return PartNumberOf(name, length);
}

// Rounds up: exactly 2 GiB needs 1 part, one byte more needs 2. The zero test guards the division.
int64_t SplitPartsNeeded(uint64_t size) {
  if (SplitPartSize == 0) return 0;
  return static_cast<int64_t>((size + SplitPartSize - 1) / SplitPartSize);
}

void SplitRecordPath(char letter, char* buffer, int capacity) {
  std::snprintf(buffer, capacity, "%c:\\%s\\%s", letter, kMakerFolderName, SPLIT_RECORD_NAME);
}

void BackupTempFolderPath(char letter, char* buffer, int capacity) {
  std::snprintf(buffer, capacity, "%c:\\%s\\%s", letter, kMakerFolderName, BACKUP_TEMP_FOLDER_NAME);
}

clFileSplitRecord::~clFileSplitRecord() { MemFree(entries_); }

void clFileSplitRecord::Clear() {
  MemFree(entries_);
  entries_ = nullptr;
  count_ = 0;
  dropped_ = 0;
  letter_ = 0;
  canSave_ = false;
}

// A missing file also returns false, so callers must ask CanSave to tell a new, empty record from
// one that could not be read.
bool clFileSplitRecord::LoadSplitRecord(char letter) {
  Clear();
  letter_ = letter;
  loadError_ = 0;
  lastError_ = 0;
  char path[kRecordPathCapacity];
  SplitRecordPath(letter, path, sizeof(path));
  HANDLE file = OpenFileForReadA(path);
  if (file == INVALID_HANDLE_VALUE) {
    DWORD error = ErrorOr(ERROR_OPEN_FAILED);
    // Only a record that is not there may be written afresh.
    canSave_ = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    if (!canSave_) loadError_ = error;
    lastError_ = loadError_;
    return false;
  }
  bool loaded = false;
  uint64_t size = GetFileSize64(file);
  // Only whole entries count: 5000 bytes give 2, and the last 874 bytes are not read. A file
  // shorter than one entry loads as an empty record.
  int stored = static_cast<int>(size / sizeof(clSplitEntry));
  if (size > kMaxRecordBytes) {
    loadError_ = ERROR_FILE_TOO_LARGE;
  } else if (stored == 0) {
    loaded = true;
  } else {
    auto* raw = static_cast<clSplitEntry*>(MemAllocZero(stored * sizeof(clSplitEntry)));
    if (raw && ReadWhole(file, raw, stored * sizeof(clSplitEntry))) {
      // Keep the valid entries, compacted in file order.
      for (int i = 0; i < stored; ++i) {
        // Compacting within the same block works because count_ never passes i. With valid, bad,
        // valid, the third entry moves to index 1 and one is counted as dropped.
        if (IsValidEntry(raw[i])) raw[count_++] = raw[i];
      }
      dropped_ = stored - count_;
      // The block passes to entries_, and clearing raw keeps the MemFree below from releasing it.
      // With no valid entry, raw keeps the block and it is freed there.
      if (count_ > 0) {
        entries_ = raw;
        raw = nullptr;
      }
      loaded = true;
    } else {
      loadError_ = raw ? ErrorOr(ERROR_READ_FAULT) : ERROR_NOT_ENOUGH_MEMORY;
    }
    MemFree(raw);
  }
  CloseFileHandle(file);
  canSave_ = loaded;
  if (!loaded) count_ = 0;
  lastError_ = loadError_;
  return loaded;
}

bool clFileSplitRecord::SaveSplitRecord(char letter) {
  if (!MaySave(letter)) return false;
  return SaveEntries(letter);
}

// The letter is compared exactly, case included. A refusal reports the failed load's error if
// there was one, else ERROR_INVALID_DRIVE, which also covers a record that was never loaded.
bool clFileSplitRecord::MaySave(char letter) {
  if (canSave_ && letter == letter_ && letter != 0) return true;
  lastError_ = !canSave_ && loadError_ ? loadError_ : ERROR_INVALID_DRIVE;
  return false;
}

// Does not check permission itself, so callers go through MaySave first. Entries with an empty
// name are left out of the file but stay in the array, which keeps the indexes of the others
// valid.
bool clFileSplitRecord::SaveEntries(char letter) {
  lastError_ = 0;
  char path[kRecordPathCapacity];
  SplitRecordPath(letter, path, sizeof(path));
  int live = 0;
  for (int i = 0; i < count_; ++i) {
    if (entries_[i].Name[0]) ++live;
  }
  if (live == 0) {
    lastError_ = DeleteFileForceA(path);
    return lastError_ == 0;
  }

  // The entries with a name, in array order, as one block.
  auto* block = static_cast<clSplitEntry*>(MemAllocZero(live * sizeof(clSplitEntry)));
  if (!block) {
    lastError_ = ERROR_NOT_ENOUGH_MEMORY;
    return false;
  }
  int n = 0;
  for (int i = 0; i < count_; ++i) {
    if (entries_[i].Name[0]) block[n++] = entries_[i];
  }
  char temp[kRecordPathCapacity + 8];
  std::snprintf(temp, sizeof(temp), "%s%s", path, kRecordNewSuffix);
  bool written = false;
  HANDLE file = CreateFileForWriteA(temp);
  if (file != INVALID_HANDLE_VALUE) {
    DWORD bytes = live * sizeof(clSplitEntry), done = 0;
    if (!FileBackupApi.WriteFile(file, block, bytes, &done, nullptr)) {
      lastError_ = ErrorOr(ERROR_WRITE_FAULT);
    } else if (done != bytes) {
      lastError_ = ERROR_DISK_FULL;
    } else if (!FlushFileBuffers(file)) {
      lastError_ = ErrorOr(ERROR_WRITE_FAULT);
    } else {
      written = true;
    }
    // A close error counts only if all went well so far, so an earlier error code is not
    // overwritten.
    if (!CloseHandle(file) && written) {
      written = false;
      lastError_ = ErrorOr(ERROR_WRITE_FAULT);
    }
  } else {
    lastError_ = ErrorOr(ERROR_OPEN_FAILED);
  }
  MemFree(block);
  if (!written) {
    DeleteFileForceA(temp);
    return false;
  }
  // Replace the old record only now that the new one is complete on disk.
  DWORD oldAttributes = GetFileAttributesA(path);
  // A read-only record could not be replaced, so its attributes are cleared first and put back if
  // the replacement fails.
  ApiSetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
  if (!ReplaceRecordFile(temp, path)) {
    lastError_ = ErrorOr(ERROR_WRITE_FAULT);
    if (oldAttributes != INVALID_FILE_ATTRIBUTES) ApiSetFileAttributesA(path, oldAttributes);
    DeleteFileForceA(temp);
    return false;
  }
  // The new file does not inherit the old one's hidden attribute, so it is set again. The result
  // is ignored: the record is already saved.
  ApiSetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_HIDDEN);
  return true;
}

// The name need not end at length, so callers can pass the front part of a longer name. Comparing
// lengths first keeps "C\a" from matching "C\a.img". One name may have an entry of each kind.
int clFileSplitRecord::FindEntry(const wchar_t* name, int length, uint8_t kind) const {
  if (!name || length < 1) return -1;
  for (int i = 0; i < count_; ++i) {
    const clSplitEntry& entry = entries_[i];
    if (entry.Name[0] && entry.Kind == kind && NameLength(entry) == length && SameItemName(entry.Name, name, length)) {
      return i;
    }
  }
  return -1;
}

// The root prefix is only counted off, not compared: "E:\ORVU\C\a.img" looks up "C\a.img" whatever
// its drive letter.
int clFileSplitRecord::FindEntryByPath(const wchar_t* path, uint8_t kind) const {
  if (count_ == 0 || !path) return -1;
  int length = static_cast<int>(std::wcslen(path));
  if (length <= kRootPrefixLength) return -1;
  return FindEntry(path + kRootPrefixLength, length - kRootPrefixLength, kind);
}

// The count and size are stored unchecked; they must meet the rules of IsValidEntry, which drops
// an entry that breaks them at the next load. The path's first character must be the loaded drive.
bool clFileSplitRecord::SetEntry(const wchar_t* path, int32_t partCount, uint32_t sizeLow, uint32_t sizeHigh,
                                 uint8_t kind) {
  if (!path) return false;
  int length = static_cast<int>(std::wcslen(path));
  if (length <= kRootPrefixLength || length - kRootPrefixLength >= kSplitEntryNameCapacity) return false;
  const wchar_t* name = path + kRootPrefixLength;
  int nameLength = length - kRootPrefixLength;
  char letter = static_cast<char>(path[0] & 0xFF);
  if (!MaySave(letter)) return false;

  int index = FindEntry(name, nameLength, kind);
  if (index >= 0) {
    clSplitEntry saved = entries_[index];
    entries_[index].PartCount = partCount;
    entries_[index].SizeLow = sizeLow;
    entries_[index].SizeHigh = sizeHigh;
    entries_[index].Kind = kind;
    if (SaveEntries(letter)) return true;
    entries_[index] = saved;
    return false;
  }
  // The zeroed block supplies the NUL after the copied name, which wmemcpy does not write.
  auto* grown = static_cast<clSplitEntry*>(MemAllocZero((count_ + 1) * sizeof(clSplitEntry)));
  if (!grown) return false;
  if (count_ > 0) std::memcpy(grown, entries_, count_ * sizeof(clSplitEntry));
  clSplitEntry& entry = grown[count_];
  std::wmemcpy(entry.Name, name, nameLength);
  entry.PartCount = partCount;
  entry.SizeLow = sizeLow;
  entry.SizeHigh = sizeHigh;
  entry.Kind = kind;
  // The old block is kept until the save succeeds, so a failure only needs the pointer and count
  // put back. After a successful append, references obtained from Entry are no longer valid.
  clSplitEntry* old = entries_;
  entries_ = grown;
  ++count_;
  if (SaveEntries(letter)) {
    MemFree(old);
    return true;
  }
  entries_ = old;
  --count_;
  MemFree(grown);
  return false;
}

bool clFileSplitRecord::DeleteEntry(int index) {
  if (index < 0 || index >= count_ || !MaySave(letter_)) return false;
  // Only the first character is overwritten, so restoring it brings back the whole name.
  wchar_t first = entries_[index].Name[0];
  entries_[index].Name[0] = 0;
  if (SaveEntries(letter_)) return true;
  entries_[index].Name[0] = first;
  return false;
}

// From here on lookups skip the entry, so its parts no longer count as hidden, even before a save.
void clFileSplitRecord::ForgetEntry(int index) {
  if (index >= 0 && index < count_) entries_[index].Name[0] = 0;
}

bool clFileSplitRecord::ClearEntriesUnder(const wchar_t* folderPath) {
  if (count_ == 0) return true;
  if (!folderPath) return false;
  int length = static_cast<int>(std::wcslen(folderPath));
  if (length <= kRootPrefixLength) return false;
  const wchar_t* folder = folderPath + kRootPrefixLength;
  int folderLength = length - kRootPrefixLength;
  for (int i = 0; i < count_; ++i) {
    clSplitEntry& entry = entries_[i];
    // The backslash test keeps sibling folders apart: for "C\Data" the entry "C\Data\a.img" is
    // cleared, but "C\Database\a.img" has a "b" at index 6 and stays. The folder path must come
    // without a trailing backslash.
    if (NameLength(entry) > folderLength && entry.Name[folderLength] == L'\\' &&
        SameItemName(entry.Name, folder, folderLength)) {
      entry.Name[0] = 0;
    }
  }
  return true;
}

bool clFileSplitRecord::IsHiddenBackupFile(const wchar_t* path) const {
  if (!path) return false;
  int length = static_cast<int>(std::wcslen(path));
  if (length <= kRootPrefixLength) return false;
  const wchar_t* name = path + kRootPrefixLength;
  int nameLength = length - kRootPrefixLength;
  for (const wchar_t* own : {kRecordFileName, kRecordNewFileName, kTempFolderName}) {
    int ownLength = static_cast<int>(std::wcslen(own));
    // The own names match only directly below the backup root. Comparing the pointer with
    // kTempFolderName singles out the one name that is a folder, whose contents are hidden too.
    if (nameLength >= ownLength && SameItemName(name, own, ownLength) &&
        (nameLength == ownLength || (own == kTempFolderName && name[ownLength] == L'\\'))) {
      return true;
    }
  }
  if (count_ == 0) return false;
  return IsZipVolume(name, nameLength) || IsSplitPart(name, nameLength);
}

// With a recorded count of 3, "C\a.img.split01" and ".split02" are parts, but ".split03" is not,
// as the first part is the file itself. Without an entry for "C\a.img" such names stay visible.
bool clFileSplitRecord::IsSplitPart(const wchar_t* name, int length) const {
  int part = SplitPartNumberOf(name, length);
  if (part == 0) return false;
  int index = FindEntry(name, length - 8, kSplitKindParts);
  return index >= 0 && part < entries_[index].PartCount;
}

bool clFileSplitRecord::IsZipVolume(const wchar_t* name, int length) const {
  if (!name || length <= 8 || SameItemName(name + length - 4, L".zip", 4)) return false;
  if (!SameItemName(name + length - 8, L".zip.z", 6)) return false;
  int part = PartNumberOf(name, length);
  if (part == 0) return false;
  // Only the last 4 characters come off here, against 8 for split parts: "C\a.zip.z01" belongs to
  // the entry "C\a.zip", which is itself the first part.
  int index = FindEntry(name, length - 4, kSplitKindZip);
  return index >= 0 && part < entries_[index].PartCount;
}
