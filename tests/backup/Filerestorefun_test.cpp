/*
 * Runs the file restore from start to finish on two real test drives: a backup tree is laid out on
 * one, RunFileRestore or StartFileRestore is called, and the files on the other are read back. The
 * recording context holds what a run leaves behind, such as log lines, copied paths, counters and
 * the names of the user-interface calls, so a test compares both the disk and the conversation
 * with the user. Faults come in through overrides of the file-call table, which have to be in
 * place before the run and last only for their scope. The path functions at the end are tested on
 * plain strings and need no drive.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/Clsystemapi.h"
#include "common/Fileutil.h"
#include "common/Sysapiutil.h"
#include "main/backup/Clfilebackupapi.h"
#include "main/backup/Clfilesplitrecord.h"
#include "main/backup/Filebackupfun.h"
#include "main/backup/Filerestorefun.h"
#include "tests/backup/Backuptestsupport.h"
#include "tests/backup/Filecalls.h"
#include "tests/backup/Twodrivetest.h"

namespace {

// Serves both as the split part size during these tests and as the unit for file sizes, so a size
// such as 2 * kMiB + 100 shows at once that it needs three parts.
constexpr uint64_t kMiB = 1048576;

// Each byte depends on its offset, so parts joined in the wrong order or a chunk written twice
// make the comparison fail. With seed 'a' (97), offset 0 gives 97 and offset 1048576 gives 97 +
// 256 + 149, which wraps to 246, so the second part does not begin like the first.
std::string Pattern(size_t size, char seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i / 4096 + i % 251);
  return bytes;
}

bool SameTime(FILETIME a, FILETIME b) { return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime; }

// The raw descriptor (owner, group, access list) that the system reports for a path.
std::string SecurityBytes(const std::wstring& path) {
  // The system access list is left out because reading it needs a privilege that an ordinary test
  // run lacks.
  constexpr SECURITY_INFORMATION kWhat = OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION |
                                         DACL_SECURITY_INFORMATION;
  DWORD needed = 0;
  GetFileSecurityW(path.c_str(), kWhat, nullptr, 0, &needed);
  std::string bytes(needed, '\0');
  if (needed == 0 || !GetFileSecurityW(path.c_str(), kWhat, &bytes[0], needed, &needed)) return "<none>";
  return bytes;
}

// Access lists given through the file-call table, with the path they went to.
std::vector<std::pair<std::wstring, std::string>> accessGiven;
// Chooses whether RecordingSetFileSecurity passes the call on or refuses it. It is a global that
// no fixture resets, so a test using it sets it before each run.
BOOL accessAnswer = TRUE;
// Stands in for SetFileSecurityW in the table. The bytes are copied from one block of memory,
// which gives the whole descriptor only when it is self-relative, the form in which
// GetFileSecurityW returns it.
BOOL WINAPI RecordingSetFileSecurity(LPCWSTR name, SECURITY_INFORMATION what, PSECURITY_DESCRIPTOR descriptor) {
  DWORD length = GetSecurityDescriptorLength(descriptor);
  accessGiven.emplace_back(name, std::string(static_cast<const char*>(descriptor), length));
  // The call is already recorded at this point, so a test sees the attempt even when it is
  // refused.
  if (!accessAnswer) {
    SetLastError(ERROR_PRIVILEGE_NOT_HELD);
    return FALSE;
  }
  return SetFileSecurityW(name, what, descriptor);
}

// Adds to the two-drive fixture the paths of a backup and its source, helpers that lay out plain
// and split backups, and a restore call that can be repeated within one test.
class RestoreRunTest : public clTwoDriveTest {
 protected:
  void SetUp() override {
    clTwoDriveTest::SetUp();
    context_.TargetPartitionType = 0x0C;
  }

  std::wstring Letter(char c) { return std::wstring(1, static_cast<wchar_t>(c)); }
  std::wstring Root() { return Letter(target_) + L":\\ORVU"; }
  // The backup of the PC path rest, and the PC path itself.
  std::wstring Backup(const std::wstring& rest) { return Root() + L"\\" + Letter(source_) + L"\\" + rest; }
  // Here rest is relative to the drive root and has no leading backslash. The same rest given to
  // Backup names the copy of that file, which is how the tests pair the two sides.
  std::wstring Pc(const std::wstring& rest) { return DriveRoot(source_) + rest; }
  // Creates the parent folders first, so tests can name deep paths directly. A failed ASSERT
  // leaves only this helper; the calling test is marked as failed but goes on.
  void Put(const std::wstring& path, const std::string& bytes) {
    ForceFolderW(path.substr(0, path.rfind(L'\\')).c_str());
    ASSERT_TRUE(WriteBytes(path, bytes)) << std::string(path.begin(), path.end());
  }
  // A split backup of rest in parts of 1 MiB, recorded.
  void PutSplit(const std::wstring& rest, const std::string& bytes) {
    // Rounds up: 2 MiB + 12345 bytes give 3 parts, the last of 12345 bytes. Empty content would
    // give 0 parts and write no file.
    int parts = static_cast<int>((bytes.size() + kMiB - 1) / kMiB);
    // substr stops at the end of the content, so the last part comes out short without a special
    // case.
    for (int k = 0; k < parts; ++k) Put(SplitPartPath(Backup(rest), k), bytes.substr(k * kMiB, kMiB));
    record_.LoadSplitRecord(target_);
    // The size is cut to 32 bits here, so the content must stay below 4 GiB.
    ASSERT_TRUE(record_.SetEntry(Backup(rest).c_str(), parts, static_cast<uint32_t>(bytes.size()), 0, 0));
  }
  // Clears the results of an earlier run, so a test can restore several times and compare each run
  // by itself. Because Cancelled is reset too, a test that wants a cancelled run must set the flag
  // while the run is under way. Calls is not cleared here.
  int Restore(std::vector<std::wstring> items, bool changedOnly = false) {
    context_.Lines.clear();
    context_.Copies.clear();
    context_.Cancelled = false;
    context_.TargetSelection = std::move(items);
    return RunFileRestore(context_, changedOnly);
  }
  // The order in which folders are listed depends on the file system, so tests over a whole tree
  // compare a sorted copy.
  std::vector<std::wstring> SortedLines() {
    std::vector<std::wstring> lines = context_.Lines;
    std::sort(lines.begin(), lines.end());
    return lines;
  }
  std::wstring Line(const wchar_t* word, const std::wstring& path) { return std::wstring(word) + L" [" + path + L"] fail"; }
  // Gives only the beginning of a line, up to the error code, as in "Restore File [path] fail(2)".
  // Callers compare it as a prefix with rfind(..., 0) == 0, so text after the code does not
  // matter.
  std::wstring LineStart(const wchar_t* word, const std::wstring& path, DWORD code) {
    return Line(word, path) + L"(" + std::to_wstring(code) + L")";
  }

  // Lasts as long as the fixture object, and gtest makes a new one for each test. With parts of 1
  // MiB, files of a few MiB are enough to test splitting.
  clScopedOverride<uint64_t> partSize_{SplitPartSize, kMiB};
};

}  // namespace

TEST_F(RestoreRunTest, RestoresFoldersAndFilesWithTheirAttributesAndTimes) {
  Put(Backup(L"Données\\résumé.txt"), "über");
  Put(Backup(L"Données\\Sub\\hidden.txt"), "hidden");
  Put(Backup(L"Données\\readonly.txt"), "readonly");
  // Larger than two parts but without an entry in the record, so it has to be restored as one
  // plain file.
  Put(Backup(L"Données\\large.bin"), Pattern(2 * kMiB + 5, 'a'));
  ForceFolderW(Backup(L"Données\\Empty").c_str());
  // Thirty days back, so a restored file that merely carries the time of its creation cannot pass
  // for one with the backup's time.
  FILETIME old = AddSeconds(LastWriteTime(Backup(L"Données\\résumé.txt")), -86400 * 30);
  ASSERT_TRUE(SetLastWriteTime(Backup(L"Données\\résumé.txt"), old));
  SetFileAttributesW(Backup(L"Données\\Sub\\hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
  SetFileAttributesW(Backup(L"Données\\readonly.txt").c_str(), FILE_ATTRIBUTE_READONLY);

  ASSERT_EQ(Restore({Backup(L"Données\\*")}), 0);
  EXPECT_TRUE(context_.Lines.empty());
  // Only files are counted: résumé.txt, hidden.txt, readonly.txt and large.bin. The folders Sub
  // and Empty add nothing.
  EXPECT_EQ(context_.Step->Found, 4);
  EXPECT_EQ(context_.Step->Processed, 4);
  EXPECT_EQ(ReadBytes(Pc(L"Données\\résumé.txt")), "über");
  EXPECT_EQ(ReadBytes(Pc(L"Données\\large.bin")), Pattern(2 * kMiB + 5, 'a'));
  EXPECT_TRUE(SameTime(LastWriteTime(Pc(L"Données\\résumé.txt")), old));
  EXPECT_EQ(GetFileAttributesW(Pc(L"Données\\Sub\\hidden.txt").c_str()) & FILE_ATTRIBUTE_HIDDEN,
            static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(GetFileAttributesW(Pc(L"Données\\readonly.txt").c_str()) & FILE_ATTRIBUTE_READONLY,
            static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  EXPECT_TRUE(GetFileAttributesW(Pc(L"Données\\Empty").c_str()) & FILE_ATTRIBUTE_DIRECTORY);
  // No temporary file stays in the PC's folders.
  EXPECT_EQ(Listing(Pc(L"Données")),
            (std::vector<std::wstring>{L"Empty", L"Sub", L"large.bin", L"readonly.txt", L"résumé.txt"}));
  // Nothing of the backup changed.
  EXPECT_EQ(ReadBytes(Backup(L"Données\\résumé.txt")), "über");
}

TEST_F(RestoreRunTest, ChangedOnlyCopiesMissingAndChangedFilesAndCountsTheOthers) {
  Put(Backup(L"D\\same.txt"), "same");
  Put(Backup(L"D\\newer.txt"), "backup");
  Put(Backup(L"D\\missing.txt"), "missing");
  Put(Pc(L"D\\same.txt"), "same");
  Put(Pc(L"D\\newer.txt"), "pc!!!!");  // same size, other time
  ASSERT_TRUE(SetLastWriteTime(Pc(L"D\\same.txt"), LastWriteTime(Backup(L"D\\same.txt"))));
  // The PC's file is a minute newer than its backup and is still expected to be overwritten: a
  // different time makes a file changed, in whichever direction it differs.
  ASSERT_TRUE(SetLastWriteTime(Pc(L"D\\newer.txt"), AddSeconds(LastWriteTime(Backup(L"D\\newer.txt")), 60)));

  ASSERT_EQ(Restore({Backup(L"D\\*")}, true), 0);
  std::vector<std::wstring> copies = context_.Copies;
  std::sort(copies.begin(), copies.end());
  EXPECT_EQ(copies, (std::vector<std::wstring>{Pc(L"D\\missing.txt"), Pc(L"D\\newer.txt")}));
  // The unchanged same.txt counts as processed although it is missing from Copies, so the total is
  // 3 and not 2.
  EXPECT_EQ(context_.Step->Processed, 3);
  EXPECT_EQ(ReadBytes(Pc(L"D\\newer.txt")), "backup");
  EXPECT_EQ(ReadBytes(Pc(L"D\\missing.txt")), "missing");
}

// Which folders of the backup root are restored: the drive folders of offered drives and
// what lies below them; everything else is logged once and skipped with all below it.
TEST_F(RestoreRunTest, OnlyFoldersOfOfferedDrivesAreRestoredAndRootFilesAreSkipped) {
  Put(Backup(L"Data\\kept.txt"), "kept");
  Put(Root() + L"\\AB\\C\\x.txt", "two letters");
  Put(Root() + L"\\E\\Data\\x.txt", "excluded drive");
  Put(Root() + L"\\1\\x.txt", "no letter");
  Put(Root() + L"\\notes.txt", "dropped in the root");
  Put(Root() + L"\\.hidden\\x.txt", "dot folder");
  Put(Root() + L"\\Kelvora.Orvu.Split.new", "record copy");
  Put(Root() + L"\\Kelvora.Orvu.Temp\\00000001.tmp", "temporary");
  PutSplit(L"Data\\video.img", Pattern(kMiB + 3, 'v'));
  context_.ExcludedDrives = {'E'};

  ASSERT_EQ(Restore({Root() + L"\\*"}), 0);
  // In sorted order "Restore File" comes before "Restore Folder". AB gives a single line, with
  // none for the folder C or the file below it.
  EXPECT_EQ(SortedLines(), (std::vector<std::wstring>{Line(L"Restore File", Root() + L"\\notes.txt"),
                                                      Line(L"Restore Folder", Root() + L"\\1"),
                                                      Line(L"Restore Folder", Root() + L"\\AB"),
                                                      Line(L"Restore Folder", Root() + L"\\E")}));
  // The record, its copy, the temporary folder, the dot folder and the second part are
  // never found; the files of the skipped folders are (the scan lists before the walk
  // decides), so are kept.txt, video.img and notes.txt.
  EXPECT_EQ(context_.Step->Found, 6);
  EXPECT_EQ(context_.Step->Processed, 2);
  // One for each logged line: the file notes.txt and the folders 1, AB and E. The three files
  // inside those folders are not counted again.
  EXPECT_EQ(context_.Step->Failed, 4);
  EXPECT_EQ(ReadBytes(Pc(L"Data\\kept.txt")), "kept");
  EXPECT_EQ(ReadBytes(Pc(L"Data\\video.img")), Pattern(kMiB + 3, 'v'));
  EXPECT_EQ(Listing(Pc(L"Data")), (std::vector<std::wstring>{L"kept.txt", L"video.img"}));
  EXPECT_FALSE(Exists(Pc(L"C\\x.txt")));
  EXPECT_FALSE(Exists(Pc(L"notes.txt")));
  EXPECT_FALSE(Exists(Pc(L"Kelvora.Orvu.Temp")));
}

TEST_F(RestoreRunTest, ItemsOutsideTheTargetsBackupRootAreRefused) {
  Put(Pc(L"Data\\x.txt"), "pc file");
  Put(DriveRoot(target_) + L"Other\\" + Letter(source_) + L"\\Data\\x.txt", "not a backup");
  Put(Backup(L"Data\\y.txt"), "y");
  // Has the drive folder and Data just as a backup does, and the file exists; only the folder
  // above them is not the backup root.
  std::wstring other = DriveRoot(target_) + L"Other\\" + Letter(source_) + L"\\Data";
  // Begins with the text of the backup root but leads to the same existing folder as other, so a
  // check of the prefix alone would let it through.
  std::wstring climbing = Root() + L"\\..\\Other\\" + Letter(source_) + L"\\Data";
  std::wstring otherDrive = Letter(source_) + L":\\ORVU\\" + Letter(source_) + L"\\Data";

  // The result is 0 although four items are refused. The valid item stands last on purpose of
  // order: it shows that a refusal does not end the run.
  ASSERT_EQ(Restore({other + L"\\*", climbing + L"\\*", otherDrive + L"\\x.txt", Pc(L"Data\\x.txt"),
                     Backup(L"Data\\y.txt")}),
            0);
  // Compared without sorting, since refusals are logged in the order of the selection. An item
  // ending in \* is logged as a folder without the star, the others as files.
  EXPECT_EQ(context_.Lines, (std::vector<std::wstring>{Line(L"Restore Folder", other),
                                                       Line(L"Restore Folder", climbing),
                                                       Line(L"Restore File", otherDrive + L"\\x.txt"),
                                                       Line(L"Restore File", Pc(L"Data\\x.txt"))}));
  EXPECT_EQ(ReadBytes(Pc(L"Data\\x.txt")), "pc file");
  EXPECT_EQ(ReadBytes(Pc(L"Data\\y.txt")), "y");
}

TEST_F(RestoreRunTest, JoinsASplitFileToItsRecordedSizeWithTheFirstPartsTimes) {
  std::string bytes = Pattern(2 * kMiB + 12345, 'j');
  PutSplit(L"Big\\video.img", bytes);
  // An hour earlier than the time the first part was written with, so taking the time from a later
  // part would show. It must be set after PutSplit, which writes the parts.
  FILETIME first = AddSeconds(LastWriteTime(Backup(L"Big\\video.img")), -3600);
  ASSERT_TRUE(SetLastWriteTime(Backup(L"Big\\video.img"), first));
  Put(Pc(L"Big\\video.img"), "the old PC file");

  ASSERT_EQ(Restore({Backup(L"Big\\video.img")}), 0);
  EXPECT_TRUE(context_.Lines.empty());
  // The total covers all parts, 2097152 + 12345 = 2109497 bytes, not just the first part that
  // carries the file's name.
  EXPECT_EQ(context_.Step->StepTotal, bytes.size());
  EXPECT_EQ(ReadBytes(Pc(L"Big\\video.img")), bytes);
  EXPECT_TRUE(SameTime(LastWriteTime(Pc(L"Big\\video.img")), first));
  EXPECT_EQ(Listing(Pc(L"Big")), std::vector<std::wstring>{L"video.img"});
}

// A restore that cannot finish a file leaves the PC's file exactly as it was and no
// temporary file beside it.
TEST_F(RestoreRunTest, AFileThatCannotBeRestoredWholeLeavesThePcFileAsItWas) {
  struct Case {
    const char* name;
    bool split;
    int reads;  // reads that succeed; -1: no failure injected
    bool cancel;
    const wchar_t* removed;
    // Like removed, this is a suffix added to the backup's path; nullptr leaves the parts alone.
    const wchar_t* truncated;
    int result;
    // The error code expected in the log line; 0 means that no line is expected, as after a
    // cancel.
    DWORD code;
  };
  // A file that fails is logged and the run still returns 0, while a cancel returns
  // kBackupCancelled and logs nothing. With reads at 2, the record takes the first read and file
  // data the second, and the third fails.
  const Case cases[] = {
      {"split, .split02 missing", true, -1, false, L".split02", nullptr, 0, ERROR_FILE_NOT_FOUND},
      {"split, .split01 truncated", true, -1, false, nullptr, L".split01", 0, ERROR_FILE_CORRUPT},
      // The record's load takes one read.
      {"split, read error in part 1", true, 2, false, nullptr, nullptr, 0, ERROR_CRC},
      {"plain, read error in chunk 2", false, 1, false, nullptr, nullptr, 0, ERROR_CRC},
      {"split, cancelled after chunk 1", true, -1, true, nullptr, nullptr, kBackupCancelled, 0},
      {"plain, cancelled after chunk 1", false, -1, true, nullptr, nullptr, kBackupCancelled, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both drives are emptied in each round, or parts and records of the case before would change
    // what this one finds.
    EmptyDrive(source_);
    EmptyDrive(target_);
    // Three parts when split: the file itself, .split01, and .split02 with the last 100 bytes.
    std::string bytes = Pattern(2 * kMiB + 100, 'x');
    if (c.split) {
      PutSplit(L"Big\\video.img", bytes);
    } else {
      Put(Backup(L"Big\\video.img"), bytes);
    }
    // Done after PutSplit, so the record still promises three parts of full size and the restore
    // has to notice the difference.
    if (c.removed) DeleteFileW((Backup(L"Big\\video.img") + c.removed).c_str());
    if (c.truncated) Put(Backup(L"Big\\video.img") + c.truncated, "short");
    Put(Pc(L"Big\\video.img"), "the PC's own file");
    // Two hours back, so the check of the time below would catch a file that was rewritten with
    // the same content.
    FILETIME time = AddSeconds(LastWriteTime(Pc(L"Big\\video.img")), -7200);
    ASSERT_TRUE(SetLastWriteTime(Pc(L"Big\\video.img"), time));

    // Placed after the whole layout, so the count of good reads starts with the restore itself.
    clScopedFailingReads reads(c.reads);
    // Cancels from inside the run, at the first progress report, because Restore clears the flag
    // before it starts.
    context_.OnFileProgress = [&](int) {
      if (c.cancel) context_.Cancelled = true;
    };
    int result = Restore({Backup(L"Big\\*")});
    // The callback refers to c, which ends with this round, while the context lives on.
    context_.OnFileProgress = nullptr;
    EXPECT_EQ(result, c.result);
    if (c.code) {
      ASSERT_EQ(context_.Lines.size(), 1u);
      EXPECT_EQ(context_.Lines[0].rfind(LineStart(L"Restore File", Backup(L"Big\\video.img"), c.code), 0), 0u)
          << std::string(context_.Lines[0].begin(), context_.Lines[0].end());
    } else {
      EXPECT_TRUE(context_.Lines.empty());
    }
    EXPECT_EQ(ReadBytes(Pc(L"Big\\video.img")), "the PC's own file");
    EXPECT_TRUE(SameTime(LastWriteTime(Pc(L"Big\\video.img")), time));
    EXPECT_EQ(Listing(Pc(L"Big")), std::vector<std::wstring>{L"video.img"});
  }
}

TEST_F(RestoreRunTest, WithAnUnreadableRecordASplitFileWithoutItsEntryFailsWhole) {
  // Exactly one full part with a .split01 beside it. Without an entry the full size is unknown,
  // and copying this file alone would give a cut-off video.img, so a failure is expected.
  Put(Backup(L"Big\\video.img"), Pattern(kMiB, 'a'));
  Put(Backup(L"Big\\video.img.split01"), Pattern(100, 'b'));
  Put(Backup(L"Big\\plain.txt"), "plain");
  // With no alone file beside it, this is an ordinary file that happens to have such a name, and
  // it is restored under that name.
  Put(Backup(L"Big\\alone.split01"), "no file beside it");
  // One entry that no split file of this size has: it is dropped on load.
  clSplitEntry bad = {};
  std::wstring name = Letter(source_) + L"\\Big\\other.img";
  std::copy(name.begin(), name.end(), bad.Name);
  // Ten bytes fit in one part of 1 MiB, so a count of 5 contradicts the size.
  bad.PartCount = 5;
  bad.SizeLow = 10;
  char recordPath[64];
  SplitRecordPath(target_, recordPath, sizeof(recordPath));
  // Written with plain file calls, because the aim is a record whose content does not make sense.
  HANDLE file = CreateFileA(recordPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file, &bad, sizeof(bad), &written, nullptr));
  CloseHandle(file);

  ASSERT_EQ(Restore({Backup(L"Big\\*")}), 0);
  ASSERT_EQ(context_.Lines.size(), 1u);
  EXPECT_EQ(context_.Lines[0].rfind(LineStart(L"Restore File", Backup(L"Big\\video.img"), ERROR_FILE_CORRUPT), 0), 0u);
  EXPECT_EQ(Listing(Pc(L"Big")), (std::vector<std::wstring>{L"alone.split01", L"plain.txt"}));
}

TEST_F(RestoreRunTest, AReadOnlyPcFileIsReplaced) {
  // Wine derives a file's access list from its Unix mode, so a kept access list would
  // bring the old file's read-only mode along; on a volume without access lists the
  // restored file has the backup's attributes alone.
  clScopedVolume fat("FAT32");
  Put(Backup(L"D\\file.txt"), "from the backup");
  Put(Pc(L"D\\file.txt"), "read-only on the PC");
  ASSERT_TRUE(SetFileAttributesW(Pc(L"D\\file.txt").c_str(), FILE_ATTRIBUTE_READONLY));

  ASSERT_EQ(Restore({Backup(L"D\\file.txt")}), 0);
  EXPECT_TRUE(context_.Lines.empty());
  EXPECT_EQ(ReadBytes(Pc(L"D\\file.txt")), "from the backup");
  // The backup's file is not read-only, so the flag must not survive from the replaced file.
  EXPECT_EQ(GetFileAttributesW(Pc(L"D\\file.txt").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(Listing(Pc(L"D")), std::vector<std::wstring>{L"file.txt"});
}

// Restoring opens nothing on the PC to other users: existing folders keep their
// descriptors, and no grant of any kind is asked for.
TEST_F(RestoreRunTest, PcFoldersKeepTheirAccessAndNothingIsGranted) {
  Put(Backup(L"Windows\\System32\\drivers\\etc\\hosts"), "hosts");
  // Only the first two folders exist beforehand; drivers and etc have to be created by the
  // restore.
  ForceFolderW(Pc(L"Windows\\System32").c_str());
  std::string windows = SecurityBytes(Pc(L"Windows"));
  std::string system32 = SecurityBytes(Pc(L"Windows\\System32"));
  ASSERT_NE(windows, "<none>");

  // Starts after the layout and the descriptor queries, so only the restore's calls are counted.
  clFileCallCounter counter;
  ASSERT_EQ(Restore({Backup(L"Windows\\System32\\drivers\\etc\\hosts")}), 0);
  EXPECT_EQ(ReadBytes(Pc(L"Windows\\System32\\drivers\\etc\\hosts")), "hosts");
  EXPECT_EQ(SecurityBytes(Pc(L"Windows")), windows);
  EXPECT_EQ(SecurityBytes(Pc(L"Windows\\System32")), system32);
  // Count answers 0 for a name it does not know as well, so a misspelt slot name would pass
  // unnoticed; it must match the name in the table exactly.
  EXPECT_EQ(counter.Count("GrantUsersInheritedAccessA"), 0);
  EXPECT_EQ(counter.Count("SetFileSecurityW"), 0);  // nothing replaced, nothing to keep
}

TEST_F(RestoreRunTest, AReplacedFileKeepsItsAccessListOrIsNotReplaced) {
  clScopedVolume ntfs("NTFS");
  Put(Backup(L"D\\file.txt"), "from the backup");
  Put(Pc(L"D\\file.txt"), "the PC's file");
  DWORD needed = 0;
  // Asks for the access list alone. The comparison below is byte for byte, so a descriptor with
  // owner and group, as SecurityBytes returns, would not match.
  GetFileSecurityW(Pc(L"D\\file.txt").c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
  std::string dacl(needed, '\0');
  ASSERT_TRUE(GetFileSecurityW(Pc(L"D\\file.txt").c_str(), DACL_SECURITY_INFORMATION, &dacl[0], needed, &needed));
  clScopedOverride<decltype(FileBackupApi.SetFileSecurityW)> slot(FileBackupApi.SetFileSecurityW,
                                                                  RecordingSetFileSecurity);

  // The refusal has to come first: it leaves the PC's file and its access list in place for the
  // second round to replace.
  for (BOOL answer : {FALSE, TRUE}) {
    SCOPED_TRACE(answer ? "access kept" : "access cannot be kept");
    accessGiven.clear();
    accessAnswer = answer;
    ASSERT_EQ(Restore({Backup(L"D\\file.txt")}), 0);
    ASSERT_EQ(accessGiven.size(), 1u);
    EXPECT_NE(accessGiven[0].first, Pc(L"D\\file.txt"));  // the new file, before it takes the name
    EXPECT_EQ(accessGiven[0].second, dacl);
    EXPECT_EQ(ReadBytes(Pc(L"D\\file.txt")), answer ? "from the backup" : "the PC's file");
    EXPECT_EQ(context_.Lines.size(), answer ? 0u : 1u);
    EXPECT_EQ(Listing(Pc(L"D")), std::vector<std::wstring>{L"file.txt"});
  }
}

TEST_F(RestoreRunTest, StartAsksWithTheBoxFromTheBackupTypeAndRefusesAnEmptySelection) {
  Put(Backup(L"D\\file.txt"), "x");
  struct Case {
    const char* name;
    std::vector<std::wstring> selection;
    int backupType;
    // The user's answer to the restore question. It has no effect in the first two cases, where
    // the question is not reached.
    bool confirm;
    std::vector<std::string> calls;
  };
  // Backup type 1 offers the box ticked, type 0 unticked. A selection of only the record and the
  // temporary folder ends like an empty one, with a message and no question. Each path ends with
  // EndBusy, whether or not a run took place.
  const Case cases[] = {
      {"nothing ticked", {}, 1, true,
       {"RefreshTargetTree", "BeginBusy", "RestoreFromTray", "ActivateFilesBackupPage", "ShowInfoMessage 20328",
        "EndBusy"}},
      {"only hidden items", {Root() + L"\\Kelvora.Orvu.Split", Root() + L"\\Kelvora.Orvu.Temp\\*"}, 1, true,
       {"RefreshTargetTree", "BeginBusy", "RestoreFromTray", "ActivateFilesBackupPage", "ShowInfoMessage 20328",
        "EndBusy"}},
      {"cancelled, changed files", {Backup(L"D\\*")}, 1, false,
       {"RefreshTargetTree", "BeginBusy", "ConfirmRestore ticked", "EndBusy"}},
      {"cancelled, every file", {Backup(L"D\\*")}, 0, false,
       {"RefreshTargetTree", "BeginBusy", "ConfirmRestore unticked", "EndBusy"}},
      {"started", {Backup(L"D\\*")}, 0, true,
       {"RefreshTargetTree", "BeginBusy", "ConfirmRestore unticked", "BeginRestoreRun", "HideCurrentFile",
        "CloseProcessForm", "ShowRestoreFinished", "ActivateQuickLaunchPage", "EndBusy"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    context_.Calls.clear();
    context_.TargetSelection = c.selection;
    context_.BackupType = c.backupType;
    context_.Confirm = c.confirm;
    StartFileRestore(context_);
    EXPECT_EQ(context_.Calls, c.calls);
  }
  // Only the last case starts a run, so the file on the PC comes from there.
  EXPECT_EQ(ReadBytes(Pc(L"D\\file.txt")), "x");
}

TEST_F(RestoreRunTest, TheBoxAsTheUserLeftItDecidesChangedOnly) {
  Put(Backup(L"D\\file.txt"), "backup");
  Put(Pc(L"D\\file.txt"), "pc....");
  ASSERT_TRUE(SetLastWriteTime(Pc(L"D\\file.txt"), LastWriteTime(Backup(L"D\\file.txt"))));
  // Changed only runs first and leaves the PC's file alone, so the full restore still has
  // something to replace.
  for (int choice : {1, 0}) {
    context_.TargetSelection = {Backup(L"D\\file.txt")};
    // Sets the box's initial state to the opposite of the user's choice: choice 1 goes with type
    // 0, which offers it unticked. A restore that followed the type would fail in both rounds.
    context_.BackupType = 1 - choice;
    context_.ChangedOnlyChoice = choice;
    StartFileRestore(context_);
    // Same size and time: changed only leaves it, a full restore copies it.
    EXPECT_EQ(ReadBytes(Pc(L"D\\file.txt")), choice ? "pc...." : "backup");
  }
}

TEST_F(RestoreRunTest, FinishShowsTheRestoreTextsByResult) {
  struct Case {
    int result;
    int failed;
    std::vector<std::string> calls;
  };
  // With failures, EnterCloseMode takes the place of EndBusy and the quick launch page is not
  // activated; the other three outcomes end with EndBusy.
  const Case cases[] = {
      {kBackupCancelled, 0, {"HideCurrentFile", "ActivateQuickLaunchPage", "RestoreFromTray", "EndBusy"}},
      {kBackupNoMemory, 0,
       {"HideCurrentFile", "RestoreFromTray", "ShowErrorMessage 20031", "ActivateFilesBackupPage", "EndBusy"}},
      {0, 2, {"HideCurrentFile", "CloseProcessForm", "ShowRestoreFinishedWithFailures 2", "EnterCloseMode"}},
      {0, 0, {"HideCurrentFile", "CloseProcessForm", "ShowRestoreFinished", "ActivateQuickLaunchPage", "EndBusy"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    context_.Calls.clear();
    // A new step for each round, since FinishFileRestore leaves the pointer null, as checked
    // below.
    context_.Step = new clFileBackupStep(&context_);
    context_.Step->Failed = c.failed;
    FinishFileRestore(context_, c.result);
    EXPECT_EQ(context_.Calls, c.calls);
    EXPECT_EQ(context_.Step, nullptr);
  }
}

TEST_F(RestoreRunTest, CancelAsksTheRestoreQuestion) {
  // Answering no must leave the run untouched: the question is the only call and Cancelled stays
  // false. Answering yes also disables the buttons.
  for (bool yes : {false, true}) {
    context_.Calls.clear();
    context_.Cancelled = false;
    context_.Answer = yes;
    OnCancelRestoreClick(context_);
    EXPECT_EQ(context_.Cancelled, yes);
    std::vector<std::string> calls = {"AskYesNo 20348"};
    if (yes) calls.push_back("DisableProcessButtons");
    EXPECT_EQ(context_.Calls, calls);
  }
}

TEST(RestorePaths, MapBackupPathsToTheirSources) {
  EXPECT_EQ(MapBackupPathToSource(L"T:\\ORVU\\C\\Data\\a.txt"), L"C:\\Data\\a.txt");
  // The letter is taken as written, so d stays lower case.
  EXPECT_EQ(MapBackupPathToSource(L"T:\\ORVU\\d\\x"), L"d:\\x");
  // None of these names something below a folder of one drive letter, so the result is empty. The
  // letter folder by itself, with or without a final backslash, does not stand for the whole
  // drive.
  for (const wchar_t* path : {L"T:\\ORVU\\C", L"T:\\ORVU\\C\\", L"T:\\ORVU\\notes.txt", L"T:\\ORVU\\AB\\x",
                              L"T:\\ORVU\\1\\x", L"T:\\ORVU"}) {
    EXPECT_EQ(MapBackupPathToSource(path), L"") << std::string(path, path + wcslen(path));
  }
  // Drive letter and folder name are compared without regard to case.
  EXPECT_TRUE(IsInBackupRoot('T', L"t:\\orvu\\C\\x", false));
  // The last argument decides whether the root itself is accepted; the same path with false is
  // among the refused ones below.
  EXPECT_TRUE(IsInBackupRoot('T', L"T:\\ORVU", true));
  // Besides another drive or folder, this covers ORVUX, which shares only the beginning of the
  // name, and paths with "..", ".", a doubled backslash or a forward slash, which are refused even
  // though they start inside the root.
  for (const wchar_t* path : {L"T:\\ORVU", L"T:\\ORVU\\", L"U:\\ORVU\\C\\x", L"T:\\ORVUX\\C", L"T:\\Other\\C\\x",
                              L"T:\\ORVU\\..\\x", L"T:\\ORVU\\C\\.\\x", L"T:\\ORVU\\C\\\\x", L"T:\\ORVU\\C/..\\x"}) {
    EXPECT_FALSE(IsInBackupRoot('T', path, false)) << std::string(path, path + wcslen(path));
  }
}
