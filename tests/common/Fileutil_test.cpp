/*
 * Exercises the file helpers on real files, in a folder that the fixture makes for each test and
 * removes with everything in it afterwards. Where a system call has to fail or be absent, a test
 * builds a FakeSystem first and exports a replacement under its module and name, and the helper
 * reaches that instead of the real function. The fixture's own helpers call Windows directly, so
 * they keep working while a fake is in place. The copy tests share the globals progressCalls and
 * copyCall, and a test that checks them resets them first.
 */
#include "common/Fileutil.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <winioctl.h>

#include <string>

#include "common/Sysapiutil.h"
#include "tests/common/Fakesystem.h"
#include "tests/support/Removetree.h"

namespace {

// A folder of its own under the temp folder, emptied and removed afterwards.
class FileTest : public ::testing::Test {
 protected:
  // The process id and the test name keep two runs, and two tests of one run, out of each other's
  // folder. GetTempPathW ends its answer with a backslash, so none is added. The name is widened
  // character by character, which holds because test names are ASCII identifiers.
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    folder_ = std::wstring(temp) + L"orvu_file_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
              std::wstring(name.begin(), name.end());
    // CreateDirectoryW fails for a folder that already exists, so leftovers stop the test here; a
    // fatal failure in SetUp skips the test body.
    ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr));
  }
  void TearDown() override { RemoveTree(folder_); }

  std::wstring Path(const wchar_t* name) const { return folder_ + L"\\" + name; }
  // Cuts each UTF-16 unit down to one char, which keeps the path intact only while it is ASCII,
  // the temp folder included.
  static std::string Ansi(const std::wstring& w) { return std::string(w.begin(), w.end()); }
  static bool Exists(const std::wstring& p) { return GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES; }
  // CREATE_ALWAYS replaces a former file. The attributes are set by a call of their own after the
  // content is written, so the file ends up with the given set and not with the archive bit that
  // creation adds. ASSERT_NE leaves only this helper, not the calling test.
  static void Make(const std::wstring& p, const std::string& content, DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
    HANDLE h = CreateFileW(p.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n;
    WriteFile(h, content.data(), static_cast<DWORD>(content.size()), &n, nullptr);
    CloseHandle(h);
    SetFileAttributesW(p.c_str(), attributes);
  }
  // A missing file gives "<missing>", so that it cannot be confused with an empty one, which gives
  // "".
  static std::string Content(const std::wstring& p) {
    HANDLE h = CreateFileW(p.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "<missing>";
    std::string data(GetFileSize(h, nullptr), '\0');
    DWORD n = 0;
    if (!data.empty()) ReadFile(h, &data[0], static_cast<DWORD>(data.size()), &n, nullptr);
    CloseHandle(h);
    return data;
  }

  std::wstring folder_;
};

// Result 0 means that no such file is left, whether it was deleted or never there; otherwise the
// system's error code comes back and the file is still present.
TEST_F(FileTest, DeleteFileForceSucceedsOnlyWhenTheFileIsGone) {
  const DWORD kLocked = ERROR_SHARING_VIOLATION;
  struct Case {
    const wchar_t* name;
    DWORD attributes;  // 0: not made
    bool heldOpen;
    DWORD result;
  } cases[] = {
      {L"missing.txt", 0, false, 0},
      {L"no folder\\missing.txt", 0, false, 0},
      {L"plain.txt", FILE_ATTRIBUTE_NORMAL, false, 0},
      {L"readonly.txt", FILE_ATTRIBUTE_READONLY, false, 0},
      {L"hidden.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, false, 0},
      {L"locked.txt", FILE_ATTRIBUTE_NORMAL, true, kLocked},
  };
  // Both variants go through the same table, so each case has to leave its name unused for the
  // second round.
  for (bool wide : {true, false}) {
    for (const Case& c : cases) {
      std::wstring p = Path(c.name);
      if (c.attributes) Make(p, "data", c.attributes);
      // Share mode 0 refuses every other open, and a delete needs one, hence the sharing
      // violation.
      HANDLE held = c.heldOpen ? CreateFileW(p.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)
                               : INVALID_HANDLE_VALUE;
      DWORD rc = wide ? DeleteFileForceW(p.c_str()) : DeleteFileForceA(Ansi(p).c_str());
      EXPECT_EQ(rc, c.result) << Ansi(c.name) << (wide ? " W" : " A");
      EXPECT_EQ(Exists(p), c.result != 0) << Ansi(c.name) << (wide ? " W" : " A");
      // The handle goes first: while it is open without sharing, the clean-up delete below would
      // fail and leave locked.txt behind.
      if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
      DeleteFileW(p.c_str());
    }
  }
}

// The two variants answer differently for a folder, 0 from the A form and an error from the W
// form, but both leave it where it is.
TEST_F(FileTest, DeleteFileForceLeavesFolders) {
  std::wstring sub = Path(L"sub");
  ASSERT_TRUE(CreateDirectoryW(sub.c_str(), nullptr));
  EXPECT_EQ(DeleteFileForceA(Ansi(sub).c_str()), 0u);  // a folder counts as no file
  EXPECT_TRUE(Exists(sub));
  EXPECT_NE(DeleteFileForceW(sub.c_str()), 0u);  // no file was deleted
  EXPECT_TRUE(Exists(sub));
}

// Takes the place of SetFileAttributesW and sets the last error too, since a refusal without one
// would leave an old code for the caller to find.
BOOL WINAPI RefuseAttributesW(LPCWSTR, DWORD) {
  SetLastError(ERROR_ACCESS_DENIED);
  return FALSE;
}

TEST_F(FileTest, DeleteFileForceTriesTheDeleteWhenTheAttributesCannotBeCleared) {
  FakeSystem fake;
  fake.Export("kernel32.dll", "SetFileAttributesW", &RefuseAttributesW);
  std::wstring plain = Path(L"plain.txt"), readOnly = Path(L"readonly.txt");
  Make(plain, "x");
  // Make calls the system itself and not the fake, so the read-only attribute really is set.
  Make(readOnly, "x", FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(DeleteFileForceW(plain.c_str()), 0u);
  EXPECT_FALSE(Exists(plain));
  // Windows will not delete a read-only file and reports the same access-denied code as the fake,
  // so the number alone does not tell which of the two calls it came from; the file that remains
  // shows that the delete failed.
  EXPECT_EQ(DeleteFileForceW(readOnly.c_str()), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(Exists(readOnly));
}

TEST_F(FileTest, ForceFolderMakesParentsAndTreatsAFileAsNoFolder) {
  FakeSystem fake;
  // Has to follow the construction of the fake, which starts unbound; without the shell group
  // ForceFolder returns E_FAIL, as the next test shows.
  ASSERT_TRUE(ShellApiLoad());
  std::wstring deep = Path(L"a\\b\\c");
  EXPECT_EQ(ForceFolderW(deep.c_str()), 0u);
  EXPECT_TRUE(Exists(deep));
  EXPECT_EQ(ForceFolderW(deep.c_str()), 0u);  // existing folder
  // The trailing backslash is accepted, and the folder is then found under its name without one.
  EXPECT_EQ(ForceFolderA(Ansi(Path(L"d\\e\\")).c_str()), 0u);
  EXPECT_TRUE(FolderExistsA(Ansi(Path(L"d\\e")).c_str()));
  EXPECT_EQ(ForceFolderA(Ansi(Path(L"d\\e")).c_str()), 0u);

  std::wstring file = Path(L"plain");
  Make(file, "x");
  // A file in the way is an error and not an existing folder, and its content must survive the
  // attempt.
  EXPECT_NE(ForceFolderW(file.c_str()), 0u);
  EXPECT_NE(ForceFolderA(Ansi(file).c_str()), 0u);
  EXPECT_FALSE(FolderExistsA(Ansi(file).c_str()));
  EXPECT_EQ(Content(file), "x");
  // RemoveDirectoryW takes only empty folders, so the deepest goes first; the outermost ones are
  // left to TearDown.
  RemoveDirectoryW(deep.c_str());
  RemoveDirectoryW(Path(L"a\\b").c_str());
  RemoveDirectoryW(Path(L"d\\e").c_str());
}

TEST(ForceFolder, FailsWhenTheSystemLacksTheShellFunction) {
  FakeSystem fake;  // the shell group is not bound
  EXPECT_EQ(ForceFolderW(L"C:\\never made"), static_cast<DWORD>(E_FAIL));
}

TEST_F(FileTest, OpenAndCreateHoldTheFileAlone) {
  std::wstring p = Path(L"data.bin");
  HANDLE w = CreateFileForWriteW(p.c_str());
  ASSERT_NE(w, INVALID_HANDLE_VALUE);
  // w is still open here, so this shows that the write handle shares nothing, not even reading.
  EXPECT_EQ(OpenFileForReadW(p.c_str()), INVALID_HANDLE_VALUE);  // no sharing
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(WriteFileBlock(w, "hello", 5), 5u);
  CloseFileHandle(w);
  EXPECT_TRUE(GetFileAttributesW(p.c_str()) & FILE_ATTRIBUTE_ARCHIVE);

  HANDLE r = OpenFileForReadA(Ansi(p).c_str());
  ASSERT_NE(r, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetFileSize64(r), 5u);
  char buf[8] = {};
  // Eight bytes are asked for from offset 1 of "hello" and four are there, so the count is 4; the
  // zeroed buffer ends the string for the next check.
  EXPECT_EQ(ReadFileAt(r, 1, 0, buf, sizeof(buf)), 4u);
  EXPECT_STREQ(buf, "ello");
  EXPECT_EQ(ReadFileAt(r, 5, 0, buf, 4), 0u);   // at the end
  EXPECT_EQ(ReadFileAt(r, 50, 0, buf, 4), 0u);  // beyond it
  EXPECT_EQ(WriteFileBlock(r, "x", 1), 0u);     // opened for reading only
  CloseFileHandle(r);

  HANDLE again = CreateFileForWriteA(Ansi(p).c_str());  // truncates
  // Closed before Content opens the file, because the handle would refuse that open and the answer
  // would be "<missing>".
  CloseFileHandle(again);
  EXPECT_EQ(Content(p), "");
  EXPECT_EQ(OpenFileForReadW(Path(L"missing").c_str()), INVALID_HANDLE_VALUE);

  // The absent file: failure values, no system call.
  char b;
  EXPECT_EQ(GetFileSize64(INVALID_HANDLE_VALUE), 0u);
  EXPECT_EQ(ReadFileAt(INVALID_HANDLE_VALUE, 0, 0, &b, 1), 0u);
  EXPECT_EQ(WriteFileBlock(INVALID_HANDLE_VALUE, &b, 1), 0u);
  CloseFileHandle(INVALID_HANDLE_VALUE);
}

TEST_F(FileTest, ReadsPastFourGigabytesInASparseFile) {
  std::wstring p = Path(L"sparse.bin");
  HANDLE h = CreateFileW(p.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n;
  // In a sparse file the gap before the mark takes no disk space. The result is not checked, as
  // the test also holds on a file system that really writes the zeros.
  DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &n, nullptr);  // where the system offers it
  // The offset is 5368721465, which splits into a high half of 1 and a low half of 1073754169.
  const uint64_t at = (5ull << 30) + 12345;  // 5 GiB and a bit
  LONG high = static_cast<LONG>(at >> 32);
  SetFilePointer(h, static_cast<LONG>(at & 0xFFFFFFFF), &high, FILE_BEGIN);
  ASSERT_TRUE(WriteFile(h, "MARK", 4, &n, nullptr));
  EXPECT_EQ(GetFileSize64(h), at + 4);
  char buf[16] = {};
  EXPECT_EQ(ReadFileAt(h, static_cast<DWORD>(at), static_cast<DWORD>(at >> 32), buf, sizeof(buf)), 4u);
  EXPECT_STREQ(buf, "MARK");
  // Four bytes further is the exact end of the file. The addition does not carry out of the low
  // half, so the high half stays 1.
  EXPECT_EQ(ReadFileAt(h, static_cast<DWORD>(at + 4), static_cast<DWORD>(at >> 32), buf, 4), 0u);
  // The same low half below 4 GiB lies in the hole: zeros.
  buf[0] = 'x';
  // A reader that dropped the high half would have landed here in the read above and returned
  // zeros instead of MARK.
  EXPECT_EQ(ReadFileAt(h, static_cast<DWORD>(at), 0, buf, 1), 1u);
  EXPECT_EQ(buf[0], 0);
  CloseHandle(h);
}

TEST_F(FileTest, SetFileTimesSetsTheGivenTimesOfFiles) {
  std::wstring p = Path(L"times.txt");
  Make(p, "t");
  // The third field is the day of the week, which SystemTimeToFileTime ignores, so this is 14
  // March 2007, 15:09:26. Even seconds without milliseconds also survive the two-second steps of
  // FAT.
  SYSTEMTIME st = {2007, 3, 0, 14, 15, 9, 26, 0};
  FILETIME when;
  SystemTimeToFileTime(&st, &when);
  // A null pointer leaves that time alone, so only the last write time is set.
  ASSERT_TRUE(SetFileTimesW(p.c_str(), nullptr, nullptr, &when));
  FILETIME written;
  HANDLE h = CreateFileW(p.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  GetFileTime(h, nullptr, nullptr, &written);
  CloseHandle(h);
  EXPECT_EQ(CompareFileTime(&written, &when), 0);
  EXPECT_EQ(Content(p), "t");
  EXPECT_FALSE(SetFileTimesW(Path(L"missing").c_str(), nullptr, nullptr, &when));
  EXPECT_FALSE(SetFileTimesW(folder_.c_str(), nullptr, nullptr, &when));  // folders cannot be opened so
}

// Counts the calls of both routines below.
int progressCalls = 0;
DWORD CALLBACK CountProgress(LARGE_INTEGER, LARGE_INTEGER, LARGE_INTEGER, LARGE_INTEGER, DWORD, DWORD, HANDLE, HANDLE,
                             LPVOID) {
  ++progressCalls;
  return PROGRESS_CONTINUE;
}
DWORD CALLBACK CancelAtOnce(LARGE_INTEGER, LARGE_INTEGER, LARGE_INTEGER, LARGE_INTEGER, DWORD, DWORD, HANDLE, HANDLE,
                            LPVOID) {
  ++progressCalls;
  return PROGRESS_CANCEL;
}

TEST_F(FileTest, CopyWithProgressOverwritesAnExistingTarget) {
  std::wstring source = Path(L"source.bin"), target = Path(L"target.bin");
  std::string data(300000, '\0');
  // i * 7 alone would repeat every 256 bytes; i / 251 shifts the pattern, so that a block copied
  // to the wrong place shows. Byte 0 is 0, while byte 256 is 1792 + 1, cut to 1.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 251);
  Make(source, data);
  Make(target, "old and shorter", FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(CopyFileWithProgressW(source.c_str(), target.c_str(), &CountProgress), 0u);
  EXPECT_EQ(Content(target), data);
  std::wstring fresh = Path(L"fresh.bin");
  // A null routine is allowed, and a failed copy must not leave an empty target behind.
  EXPECT_EQ(CopyFileWithProgressW(Path(L"missing").c_str(), fresh.c_str(), nullptr),
            static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(Exists(fresh));
}

// What the copy hands the system: the routine without a context, a cancel flag that
// stays false, no flags. Wine's own CopyFileExW never calls the routine, so this one
// calls it once and fails as the system does when the routine cancels.
struct CopyCall {
  LPPROGRESS_ROUTINE routine;
  LPVOID data;
  BOOL cancel;
  DWORD flags;
  int calls;
} copyCall;

BOOL WINAPI RecordingCopyExW(LPCWSTR, LPCWSTR, LPPROGRESS_ROUTINE routine, LPVOID data, LPBOOL cancel, DWORD flags) {
  // A null cancel pointer is recorded as 2, neither TRUE nor FALSE, so the test's check for FALSE
  // also proves that a flag was passed.
  copyCall = {routine, data, cancel ? *cancel : 2, flags, copyCall.calls + 1};
  LARGE_INTEGER size, none = {};
  size.QuadPart = 100;
  // Reports 0 of 100 bytes done with a stream switch, the form of the first call in a real copy.
  if (routine && routine(size, none, size, none, 1, CALLBACK_STREAM_SWITCH, nullptr, nullptr, data) == PROGRESS_CANCEL) {
    SetLastError(ERROR_REQUEST_ABORTED);
    return FALSE;
  }
  return TRUE;
}

TEST_F(FileTest, CopyWithProgressPassesTheRoutineAndReportsACancel) {
  FakeSystem fake;
  fake.Export("kernel32.dll", "CopyFileExW", &RecordingCopyExW);
  std::wstring source = Path(L"source.txt"), target = Path(L"target.txt");
  Make(source, "content");
  copyCall = {};
  progressCalls = 0;
  EXPECT_EQ(CopyFileWithProgressW(source.c_str(), target.c_str(), &CancelAtOnce),
            static_cast<DWORD>(ERROR_REQUEST_ABORTED));
  EXPECT_EQ(copyCall.calls, 1);
  EXPECT_EQ(copyCall.routine, &CancelAtOnce);
  EXPECT_EQ(copyCall.data, nullptr);
  EXPECT_EQ(copyCall.cancel, FALSE);
  EXPECT_EQ(copyCall.flags, 0u);
  EXPECT_EQ(progressCalls, 1);
  EXPECT_FALSE(Exists(target));  // a cancelled copy is not done again without progress
  // The fake writes no file, so success here rests on its TRUE alone; the count of 2 is one call
  // from each of the two routines.
  EXPECT_EQ(CopyFileWithProgressW(source.c_str(), target.c_str(), &CountProgress), 0u);
  EXPECT_EQ(progressCalls, 2);
}

// Answers like the stubs that Windows 9x has for many wide functions: present, but always failing
// with this code.
BOOL WINAPI NotImplementedCopyExW(LPCWSTR, LPCWSTR, LPPROGRESS_ROUTINE, LPVOID, LPBOOL, DWORD) {
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return FALSE;
}

// This error leads to a second attempt with the plain copy, unlike the cancel in the test above,
// which is final.
TEST_F(FileTest, CopyFallsBackToThePlainCopyWhereTheSystemLacksCopyFileEx) {
  FakeSystem fake;
  fake.Export("kernel32.dll", "CopyFileExW", &NotImplementedCopyExW);
  std::wstring source = Path(L"source.txt"), target = Path(L"target.txt");
  Make(source, "new content");
  Make(target, "old");
  progressCalls = 0;
  EXPECT_EQ(CopyFileWithProgressW(source.c_str(), target.c_str(), &CountProgress), 0u);
  EXPECT_EQ(Content(target), "new content");
  // The plain copy takes no routine, so progress is never reported on this path.
  EXPECT_EQ(progressCalls, 0);
  // The fake only ever says "not implemented", so this code must come from the plain copy and be
  // handed on.
  EXPECT_EQ(CopyFileWithProgressW(Path(L"missing").c_str(), target.c_str(), nullptr),
            static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

}  // namespace
