/*
 * Tests wrappers that call a system function through a pointer bound at run time and take a
 * fallback when nothing is bound. A test builds a FakeSystem first, scripts which modules and
 * names it offers, then calls a loader or a wrapper and reads the fake's records: loads, lookups
 * written as "module!name", and the references Held on a module. The kernel group binds at the
 * first call of one of its wrappers or by KernelApiLoad, the shell group only by ShellApiLoad,
 * which binds the kernel group too. Handed-out functions report through the shared lastCall, so it
 * is cleared before a call that should leave it empty.
 */
#include "common/Sysapiutil.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <algorithm>
#include <string>

#include "common/Winverutil.h"
#include "tests/common/Fakesystem.h"

namespace {

const DWORD kPlatformCe = 3;  // VER_PLATFORM_WIN32_CE

bool Has(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// A file of the test's own in the temporary folder; removed at the end.
struct TempFile {
  TempFile() {
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    // With 0 as the unique number the system picks a free name and also creates the empty file, so
    // Exists() is true from the start.
    GetTempFileNameW(folder, L"orv", 0, path);
  }
  // The result is ignored because a test may already have deleted the file itself.
  ~TempFile() { DeleteFileW(path); }
  bool Exists() const { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }
  wchar_t path[MAX_PATH];
};

// Functions handed out in place of the system's; each notes its call.
std::wstring lastCall;

// Reports success without touching the file, so a test can tell this function from the real one:
// TRUE comes back and the file is still there.
BOOL WINAPI NoteDeleteFileW(LPCWSTR name) {
  lastCall = std::wstring(L"DeleteFileW ") + name;
  return TRUE;
}

// Notes the csidl it was given, which shows that the wrapper passes its arguments through, and
// writes a path no real folder query would give.
HRESULT WINAPI NoteFolderPathW(HWND, int csidl, HANDLE, DWORD, LPWSTR path) {
  lastCall = L"SHGetFolderPathW " + std::to_wstring(csidl);
  wcscpy(path, L"U:\\from unicows");
  return S_OK;
}

// Leaves lastCall alone; the text in the path is what tells a test that shfolder's function was
// bound.
HRESULT WINAPI FolderPathFromShfolderW(HWND, int, HANDLE, DWORD, LPWSTR path) {
  wcscpy(path, L"S:\\from shfolder");
  return S_OK;
}

TEST(KernelGroup, BoundFunctionAnswersAndAMissingNameFallsBackToTheLinkedOne) {
  FakeSystem fake;
  // The fake has to offer the name before the first wrapper call, because that call binds the
  // group.
  fake.Export("kernel32.dll", "DeleteFileW", &NoteDeleteFileW);
  TempFile file;
  lastCall.clear();
  EXPECT_TRUE(ApiDeleteFileW(file.path));
  EXPECT_EQ(lastCall, std::wstring(L"DeleteFileW ") + file.path);
  EXPECT_TRUE(file.Exists()) << "the bound fake answered, not the linked function";
  EXPECT_TRUE(Has(fake.loads, "kernel32.dll"));

  // Dropping the binding makes the next wrapper call look the names up again; only then can the
  // Hide below take effect.
  KernelApiFree();
  fake.Hide("kernel32.dll", "DeleteFileW");
  lastCall.clear();
  EXPECT_TRUE(ApiDeleteFileW(file.path));
  EXPECT_TRUE(lastCall.empty());
  EXPECT_FALSE(file.Exists()) << "the linked DeleteFileW deleted it";
}

TEST(KernelGroup, WithoutKernel32EveryWrapperUsesItsLinkedFunction) {
  FakeSystem fake;
  fake.Refuse("kernel32.dll");
  EXPECT_FALSE(KernelApiLoad());
  TempFile file;
  // The load failed, yet the attribute really changes on disk: the linked function did the work.
  EXPECT_TRUE(ApiSetFileAttributesW(file.path, FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(GetFileAttributesW(file.path) & FILE_ATTRIBUTE_HIDDEN, static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
  SYSTEM_INFO info;
  info.wProcessorArchitecture = 0x1234;
  // This wrapper has no linked function to turn to. It returns false and leaves the record as it
  // was, so the marker 0x1234 survives and a caller must not read the record after false.
  EXPECT_FALSE(ApiGetNativeSystemInfo(&info));
  EXPECT_EQ(info.wProcessorArchitecture, 0x1234) << "nothing filled in";
}

TEST(KernelGroup, WrappersWorkForRealWhenBound) {
  FakeSystem fake;
  TempFile file, copy;
  // TempFile has created this file too. It must go first, or the copy below, which is told to fail
  // on an existing target, could not succeed.
  ASSERT_TRUE(DeleteFileW(copy.path));
  EXPECT_TRUE(ApiCopyFileW(file.path, copy.path, TRUE));
  EXPECT_FALSE(ApiCopyFileW(file.path, copy.path, TRUE)) << "the target exists";
  WIN32_FIND_DATAW found;
  HANDLE find = ApiFindFirstFileW(copy.path, &found);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  // The search name has no wildcard and matches one file, so the second step finds nothing and
  // returns false.
  EXPECT_FALSE(ApiFindNextFileW(find, &found));
  FindClose(find);
  HANDLE handle = ApiCreateFileW(copy.path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(handle, INVALID_HANDLE_VALUE);
  CloseHandle(handle);
  SYSTEM_INFO info = {};
  EXPECT_TRUE(ApiGetNativeSystemInfo(&info));
  // Every name of the group was asked of kernel32 itself on the NT family.
  for (const char* name : {"CreateFileA", "CreateFileW", "CopyFileA", "CopyFileW", "CopyFileExW",
                           "DeleteFileA", "DeleteFileW", "SetFileAttributesA", "SetFileAttributesW",
                           "FindFirstFileW", "FindNextFileW", "FormatMessageA", "FormatMessageW",
                           "GetNativeSystemInfo"}) {
    EXPECT_TRUE(Has(fake.lookups, std::string("kernel32.dll!") + name)) << name;
  }
  EXPECT_FALSE(Has(fake.loads, "unicows.dll")) << "the NT family never loads unicows";
}

TEST(ShellGroup, BeforeShellApiLoadTheWrappersTakeTheirFallback) {
  FakeSystem fake;
  char path[MAX_PATH] = "untouched";
  wchar_t wide[MAX_PATH] = L"untouched";
  // The two fallbacks differ. The narrow wrapper gives S_FALSE, which SUCCEEDED() accepts, and the
  // wide one gives E_FAIL; a caller of the narrow one has to compare with S_OK to know that the
  // path was filled in.
  EXPECT_EQ(ApiSHGetFolderPathA(nullptr, CSIDL_WINDOWS, nullptr, 0, path), S_FALSE);
  EXPECT_EQ(ApiSHGetFolderPathW(nullptr, CSIDL_WINDOWS, nullptr, 0, wide), E_FAIL);
  EXPECT_EQ(ApiSHCreateDirectoryExW(nullptr, L"C:\\never", nullptr), E_FAIL);
  EXPECT_STREQ(path, "untouched");
  EXPECT_FALSE(IsSHFileOperationWBound());
  // The linked import answers SHGetFileInfo; the record is zeroed and sized.
  SHFILEINFOA info;
  // Every byte is made non-zero first. SHGFI_DISPLAYNAME does not ask for the type name, so the
  // zero found in szTypeName below can only come from the wrapper clearing the record.
  memset(&info, 0x55, sizeof(info));
  EXPECT_NE(ApiSHGetFileInfoA("C:\\", 0, &info, SHGFI_DISPLAYNAME), 0u);
  EXPECT_GT(strlen(info.szDisplayName), 0u);
  EXPECT_EQ(info.szTypeName[0], 0);
  EXPECT_TRUE(fake.loads.empty()) << "the shell wrappers bind nothing by themselves";
}

TEST(ShellGroup, LoadBindsInOrderAndFreeReleasesEverything) {
  FakeSystem fake;
  // One name is taken from shell32 and offered by shfolder, so the two folder functions end up
  // bound from different modules: the wide one from shfolder, the narrow one from shell32.
  fake.Hide("shell32.dll", "SHGetFolderPathW");
  fake.Export("shfolder.dll", "SHGetFolderPathW", &FolderPathFromShfolderW);
  ASSERT_TRUE(ShellApiLoad());
  // A second load succeeds without taking further references: the counts below are 1, not 2.
  EXPECT_TRUE(ShellApiLoad());
  EXPECT_EQ(fake.Held("shell32.dll"), 1);
  EXPECT_EQ(fake.Held("shfolder.dll"), 1);
  EXPECT_EQ(fake.Held("kernel32.dll"), 1) << "ShellApiLoad binds the kernel group too";

  wchar_t wide[MAX_PATH];
  EXPECT_EQ(ApiSHGetFolderPathW(nullptr, CSIDL_WINDOWS, nullptr, 0, wide), S_OK);
  EXPECT_STREQ(wide, L"S:\\from shfolder") << "a name missing in shell32 comes from SHFolder";
  char path[MAX_PATH];
  EXPECT_EQ(ApiSHGetFolderPathA(nullptr, CSIDL_WINDOWS, nullptr, 0, path), S_OK);
  char windows[MAX_PATH];
  GetWindowsDirectoryA(windows, MAX_PATH);
  EXPECT_STREQ(path, windows);
  EXPECT_FALSE(Has(fake.lookups, "shfolder.dll!SHGetFolderPathA")) << "shell32 had it: bound once";

  // Loads are not counted either: this single call undoes both loads above, the kernel group's
  // reference included, and the wrappers are back at their fallbacks.
  ShellApiFree();
  EXPECT_EQ(fake.Held("shell32.dll"), 0);
  EXPECT_EQ(fake.Held("shfolder.dll"), 0);
  EXPECT_EQ(fake.Held("kernel32.dll"), 0);
  EXPECT_EQ(ApiSHGetFolderPathA(nullptr, CSIDL_WINDOWS, nullptr, 0, path), S_FALSE);

  // The record still holds the lookups of the first load; without clearing it the check below
  // would pass even if nothing were bound again.
  fake.lookups.clear();
  ASSERT_TRUE(ShellApiLoad());
  EXPECT_TRUE(Has(fake.lookups, "shell32.dll!SHGetFolderPathA")) << "bound again";
  EXPECT_EQ(ApiSHGetFolderPathA(nullptr, CSIDL_WINDOWS, nullptr, 0, path), S_OK);
}

TEST(ShellGroup, WithoutShell32LoadFailsAndWithoutShfolderItGoesOn) {
  {
    // Each case has a block of its own so that its fake is destroyed before the next one is built.
    FakeSystem fake;
    fake.Refuse("shell32.dll");
    EXPECT_FALSE(ShellApiLoad());
    char path[MAX_PATH];
    EXPECT_EQ(ApiSHGetFolderPathA(nullptr, CSIDL_WINDOWS, nullptr, 0, path), S_FALSE);
  }
  {
    FakeSystem fake;
    fake.Refuse("shfolder.dll");
    // shfolder only fills gaps left by shell32, so its absence does not fail the load, whereas a
    // missing shell32 does.
    EXPECT_TRUE(ShellApiLoad());
    wchar_t wide[MAX_PATH];
    EXPECT_EQ(ApiSHGetFolderPathW(nullptr, CSIDL_WINDOWS, nullptr, 0, wide), S_OK);
  }
}

TEST(Windows9x, NamesComeFromUnicowsWhenItIsThere) {
  FakeSystem fake;
  // Platform and version of Windows 98; the last argument withholds the extended version record,
  // as on the real system.
  fake.SetVersion(VER_PLATFORM_WIN32_WINDOWS, 4, 10, VER_NT_WORKSTATION, false);
  fake.AddModule("unicows.dll");
  fake.Export("unicows.dll", "DeleteFileW", &NoteDeleteFileW);
  fake.Export("unicows.dll", "SHGetFolderPathW", &NoteFolderPathW);
  ASSERT_TRUE(ShellApiLoad());
  EXPECT_EQ(fake.Held("unicows.dll"), 2) << "one load for each group";

  lastCall.clear();
  EXPECT_TRUE(ApiDeleteFileW(L"C:\\not there.txt"));
  EXPECT_EQ(lastCall, L"DeleteFileW C:\\not there.txt");
  wchar_t wide[MAX_PATH];
  EXPECT_EQ(ApiSHGetFolderPathW(nullptr, CSIDL_WINDOWS, nullptr, 0, wide), S_OK);
  // 36 is the value of CSIDL_WINDOWS, passed on unchanged.
  EXPECT_EQ(lastCall, L"SHGetFolderPathW 36");
  EXPECT_STREQ(wide, L"U:\\from unicows");
  // The kernel group binds its whole list from unicows: a name it lacks stays unbound.
  EXPECT_FALSE(Has(fake.lookups, "kernel32.dll!DeleteFileW"));
  // The fake's unicows was given no CopyFileExW, and the name is asked of it all the same.
  EXPECT_TRUE(Has(fake.lookups, "unicows.dll!CopyFileExW"));
  // So are the wide rename and attribute queries of the backup engine.
  EXPECT_TRUE(Has(fake.lookups, "unicows.dll!MoveFileW"));
  EXPECT_TRUE(Has(fake.lookups, "unicows.dll!GetFileAttributesExW"));
  // The shell group takes from shell32 what unicows lacks.
  EXPECT_TRUE(Has(fake.lookups, "unicows.dll!SHFileOperationW"));
  // The shell group falls back name by name: SHFileOperationW is not found in unicows and is then
  // asked of shell32, while SHGetFolderPathW was found and is not asked for again.
  EXPECT_TRUE(Has(fake.lookups, "shell32.dll!SHFileOperationW"));
  EXPECT_FALSE(Has(fake.lookups, "shell32.dll!SHGetFolderPathW"));
  // GetNativeSystemInfo is always asked of kernel32.
  EXPECT_TRUE(Has(fake.lookups, "kernel32.dll!GetNativeSystemInfo"));
  EXPECT_FALSE(Has(fake.lookups, "unicows.dll!GetNativeSystemInfo"));

  // Gives back both references to unicows, the kernel group's as well as the shell group's, so the
  // count goes from 2 to 0.
  ShellApiFree();
  EXPECT_EQ(fake.Held("unicows.dll"), 0);
}

TEST(Windows9x, WithoutUnicowsKernel32Answers) {
  FakeSystem fake;
  fake.SetVersion(VER_PLATFORM_WIN32_WINDOWS, 4, 90, VER_NT_WORKSTATION, false);
  fake.Refuse("unicows.dll");  // Wine has one of its own
  ASSERT_TRUE(ShellApiLoad());
  EXPECT_TRUE(Has(fake.lookups, "kernel32.dll!DeleteFileW"));
  TempFile file;
  EXPECT_TRUE(ApiDeleteFileW(file.path));
  EXPECT_FALSE(file.Exists());
}

TEST(Windows9x, AnUnrecognisedSystemTakesThe9xPath) {
  FakeSystem fake;
  // Platform 3 is neither NT nor 9x. The choice of modules depends on whether the system is NT, so
  // an unknown one tries unicows first.
  fake.SetVersion(kPlatformCe, 4, 0);
  fake.AddModule("unicows.dll");
  ASSERT_TRUE(KernelApiLoad());
  EXPECT_TRUE(Has(fake.loads, "unicows.dll"));
}

}  // namespace
