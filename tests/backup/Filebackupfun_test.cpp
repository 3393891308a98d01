#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/Clsystemapi.h"
#include "common/Fileutil.h"
#include "common/Sysapiutil.h"
#include "main/backup/Clfilebackupapi.h"
#include "main/backup/Clfilesplitrecord.h"
#include "main/backup/Filebackupfun.h"
#include "tests/backup/Backuptestsupport.h"
#include "tests/backup/Filecalls.h"
#include "tests/backup/Twodrivetest.h"

namespace {

constexpr unsigned char kFat32 = 0x0C;
constexpr uint64_t kMiB = 1048576;

// Content that differs from chunk to chunk, so that a misplaced chunk shows.
std::string Pattern(size_t size, char seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i / 4096 + i % 251);
  return bytes;
}

class BackupRunTest : public clTwoDriveTest {
 protected:
  void SetUp() override {
    clTwoDriveTest::SetUp();
    context_.TargetPartitionType = kFat32;
    context_.BackupType = 0;
  }

  std::wstring Source(const std::wstring& rest) { return DriveRoot(source_) + rest; }
  std::wstring Backup(const std::wstring& rest) {
    return DriveRoot(target_) + L"ORVU\\" + std::wstring(1, static_cast<wchar_t>(source_)) + L"\\" + rest;
  }
  void MakeFolder(const std::wstring& rest) { CreateDirectoryW(Source(rest).c_str(), nullptr); }
  void MakeFile(const std::wstring& rest, const std::string& bytes) { ASSERT_TRUE(WriteBytes(Source(rest), bytes)); }
  // A fresh run over the given selection.
  int Run(std::vector<std::wstring> selection) {
    context_.Lines.clear();
    context_.Copies.clear();
    context_.Cancelled = false;
    context_.Selection = std::move(selection);
    return RunFileBackup(context_);
  }
  std::wstring Item(const std::wstring& rest) { return Source(rest); }
  std::wstring FolderItem(const std::wstring& rest) { return Source(rest.empty() ? L"*" : rest + L"\\*"); }
  // Every file below the folder, with its path from there, the temporary folder included.
  std::vector<std::wstring> TreeBelow(const std::wstring& folder) {
    std::vector<std::wstring> files;
    for (const std::wstring& name : Listing(folder)) {
      if (GetFileAttributesW((folder + L"\\" + name).c_str()) & FILE_ATTRIBUTE_DIRECTORY) {
        for (const std::wstring& below : TreeBelow(folder + L"\\" + name)) files.push_back(name + L"\\" + below);
      } else {
        files.push_back(name);
      }
    }
    return files;
  }
  std::wstring FailureStart(const wchar_t* word, const std::wstring& path, DWORD code) {
    return std::wstring(word) + L" [" + path + L"] fail(" + std::to_wstring(code) + L")";
  }
  bool HasLine(const std::wstring& start) {
    for (const std::wstring& line : context_.Lines) {
      if (line.compare(0, start.size(), start) == 0) return true;
    }
    return false;
  }

};

}  // namespace

TEST_F(BackupRunTest, MirrorsTheSelectionWithAttributesAndSkipsWhatIsNotBackedUp) {
  MakeFolder(L"Data");
  MakeFolder(L"Data\\.git");
  MakeFolder(L"Data\\Empty");
  MakeFolder(L"RECYCLER");
  MakeFolder(L"Data\\RECYCLER");
  MakeFile(L"Data\\.git\\config", "git");
  MakeFile(L"Data\\.profile", "profile");
  MakeFile(L"Data\\plain.txt", "plain");
  MakeFile(L"Data\\hidden.txt", "hidden");
  MakeFile(L"Data\\readonly.txt", "readonly");
  MakeFile(L"Data\\RECYCLER\\kept.txt", "kept");
  MakeFile(L"RECYCLER\\gone.txt", "gone");
  MakeFile(L"pagefile.sys", "paging");
  MakeFile(L"Data\\PAGEFILE.SYS", "not in the root");
  MakeFile(L"single.txt", "single");
  SetFileAttributesW(Source(L"Data\\hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
  SetFileAttributesW(Source(L"Data\\readonly.txt").c_str(), FILE_ATTRIBUTE_READONLY);

  ASSERT_EQ(GetFileAttributesW(Source(L"Data\\readonly.txt").c_str()) & FILE_ATTRIBUTE_READONLY,
            static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  ASSERT_EQ(Run({FolderItem(L"")}), 0);
  EXPECT_TRUE(context_.Lines.empty());
  EXPECT_EQ(Listing(Backup(L"")), (std::vector<std::wstring>{L"Data", L"single.txt"}));
  EXPECT_EQ(Listing(Backup(L"Data")), (std::vector<std::wstring>{L".profile", L"Empty", L"PAGEFILE.SYS", L"RECYCLER",
                                                                  L"hidden.txt", L"plain.txt", L"readonly.txt"}));
  EXPECT_EQ(ReadBytes(Backup(L"Data\\RECYCLER\\kept.txt")), "kept");
  EXPECT_EQ(ReadBytes(Backup(L"Data\\PAGEFILE.SYS")), "not in the root");
  EXPECT_EQ(GetFileAttributesW(Backup(L"Data\\hidden.txt").c_str()) & FILE_ATTRIBUTE_HIDDEN,
            static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(GetFileAttributesW(Backup(L"Data\\readonly.txt").c_str()) & FILE_ATTRIBUTE_READONLY,
            static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  FILETIME copied = LastWriteTime(Backup(L"Data\\plain.txt")), original = LastWriteTime(Source(L"Data\\plain.txt"));
  EXPECT_EQ(CompareFileTime(&copied, &original), 0);
  // The backup root is hidden while the setting says so.
  EXPECT_EQ(GetFileAttributesW((DriveRoot(target_) + L"ORVU").c_str()) & FILE_ATTRIBUTE_HIDDEN,
            static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(context_.Step->Found, 7);
  EXPECT_EQ(context_.Step->Processed, 7);
  EXPECT_EQ(context_.Step->Failed, 0);
}

TEST_F(BackupRunTest, ChangedOnlyCopiesWhatChangedAndToleratesFatTimes) {
  context_.BackupType = 1;
  MakeFolder(L"Data");
  MakeFile(L"Data\\a.txt", "aaa");
  MakeFile(L"Data\\b.txt", "bbb");
  ASSERT_EQ(Run({FolderItem(L"Data")}), 0);
  EXPECT_EQ(context_.Copies.size(), 2u);

  ASSERT_EQ(Run({FolderItem(L"Data")}), 0);
  EXPECT_TRUE(context_.Copies.empty());
  EXPECT_EQ(context_.Step->Processed, 2);

  ASSERT_TRUE(SetLastWriteTime(Source(L"Data\\b.txt"), AddSeconds(LastWriteTime(Source(L"Data\\b.txt")), 60)));
  ASSERT_EQ(Run({FolderItem(L"Data")}), 0);
  EXPECT_EQ(context_.Copies, std::vector<std::wstring>{Backup(L"Data\\b.txt")});

  // FAT and exFAT keep times in steps of up to 2 seconds: a backup time off by up to 2
  // seconds is the same there. The file system's name decides, not the partition type
  // (exFAT drives have type 7, as NTFS drives do).
  FILETIME source = LastWriteTime(Source(L"Data\\a.txt"));
  struct Case {
    const char* fileSystem;
    unsigned char partitionType;
    double offset;
    size_t copies;
  } cases[] = {
      {"FAT32", kFat32, 1.9, 0}, {"FAT32", kFat32, -2.0, 0}, {"FAT", kFat32, 2.0, 0},
      {"FAT32", kFat32, 2.1, 1}, {"exFAT", kPartitionTypeNtfs, 1.0, 0}, {"EXFAT", kPartitionTypeNtfs, -1.5, 0},
      {"NTFS", kPartitionTypeNtfs, 1.0, 1}, {"NTFS", kFat32, 0.5, 1},
      // When the system cannot tell, the partition type decides.
      {"", kPartitionTypeNtfs, 1.0, 1}, {"", kFat32, 1.0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fileSystem) + " " + std::to_string(c.offset));
    clScopedVolume volume(c.fileSystem);
    context_.TargetPartitionType = c.partitionType;
    ASSERT_TRUE(SetLastWriteTime(Backup(L"Data\\a.txt"), AddSeconds(source, c.offset)));
    ASSERT_EQ(Run({FolderItem(L"Data")}), 0);
    EXPECT_EQ(context_.Copies.size(), c.copies);
  }
  context_.TargetPartitionType = kPartitionTypeNtfs;
  ASSERT_TRUE(SetLastWriteTime(Backup(L"Data\\a.txt"), source));
  // A size that differs is a change even with equal times.
  ASSERT_TRUE(WriteBytes(Backup(L"Data\\b.txt"), "bb"));
  ASSERT_TRUE(SetLastWriteTime(Backup(L"Data\\b.txt"), LastWriteTime(Source(L"Data\\b.txt"))));
  ASSERT_EQ(Run({FolderItem(L"Data")}), 0);
  EXPECT_EQ(context_.Copies, std::vector<std::wstring>{Backup(L"Data\\b.txt")});
  EXPECT_EQ(ReadBytes(Backup(L"Data\\b.txt")), "bbb");
}

TEST_F(BackupRunTest, SplitsFilesOverThePartSizeOnFatAndRecordsThem) {
  clScopedOverride<uint64_t> part(SplitPartSize, kMiB);
  MakeFile(L"exact.bin", Pattern(kMiB, 1));
  MakeFile(L"one-more.bin", Pattern(kMiB + 1, 2));
  std::string big = Pattern(2 * kMiB + kMiB / 2, 3);
  MakeFile(L"big.bin", big);
  FILETIME when = AddSeconds(LastWriteTime(Source(L"big.bin")), -3600);
  ASSERT_TRUE(SetLastWriteTime(Source(L"big.bin"), when));
  ASSERT_EQ(Run({FolderItem(L"")}), 0);
  EXPECT_TRUE(context_.Lines.empty());
  EXPECT_EQ(Listing(Backup(L"")), (std::vector<std::wstring>{L"big.bin", L"big.bin.split01", L"big.bin.split02",
                                                               L"exact.bin", L"one-more.bin", L"one-more.bin.split01"}));
  EXPECT_EQ(ReadBytes(Backup(L"one-more.bin")).size(), kMiB);
  EXPECT_TRUE(ReadBytes(Backup(L"one-more.bin.split01")) == Pattern(kMiB + 1, 2).substr(kMiB));
  EXPECT_TRUE(ReadBytes(Backup(L"big.bin")) + ReadBytes(Backup(L"big.bin.split01")) +
                  ReadBytes(Backup(L"big.bin.split02")) ==
              big);
  FILETIME first = LastWriteTime(Backup(L"big.bin"));
  EXPECT_EQ(CompareFileTime(&first, &when), 0);
  clFileSplitRecord check;
  ASSERT_TRUE(check.LoadSplitRecord(target_));
  ASSERT_EQ(check.Count(), 2);
  int index = check.FindEntryByPath(Backup(L"big.bin").c_str(), kSplitKindParts);
  ASSERT_GE(index, 0);
  EXPECT_EQ(check.Entry(index).PartCount, 3);
  EXPECT_EQ(check.Entry(index).SizeLow, 2 * kMiB + kMiB / 2);
  EXPECT_EQ(check.Entry(check.FindEntryByPath(Backup(L"one-more.bin").c_str(), 0)).PartCount, 2);

  // Unchanged split files are recognised by their recorded size.
  context_.BackupType = 1;
  ASSERT_EQ(Run({FolderItem(L"")}), 0);
  EXPECT_TRUE(context_.Copies.empty());

  // The file shrank to one part: the later parts and the entry go with the old backup.
  MakeFile(L"big.bin", "small now");
  ASSERT_EQ(Run({FolderItem(L"")}), 0);
  EXPECT_EQ(Listing(Backup(L"")),
            (std::vector<std::wstring>{L"big.bin", L"exact.bin", L"one-more.bin", L"one-more.bin.split01"}));
  ASSERT_TRUE(check.LoadSplitRecord(target_));
  EXPECT_EQ(check.Count(), 1);

  // On NTFS nothing is split.
  EmptyDrive(target_);
  context_.TargetPartitionType = kPartitionTypeNtfs;
  MakeFile(L"big.bin", big);
  ASSERT_EQ(Run({Item(L"big.bin")}), 0);
  EXPECT_EQ(Listing(Backup(L"")), std::vector<std::wstring>{L"big.bin"});
  EXPECT_TRUE(ReadBytes(Backup(L"big.bin")) == big);
}

namespace {

int writesBeforeFull = 0;
BOOL WINAPI WriteUntilFull(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD done, LPOVERLAPPED overlapped) {
  if (writesBeforeFull-- > 0) return ::WriteFile(file, buffer, count, done, overlapped);
  ::WriteFile(file, buffer, count / 3, done, overlapped);  // the disk takes part of it
  return TRUE;
}
BOOL WINAPI WriteFailsWithoutCode(HANDLE, LPCVOID, DWORD, LPDWORD done, LPOVERLAPPED) {
  *done = 0;
  SetLastError(0);
  return FALSE;
}
std::vector<DWORD> writeSizes;
BOOL WINAPI WriteNotingSize(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD done, LPOVERLAPPED overlapped) {
  writeSizes.push_back(count);
  return ::WriteFile(file, buffer, count, done, overlapped);
}
int readsBeforeShort = 0;
BOOL WINAPI ReadComesShort(HANDLE file, LPVOID buffer, DWORD count, LPDWORD done, LPOVERLAPPED overlapped) {
  if (readsBeforeShort-- > 0) return ::ReadFile(file, buffer, count, done, overlapped);
  return ::ReadFile(file, buffer, count / 2, done, overlapped);
}
int movesBeforeFailure = 0;
BOOL WINAPI MoveFailsOnce(LPCWSTR from, LPCWSTR to) {
  if (movesBeforeFailure-- != 0) return ::MoveFileW(from, to);
  SetLastError(ERROR_SHARING_VIOLATION);
  return FALSE;
}

}  // namespace

// A copy that fails at any point leaves the previous backup, its parts and its record
// entry as they were, and no temporary file behind; the failure line has the real code.
TEST_F(BackupRunTest, AFailedCopyKeepsThePreviousBackup) {
  clScopedOverride<uint64_t> part(SplitPartSize, kMiB);
  std::string oldBig = Pattern(3 * kMiB, 4), oldSmall = "old small";
  MakeFile(L"big.bin", oldBig);
  MakeFile(L"small.txt", oldSmall);
  ASSERT_EQ(Run({FolderItem(L"")}), 0);
  std::vector<std::wstring> before = Listing(Backup(L""));
  std::string recordBefore = ReadBytes(DriveRoot(target_) + L"ORVU\\Kelvora.Orvu.Split");
  MakeFile(L"big.bin", Pattern(4 * kMiB + 5, 5));
  MakeFile(L"small.txt", "new small");

  auto expectOldBackup = [&](const char* what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(Listing(Backup(L"")), before);
    EXPECT_TRUE(ReadBytes(Backup(L"big.bin")) + ReadBytes(Backup(L"big.bin.split01")) +
                    ReadBytes(Backup(L"big.bin.split02")) ==
                oldBig);
    EXPECT_EQ(ReadBytes(Backup(L"small.txt")), oldSmall);
    EXPECT_TRUE(ReadBytes(DriveRoot(target_) + L"ORVU\\Kelvora.Orvu.Split") == recordBefore);
  };
  {
    writesBeforeFull = 2 * kCopyChunkSize / kCopyWriteSize;  // the disk fills up in the third chunk of big.bin
    clScopedOverride<decltype(FileBackupApi.WriteFile)> write(FileBackupApi.WriteFile, WriteUntilFull);
    ASSERT_EQ(Run({Item(L"big.bin")}), 0);
    EXPECT_TRUE(HasLine(FailureStart(L"Backup File", Source(L"big.bin"), ERROR_DISK_FULL)));
    expectOldBackup("disk full");
  }
  {
    clScopedOverride<decltype(FileBackupApi.WriteFile)> write(FileBackupApi.WriteFile, WriteFailsWithoutCode);
    ASSERT_EQ(Run({Item(L"small.txt")}), 0);
    EXPECT_TRUE(HasLine(FailureStart(L"Backup File", Source(L"small.txt"), ERROR_WRITE_FAULT)));
    expectOldBackup("failure without a code");
  }
  {
    readsBeforeShort = 1;  // the source comes up short in its second chunk
    clScopedOverride<decltype(FileBackupApi.ReadFile)> read(FileBackupApi.ReadFile, ReadComesShort);
    ASSERT_EQ(Run({Item(L"big.bin")}), 0);
    EXPECT_TRUE(HasLine(FailureStart(L"Backup File", Source(L"big.bin"), ERROR_HANDLE_EOF)));
    expectOldBackup("short read");
  }
  for (int moves : {0, 2, 5, 7, 9}) {
    // Renames fail at every stage: moving the old parts aside or the new ones in.
    movesBeforeFailure = moves;
    clScopedOverride<decltype(FileBackupApi.MoveFileW)> move(FileBackupApi.MoveFileW, MoveFailsOnce);
    ASSERT_EQ(Run({Item(L"big.bin")}), 0);
    EXPECT_TRUE(HasLine(FailureStart(L"Backup File", Source(L"big.bin"), ERROR_SHARING_VIOLATION))) << moves;
    expectOldBackup(("rename " + std::to_string(moves)).c_str());
  }
  {
    clFileHolder holder(Source(L"small.txt"));
    ASSERT_TRUE(holder.Holding);
    ASSERT_EQ(Run({FolderItem(L"")}), 0);
    EXPECT_EQ(context_.Lines.size(), 1u);
    EXPECT_TRUE(HasLine(FailureStart(L"Backup File", Source(L"small.txt"), ERROR_SHARING_VIOLATION) + L" -"));
    EXPECT_EQ(ReadBytes(Backup(L"small.txt")), oldSmall);
    EXPECT_TRUE(ReadBytes(Backup(L"big.bin.split04")) == Pattern(4 * kMiB + 5, 5).substr(4 * kMiB));
  }
  EXPECT_EQ(context_.Step->Failed, 1);
}

// A chunk goes to the target in writes of at most kCopyWriteSize, whole and in order.
TEST_F(BackupRunTest, ChunksAreWrittenInPieces) {
  std::string big = Pattern(2 * kMiB + 12345, 18);
  MakeFile(L"big.bin", big);
  writeSizes.clear();
  {
    clScopedOverride<decltype(FileBackupApi.WriteFile)> write(FileBackupApi.WriteFile, WriteNotingSize);
    ASSERT_EQ(Run({Item(L"big.bin")}), 0);
  }
  EXPECT_TRUE(context_.Lines.empty());
  EXPECT_TRUE(ReadBytes(Backup(L"big.bin")) == big);
  ASSERT_GE(writeSizes.size(), big.size() / kCopyWriteSize);
  EXPECT_LE(*std::max_element(writeSizes.begin(), writeSizes.end()), kCopyWriteSize);
}

TEST_F(BackupRunTest, CancelInTheMiddleOfALargeFileKeepsItsPreviousBackup) {
  std::string old = Pattern(5 * kMiB, 6);
  MakeFile(L"large.bin", old);
  MakeFile(L"later.txt", "later");
  ASSERT_EQ(Run({Item(L"large.bin")}), 0);
  MakeFile(L"large.bin", Pattern(5 * kMiB, 7));
  int chunks = 0;
  context_.OnFileProgress = [&](int percent) {
    if (percent > 0 && ++chunks == 2) context_.Cancelled = true;
  };
  EXPECT_EQ(Run({Item(L"large.bin"), Item(L"later.txt")}), kBackupCancelled);
  context_.OnFileProgress = nullptr;
  EXPECT_EQ(chunks, 2);
  EXPECT_TRUE(context_.Lines.empty());
  EXPECT_EQ(Listing(Backup(L"")), std::vector<std::wstring>{L"large.bin"});
  EXPECT_TRUE(ReadBytes(Backup(L"large.bin")) == old);
}

TEST_F(BackupRunTest, ARecordHeldByAnotherProcessSurvivesTheRun) {
  clScopedOverride<uint64_t> part(SplitPartSize, kMiB);
  MakeFile(L"big.bin", Pattern(2 * kMiB + 1, 8));
  ASSERT_EQ(Run({FolderItem(L"")}), 0);
  std::wstring recordFile = DriveRoot(target_) + L"ORVU\\Kelvora.Orvu.Split";
  std::string recordBefore = ReadBytes(recordFile);
  ASSERT_EQ(recordBefore.size(), sizeof(clSplitEntry));
  std::string oldBig = ReadBytes(Backup(L"big.bin"));
  MakeFile(L"big.bin", Pattern(3 * kMiB + 1, 9));
  MakeFile(L"small.txt", "small");
  MakeFile(L"other.bin", Pattern(kMiB + 7, 10));
  {
    clFileHolder holder(recordFile);
    ASSERT_TRUE(holder.Holding);
    ASSERT_EQ(Run({FolderItem(L"")}), 0);
  }
  // The split files cannot be recorded, so they fail; the others are backed up.
  EXPECT_EQ(context_.Lines.size(), 2u);
  EXPECT_TRUE(HasLine(FailureStart(L"Backup File", Source(L"big.bin"), ERROR_SHARING_VIOLATION)));
  EXPECT_TRUE(HasLine(FailureStart(L"Backup File", Source(L"other.bin"), ERROR_SHARING_VIOLATION)));
  EXPECT_EQ(ReadBytes(Backup(L"small.txt")), "small");
  EXPECT_TRUE(ReadBytes(Backup(L"big.bin")) == oldBig);
  EXPECT_FALSE(Exists(Backup(L"other.bin")));
  EXPECT_TRUE(ReadBytes(recordFile) == recordBefore);
}

TEST_F(BackupRunTest, ScanFailuresAreLoggedAndTheRunGoesOn) {
  MakeFolder(L"Data");
  MakeFile(L"Data\\ok.txt", "ok");
  // A folder chain whose paths grow past what the run can build.
  std::wstring deep = L"Data";
  std::wstring component(200, L'd');
  for (int i = 0; i < 6; ++i) {
    deep += L"\\" + component;
    ASSERT_TRUE(CreateDirectoryW(Source(deep).c_str(), nullptr)) << GetLastError();
  }
  ASSERT_EQ(Run({FolderItem(L"Data"), FolderItem(L"Missing")}), 0);
  EXPECT_EQ(ReadBytes(Backup(L"Data\\ok.txt")), "ok");
  EXPECT_TRUE(HasLine(FailureStart(L"Search Folder", Source(L"Missing"), ERROR_PATH_NOT_FOUND) + L" -"));
  EXPECT_TRUE(HasLine(FailureStart(L"Search Folder", Source(deep), ERROR_FILENAME_EXCED_RANGE)));
  EXPECT_EQ(context_.Step->Failed, static_cast<int>(context_.Lines.size()));
}

TEST_F(BackupRunTest, TheTargetDriveAndExcludedDrivesAreNeverScanned) {
  MakeFile(L"source.txt", "source");
  ASSERT_TRUE(WriteBytes(DriveRoot(target_) + L"target.txt", "target"));
  // A drive that the source filter no longer offers is skipped, mapped or not.
  context_.ExcludedDrives = {source_, 'W'};
  ASSERT_EQ(Run({FolderItem(L""), L"W:\\*"}), 0);
  EXPECT_EQ(context_.Step->Found, 0);
  context_.ExcludedDrives.clear();
  std::wstring targetItem = DriveRoot(target_) + L"*";
  targetItem[0] = static_cast<wchar_t>(towlower(targetItem[0]));  // in any letter case
  ASSERT_EQ(Run({targetItem, DriveRoot(target_) + L"target.txt", L"\\\\server\\share\\*", L"", FolderItem(L"")}), 0);
  EXPECT_EQ(context_.Step->Found, 1);
  EXPECT_EQ(Listing(DriveRoot(target_) + L"ORVU"), std::vector<std::wstring>{std::wstring(1, static_cast<wchar_t>(source_))});
  EXPECT_EQ(ReadBytes(Backup(L"source.txt")), "source");
}

TEST(BackupFinish, EndsTheRunByItsResult) {
  struct Case {
    int result, failed;
    std::vector<std::string> calls;
  } cases[] = {
      {0, 0, {"HideCurrentFile", "CloseProcessForm", "SaveLastBackupTime", "ShowFinished 1", "ActivateQuickLaunchPage",
              "EndBusy"}},
      {0, 3, {"HideCurrentFile", "CloseProcessForm", "SaveLastBackupTime", "ShowFinishedWithFailures 3",
              "EnterCloseMode"}},
      {kBackupCancelled, 0, {"HideCurrentFile", "ActivateQuickLaunchPage", "RestoreFromTray", "EndBusy"}},
      {kBackupNoMemory, 0, {"HideCurrentFile", "RestoreFromTray", "ShowErrorMessage 20031", "ActivateFilesBackupPage",
                            "EndBusy"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    clTestBackupContext context;
    context.AfterBackup = 1;
    context.Step = new clFileBackupStep(&context);
    context.Step->Failed = c.failed;
    FinishFileBackup(context, c.result);
    EXPECT_EQ(context.Calls, c.calls);
    EXPECT_EQ(context.Step, nullptr);
  }
}

TEST(BackupCancel, OnlyYesCancelsTheRun) {
  clTestBackupContext no;
  OnCancelBackupClick(no);
  EXPECT_FALSE(no.Cancelled);
  EXPECT_EQ(no.Calls, std::vector<std::string>{"AskYesNo 20347"});
  clTestBackupContext yes;
  yes.Answer = true;
  OnCancelBackupClick(yes);
  EXPECT_TRUE(yes.Cancelled);
  EXPECT_EQ(yes.Calls, (std::vector<std::string>{"AskYesNo 20347", "DisableProcessButtons"}));
}

TEST(BackupFailureLine, CarriesTheCodeAndTheSystemTextWithoutItsLineEnd) {
  EXPECT_EQ(FailureLine(L"Backup File", L"C:\\a.txt", 0), L"Backup File [C:\\a.txt] fail");
  std::wstring line = FailureLine(L"Search Folder", L"C:\\Data", 2);
  std::wstring start = L"Search Folder [C:\\Data] fail(2) -";
  ASSERT_GT(line.size(), start.size());
  EXPECT_EQ(line.substr(0, start.size()), start);
  EXPECT_NE(line.back(), L'\n');
  EXPECT_NE(line.back(), L'\r');
  EXPECT_EQ(FailureLine(L"Create Folder", L"X:\\ORVU\\C\\", 0x7FFFFFF0), L"Create Folder [X:\\ORVU\\C\\] fail(2147483632)");
}

namespace {

// An unplugged disk: once the given number of renames has gone through, every call
// that changes the target fails, as it does when the disk is gone; nothing that the
// run does afterwards (undoing, deleting its temporary files) reaches the disk.
int renamesBeforeUnplug = 0;
bool unplugged = false;
BOOL WINAPI MoveUntilUnplugged(LPCWSTR from, LPCWSTR to) {
  if (unplugged || renamesBeforeUnplug-- <= 0) {
    unplugged = true;
    SetLastError(ERROR_DEVICE_NOT_CONNECTED);
    return FALSE;
  }
  return ::MoveFileW(from, to);
}
DWORD DeleteUnlessUnplugged(const wchar_t* path) { return unplugged ? ERROR_DEVICE_NOT_CONNECTED : DeleteFileForceW(path); }
BOOL WINAPI MoveExUnlessUnplugged(LPCSTR from, LPCSTR to, DWORD flags) {
  if (unplugged) {
    SetLastError(ERROR_DEVICE_NOT_CONNECTED);
    return FALSE;
  }
  return ::MoveFileExA(from, to, flags);
}

}  // namespace

// A disk unplugged between any two renames of a split file's commit (same size, new
// content and time), then a "changed only" run: the backup ends whole and equal to the
// source, whatever the cut left.
TEST_F(BackupRunTest, ACommitCutBetweenPartMovesIsRepairedByTheNextChangedOnlyRun) {
  clScopedOverride<uint64_t> part(SplitPartSize, kMiB);
  context_.BackupType = 1;
  // Three parts replace three; then four replace three (a part more) and two replace
  // three (a part retired). Each commit does at most nine renames.
  struct Case {
    size_t oldSize, newSize;
  } cases[] = {{3 * kMiB, 3 * kMiB}, {3 * kMiB, 3 * kMiB + 7}, {3 * kMiB, 2 * kMiB - 3}};
  for (const Case& c : cases) {
    for (int cut = 0; cut <= 9; ++cut) {
      SCOPED_TRACE(std::to_string(c.newSize) + " cut after " + std::to_string(cut));
      EmptyDrive(target_);
      std::string old = Pattern(c.oldSize, 11), fresh = Pattern(c.newSize, 12);
      MakeFile(L"big.bin", old);
      ASSERT_EQ(Run({Item(L"big.bin")}), 0);
      MakeFile(L"big.bin", fresh);
      ASSERT_TRUE(SetLastWriteTime(Source(L"big.bin"), AddSeconds(LastWriteTime(Source(L"big.bin")), 3600)));
      {
        renamesBeforeUnplug = cut;
        unplugged = false;
        clScopedOverride<decltype(FileBackupApi.MoveFileW)> move(FileBackupApi.MoveFileW, MoveUntilUnplugged);
        clScopedOverride<decltype(FileBackupApi.DeleteFileForceW)> remove(FileBackupApi.DeleteFileForceW,
                                                                         DeleteUnlessUnplugged);
        clScopedOverride<decltype(FileBackupApi.MoveFileExA)> moveRecord(FileBackupApi.MoveFileExA,
                                                                       MoveExUnlessUnplugged);
        ASSERT_EQ(Run({Item(L"big.bin")}), 0);
      }
      unplugged = false;
      record_.LoadSplitRecord(target_);
      ASSERT_EQ(Run({Item(L"big.bin")}), 0);
      EXPECT_TRUE(context_.Lines.empty());
      std::string joined = ReadBytes(Backup(L"big.bin"));
      for (int k = 1; Exists(Backup(L"big.bin") + SplitPartPath(L"", k)); ++k) {
        joined += ReadBytes(Backup(L"big.bin") + SplitPartPath(L"", k));
      }
      EXPECT_TRUE(joined == fresh);
      clFileSplitRecord check;
      check.LoadSplitRecord(target_);
      int index = check.FindEntryByPath(Backup(L"big.bin").c_str(), kSplitKindParts);
      ASSERT_GE(index, 0);
      EXPECT_EQ(check.Entry(index).SizeLow, c.newSize);
      // The temporary files of the cut run are gone too.
      EXPECT_FALSE(Exists(DriveRoot(target_) + L"ORVU\\Kelvora.Orvu.Temp"));
    }
  }
  // A part that went missing or came short otherwise is noticed as well, though the
  // first part and the record are as they were.
  for (bool remove : {true, false}) {
    SCOPED_TRACE(remove ? "missing part" : "short part");
    std::wstring second = Backup(L"big.bin") + SplitPartPath(L"", 1);
    if (remove) {
      ASSERT_TRUE(DeleteFileW(second.c_str()));
    } else {
      ASSERT_TRUE(WriteBytes(second, "short"));
    }
    ASSERT_EQ(Run({Item(L"big.bin")}), 0);
    EXPECT_EQ(context_.Copies.size(), 1u);
    EXPECT_TRUE(ReadBytes(Backup(L"big.bin")) + ReadBytes(second) == Pattern(2 * kMiB - 3, 12));
  }
}

namespace {

// Records which files were flushed and refuses to rename in one that was not.
std::set<HANDLE> openForWrite;
std::map<HANDLE, std::wstring> handlePaths;
std::set<std::wstring> flushedPaths;
int renamedUnflushed = 0;
HANDLE CreateNoting(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                    DWORD flags, HANDLE templateFile) {
  HANDLE handle = ApiCreateFileW(name, access, share, security, disposition, flags, templateFile);
  if (handle != INVALID_HANDLE_VALUE) handlePaths[handle] = name;
  return handle;
}
BOOL WINAPI FlushNoting(HANDLE file) {
  flushedPaths.insert(handlePaths[file]);
  return ::FlushFileBuffers(file);
}
BOOL WINAPI MoveChecking(LPCWSTR from, LPCWSTR to) {
  std::wstring source = from;
  bool isNewCopy = source.find(L"Kelvora.Orvu.Temp") != std::wstring::npos;
  if (isNewCopy && !flushedPaths.count(source)) ++renamedUnflushed;
  return ::MoveFileW(from, to);
}

}  // namespace

TEST_F(BackupRunTest, EveryNewFileIsOnTheDiskBeforeItIsRenamedIn) {
  clScopedOverride<uint64_t> part(SplitPartSize, kMiB);
  MakeFile(L"big.bin", Pattern(3 * kMiB, 13));
  MakeFile(L"medium.bin", Pattern(kMiB, 14));
  MakeFile(L"small.txt", "small");
  ASSERT_EQ(Run({FolderItem(L"")}), 0);
  MakeFile(L"big.bin", Pattern(3 * kMiB, 15));
  MakeFile(L"medium.bin", Pattern(kMiB, 16));
  MakeFile(L"small.txt", "smaller");
  flushedPaths.clear();
  renamedUnflushed = 0;
  clFileCallCounter counter;
  clScopedOverride<decltype(FileBackupApi.CreateFileW)> create(FileBackupApi.CreateFileW, CreateNoting);
  clScopedOverride<decltype(FileBackupApi.FlushFileBuffers)> flush(FileBackupApi.FlushFileBuffers, FlushNoting);
  clScopedOverride<decltype(FileBackupApi.MoveFileW)> move(FileBackupApi.MoveFileW, MoveChecking);
  ASSERT_EQ(Run({FolderItem(L"")}), 0);
  EXPECT_TRUE(context_.Lines.empty());
  EXPECT_EQ(flushedPaths.size(), 5u);  // three parts, the medium file and the small file
  EXPECT_EQ(renamedUnflushed, 0);
  EXPECT_EQ(ReadBytes(Backup(L"small.txt")), "smaller");
}

// A killed run leaves its new copies and the old files it had moved aside in the
// temporary folder; the next run empties it, and the record never counts them as
// backed-up files.
TEST_F(BackupRunTest, TemporaryFilesOfAKilledRunAreGoneAfterTheNextRunAndNeverListed) {
  MakeFile(L"large.bin", Pattern(3 * kMiB, 17));
  MakeFile(L"small.txt", "small");
  ASSERT_EQ(Run({FolderItem(L"")}), 0);
  MakeFile(L"large.bin", Pattern(3 * kMiB, 18));
  {
    // The disk goes at the first rename: the new copy stays in the temporary folder.
    renamesBeforeUnplug = 0;
    unplugged = false;
    clScopedOverride<decltype(FileBackupApi.MoveFileW)> move(FileBackupApi.MoveFileW, MoveUntilUnplugged);
    clScopedOverride<decltype(FileBackupApi.DeleteFileForceW)> remove(FileBackupApi.DeleteFileForceW,
                                                                     DeleteUnlessUnplugged);
    ASSERT_EQ(Run({FolderItem(L"")}), 0);
  }
  unplugged = false;
  std::wstring root = DriveRoot(target_) + L"ORVU";
  std::vector<std::wstring> left = TreeBelow(root);
  std::vector<std::wstring> temporary;
  for (const std::wstring& name : left) {
    if (name.compare(0, 18, L"Kelvora.Orvu.Temp\\") == 0) temporary.push_back(name);
  }
  ASSERT_FALSE(temporary.empty());
  for (const std::wstring& name : temporary) EXPECT_TRUE(record_.IsHiddenBackupFile((root + L"\\" + name).c_str()));
  EXPECT_TRUE(record_.IsHiddenBackupFile((root + L"\\Kelvora.Orvu.Temp").c_str()));
  // What the killed run left beside the record: its new copy.
  ASSERT_TRUE(WriteBytes(root + L"\\Kelvora.Orvu.Split.new", std::string(2063, 'x')));

  ASSERT_EQ(Run({Item(L"small.txt")}), 0);
  EXPECT_EQ(TreeBelow(root), (std::vector<std::wstring>{std::wstring(1, static_cast<wchar_t>(source_)) + L"\\large.bin",
                                                         std::wstring(1, static_cast<wchar_t>(source_)) + L"\\small.txt"}));
}

TEST_F(BackupRunTest, ASourceFileNamedLikeAPartFailsAndTheSplitBackupStays) {
  clScopedOverride<uint64_t> part(SplitPartSize, kMiB);
  std::string big = Pattern(kMiB + 5, 19);  // two parts
  MakeFile(L"big.bin", big);
  MakeFile(L"big.bin.split01", "not a part");
  MakeFile(L"big.bin.split02", "beyond the parts");
  MakeFile(L"other.split01", "no such file beside it");
  // In every listing order: the part-named file before and after the split file.
  for (const std::vector<std::wstring>& selection :
       {std::vector<std::wstring>{FolderItem(L"")},
        std::vector<std::wstring>{Item(L"big.bin.split01"), Item(L"big.bin"), Item(L"big.bin.split02"),
                                  Item(L"other.split01")}}) {
    EmptyDrive(target_);
    record_.LoadSplitRecord(target_);
    ASSERT_EQ(Run(selection), 0);
    ASSERT_EQ(context_.Lines.size(), 1u);
    EXPECT_TRUE(HasLine(FailureStart(L"Backup File", Source(L"big.bin.split01"), ERROR_ALREADY_EXISTS)));
    EXPECT_TRUE(ReadBytes(Backup(L"big.bin")) + ReadBytes(Backup(L"big.bin.split01")) == big);
    EXPECT_EQ(ReadBytes(Backup(L"big.bin.split02")), "beyond the parts");
    EXPECT_EQ(ReadBytes(Backup(L"other.split01")), "no such file beside it");
  }
  // The recorded split backup stays when only the part-named file is selected.
  ASSERT_EQ(Run({Item(L"big.bin.split01")}), 0);
  EXPECT_EQ(context_.Lines.size(), 1u);
  EXPECT_TRUE(ReadBytes(Backup(L"big.bin")) + ReadBytes(Backup(L"big.bin.split01")) == big);
}

TEST_F(BackupRunTest, HostileRecordEntriesEndTheRunAtOnceAndAreLoggedOnce) {
  std::wstring recordFile = DriveRoot(target_) + L"ORVU\\Kelvora.Orvu.Split";
  CreateDirectoryW((DriveRoot(target_) + L"ORVU").c_str(), nullptr);
  auto entry = [&](const std::wstring& name, int32_t parts, uint64_t size, uint8_t kind) {
    clSplitEntry e = {};
    wcsncpy(e.Name, (std::wstring(1, static_cast<wchar_t>(source_)) + L"\\" + name).c_str(), kSplitEntryNameCapacity);
    e.PartCount = parts;
    e.SizeLow = static_cast<uint32_t>(size);
    e.SizeHigh = static_cast<uint32_t>(size >> 32);
    e.Kind = kind;
    return std::string(reinterpret_cast<const char*>(&e), sizeof(e));
  };
  constexpr uint64_t kGiB = 1073741824ull;
  // A consistent huge count, a huge zip count, and the largest valid count of a file
  // whose backup has only its first part.
  ASSERT_TRUE(WriteBytes(recordFile, entry(L"huge.bin", 2000000000, 4000000000ull * kGiB, 0) +
                                         entry(L"a.zip", 2000000000, 100, 1) +
                                         entry(L"most.bin", 100, 199 * kGiB, 0)));
  MakeFile(L"huge.bin", "h");
  MakeFile(L"a.zip", "z");
  MakeFile(L"most.bin", "m");
  ASSERT_TRUE(CreateDirectoryW(Backup(L"").c_str(), nullptr));
  ASSERT_TRUE(WriteBytes(Backup(L"most.bin"), "old first part"));
  ASSERT_TRUE(WriteBytes(Backup(L"most.bin.split01"), "old second part"));
  clFileCallCounter counter;
  ASSERT_EQ(Run({FolderItem(L"")}), 0);
  // One line for the record, none for the files.
  ASSERT_EQ(context_.Lines.size(), 1u);
  std::wstring recordPath = recordFile;
  EXPECT_TRUE(HasLine(FailureStart(L"Backup File", recordPath, ERROR_FILE_CORRUPT)));
  EXPECT_EQ(ReadBytes(Backup(L"huge.bin")), "h");
  EXPECT_EQ(ReadBytes(Backup(L"most.bin")), "m");
  EXPECT_FALSE(Exists(Backup(L"most.bin.split01")));
  // The old parts are looked for up to the first that is not there.
  EXPECT_LE(counter.Total(), 60);
}

TEST_F(BackupRunTest, OverlappingSelectionsTakeEachFileOnce) {
  MakeFolder(L"d1");
  MakeFolder(L"d1\\sub");
  MakeFile(L"d1\\a.txt", "a");
  MakeFile(L"d1\\sub\\b.txt", "b");
  MakeFile(L"d1\\sub\\c.txt", "c");
  struct Case {
    const char* what;
    std::vector<std::wstring> items;
  } cases[] = {
      {"folder, then a folder in it", {FolderItem(L"d1"), FolderItem(L"d1\\sub")}},
      {"folder in it first", {FolderItem(L"d1\\sub"), FolderItem(L"d1")}},
      {"folder, then a file in it", {FolderItem(L"d1"), Item(L"d1\\sub\\b.txt")}},
      {"file first", {Item(L"d1\\sub\\b.txt"), Item(L"d1\\a.txt"), FolderItem(L"d1")}},
      {"the drive and everything twice", {FolderItem(L""), FolderItem(L"d1"), Item(L"d1\\a.txt"), FolderItem(L"")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EmptyDrive(target_);
    ASSERT_EQ(Run(c.items), 0);
    EXPECT_TRUE(context_.Lines.empty());
    EXPECT_EQ(context_.Step->Found, 3);
    EXPECT_EQ(context_.Step->Processed, 3);
    EXPECT_EQ(context_.Step->StepTotal, 3u);
    std::vector<std::wstring> copies = context_.Copies;
    std::sort(copies.begin(), copies.end());
    EXPECT_EQ(copies, (std::vector<std::wstring>{Backup(L"d1\\a.txt"), Backup(L"d1\\sub\\b.txt"),
                                                 Backup(L"d1\\sub\\c.txt")}));
  }
}

// Where the target keeps access lists, the backup root gets the Users group's grant
// once per run and no file or folder gets one; where it does not, no grant is asked.
TEST_F(BackupRunTest, UsersAreGrantedOnceOnTheBackupRootOnlyWhereAccessListsAreKept) {
  for (int i = 0; i < 20; ++i) MakeFile(L"f" + std::to_wstring(i) + L".txt", "x");
  MakeFolder(L"sub");
  MakeFile(L"sub\\g.txt", "g");
  for (const char* fileSystem : {"NTFS", "FAT32", "exFAT"}) {
    SCOPED_TRACE(fileSystem);
    EmptyDrive(target_);
    clScopedVolume volume(fileSystem);
    clFileCallCounter counter;
    ASSERT_EQ(Run({FolderItem(L"")}), 0);
    EXPECT_EQ(context_.Step->Processed, 21);
    EXPECT_EQ(counter.Count("GrantUsersInheritedAccessA"), std::string(fileSystem) == "NTFS" ? 1 : 0);
    EXPECT_EQ(counter.Count("GetVolumeInformationA"), 1);
    // A new small file: its source opened and read, its copy made, written, timed, closed.
    EXPECT_EQ(counter.Count("CreateFileW"), 2 * 21);
    EXPECT_EQ(counter.Count("MoveFileW"), 0);
  }
}
