/*
 * Runs clFileSplitRecord against a real record file in the ORVU folder of a test drive. The tests
 * build the expected file content themselves with MakeEntry and Bytes, so they pin the format as a
 * bare array of clSplitEntry and compare it byte for byte. A record has to be loaded for a drive
 * letter before entries are set or deleted, and SetEntry and DeleteEntry write the file in the
 * same call. The later tests hold the file open or swap functions in FileBackupApi, to show that a
 * failed load or save costs no stored entry.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "common/Clsystemapi.h"
#include "main/backup/Clfilebackupapi.h"
#include "main/backup/Clfilesplitrecord.h"
#include "tests/backup/Backuptestsupport.h"

namespace {

// The unsigned 64-bit type lets products such as 5 * kGiB pass 32 bits. 5 GiB is 0x140000000,
// which the tests hand to SetEntry as a low half of 0x40000000 and a high half of 1.
constexpr uint64_t kGiB = 1073741824ull;

clSplitEntry MakeEntry(const wchar_t* name, int32_t parts, uint64_t size, uint8_t kind) {
  clSplitEntry entry;
  // Clears padding and the unused rest of the name as well, because whole structures are later
  // compared with the file as raw bytes.
  std::memset(&entry, 0, sizeof(entry));
  // wcsncpy adds no NUL when the name fills the capacity, so names passed here must be shorter
  // than that.
  wcsncpy(entry.Name, name, kSplitEntryNameCapacity);
  entry.PartCount = parts;
  entry.SizeLow = static_cast<uint32_t>(size);
  entry.SizeHigh = static_cast<uint32_t>(size >> 32);
  entry.Kind = kind;
  return entry;
}

// Gives the file image of the entries in order. A non-zero extra adds bytes after the last entry
// that do not belong to one, as a file with an incomplete tail would have.
std::string Bytes(const std::vector<clSplitEntry>& entries, size_t extra = 0) {
  std::string bytes(reinterpret_cast<const char*>(entries.data()), entries.size() * sizeof(clSplitEntry));
  bytes.append(extra, '\x5a');
  return bytes;
}

class SplitRecordTest : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body. The drive is emptied for each test, and
  // the tests that start without a record depend on that.
  void SetUp() override {
    letter_ = TestDrive(1);
    ASSERT_NE(letter_, 0);
    EmptyDrive(letter_);
    root_ = DriveRoot(letter_) + L"ORVU";
    // The record file lies directly in this folder, so the folder must exist before WriteRecord or
    // a save can create the file.
    CreateDirectoryW(root_.c_str(), nullptr);
    file_ = root_ + L"\\Kelvora.Orvu.Split";
  }
  // ASSERT_TRUE returns only from this helper. After a failed write the calling test is marked
  // failed but runs on.
  void WriteRecord(const std::string& bytes) { ASSERT_TRUE(WriteBytes(file_, bytes)); }
  // Builds the full path on the backup drive. Entries store only the part after the ORVU folder:
  // Target of C\b.bin is looked up under the key C\b.bin.
  std::wstring Target(const std::wstring& name) { return root_ + L"\\" + name; }
  std::vector<std::wstring> Names(const clFileSplitRecord& record) {
    std::vector<std::wstring> names;
    for (int i = 0; i < record.Count(); ++i) names.push_back(record.Entry(i).Name);
    return names;
  }

  char letter_ = 0;
  std::wstring root_, file_;
};

}  // namespace

// Each case writes one file image, loads it into a new record and compares the surviving names, in
// file order, and the number of dropped entries. An invalid entry is dropped alone; its neighbours
// before and after it stay.
TEST_F(SplitRecordTest, LoadKeepsTheValidEntriesAndNeverTouchesTheFile) {
  // A part holds at most 2 GiB, so 5 GiB need 2.5 parts, rounded up to 3. The count of a
  // kSplitKindParts entry must match this result.
  clSplitEntry good = MakeEntry(L"C\\Data\\video.img", 3, 5 * kGiB, kSplitKindParts);
  // For a zip entry the count is not derived from the size: 7 parts with a size of 100 are valid.
  clSplitEntry zip = MakeEntry(L"C\\Data\\a.zip", 7, 100, kSplitKindZip);
  clSplitEntry noNul = MakeEntry(L"", 2, 3 * kGiB, kSplitKindParts);
  // Fills the name to its last element, leaving no terminator. Reading such a name as a string
  // would run past the array, so the load has to drop the entry.
  for (int i = 0; i < kSplitEntryNameCapacity; ++i) noNul.Name[i] = L'n';
  // The cases sit on the limits. 2 GiB + 1 byte needs two parts, while exactly 2 GiB fits in one
  // and is no split file. 199 GiB give 100 parts, the file itself plus .split01 to .split99; 201
  // GiB would give 101. Bytes that do not fill an entry are ignored and not counted as dropped.
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::wstring> names;
    int dropped;
  } cases[] = {
      {"three entries and a tail", Bytes({good, zip, MakeEntry(L"D\\x", 2, 3 * kGiB, 0)}, 10),
       {L"C\\Data\\video.img", L"C\\Data\\a.zip", L"D\\x"}, 0},
      {"no whole entry", Bytes({}, 2062), {}, 0},
      {"empty file", "", {}, 0},
      {"part count 1", Bytes({MakeEntry(L"C\\one", 1, 3 * kGiB, 0), good}), {L"C\\Data\\video.img"}, 1},
      {"negative part count", Bytes({MakeEntry(L"C\\neg", -3, 3 * kGiB, 0), zip}), {L"C\\Data\\a.zip"}, 1},
      {"size 0", Bytes({good, MakeEntry(L"C\\zero", 2, 0, 0)}), {L"C\\Data\\video.img"}, 1},
      {"empty name", Bytes({MakeEntry(L"", 2, 3 * kGiB, 0), zip}), {L"C\\Data\\a.zip"}, 1},
      {"name without NUL", Bytes({noNul, good}), {L"C\\Data\\video.img"}, 1},
      {"unknown kind", Bytes({MakeEntry(L"C\\k", 2, 3 * kGiB, 2), good}), {L"C\\Data\\video.img"}, 1},
      {"count not what the size needs", Bytes({MakeEntry(L"C\\few", 2, 5 * kGiB, 0), good}), {L"C\\Data\\video.img"}, 1},
      {"exactly two parts", Bytes({MakeEntry(L"C\\two", 2, 2 * kGiB + 1, 0)}), {L"C\\two"}, 0},
      {"part size exactly", Bytes({MakeEntry(L"C\\fits", 2, 2 * kGiB, 0)}), {}, 1},
      // Part counts beyond what ".split01" to ".split99" can name, even when they agree
      // with the size, and any such count of a zip entry.
      {"the most parts", Bytes({MakeEntry(L"C\\most", 100, 199 * kGiB, 0)}), {L"C\\most"}, 0},
      {"one part too many", Bytes({MakeEntry(L"C\\over", 101, 201 * kGiB, 0), good}), {L"C\\Data\\video.img"}, 1},
      {"huge consistent count", Bytes({MakeEntry(L"C\\huge", 2000000000, 4000000000ull * kGiB, 0), zip}),
       {L"C\\Data\\a.zip"}, 1},
      {"huge zip count", Bytes({MakeEntry(L"C\\z.zip", 2000000000, 100, kSplitKindZip), good}),
       {L"C\\Data\\video.img"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteRecord(c.bytes);
    clFileSplitRecord record;
    // The result tells whether the file could be read, not whether its entries were good: it is
    // true for an empty file and when every entry is dropped.
    EXPECT_TRUE(record.LoadSplitRecord(letter_));
    EXPECT_TRUE(record.CanSave());
    EXPECT_EQ(Names(record), c.names);
    EXPECT_EQ(record.DroppedEntries(), c.dropped);
    EXPECT_TRUE(ReadBytes(file_) == c.bytes);  // the file is never changed or deleted by a load
  }
}

TEST_F(SplitRecordTest, MissingRecordLoadsEmptyAndIsWrittenOnTheFirstEntry) {
  clFileSplitRecord record;
  // A missing file also gives false, but unlike an unreadable one it leaves saving allowed, since
  // there is nothing to lose. CanSave tells the two apart.
  EXPECT_FALSE(record.LoadSplitRecord(letter_));
  EXPECT_TRUE(record.CanSave());
  ASSERT_TRUE(record.SetEntry(Target(L"C\\Data\\video.img").c_str(), 3, static_cast<uint32_t>(5 * kGiB), 1, 0));
  EXPECT_TRUE(ReadBytes(file_) == Bytes({MakeEntry(L"C\\Data\\video.img", 3, 5 * kGiB, 0)}));
  EXPECT_EQ(GetFileAttributesW(file_.c_str()) & FILE_ATTRIBUTE_HIDDEN, static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
  // A save writes a copy named .new first and moves it over the record, so none may remain after a
  // success.
  EXPECT_FALSE(Exists(file_ + L".new"));
}

TEST_F(SplitRecordTest, SetEntryUpdatesOrAppendsAndSavesAtOnce) {
  clFileSplitRecord record;
  // The load is needed even though no file exists, because it ties the record to the drive letter.
  // Its false result is expected here.
  record.LoadSplitRecord(letter_);
  std::wstring video = Target(L"C\\Data\\video.img");
  ASSERT_TRUE(record.SetEntry(video.c_str(), 3, static_cast<uint32_t>(5 * kGiB), 1, 0));
  ASSERT_TRUE(record.SetEntry(Target(L"C\\b.bin").c_str(), 2, static_cast<uint32_t>(3 * kGiB), 0, 0));
  // The same key in other letter case changes only count and size.
  ASSERT_TRUE(record.SetEntry(Target(L"c\\DATA\\video.img").c_str(), 2, 1, 1, 0));
  // The updated entry keeps its place and its first spelling. High half 1 and low half 1 make 2^32
  // + 1 bytes.
  EXPECT_TRUE(ReadBytes(file_) == Bytes({MakeEntry(L"C\\Data\\video.img", 2, (1ull << 32) + 1, 0),
                                     MakeEntry(L"C\\b.bin", 2, 3 * kGiB, 0)}));
  EXPECT_EQ(record.FindEntryByPath(video.c_str(), kSplitKindParts), 0);
  // The kind is part of the key, so the same path is not found as a zip entry.
  EXPECT_EQ(record.FindEntryByPath(video.c_str(), kSplitKindZip), -1);
  EXPECT_FALSE(record.SetEntry(L"X:\\ORVU\\", 2, 1, 1, 0));
  // A record belongs to the drive it was loaded for.
  std::wstring other = std::wstring(1, static_cast<wchar_t>(TestDrive(0))) + L":\\ORVU\\C\\x";
  EXPECT_FALSE(record.SetEntry(other.c_str(), 2, static_cast<uint32_t>(3 * kGiB), 0, 0));
  // The refused calls must not have added anything.
  EXPECT_EQ(record.Count(), 2);
}

TEST_F(SplitRecordTest, ClearingEntriesUnderAFolderAndDeletingTheLastOne) {
  clFileSplitRecord record;
  record.LoadSplitRecord(letter_);
  ASSERT_TRUE(record.SetEntry(Target(L"C\\Data\\video.img").c_str(), 3, static_cast<uint32_t>(5 * kGiB), 1, 0));
  ASSERT_TRUE(record.SetEntry(Target(L"C\\Data\\Sub\\b.bin").c_str(), 2, static_cast<uint32_t>(3 * kGiB), 0, 0));
  ASSERT_TRUE(record.SetEntry(Target(L"C\\Database\\c.bin").c_str(), 2, static_cast<uint32_t>(3 * kGiB), 0, 0));
  // Matching goes by whole path components: C\Data covers video.img and Sub\b.bin but not
  // C\Database, although that begins with the same letters.
  EXPECT_TRUE(record.ClearEntriesUnder(Target(L"C\\Data").c_str()));
  ASSERT_TRUE(record.SaveSplitRecord(letter_));
  EXPECT_TRUE(ReadBytes(file_) == Bytes({MakeEntry(L"C\\Database\\c.bin", 2, 3 * kGiB, 0)}));
  EXPECT_FALSE(record.ClearEntriesUnder(L"X:\\ORVU"));
  // Removing the last entry deletes the file instead of leaving an empty one.
  ASSERT_TRUE(record.DeleteEntry(record.FindEntryByPath(Target(L"C\\Database\\c.bin").c_str(), 0)));
  EXPECT_FALSE(Exists(file_));
}

TEST_F(SplitRecordTest, HiddenFilesAreTheRecordAndTheLaterParts) {
  clFileSplitRecord record;
  // The record's own name is recognised before any load; part names need a loaded entry, as the
  // next check shows.
  EXPECT_TRUE(record.IsHiddenBackupFile(Target(L"kelvora.orvu.SPLIT").c_str()));
  EXPECT_FALSE(record.IsHiddenBackupFile(Target(L"C\\Data\\video.img.split01").c_str()));
  record.LoadSplitRecord(letter_);
  ASSERT_TRUE(record.SetEntry(Target(L"C\\Data\\video.img").c_str(), 3, static_cast<uint32_t>(5 * kGiB), 1, 0));
  ASSERT_TRUE(record.SetEntry(Target(L"C\\Data\\a.zip").c_str(), 2, 100, 0, kSplitKindZip));
  // An entry with n parts hides the numbers 1 to n - 1. Three parts hide .split01 and .split02,
  // two zip parts hide only .z01, and the file that bears the entry's own name stays visible.
  struct Case {
    const wchar_t* name;
    bool hidden;
  } cases[] = {
      {L"C\\Data\\video.img.split01", true}, {L"C\\Data\\VIDEO.IMG.SPLIT02", true},
      {L"C\\Data\\video.img.split03", false}, {L"C\\Data\\video.img.split00", false},
      {L"C\\Data\\video.img", false},         {L"C\\Data\\a.zip.z01", true},
      {L"C\\Data\\a.zip.z02", false},         {L"C\\Data\\a.zip", false},
      {L"C\\Data\\other.split01", false},
      // The run's temporary files: its folder and what is in it, the record's new copy.
      {L"Kelvora.Orvu.Temp", true},           {L"kelvora.orvu.temp\\0000002A.tmp", true},
      {L"Kelvora.Orvu.Split.new", true},      {L"Kelvora.Orvu.Temporary", false},
      {L"C\\Kelvora.Orvu.Temp", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
    EXPECT_EQ(record.IsHiddenBackupFile(Target(c.name).c_str()), c.hidden);
  }
  EXPECT_FALSE(record.IsHiddenBackupFile(L"X:\\ORVU\\"));
  EXPECT_FALSE(record.IsHiddenBackupFile(nullptr));
  // The second argument is the length of the name: x.split99 has 9 characters. Anything but two
  // digits at the end gives 0, which means no part.
  EXPECT_EQ(PartNumberOf(L"x.split99", 9), 99);
  EXPECT_EQ(PartNumberOf(L"x.split9a", 9), 0);
  // The part name beside its file: ".splitNN" in any letter case after a name.
  const struct {
    const wchar_t* name;
    int part;
  } parts[] = {
      {L"x.split01", 1}, {L"x.SPLIT99", 99}, {L"x.split9a", 0}, {L".split01", 0}, {L"x.splot01", 0}, {L"x.zip.z01", 0},
  };
  for (const auto& c : parts) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
    EXPECT_EQ(SplitPartNumberOf(c.name, static_cast<int>(std::wcslen(c.name))), c.part);
  }
  EXPECT_EQ(SplitPartNumberOf(nullptr, 9), 0);
}

// If the file cannot be read, its entries are unknown. Saving then would replace them with the one
// new entry, so the record refuses until it has been loaded properly.
TEST_F(SplitRecordTest, ARecordHeldByAnotherProcessIsNeitherSavedOverNorDeleted) {
  std::string bytes = Bytes({MakeEntry(L"C\\Data\\video.img", 3, 5 * kGiB, 0)});
  WriteRecord(bytes);
  {
    clFileHolder holder(file_);
    ASSERT_TRUE(holder.Holding);
    clFileSplitRecord record;
    EXPECT_FALSE(record.LoadSplitRecord(letter_));
    EXPECT_FALSE(record.CanSave());
    EXPECT_EQ(record.Count(), 0);
    EXPECT_FALSE(record.SetEntry(Target(L"C\\b.bin").c_str(), 2, static_cast<uint32_t>(3 * kGiB), 0, 0));
    EXPECT_EQ(record.LastError(), static_cast<uint32_t>(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(record.SaveSplitRecord(letter_));
    holder.Release();
    // Even once the file is free again, the record that failed to load stays unsaved.
    EXPECT_FALSE(record.SaveSplitRecord(letter_));
  }
  EXPECT_TRUE(ReadBytes(file_) == bytes);
}

namespace {
// Writes half of the bytes yet reports success, so only the written count reveals the loss. The
// save must compare that count and report ERROR_DISK_FULL.
BOOL WINAPI ShortWrite(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD done, LPOVERLAPPED overlapped) {
  ::WriteFile(file, buffer, count / 2, done, overlapped);
  return TRUE;
}
// Fails the last step of a save, when the new copy is already complete but the old record is still
// in place.
BOOL WINAPI FailedMove(LPCSTR, LPCSTR, DWORD) {
  SetLastError(ERROR_SHARING_VIOLATION);
  return FALSE;
}
}  // namespace

TEST_F(SplitRecordTest, AFailedSaveLeavesTheOldRecordAndTheEntriesAsTheyWere) {
  std::string bytes =
      Bytes({MakeEntry(L"C\\Data\\video.img", 3, 5 * kGiB, 0), MakeEntry(L"C\\b.bin", 2, 3 * kGiB, 0)});
  WriteRecord(bytes);
  // Set by hand because WriteRecord makes a plain file; the attribute is checked again after the
  // failed saves.
  SetFileAttributesW(file_.c_str(), FILE_ATTRIBUTE_HIDDEN);
  clFileSplitRecord record;
  ASSERT_TRUE(record.LoadSplitRecord(letter_));
  {
    clScopedOverride<decltype(FileBackupApi.WriteFile)> write(FileBackupApi.WriteFile, ShortWrite);
    EXPECT_FALSE(record.SetEntry(Target(L"C\\c.bin").c_str(), 2, static_cast<uint32_t>(3 * kGiB), 0, 0));
    EXPECT_EQ(record.LastError(), static_cast<uint32_t>(ERROR_DISK_FULL));
  }
  {
    clScopedOverride<decltype(FileBackupApi.MoveFileExA)> move(FileBackupApi.MoveFileExA, FailedMove);
    // One of two entries remains, so this delete rewrites the file and reaches the move.
    EXPECT_FALSE(record.DeleteEntry(0));
    EXPECT_EQ(record.LastError(), static_cast<uint32_t>(ERROR_SHARING_VIOLATION));
  }
  // Both changes are undone in memory too: the appended entry is gone and the deleted one is back
  // at index 0.
  EXPECT_EQ(Names(record), (std::vector<std::wstring>{L"C\\Data\\video.img", L"C\\b.bin"}));
  EXPECT_TRUE(ReadBytes(file_) == bytes);
  EXPECT_EQ(GetFileAttributesW(file_.c_str()) & FILE_ATTRIBUTE_HIDDEN, static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
  EXPECT_FALSE(Exists(file_ + L".new"));
}
