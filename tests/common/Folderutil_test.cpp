/*
 * Checks the lookup of special, Windows, system and profile folders and the two path comparisons.
 * For the lookups a FolderSystem sets up a Windows version, fake shell functions that answer from
 * the global map folders, and fake Windows and system directories; a test then fills the map and
 * calls the helper. Entries beginning with "X:" are decoys that show up if the wrong source is
 * asked. One test runs against the real system and compares with its environment variables. The
 * path comparisons are plain tables without a fake.
 */
#include "common/Folderutil.h"

#include <gtest/gtest.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <map>
#include <string>

#include "common/Clsystemapi.h"
#include "common/Memutil.h"
#include "common/Sysapiutil.h"
#include "tests/common/Fakesystem.h"

namespace {

// The special folders of a fake system; a CSIDL that is not in the map fails.
std::map<int, std::string> folders;

// Also checks the fixed arguments: no window, no token, no flags. The copy has no bound, so the
// map may hold only paths shorter than MAX_PATH.
HRESULT WINAPI FolderA(HWND window, int csidl, HANDLE token, DWORD flags, LPSTR path) {
  EXPECT_EQ(window, nullptr);
  EXPECT_EQ(token, nullptr);
  EXPECT_EQ(flags, 0u);
  auto it = folders.find(csidl);
  if (it == folders.end()) return E_FAIL;
  strcpy(path, it->second.c_str());
  return S_OK;
}

HRESULT WINAPI FolderW(HWND, int csidl, HANDLE, DWORD, LPWSTR path) {
  auto it = folders.find(csidl);
  if (it == folders.end()) return S_FALSE;  // S_FALSE is a failure too
  // The length -1 makes the conversion include the terminating null.
  MultiByteToWideChar(CP_ACP, 0, it->second.c_str(), -1, path, MAX_PATH);
  return S_OK;
}

// The expected size pins the buffer the helper offers: 512 here, 1024 in the wide form. The drive
// letter is lower case on purpose, so that GetSystemDriveLetter has something to raise to 'D'. The
// result is the length without the null, 8 for this path.
UINT WINAPI WindowsDirA(LPSTR buffer, UINT size) {
  EXPECT_EQ(size, 512u);
  strcpy(buffer, "d:\\WINNT");
  return 8;
}
UINT WINAPI WindowsDirW(LPWSTR buffer, UINT size) {
  EXPECT_EQ(size, 1024u);
  wcscpy(buffer, L"D:\\WINNT");
  return 8;
}
// Zero is how the system reports that it could not tell the folder.
UINT WINAPI NoDirA(LPSTR, UINT) { return 0; }
UINT WINAPI SystemDir9x(LPSTR buffer, UINT size) {
  strcpy(buffer, "C:\\WINDOWS\\SYSTEM");
  return 17;
}

// A fake Windows whose shell folders come from the map above.
struct FolderSystem {
  // The version and the exports are in place before ShellApiLoad binds the shell functions. The
  // map is emptied here, so a test must fill it after constructing this object, and nothing is
  // carried over from an earlier case.
  FolderSystem(DWORD platform, DWORD major, DWORD minor) {
    fake.SetVersion(platform, major, minor);
    fake.Export("shell32.dll", "SHGetFolderPathA", &FolderA);
    fake.Export("shell32.dll", "SHGetFolderPathW", &FolderW);
    folders.clear();
    EXPECT_TRUE(ShellApiLoad());
  }
  // Declared first, so that it is built before the overrides and destroyed after them.
  FakeSystem fake;
  clScopedOverride<decltype(SystemApi.GetWindowsDirectoryA)> windowsA{SystemApi.GetWindowsDirectoryA,
                                                                      &WindowsDirA};
  clScopedOverride<decltype(SystemApi.GetWindowsDirectoryW)> windowsW{SystemApi.GetWindowsDirectoryW,
                                                                      &WindowsDirW};
  clScopedOverride<decltype(SystemApi.GetSystemDirectoryA)> system{SystemApi.GetSystemDirectoryA, &SystemDir9x};
};

// Makes null printable and comparable, so that a missing folder fails a check instead of crashing
// it. The wide form returns a wstring so that EXPECT_EQ compares contents and not pointers.
const char* Text(const char* text) { return text ? text : "(null)"; }
std::wstring Text(const wchar_t* text) { return text ? text : L"(null)"; }

TEST(SpecialFolders, NullBeforeShellApiLoad) {
  FakeSystem fake;
  EXPECT_EQ(GetSpecialFolderA(CSIDL_WINDOWS), nullptr);
  EXPECT_EQ(GetSpecialFolderW(CSIDL_WINDOWS), nullptr);
  EXPECT_EQ(GetProgramFilesDirW(), nullptr);
  EXPECT_EQ(GetStartupFolderA(), nullptr);
}

TEST(SpecialFolders, ComeFromSHGetFolderPathIntoScratchBufferA) {
  FolderSystem system(VER_PLATFORM_WIN32_NT, 5, 1);
  folders = {{CSIDL_PROGRAM_FILES, "C:\\Programme"}, {CSIDL_APPDATA, "C:\\Users\\Ann\\AppData"}};
  const char* appData = GetSpecialFolderA(CSIDL_APPDATA);
  EXPECT_STREQ(Text(appData), "C:\\Users\\Ann\\AppData");
  EXPECT_TRUE(IsInScratchBuffer(appData));
  EXPECT_EQ(Text(GetProgramFilesDirW()), L"C:\\Programme");
  // CSIDL_DESKTOP is a real id that the map lacks; the fakes answer E_FAIL and S_FALSE, and both
  // have to become null.
  EXPECT_EQ(GetSpecialFolderA(CSIDL_DESKTOP), nullptr);
  EXPECT_EQ(GetSpecialFolderW(CSIDL_DESKTOP), nullptr);
}

TEST(SpecialFolders, StartupFolderPrefersAllUsersOnTheNtFamilyOnly) {
  struct Case {
    const char* system;
    DWORD platform, major, minor;
    bool common;
    const char* folder;
  } cases[] = {
      {"XP", VER_PLATFORM_WIN32_NT, 5, 1, true, "C:\\All\\Startup"},
      {"XP, no all-users folder", VER_PLATFORM_WIN32_NT, 5, 1, false, "C:\\Ann\\Startup"},
      {"98", VER_PLATFORM_WIN32_WINDOWS, 4, 10, true, "C:\\Ann\\Startup"},
  };
  for (const Case& c : cases) {
    FolderSystem system(c.platform, c.major, c.minor);
    folders = {{CSIDL_STARTUP, "C:\\Ann\\Startup"}};
    // On 98 the all-users folder is in the map as well, so that row shows that it is passed over
    // and not merely absent.
    if (c.common) folders[CSIDL_COMMON_STARTUP] = "C:\\All\\Startup";
    EXPECT_STREQ(Text(GetStartupFolderA()), c.folder) << c.system;
  }
}

TEST(SystemFolders, WindowsAndSystemFolderByFamily) {
  {
    FolderSystem system(VER_PLATFORM_WIN32_NT, 5, 0);
    // On NT the system folder comes from the shell and the Windows folder from the system call;
    // the fake system directory would have answered "C:\WINDOWS\SYSTEM".
    folders = {{CSIDL_SYSTEM, "D:\\WINNT\\system32"}, {CSIDL_WINDOWS, "X:\\not asked"}};
    EXPECT_STREQ(Text(GetWindowsDirA()), "d:\\WINNT");
    EXPECT_EQ(Text(GetWindowsDirW()), L"D:\\WINNT");
    EXPECT_EQ(GetSystemDriveLetter(), 'D');
    EXPECT_STREQ(Text(GetSystemDirA()), "D:\\WINNT\\system32");
  }
  {
    // Windows 98: the UTF-16 Windows folder is the special folder, and the system
    // folder is the system's own answer, "SYSTEM" (there is no "system32").
    FolderSystem system(VER_PLATFORM_WIN32_WINDOWS, 4, 10);
    folders = {{CSIDL_SYSTEM, "X:\\not asked"}, {CSIDL_WINDOWS, "C:\\WINDOWS"}};
    EXPECT_EQ(Text(GetWindowsDirW()), L"C:\\WINDOWS");
    EXPECT_STREQ(Text(GetSystemDirA()), "C:\\WINDOWS\\SYSTEM");
  }
  {
    FolderSystem system(VER_PLATFORM_WIN32_NT, 5, 1);
    // Laid over the override inside FolderSystem and gone before it, being declared later.
    clScopedOverride<decltype(SystemApi.GetWindowsDirectoryA)> none(SystemApi.GetWindowsDirectoryA, &NoDirA);
    EXPECT_EQ(GetWindowsDirA(), nullptr);
    EXPECT_EQ(GetSystemDriveLetter(), 0);
  }
}

// In "C:\Users\Ann\Documents" the backslashes are at 2 and 8, and the cut at 8 leaves "C:\Users".
// Without a second backslash there is no root and the result is null. The two that open a share
// path do not count as the pair: the cut falls after the server name.
TEST(SystemFolders, ProfilesRootIsTheDocumentsFolderCutAtItsSecondBackslash) {
  struct Case {
    const char* documents;  // null: the folder cannot be found
    const wchar_t* root;
  } cases[] = {
      {"C:\\Documents and Settings\\Ann\\My Documents", L"C:\\Documents and Settings"},
      {"C:\\Users\\Ann\\Documents", L"C:\\Users"},
      {"C:\\Users", nullptr},
      {"C:\\", nullptr},
      {"C:", nullptr},
      {"\\\\server\\share\\Ann", L"\\\\server"},
      {nullptr, nullptr},
  };
  for (const Case& c : cases) {
    FolderSystem system(VER_PLATFORM_WIN32_NT, 6, 0);
    // For a null entry the map stays empty, so the lookup itself fails.
    if (c.documents) folders = {{CSIDL_PERSONAL, c.documents}};
    EXPECT_EQ(Text(GetProfilesRootW()), Text(c.root)) << Text(c.documents);
  }
}

std::wstring Environment(const wchar_t* name) {
  wchar_t value[MAX_PATH] = L"";
  GetEnvironmentVariableW(name, value, MAX_PATH);
  return value;
}

// Equal lengths are required first, so that the counted comparison covers both texts whole and a
// mere prefix does not pass.
bool SameFolder(const std::wstring& a, const std::wstring& b) {
  return a.size() == b.size() && EqualNoCaseW(a.c_str(), b.c_str(), a.size());
}

TEST(SystemFolders, ForRealUnderWine) {
  ASSERT_TRUE(ShellApiLoad());
  // Wine's environment names the same folders: outside evidence for each answer.
  std::wstring windows = Text(GetWindowsDirW());
  EXPECT_TRUE(SameFolder(windows, Environment(L"windir"))) << windows;
  EXPECT_EQ(GetSystemDriveLetter(), static_cast<char>(toupper(Environment(L"SystemDrive")[0])));
  std::wstring profiles = Text(GetProfilesRootW());
  std::wstring userProfile = Environment(L"USERPROFILE");
  // The profiles root is the parent of the user's own profile, so the last part of USERPROFILE is
  // cut off.
  EXPECT_TRUE(SameFolder(profiles, userProfile.substr(0, userProfile.rfind(L'\\')))) << profiles;
  std::wstring programFiles = Text(GetProgramFilesDirW());
  EXPECT_TRUE(SameFolder(programFiles, Environment(L"ProgramFiles"))) << programFiles;
  const char* system = GetSystemDirA();
  ASSERT_NE(system, nullptr);
  char expected[MAX_PATH];
  GetSystemDirectoryA(expected, MAX_PATH);
  EXPECT_STREQ(system, expected);
  const char* startup = GetStartupFolderA();
  ASSERT_NE(startup, nullptr);
  EXPECT_NE(StrStrIA(startup, "\\Startup"), nullptr) << startup;
  // Releases the binding to the real shell functions, so that it does not outlast this test.
  ShellApiFree();
}

// A matching start is not enough: the path must end there or go on with a backslash, which is why
// "C:\Documents" does not contain "C:\Documents and Settings\Ann". With the folder "C:\Data\" the
// character after the match is 'x', so the answer is false.
TEST(PathComparison, SameOrInsideFolder) {
  struct Case {
    const wchar_t* path;
    const wchar_t* folder;
    bool inside;
  } cases[] = {
      {L"C:\\Documents and Settings\\Ann", L"c:\\documents and settings", true},
      {L"C:\\Documents and Settings\\Ann", L"C:\\Documents", false},
      {L"C:\\Documents and Settings", L"c:\\DOCUMENTS AND SETTINGS", true},
      {L"C:\\Data\\x", L"C:\\Data\\", false},  // a trailing backslash contains only itself
      {L"C:\\Data\\", L"C:\\Data\\", true},
      {L"C:\\Data", L"C:\\Data\\x", false},
      {L"C:\\\u00c4rger\\x", L"c:\\\u00e4RGER", true},  // non-ASCII letters fold too
      {L"", L"", true},
      {nullptr, L"C:\\", false},
      {L"C:\\", nullptr, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsSameOrInsideFolderW(c.path, c.folder), c.inside) << Text(c.path) << L" in " << Text(c.folder);
  }
}

// The prefix comes first here, while the test above passes the path first. No folder boundary is
// needed, so "C:\Doc" is a prefix of "C:\Documents and Settings".
TEST(PathComparison, HasPathPrefix) {
  struct Case {
    const wchar_t* prefix;
    const wchar_t* text;
    bool has;
  } cases[] = {
      {L"C:\\Doc", L"C:\\Documents and Settings", true},
      {L"C:\\Documents and Settings", L"C:\\Doc", false},
      {L"c:\\doc", L"C:\\DOC", true},
      {L"", L"anything", true},
      {L"C:\\Doc", L"D:\\Doc", false},
      {nullptr, L"C:\\", false},
      {L"C:\\", nullptr, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HasPathPrefixW(c.prefix, c.text), c.has) << Text(c.prefix) << L" / " << Text(c.text);
  }
}

}  // namespace
