#include "common/Shortcututil.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <string>

#include "common/Sysapiutil.h"
#include "common/Winverutil.h"
#include "tests/common/Fakesystem.h"

namespace {

// A folder of its own under the temp folder; the startup folders live in it.
class ShortcutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    top_ = std::string(temp) + "orvu_lnk_" + std::to_string(GetCurrentProcessId()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    commonStartup = top_ + "\\All Users Startup";
    userStartup = top_ + "\\User Startup";
    target_ = top_ + "\\Program\\Kelvora.EXE";
  }
  void TearDown() override {
    std::string list = top_ + '\0';
    SHFILEOPSTRUCTA op = {};
    op.wFunc = FO_DELETE;
    op.pFrom = list.c_str();
    op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
    SHFileOperationA(&op);
  }
  static bool Exists(const std::string& p) { return GetFileAttributesA(p.c_str()) != INVALID_FILE_ATTRIBUTES; }

  // The special folders that the fake shell reports; empty: the folder is missing.
  static std::string commonStartup, userStartup;
  static HRESULT WINAPI FolderA(HWND, int csidl, HANDLE, DWORD, LPSTR path) {
    const std::string& folder = (csidl & 0xFF) == CSIDL_COMMON_STARTUP ? commonStartup
                                : (csidl & 0xFF) == CSIDL_STARTUP      ? userStartup
                                                                       : std::string();
    if (folder.empty()) return E_FAIL;
    lstrcpyA(path, folder.c_str());
    return S_OK;
  }
  void UseFakeShell(FakeSystem& fake) {
    fake.Export("shell32.dll", "SHGetFolderPathA", &FolderA);
    ASSERT_TRUE(ShellApiLoad());
  }

  std::string top_, target_;
};
std::string ShortcutTest::commonStartup, ShortcutTest::userStartup;

// The link's target and working folder, as the shell's link object reads them back.
std::string LinkTarget(const std::string& link, std::string* working) {
  CoInitialize(nullptr);
  IShellLinkA* sl = nullptr;
  IPersistFile* pf = nullptr;
  std::string target = "<unreadable>";
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                 reinterpret_cast<void**>(&sl))) &&
      SUCCEEDED(sl->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&pf)))) {
    std::wstring wide(link.begin(), link.end());
    char buf[MAX_PATH] = {};
    if (SUCCEEDED(pf->Load(wide.c_str(), STGM_READ)) && SUCCEEDED(sl->GetPath(buf, MAX_PATH, nullptr, 0))) {
      target = buf;
      sl->GetWorkingDirectory(buf, MAX_PATH);
      *working = buf;
    }
  }
  if (pf) pf->Release();
  if (sl) sl->Release();
  CoUninitialize();
  return target;
}

TEST_F(ShortcutTest, CreatesTheFolderAndOverwritesAnEarlierLink) {
  std::string folder = top_ + "\\Programs\\Kelvora";
  ASSERT_EQ(CreateShortcut(target_.c_str(), "Kelvora", folder.c_str()), 0u);
  std::string link = folder + "\\Kelvora.LNK";
  ASSERT_TRUE(Exists(link));
  std::string working;
  EXPECT_EQ(LinkTarget(link, &working), target_);
  EXPECT_EQ(working, top_ + "\\Program");

  std::string other = top_ + "\\Other\\Gravolt.EXE";
  EXPECT_EQ(CreateShortcut(other.c_str(), "Kelvora", folder.c_str()), 0u);
  EXPECT_EQ(LinkTarget(link, &working), other);
}

TEST_F(ShortcutTest, ReportsAFolderThatCannotBeMadeAndALinkThatCannotBeWritten) {
  ASSERT_TRUE(CreateDirectoryA(top_.c_str(), nullptr));
  std::string file = top_ + "\\plain";
  HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  CloseHandle(h);
  EXPECT_EQ(CreateShortcut(target_.c_str(), "Kelvora", file.c_str()), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // A name the file system refuses: the link object's save fails, and says so.
  DWORD rc = CreateShortcut(target_.c_str(), "Bad|Name", top_.c_str());
  EXPECT_NE(rc, 0u);
  EXPECT_FALSE(Exists(top_ + "\\Bad|Name.LNK"));
}

TEST_F(ShortcutTest, StartupLinkGoesToTheAllUsersFolderAndIsRemovedEvenWhenReadOnly) {
  FakeSystem fake;
  UseFakeShell(fake);
  EXPECT_FALSE(StartupShortcutExists("Kelvora"));
  ASSERT_EQ(CreateStartupShortcut(target_.c_str(), "Kelvora"), 0u);
  std::string link = commonStartup + "\\Kelvora.LNK";
  EXPECT_TRUE(Exists(link));
  EXPECT_FALSE(Exists(userStartup + "\\Kelvora.LNK"));
  EXPECT_TRUE(StartupShortcutExists("Kelvora"));
  EXPECT_EQ(CreateStartupShortcut(target_.c_str(), "Kelvora"), 0u);  // again: overwritten
  SetFileAttributesA(link.c_str(), FILE_ATTRIBUTE_READONLY);
  DeleteStartupShortcut("Kelvora");
  EXPECT_FALSE(StartupShortcutExists("Kelvora"));
  EXPECT_FALSE(Exists(link));
  DeleteStartupShortcut("Kelvora");  // missing: nothing
}

TEST_F(ShortcutTest, WithoutTheAllUsersFolderTheUsersOwnIsUsed) {
  FakeSystem fake;
  commonStartup.clear();
  UseFakeShell(fake);
  ASSERT_EQ(CreateStartupShortcut(target_.c_str(), "Kelvora"), 0u);
  EXPECT_TRUE(Exists(userStartup + "\\Kelvora.LNK"));
  EXPECT_TRUE(StartupShortcutExists("Kelvora"));
  DeleteStartupShortcut("Kelvora");
  EXPECT_FALSE(Exists(userStartup + "\\Kelvora.LNK"));
}

TEST_F(ShortcutTest, OnWindows9xTheUsersFolderIsAlwaysUsed) {
  FakeSystem fake;
  fake.SetVersion(VER_PLATFORM_WIN32_WINDOWS, 4, 90, VER_NT_WORKSTATION, false);
  UseFakeShell(fake);
  ASSERT_EQ(CreateStartupShortcut(target_.c_str(), "Kelvora"), 0u);
  EXPECT_TRUE(Exists(userStartup + "\\Kelvora.LNK"));
  EXPECT_FALSE(Exists(commonStartup + "\\Kelvora.LNK"));
}

TEST_F(ShortcutTest, WithoutAnyStartupFolderNothingIsMadeAndFailureIsReported) {
  FakeSystem fake;
  commonStartup.clear();
  userStartup.clear();
  UseFakeShell(fake);
  EXPECT_EQ(CreateStartupShortcut(target_.c_str(), "Kelvora"), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(StartupShortcutExists("Kelvora"));
  DeleteStartupShortcut("Kelvora");
  // Not in the current folder either.
  EXPECT_FALSE(Exists("\\Kelvora.LNK"));
  EXPECT_FALSE(Exists("Kelvora.LNK"));
}

}  // namespace
