// The split record of one target drive: the list of backed-up files that are stored as
// several parts, kept in X:\ORVU\Kelvora.Orvu.Split. The file is a sequence of packed
// 2063-byte entries (no header); in memory the entries are held in the same layout.
//
// The record comes from a removable disk, so every entry is checked when it is loaded
// and a bad one is dropped on its own (and counted, so that the run can say so). A part
// count is at most kMaxSplitParts, what the part names ".split01" to ".split99" hold. A
// record that could not be read for any reason other than its absence is never saved
// over or deleted: saving it is refused until a later load succeeds.
#pragma once

#include <cstdint>

// Size of every part of a split file but the last, and the size above which a file is
// split: 2 GiB. Tests lower it to exercise splitting on small files.
extern uint64_t SplitPartSize;

#pragma pack(push, 1)
struct clSplitEntry {
  // Path below the backup root ("C\Data\video.img"), NUL-terminated and NUL-padded;
  // an empty name marks a deleted entry, which is never written.
  wchar_t Name[1025];
  int32_t PartCount;  // parts including the first; above 1
  uint32_t SizeLow;
  uint32_t SizeHigh;
  uint8_t Kind;  // 0: the file and "%s.split%02i"; 1: a zip archive and "%s.z%02i"
};
#pragma pack(pop)
static_assert(sizeof(clSplitEntry) == 2063, "split entries are 2063 bytes on disk");

constexpr int kSplitEntryNameCapacity = 1025;
// Parts of one file at most: the file itself and "%s.split01" to "%s.split99".
constexpr int kMaxSplitParts = 100;
constexpr uint8_t kSplitKindParts = 0;
constexpr uint8_t kSplitKindZip = 1;

class clFileSplitRecord {
 public:
  clFileSplitRecord() = default;
  ~clFileSplitRecord();
  clFileSplitRecord(const clFileSplitRecord&) = delete;
  clFileSplitRecord& operator=(const clFileSplitRecord&) = delete;

  // Empties the record; it can then be saved only after the next load.
  void Clear();
  // Loads the record of the drive. False when the file cannot be opened or read or
  // memory runs out. A missing file gives an empty record that may be saved; any other
  // failure gives an empty record that refuses to be saved. Never changes the file.
  bool LoadSplitRecord(char letter);
  // Writes every entry with a name to a temporary file and puts it in place of the
  // record (hidden); with no such entry the record file is deleted. False, and the
  // file on disk unchanged, when the record was not loaded for this drive, its load
  // failed, or any step fails.
  bool SaveSplitRecord(char letter);

  // Index of the first entry with a name of exactly length characters equal to name
  // (letters A-Z compared without case) and of that kind; -1 when none.
  int FindEntry(const wchar_t* name, int length, uint8_t kind) const;
  // FindEntry for a full target path X:\ORVU\...; -1 for an empty record or null path.
  int FindEntryByPath(const wchar_t* path, uint8_t kind) const;
  // Sets (or appends) the entry of a full target path and saves the record at once.
  // False, and the record in memory as before, when the path has 8 characters or fewer,
  // its name does not fit, memory runs out or the save fails.
  bool SetEntry(const wchar_t* path, int32_t partCount, uint32_t sizeLow, uint32_t sizeHigh, uint8_t kind);
  // Empties the name of the entry at index and saves the record at once; false, and
  // the entry kept, when the save fails.
  bool DeleteEntry(int index);
  // Empties the name of the entry at index; does not save.
  void ForgetEntry(int index);
  // Empties the name of every entry inside the folder given as a full target path;
  // does not save. True for an empty record; false for a path of 8 characters or fewer.
  bool ClearEntriesUnder(const wchar_t* folderPath);

  // True for the record file itself, the backup's temporary files (the temporary folder
  // and everything in it, the record's own new copy) and every part of a recorded file
  // but the first: what the target tree and the restore never show.
  bool IsHiddenBackupFile(const wchar_t* path) const;
  bool IsSplitPart(const wchar_t* name, int length) const;
  bool IsZipVolume(const wchar_t* name, int length) const;

  int Count() const { return count_; }
  // Entries of the last loaded file that were not valid and were left out.
  int DroppedEntries() const { return dropped_; }
  const clSplitEntry& Entry(int index) const { return entries_[index]; }
  // False after a load that failed for a reason other than a missing file.
  bool CanSave() const { return canSave_; }
  // Win32 code of the last failed load or failed or refused save (a refused save gives
  // the code of the load that failed); 0 when none.
  uint32_t LastError() const { return lastError_; }

 private:
  bool MaySave(char letter);
  bool SaveEntries(char letter);

  clSplitEntry* entries_ = nullptr;  // MemAllocZero block of count_ entries
  int count_ = 0;
  int dropped_ = 0;
  char letter_ = 0;       // drive the record was loaded for
  bool canSave_ = false;  // the load succeeded or found no file
  uint32_t loadError_ = 0;  // why the last load failed
  uint32_t lastError_ = 0;
};

// The number 1 .. 99 written by the name's last two characters, else 0.
int PartNumberOf(const wchar_t* name, int length);
// The part number 1 .. 99 of a name of length characters that ends in ".splitNN", the
// name of a part beside the file of the first length - 8 characters; else 0.
int SplitPartNumberOf(const wchar_t* name, int length);
// Number of parts a split file of that size needs, at SplitPartSize each.
int64_t SplitPartsNeeded(uint64_t size);
// "X:\ORVU\Kelvora.Orvu.Split" for the drive letter.
void SplitRecordPath(char letter, char* buffer, int capacity);
// "X:\ORVU\Kelvora.Orvu.Temp", the folder of a run's temporary files.
void BackupTempFolderPath(char letter, char* buffer, int capacity);
