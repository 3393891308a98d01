#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "common/Clsystemapi.h"
#include "main/backup/Clfilebackupapi.h"
#include "main/backup/Clfilecommit.h"
#include "tests/backup/Backuptestsupport.h"

namespace {

// Renames as (from, to) name pairs, "~" standing for any name in the temporary folder;
// the rename after failAfter renames fails.
std::wstring tempFolder;
std::vector<std::pair<std::wstring, std::wstring>> renames;
int failAfter = -1;
std::wstring Short(const std::wstring& path) {
  if (path.compare(0, tempFolder.size(), tempFolder) == 0) return L"~";
  return path.substr(path.find_last_of(L'\\') + 1);
}
BOOL WINAPI RecordingMove(LPCWSTR from, LPCWSTR to) {
  if (failAfter-- == 0) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  renames.emplace_back(Short(from), Short(to));
  return ::MoveFileW(from, to);
}

class FileCommitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char letter = TestDrive(1);
    ASSERT_NE(letter, 0);
    EmptyDrive(letter);
    folder_ = DriveRoot(letter) + L"set";
    tempFolder = DriveRoot(letter) + L"temp";
    ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(tempFolder.c_str(), nullptr));
    for (const wchar_t* name : {L"f", L"f.1", L"f.2", L"f.3"}) ASSERT_TRUE(WriteBytes(Path(name), "old"));
    renames.clear();
    failAfter = -1;
  }
  std::wstring Path(const std::wstring& name) { return folder_ + L"\\" + name; }
  // A new set f, f.1, f.2 written through the commit.
  void Write(clFileCommit& commit) {
    for (const wchar_t* name : {L"f", L"f.1", L"f.2"}) {
      HANDLE handle;
      ASSERT_EQ(commit.Create(Path(name), true, handle), 0u);
      DWORD written = 0;
      ASSERT_TRUE(WriteFile(handle, "new", 3, &written, nullptr));
      ASSERT_EQ(commit.Close(handle, 0), 0u);
    }
  }
  std::vector<std::wstring> TempNames() {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW record;
    HANDLE search = FindFirstFileW((tempFolder + L"\\*").c_str(), &record);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
      if (record.cFileName[0] != L'.') names.push_back(record.cFileName);
    } while (FindNextFileW(search, &record));
    FindClose(search);
    return names;
  }
  std::wstring folder_;
};

}  // namespace

// The later files go in first, the retired old file moves aside, the first file goes
// in last; the old files wait in the temporary folder until Finish.
TEST_F(FileCommitTest, PutsTheFirstFileInLastAndKeepsTheOldOnesUntilFinish) {
  clScopedOverride<decltype(FileBackupApi.MoveFileW)> move(FileBackupApi.MoveFileW, RecordingMove);
  clFileCommit commit(tempFolder, L"");
  Write(commit);
  ASSERT_EQ(commit.PutInPlace({Path(L"f.3")}), 0u);
  std::vector<std::pair<std::wstring, std::wstring>> expected = {
      {L"f.2", L"~"}, {L"~", L"f.2"}, {L"f.1", L"~"}, {L"~", L"f.1"}, {L"f.3", L"~"}, {L"f", L"~"}, {L"~", L"f"}};
  EXPECT_EQ(renames, expected);
  for (const wchar_t* name : {L"f", L"f.1", L"f.2"}) EXPECT_EQ(ReadBytes(Path(name)), "new");
  EXPECT_FALSE(Exists(Path(L"f.3")));
  EXPECT_EQ(TempNames().size(), 4u);
  commit.Finish();
  EXPECT_TRUE(TempNames().empty());
}

// A rename that fails at any point, or the caller's Undo after the set is in place,
// leaves the old files where they were and no new file behind.
TEST_F(FileCommitTest, AFailureOrUndoPutsTheOldSetBack) {
  for (int fail = 0; fail <= 7; ++fail) {
    SCOPED_TRACE(fail);
    SetUp();
    failAfter = fail < 7 ? fail : -1;  // 7: no rename fails; Undo is asked instead
    clScopedOverride<decltype(FileBackupApi.MoveFileW)> move(FileBackupApi.MoveFileW, RecordingMove);
    {
      clFileCommit commit(tempFolder, L"");
      Write(commit);
      DWORD error = commit.PutInPlace({Path(L"f.3")});
      if (fail < 7) {
        EXPECT_EQ(error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
      } else {
        ASSERT_EQ(error, 0u);
        commit.Undo();
      }
    }
    for (const wchar_t* name : {L"f", L"f.1", L"f.2", L"f.3"}) EXPECT_EQ(ReadBytes(Path(name)), "old");
    EXPECT_TRUE(TempNames().empty());
  }
}

TEST_F(FileCommitTest, AFreeNameIsWrittenDirectlyAndAFolderIsNotReplaced) {
  clFileCommit commit(tempFolder, L"");
  HANDLE handle;
  ASSERT_EQ(commit.Create(Path(L"free"), true, handle), 0u);
  EXPECT_EQ(commit.WrittenPath(0), Path(L"free"));
  EXPECT_EQ(commit.Close(handle, 0), 0u);
  ASSERT_TRUE(CreateDirectoryW(Path(L"folder").c_str(), nullptr));
  EXPECT_EQ(commit.Create(Path(L"folder"), true, handle), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(commit.Create(Path(L"folder"), false, handle), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(TempNames().empty());
}
