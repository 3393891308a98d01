/*
 * Checks what DeleteSelectedBackupFiles removes from the backup folder and from the record of
 * split files. Put and PutSplit lay out files on the two test drives, Delete hands a selection to
 * the code under test, and the tests then compare the files left, the saved record and the order
 * of the calls noted in context_.Calls. Refused deletions are produced by swapping functions in
 * FileBackupApi for the length of a scope.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/Clsystemapi.h"
#include "common/Fileutil.h"
#include "common/Sysapiutil.h"
#include "main/backup/Backupdeletefun.h"
#include "main/backup/Clfilebackupapi.h"
#include "main/backup/Clfilesplitrecord.h"
#include "main/backup/Filebackupfun.h"
#include "tests/backup/Backuptestsupport.h"
#include "tests/backup/Twodrivetest.h"

namespace {

constexpr uint64_t kMiB = 1048576;

// Deletes through the file-call table fail for names that end like this.
std::wstring refusedEnding;
// Stands in for the table's DeleteFileForceW. With the ending ".split02" it refuses
// "video.img.split02" and passes other names to the real function; an empty ending refuses
// nothing. The size test keeps the start position of compare from going below zero for short
// names.
DWORD RefusingDelete(const wchar_t* path) {
  std::wstring name = path;
  if (!refusedEnding.empty() && name.size() >= refusedEnding.size() &&
      name.compare(name.size() - refusedEnding.size(), refusedEnding.size(), refusedEnding) == 0) {
    return ERROR_SHARING_VIOLATION;
  }
  return DeleteFileForceW(path);
}
// Shell deletes that delete nothing and answer as told.
bool shellAnswer = false;
bool IdleShellDelete(const wchar_t*, bool) { return shellAnswer; }

// Root and Backup build the paths: for the target letter T, Backup(L"C\\a.txt") is
// T:\ORVU\C\a.txt.
class BackupDeleteTest : public clTwoDriveTest {
 protected:
  std::wstring Root(char letter) { return std::wstring(1, static_cast<wchar_t>(letter)) + L":\\ORVU"; }
  std::wstring Backup(const std::wstring& rest) { return Root(target_) + L"\\" + rest; }
  void Put(const std::wstring& path, const std::string& bytes) {
    ForceFolderW(path.substr(0, path.rfind(L'\\')).c_str());
    // A failed ASSERT in a helper leaves only the helper; the test goes on with the failure
    // recorded.
    ASSERT_TRUE(WriteBytes(path, bytes));
  }
  // A split backup in parts of one byte, recorded on its drive.
  void PutSplit(const std::wstring& path, int parts) {
    // Part 0 carries the plain name: three parts of video.img are video.img, video.img.split01 and
    // video.img.split02.
    for (int k = 0; k < parts; ++k) Put(SplitPartPath(path, k), "p");
    clFileSplitRecord record;
    // Loading first keeps the entries of earlier calls, as several tests record more than one
    // split file on the same drive.
    record.LoadSplitRecord(static_cast<char>(path[0]));
    ASSERT_TRUE(record.SetEntry(path.c_str(), parts, static_cast<uint32_t>(parts), 0, kSplitKindParts));
  }
  // The names in the record of the drive, as saved.
  std::vector<std::wstring> Recorded(char letter) {
    // A fresh object reads the record back from the drive, so the result shows what was saved and
    // not what record_ holds in memory. Sorting makes the comparison independent of the order of
    // entries.
    clFileSplitRecord record;
    record.LoadSplitRecord(letter);
    std::vector<std::wstring> names;
    for (int i = 0; i < record.Count(); ++i) names.push_back(record.Entry(i).Name);
    std::sort(names.begin(), names.end());
    return names;
  }
  void Delete(std::vector<std::wstring> items) {
    // Cleared so that a test with several deletions sees only the calls of the latest one.
    context_.Calls.clear();
    context_.TargetSelection = std::move(items);
    // PutSplit writes through a record object of its own, so record_ must be loaded again here to
    // know those entries.
    record_.LoadSplitRecord(target_);
    DeleteSelectedBackupFiles(context_);
  }

  // One-byte parts let a few bytes stand for a split file; the old size returns when the fixture
  // is destroyed.
  clScopedOverride<uint64_t> partSize_{SplitPartSize, 1};
};

}  // namespace

TEST_F(BackupDeleteTest, ASplitFileGoesWithAllItsPartsAndItsEntry) {
  PutSplit(Backup(L"C\\Data\\video.img"), 3);
  PutSplit(Backup(L"C\\Data\\other.img"), 2);
  Put(Backup(L"C\\Data\\plain.txt"), "plain");
  // Looks like a part of plain.txt but has no entry in the record, so it must outlive the deletion
  // of plain.txt: the name alone does not make a file a part.
  Put(Backup(L"C\\Data\\plain.txt.split01"), "a file of its own");

  Delete({Backup(L"C\\Data\\video.img"), Backup(L"C\\Data\\plain.txt")});
  EXPECT_EQ(context_.Calls, (std::vector<std::string>{"RefreshTargetTree", "BeginBusy", "ConfirmDelete",
                                                      "ShowTargetPlaceholder", "OnTargetChanged", "EndBusy"}));
  EXPECT_TRUE(context_.TargetSelection.empty());
  for (const wchar_t* gone : {L"video.img", L"video.img.split01", L"video.img.split02", L"plain.txt"}) {
    EXPECT_FALSE(Exists(Backup(L"C\\Data\\") + gone));
  }
  EXPECT_TRUE(Exists(Backup(L"C\\Data\\other.img.split01")));
  EXPECT_TRUE(Exists(Backup(L"C\\Data\\plain.txt.split01")));
  EXPECT_EQ(Recorded(target_), std::vector<std::wstring>{L"C\\Data\\other.img"});
}

TEST_F(BackupDeleteTest, AFolderGoesWithEverythingBelowItAndItsEntries) {
  PutSplit(Backup(L"C\\Data\\video.img"), 2);
  PutSplit(Backup(L"C\\Data\\Sub\\b.bin"), 2);
  // "C\Database" begins with the same characters as "C\Data". Its entry must stay, which a
  // comparison without the closing backslash would get wrong.
  PutSplit(Backup(L"C\\Database\\c.bin"), 2);

  Delete({Backup(L"C\\Data\\*")});
  // A ticked folder arrives as "...\Data\*" and stands in the delete list as "...\Data\", without
  // the star.
  EXPECT_EQ(context_.DeleteList, std::vector<std::wstring>{Backup(L"C\\Data\\")});
  EXPECT_FALSE(Exists(Backup(L"C\\Data")));
  EXPECT_TRUE(Exists(Backup(L"C\\Database\\c.bin.split01")));
  EXPECT_EQ(Recorded(target_), std::vector<std::wstring>{L"C\\Database\\c.bin"});
}

TEST_F(BackupDeleteTest, UntickedItemsAndARefusedConfirmationKeepTheirFiles) {
  Put(Backup(L"C\\a.txt"), "a");
  Put(Backup(L"C\\b.txt"), "b");
  Put(Backup(L"C\\c.txt"), "c");
  // The flags go by position in the selection, so only the second item, b.txt, is unticked and
  // kept.
  context_.Unticked = {false, true, false};
  Delete({Backup(L"C\\a.txt"), Backup(L"C\\b.txt"), Backup(L"C\\c.txt")});
  EXPECT_FALSE(Exists(Backup(L"C\\a.txt")));
  EXPECT_TRUE(Exists(Backup(L"C\\b.txt")));
  EXPECT_FALSE(Exists(Backup(L"C\\c.txt")));

  // b.txt is now the first and only item and no longer unticked, so the refused confirmation alone
  // must keep it.
  context_.Confirm = false;
  Delete({Backup(L"C\\b.txt")});
  EXPECT_EQ(context_.Calls, (std::vector<std::string>{"RefreshTargetTree", "BeginBusy", "ConfirmDelete", "EndBusy"}));
  EXPECT_TRUE(Exists(Backup(L"C\\b.txt")));
}

TEST_F(BackupDeleteTest, NothingTickedDoesNothingAtAll) {
  Delete({});
  EXPECT_EQ(context_.Calls, std::vector<std::string>{"RefreshTargetTree"});
  Put(Backup(L"C\\a.txt"), "a");
  // With no target drive chosen even a filled selection stops after the tree refresh, before the
  // busy state and the question.
  context_.TargetLetter = 0;
  Delete({Backup(L"C\\a.txt")});
  EXPECT_EQ(context_.Calls, std::vector<std::string>{"RefreshTargetTree"});
  EXPECT_TRUE(Exists(Backup(L"C\\a.txt")));
}

// A selection left from another drive, or a path that climbs out of the backup root,
// deletes nothing and leaves every record as it was.
TEST_F(BackupDeleteTest, PathsOutsideTheTargetsBackupRootAreRefused) {
  PutSplit(Backup(L"C\\Data\\video.img"), 2);
  PutSplit(Root(source_) + L"\\C\\Data\\video.img", 2);
  Put(std::wstring(1, static_cast<wchar_t>(target_)) + L":\\Other\\x.txt", "not a backup");
  std::wstring otherDrive = Root(source_) + L"\\C\\Data\\video.img";
  std::wstring outside = std::wstring(1, static_cast<wchar_t>(target_)) + L":\\Other\\x.txt";
  std::wstring climbing = Backup(L"..\\Other\\x.txt");
  std::wstring climbingFolder = Backup(L"C\\..\\..\\Other\\*");

  Delete({otherDrive, outside, climbing, climbingFolder, Root(source_) + L"\\C\\*"});
  EXPECT_TRUE(Exists(otherDrive));
  EXPECT_TRUE(Exists(otherDrive + L".split01"));
  EXPECT_TRUE(Exists(outside));
  EXPECT_EQ(Recorded(target_), std::vector<std::wstring>{L"C\\Data\\video.img"});
  EXPECT_EQ(Recorded(source_), std::vector<std::wstring>{L"C\\Data\\video.img"});
}

// The record forgets a split file only when the file and all its parts are gone, and
// the files below a folder only when the folder is gone, whatever the shell answered.
TEST_F(BackupDeleteTest, WhatCannotBeDeletedKeepsItsEntries) {
  PutSplit(Backup(L"C\\Data\\video.img"), 3);
  PutSplit(Backup(L"C\\Keep\\b.bin"), 2);
  // The files are not laid out again between the passes: the second one works on what the first
  // has left, and the entries must survive both.
  for (bool answer : {false, true}) {
    SCOPED_TRACE(answer ? "the shell says it deleted the folder" : "the shell fails");
    refusedEnding = L".split02";
    shellAnswer = answer;
    {
      // The inner block limits the two replacements to this one deletion; the real functions are
      // back before the checks.
      clScopedOverride<decltype(FileBackupApi.DeleteFileForceW)> deletes(FileBackupApi.DeleteFileForceW,
                                                                        RefusingDelete);
      clScopedOverride<decltype(FileBackupApi.ShellDeleteFileW)> shell(FileBackupApi.ShellDeleteFileW,
                                                                      IdleShellDelete);
      Delete({Backup(L"C\\Data\\video.img"), Backup(L"C\\Keep\\*")});
    }
    // The ending is a global, so it is cleared to keep it from refusing deletions later on.
    refusedEnding.clear();
    EXPECT_TRUE(Exists(Backup(L"C\\Data\\video.img.split02")));
    EXPECT_TRUE(Exists(Backup(L"C\\Keep\\b.bin.split01")));
    EXPECT_EQ(Recorded(target_), (std::vector<std::wstring>{L"C\\Data\\video.img", L"C\\Keep\\b.bin"}));
  }
}

TEST_F(BackupDeleteTest, TheBackupRootItselfMayBeDeleted) {
  PutSplit(Backup(L"C\\Data\\video.img"), 2);
  Delete({Root(target_) + L"\\*"});
  // The backup root is accepted as an item of its own: T:\ORVU\* is listed as T:\ORVU\, and the
  // folder itself must go, not just its contents.
  EXPECT_EQ(context_.DeleteList, std::vector<std::wstring>{Root(target_) + L"\\"});
  EXPECT_FALSE(Exists(Root(target_)));
}
