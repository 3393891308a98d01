#include "common/Shellutil.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "common/Memutil.h"
#include "common/Sysapiutil.h"
#include "tests/common/Fakesystem.h"
#include "tests/support/Filenamefailure.h"
#include "tests/support/Removetree.h"

namespace {

// A temporary folder of the test's own, with files in it; removed at the end.
struct TempFolder {
  // The process id keeps two test runs at the same time apart. Tests within one process get the
  // same path, which works because the destructor removes the tree before the next one starts.
  TempFolder() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    path = std::wstring(temp) + L"orvu-shell-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(path.c_str(), nullptr);
  }
  ~TempFolder() { RemoveTree(path); }
  // Makes an empty file and returns its full path. The handle was opened without sharing, so it
  // must be closed before a test can delete the file.
  std::wstring Make(const std::wstring& name) {
    std::wstring file = path + L"\\" + name;
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    // Read at once, because building the failure message below may make system calls that change
    // the last error.
    DWORD error = GetLastError();
    EXPECT_NE(h, INVALID_HANDLE_VALUE) << "cannot make the test file " << name << ": "
                                       << FileNameFailure(file, error);
    CloseHandle(h);
    return file;
  }
  static bool Exists(const std::wstring& file) {
    return GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES;
  }
  std::wstring path;
};

std::string Ansi(const std::wstring& text) {
  // Two bytes for each character leave room for a double-byte code page. The length of -1 makes
  // the conversion include the terminator.
  char buffer[MAX_PATH * 2] = "";
  WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, buffer, sizeof(buffer), nullptr, nullptr);
  return buffer;
}

// Shell operations that note what they were asked and never run.
std::vector<std::wstring> asked;

int WINAPI NoteOperationA(LPSHFILEOPSTRUCTA operation) {
  std::string list;
  // The shell takes a list of strings that ends with an empty one, so the loop steps over each
  // terminator until it meets an empty string. A list of a and b is noted as "a|b|", which also
  // shows a missing or extra entry.
  for (const char* p = operation->pFrom; *p; p += strlen(p) + 1) list += std::string(p) + "|";
  asked.push_back(L"A " + std::wstring(list.begin(), list.end()) + L" " + std::to_wstring(operation->fFlags));
  EXPECT_EQ(operation->wFunc, static_cast<UINT>(FO_DELETE));
  EXPECT_EQ(operation->hwnd, nullptr);
  EXPECT_EQ(operation->fFlags & FOF_ALLOWUNDO, 0);
  return 0;
}

int WINAPI NoteOperationW(LPSHFILEOPSTRUCTW operation) {
  std::wstring list;
  for (const wchar_t* p = operation->pFrom; *p; p += wcslen(p) + 1) list += std::wstring(p) + L"|";
  asked.push_back(L"W " + list + L" " + std::to_wstring(operation->fFlags));
  EXPECT_EQ(operation->wFunc, static_cast<UINT>(FO_DELETE));
  return 0;
}

// The 8-bit operation of the system, noted: the 9x path of ShellDeleteFileW.
int WINAPI NoteRealOperationA(LPSHFILEOPSTRUCTA operation) {
  // Notes the first path only and then passes the operation on, so the file really goes and the
  // caller gets the system's own result.
  asked.push_back(L"A " + std::wstring(operation->pFrom, operation->pFrom + strlen(operation->pFrom)));
  return SHFileOperationA(operation);
}

struct NotingShell {
  NotingShell() {
    // The list is global, so requests noted by an earlier test have to go before this one counts
    // its own.
    asked.clear();
    fake.Export("shell32.dll", "SHFileOperationA", &NoteOperationA);
    fake.Export("shell32.dll", "SHFileOperationW", &NoteOperationW);
    EXPECT_TRUE(ShellApiLoad());
  }
  FakeSystem fake;
};

TEST(ShellDelete, RefusesEmptyListsAndDriveRoots) {
  NotingShell shell;
  const char* refusedA[] = {"", "E:", "E:\\", "e:/", "\\", "C:\\\\", "x:",
                            // everything in a root
                            "E:\\*", "E:\\*.*", "E:*", "\\*", "E:\\?",
                            // a server or share, with or without a trailing separator
                            "\\\\server\\share", "\\\\server\\share\\", "//server/share/", "\\\\server",
                            "\\\\server\\share\\*",
                            // the same behind the prefixes of the file system's own names
                            "\\\\?\\E:\\", "\\\\?\\E:", "\\\\.\\E:\\", "\\\\?\\e:\\*",
                            "\\\\?\\UNC\\server\\share", "\\\\?\\unc\\server\\share\\"};
  for (const char* path : refusedA) {
    EXPECT_FALSE(ShellDeleteFileA(path, true)) << path;
    // Gives "C:\temp\a.txt", a null, the path and a null; c_str() adds the second null that ends
    // the list. The harmless first entry shows that the check goes through the whole list and not
    // just its start.
    std::string list = std::string("C:\\temp\\a.txt") + '\0' + path + '\0';
    // With an empty path the list would simply end after the first file and be a valid one, so
    // that case is tested only on its own above.
    if (*path) {
      EXPECT_FALSE(ShellDeleteA(list.c_str(), true)) << "root inside a list: " << path;
    }
  }
  const wchar_t* refusedW[] = {L"", L"E:", L"E:\\", L"/", L"Z:\\/", L"E:\\*", L"\\\\server\\share\\",
                               L"\\\\?\\E:\\", L"\\\\?\\UNC\\server\\share"};
  for (const wchar_t* path : refusedW) EXPECT_FALSE(ShellDeleteFileW(path, true)) << path;
  EXPECT_FALSE(ShellDeleteA(nullptr, true));
  EXPECT_FALSE(ShellDeleteW(nullptr, true));
  EXPECT_FALSE(ShellDeleteFileA(nullptr, true));
  EXPECT_FALSE(ShellDeleteFileW(nullptr, true));
  // Has to stand before the accepted paths below, which do fill the list.
  EXPECT_TRUE(asked.empty()) << "the shell was asked to delete a root";

  // Not roots: a folder of a drive, a drive-relative name, something in a share, a
  // folder behind the long-path prefix, wildcards below a root.
  EXPECT_TRUE(ShellDeleteFileA("E:\\ORVU", true));
  // With false as the second argument no flags are set at all, so the shell may ask and show
  // progress; the expected line ends in 0 for that reason.
  EXPECT_TRUE(ShellDeleteFileA("E:ORVU", false));
  EXPECT_TRUE(ShellDeleteFileW(L"\\\\server\\share\\x", true));
  EXPECT_TRUE(ShellDeleteFileW(L"\\\\?\\E:\\ORVU", true));
  EXPECT_TRUE(ShellDeleteFileA("E:\\ORVU\\*", true));
  ASSERT_EQ(asked.size(), 5u);
  // The three flags are 4 + 16 + 512 = 532. The single bar after the path shows that the list held
  // one entry and was properly ended.
  EXPECT_EQ(asked[0], L"A E:\\ORVU| 532");  // FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR
  EXPECT_EQ(asked[1], L"A E:ORVU| 0");
  EXPECT_EQ(asked[2], L"W \\\\server\\share\\x| 532");
  EXPECT_EQ(asked[3], L"W \\\\?\\E:\\ORVU| 532");
  EXPECT_EQ(asked[4], L"A E:\\ORVU\\*| 532");
}

TEST(ShellDelete, APathThatLivesInTheScratchBufferIsCopiedFirst) {
  NotingShell shell;
  // The argument itself lies in the shared scratch buffer. A delete that built its list there
  // without first taking a copy would overwrite its own input, and the noted path would come out
  // wrong.
  auto* path = static_cast<char*>(GetScratchBuffer(64));
  strcpy(path, "C:\\temp\\in the buffer.txt");
  EXPECT_TRUE(ShellDeleteFileA(path, true));
  auto* wide = static_cast<wchar_t*>(GetScratchBuffer(4096));
  wcscpy(wide, L"C:\\temp\\wide in the buffer.txt");
  EXPECT_TRUE(ShellDeleteFileW(wide, true));
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], L"A C:\\temp\\in the buffer.txt| 532");
  EXPECT_EQ(asked[1], L"W C:\\temp\\wide in the buffer.txt| 532");
}

TEST(ShellDelete, DeletesFilesAndFoldersForReal) {
  ASSERT_TRUE(ShellApiLoad());
  TempFolder temp;
  // Neither character is in the Western code page, so there the name survives only if the path
  // stays UTF-16 all the way to the shell.
  std::wstring folder = temp.path + L"\\sub \u0102\u4e2d";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr)) << FileNameFailure(folder, GetLastError());
  std::wstring inside = folder + L"\\x.txt";
  // A file inside makes the folder non-empty, so the delete has to take the contents along.
  CloseHandle(CreateFileW(inside.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  std::wstring keep = temp.Make(L"keep.txt");
  EXPECT_TRUE(ShellDeleteFileW(folder.c_str(), true));
  EXPECT_FALSE(TempFolder::Exists(folder));
  EXPECT_TRUE(TempFolder::Exists(keep));

  std::wstring a = temp.Make(L"a.txt"), b = temp.Make(L"b.txt");
  // Each name gets its own null and c_str() supplies the last one, which ends the list.
  std::wstring list = a + L'\0' + b + L'\0';
  EXPECT_TRUE(ShellDeleteW(list.c_str(), true));
  EXPECT_FALSE(TempFolder::Exists(a));
  EXPECT_FALSE(TempFolder::Exists(b));

  std::wstring c = temp.Make(L"c.txt");
  EXPECT_TRUE(ShellDeleteFileA(Ansi(c).c_str(), true));
  EXPECT_FALSE(TempFolder::Exists(c));
  EXPECT_FALSE(ShellDeleteFileA(Ansi(c).c_str(), true)) << "nothing left to delete";
  ShellApiFree();
}

TEST(ShellDelete, WithoutTheWideOperationOnlyExactPathsTakeThe8BitPath) {
  ASSERT_EQ(GetACP(), 1252u) << "the names below are written for the Western code page";
  FakeSystem fake;
  // Must come before the load, which still has to succeed when the wide operation is missing.
  fake.Hide("shell32.dll", "SHFileOperationW");
  fake.Export("shell32.dll", "SHFileOperationA", &NoteRealOperationA);
  ASSERT_TRUE(ShellApiLoad());
  asked.clear();
  TempFolder temp;
  // Best fit turns U+0102 into 'A': the 8-bit path would delete the other file.
  std::wstring lookAlike = temp.Make(L"ABC.txt");
  std::wstring wanted = temp.Make(L"\u0102BC.txt");
  // U+00C4 is the single byte C4 in code page 1252, so converting it there and back gives the same
  // name and the 8-bit path may be used.
  std::wstring plain = temp.Make(L"\u00c4BC.txt");  // in the code page
  EXPECT_TRUE(ShellDeleteFileW(plain.c_str(), true));
  EXPECT_FALSE(TempFolder::Exists(plain));
  ASSERT_EQ(asked.size(), 1u) << "an exact path goes through SHFileOperationA";

  // Here the linked wide operation answers (on Windows 9x it would fail).
  EXPECT_TRUE(ShellDeleteFileW(wanted.c_str(), true));
  EXPECT_EQ(asked.size(), 1u) << "a lossy path never reaches SHFileOperationA";
  EXPECT_FALSE(TempFolder::Exists(wanted));
  EXPECT_TRUE(TempFolder::Exists(lookAlike));
}

int iconIndex = 0;
bool iconGiven = false;
UINT lastFlags = 0;
std::string lastPath;

DWORD_PTR WINAPI FileInfoA(LPCSTR path, DWORD, SHFILEINFOA* info, UINT size, UINT flags) {
  EXPECT_EQ(size, sizeof(SHFILEINFOA));
  EXPECT_EQ(info->iIcon, 0) << "the record is zeroed first";
  lastPath = path;
  lastFlags = flags;
  info->iIcon = iconIndex;
  // The stock icon is shared and must not be destroyed. A copy belongs to whoever receives it, so
  // the test can call DestroyIcon on the result.
  if (iconGiven) info->hIcon = CopyIcon(LoadIconA(nullptr, IDI_APPLICATION));
  // The address serves only as a non-zero value that the test can recognise when it comes back as
  // the image list handle.
  return reinterpret_cast<DWORD_PTR>(&lastFlags);
}

TEST(ShellIcons, IndexHandleAndFlags) {
  FakeSystem fake;
  fake.Export("shell32.dll", "SHGetFileInfoA", &FileInfoA);
  fake.Hide("shell32.dll", "SHGetFileInfoW");
  ASSERT_TRUE(ShellApiLoad());

  EXPECT_EQ(GetSystemSmallImageList(), reinterpret_cast<HIMAGELIST>(&lastFlags));
  EXPECT_EQ(lastPath, "C:\\");
  EXPECT_EQ(lastFlags, 0x4001u);

  iconGiven = true;
  iconIndex = 0;
  EXPECT_EQ(GetShellIconIndexA("C:\\x", false), -1) << "index 0 counts as none";
  iconIndex = 17;
  // The same path with true gives flags 0x4103 and with false 0x4101, so the second argument
  // decides just the bit of value 2.
  EXPECT_EQ(GetShellIconIndexA("C:\\x", true), 17);
  EXPECT_EQ(lastFlags, 0x4103u);
  HICON icon = GetShellIconA("C:\\x", false);
  EXPECT_EQ(lastFlags, 0x4101u);
  ASSERT_NE(icon, nullptr);
  EXPECT_TRUE(DestroyIcon(icon)) << "the caller owns the icon";

  // Without SHGetFileInfoW the UTF-16 query goes through the 8-bit one.
  icon = GetShellIconW(L"C:\\\u00c4.txt", true);
  // The byte C4 is what U+00C4 becomes in code page 1252, so this expectation also rests on the
  // Western code page.
  EXPECT_EQ(lastPath, "C:\\\xc4.txt");
  EXPECT_EQ(lastFlags, 0x4103u);
  ASSERT_NE(icon, nullptr);
  DestroyIcon(icon);
  iconGiven = false;
  EXPECT_EQ(GetShellIconA("C:\\x", false), nullptr);
}

// Asks the system's own shell about the Windows folder, which exists on every installation. Only
// the presence of an answer is checked, as handles and indexes differ between systems.
TEST(ShellIcons, ForRealUnderWine) {
  ASSERT_TRUE(ShellApiLoad());
  EXPECT_NE(GetSystemSmallImageList(), nullptr);
  char windows[MAX_PATH];
  GetWindowsDirectoryA(windows, MAX_PATH);
  HICON icon = GetShellIconA(windows, false);
  EXPECT_NE(icon, nullptr);
  if (icon) DestroyIcon(icon);
  wchar_t windowsW[MAX_PATH];
  GetWindowsDirectoryW(windowsW, MAX_PATH);
  icon = GetShellIconW(windowsW, true);
  EXPECT_NE(icon, nullptr);
  if (icon) DestroyIcon(icon);
  EXPECT_NE(GetShellIconIndexA(windows, false), -1);
  ShellApiFree();
}

}  // namespace
