#include "common/Shortcututil.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <string>

#include "common/Sysapiutil.h"
#include "common/Winverutil.h"
#include "tests/common/Fakesystem.h"
#include "tests/support/Grantrecorder.h"

namespace {

// A folder of its own under the temp folder; the startup folders live in it.
class ShortcutTest : public ::testing::Test {
 protected:
  // Runs before each test and sets the static folders anew, so a test that empties one does not
  // affect the next. Only names are made up here: neither the folders nor the target exist yet, so
  // creating a shortcut has to make every missing level itself and cannot depend on the target
  // being there.
  void SetUp() override {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // Process id and test name together keep parallel runs and the tests of one run out of each
    // other's folders.
    top_ = std::string(temp) + "orvu_lnk_" + std::to_string(GetCurrentProcessId()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    commonStartup = top_ + "\\All Users Startup";
    userStartup = top_ + "\\User Startup";
    target_ = top_ + "\\Program\\Kelvora.EXE";
  }
  void TearDown() override {
    // The appended null and the one from c_str() form the double end that the shell's list needs.
    std::string list = top_ + '\0';
    SHFILEOPSTRUCTA op = {};
    op.wFunc = FO_DELETE;
    op.pFrom = list.c_str();
    // Some tests create nothing, so the folder may be missing; without these flags the shell could
    // show a message box and hold up the run.
    op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
    SHFileOperationA(&op);
  }
  static bool Exists(const std::string& p) { return GetFileAttributesA(p.c_str()) != INVALID_FILE_ATTRIBUTES; }

  // The special folders that the fake shell reports; empty: the folder is missing.
  static std::string commonStartup, userStartup;
  static HRESULT WINAPI FolderA(HWND, int csidl, HANDLE, DWORD, LPSTR path) {
    // The mask drops flags that a caller may combine with the folder number in the higher bits.
    // The choice yields a temporary string, which the reference keeps alive until the function
    // returns.
    const std::string& folder = (csidl & 0xFF) == CSIDL_COMMON_STARTUP ? commonStartup
                                : (csidl & 0xFF) == CSIDL_STARTUP      ? userStartup
                                                                       : std::string();
    // An empty string stands for a folder that the system does not have, and so does any folder
    // number other than the two above.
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
  // Paired with CoUninitialize at the end, so the helper works whether or not the test has set up
  // COM itself.
  CoInitialize(nullptr);
  IShellLinkA* sl = nullptr;
  IPersistFile* pf = nullptr;
  // Returned when any step fails, so that a comparison shows a readable difference. The working
  // folder is then left as the caller had it.
  std::string target = "<unreadable>";
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                 reinterpret_cast<void**>(&sl))) &&
      SUCCEEDED(sl->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&pf)))) {
    // Widening character by character is enough for ASCII paths only.
    std::wstring wide(link.begin(), link.end());
    char buf[MAX_PATH] = {};
    if (SUCCEEDED(pf->Load(wide.c_str(), STGM_READ)) && SUCCEEDED(sl->GetPath(buf, MAX_PATH, nullptr, 0))) {
      // Copied out before the next call, which uses the same buffer again.
      target = buf;
      sl->GetWorkingDirectory(buf, MAX_PATH);
      *working = buf;
    }
  }
  // Both interfaces must go before COM is shut down. Either can still be null if an earlier step
  // failed.
  if (pf) pf->Release();
  if (sl) sl->Release();
  CoUninitialize();
  return target;
}

TEST_F(ShortcutTest, CreatesTheFolderAndOverwritesAnEarlierLink) {
  std::string folder = top_ + "\\Programs\\Kelvora";
  // Three levels are missing at this point: the test's own folder, Programs and Kelvora.
  ASSERT_EQ(CreateShortcut(target_.c_str(), "Kelvora", folder.c_str()), 0u);
  std::string link = folder + "\\Kelvora.LNK";
  ASSERT_TRUE(Exists(link));
  std::string working;
  EXPECT_EQ(LinkTarget(link, &working), target_);
  EXPECT_EQ(working, top_ + "\\Program");

  // The same name in the same folder gives the same link file, so reading back the new target
  // proves that the old link was replaced and not kept.
  std::string other = top_ + "\\Other\\Gravolt.EXE";
  EXPECT_EQ(CreateShortcut(other.c_str(), "Kelvora", folder.c_str()), 0u);
  EXPECT_EQ(LinkTarget(link, &working), other);
}

TEST_F(ShortcutTest, ReportsAFolderThatCannotBeMadeAndALinkThatCannotBeWritten) {
  ASSERT_TRUE(CreateDirectoryA(top_.c_str(), nullptr));
  std::string file = top_ + "\\plain";
  // A plain file takes the place of the folder, so making the folder fails with
  // ERROR_ALREADY_EXISTS. That must not be mistaken for a folder that is already there.
  HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  CloseHandle(h);
  EXPECT_EQ(CreateShortcut(target_.c_str(), "Kelvora", file.c_str()), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // A name the file system refuses: the link object's save fails, and says so.
  DWORD rc = CreateShortcut(target_.c_str(), "Bad|Name", top_.c_str());
  // Only a failure is asked for, as the exact code depends on what the link object answers for
  // such a name.
  EXPECT_NE(rc, 0u);
  EXPECT_FALSE(Exists(top_ + "\\Bad|Name.LNK"));
}

TEST_F(ShortcutTest, StartupLinkGoesToTheAllUsersFolderAndIsRemovedEvenWhenReadOnly) {
  FakeSystem fake;
  UseFakeShell(fake);
  clGrantRecorder grants;
  EXPECT_FALSE(StartupShortcutExists("Kelvora"));
  ASSERT_EQ(CreateStartupShortcut(target_.c_str(), "Kelvora"), 0u);
  std::string link = commonStartup + "\\Kelvora.LNK";
  EXPECT_TRUE(Exists(link));
  // What every user runs at logon is not opened to the Users group.
  EXPECT_TRUE(grants.Paths().empty()) << grants.Paths().front();
  EXPECT_FALSE(Exists(userStartup + "\\Kelvora.LNK"));
  EXPECT_TRUE(StartupShortcutExists("Kelvora"));
  EXPECT_EQ(CreateStartupShortcut(target_.c_str(), "Kelvora"), 0u);  // again: overwritten
  // Windows refuses to delete a read-only file, so the removal has to clear the attribute first.
  SetFileAttributesA(link.c_str(), FILE_ATTRIBUTE_READONLY);
  DeleteStartupShortcut("Kelvora");
  EXPECT_FALSE(StartupShortcutExists("Kelvora"));
  EXPECT_FALSE(Exists(link));
  DeleteStartupShortcut("Kelvora");  // missing: nothing
}

TEST_F(ShortcutTest, WithoutTheAllUsersFolderTheUsersOwnIsUsed) {
  FakeSystem fake;
  // Empties the string after SetUp has filled it, so the folder query fails for all users while
  // the user's own folder is still found.
  commonStartup.clear();
  UseFakeShell(fake);
  clGrantRecorder grants;
  ASSERT_EQ(CreateStartupShortcut(target_.c_str(), "Kelvora"), 0u);
  EXPECT_TRUE(Exists(userStartup + "\\Kelvora.LNK"));
  // The user's own link is opened to the Users group, so that any user may remove it.
  EXPECT_TRUE(grants.Granted(userStartup + "\\Kelvora.LNK"));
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

TEST_F(ShortcutTest, OnlyLinksOutsideTheAllUsersFoldersAreOpenedToUsers) {
  FakeSystem fake;
  UseFakeShell(fake);
  clGrantRecorder grants;
  ASSERT_EQ(CreateShortcut(target_.c_str(), "Kelvora", commonStartup.c_str()), 0u);
  ASSERT_EQ(CreateShortcut(target_.c_str(), "Kelvora", (commonStartup + "\\Sub").c_str()), 0u);
  // This folder begins with the full text of the all-users folder but is not inside it. A
  // comparison of the beginning alone would accept it; the character after the match has to be a
  // separator or the end.
  ASSERT_EQ(CreateShortcut(target_.c_str(), "Kelvora", (commonStartup + "2").c_str()), 0u);
  ASSERT_EQ(CreateShortcut(target_.c_str(), "Kelvora", userStartup.c_str()), 0u);
  struct Case {
    std::string link;
    bool allUsers;
  } cases[] = {
      {commonStartup + "\\Kelvora.LNK", true},
      {commonStartup + "\\Sub\\Kelvora.LNK", true},
      {commonStartup + "2\\Kelvora.LNK", false},  // a sibling whose name only begins alike
      {userStartup + "\\Kelvora.LNK", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    std::string upper = c.link;
    // The folder was reported in mixed case, so the check must ignore case to recognise the
    // upper-case path.
    CharUpperA(&upper[0]);
    EXPECT_EQ(IsInAllUsersFolderA(upper.c_str()), c.allUsers);
    OpenShortcutToUsers(c.link.c_str());
    // The recorder keeps its entries across the loop. As each case has a link of its own, a grant
    // for one cannot pass for a grant for another.
    EXPECT_EQ(grants.Granted(c.link), !c.allUsers);
  }
  EXPECT_FALSE(IsInAllUsersFolderA(nullptr));
  EXPECT_FALSE(IsInAllUsersFolderA(""));
}

// ---- The shell's link object through the seam: failures that leave no last error. ----

// A link object whose persistence answers Save with a chosen result; it counts the
// references it hands out and takes back.
class FakeLink : public IShellLinkA, public IPersistFile {
 public:
  // The reference count starts at 1 for the test's own hold on the object. It lives on the stack,
  // so Release only counts down and never deletes; a count of 1 afterwards means that everything
  // handed out was given back.
  explicit FakeLink(HRESULT save) : save_(save) {}
  int refs = 1;
  int saves = 0;
  // IUnknown (both interfaces share it).
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    // The class has two interface bases with an IUnknown each. Always answering through
    // IShellLinkA gives one steady identity, and the casts adjust the pointer to the right base,
    // which a plain void pointer to the object would not.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IShellLinkA)) *out = static_cast<IShellLinkA*>(this);
    if (IsEqualIID(iid, IID_IPersistFile)) *out = static_cast<IPersistFile*>(this);
    if (!*out) return E_NOINTERFACE;
    ++refs;
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }
  // IShellLinkA: the setters are taken, the getters answer nothing.
  HRESULT STDMETHODCALLTYPE GetPath(LPSTR, int, WIN32_FIND_DATAA*, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDList(PIDLIST_ABSOLUTE*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetIDList(PCIDLIST_ABSOLUTE) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetDescription(LPSTR, int) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetDescription(LPCSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetWorkingDirectory(LPSTR, int) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetWorkingDirectory(LPCSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetArguments(LPSTR, int) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetArguments(LPCSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetHotkey(WORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetHotkey(WORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetShowCmd(int*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetShowCmd(int) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetIconLocation(LPSTR, int, int*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetIconLocation(LPCSTR, int) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetRelativePath(LPCSTR, DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Resolve(HWND, DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetPath(LPCSTR) override { return S_OK; }
  // IPersistFile.
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE IsDirty() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Load(LPCOLESTR, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Save(LPCOLESTR, BOOL) override {
    ++saves;
    // Clearing it also removes any leftover value, so a caller that reported the last error would
    // return 0, which means success, instead of the failure.
    SetLastError(0);  // a COM failure says nothing through the last error
    return save_;
  }
  HRESULT STDMETHODCALLTYPE SaveCompleted(LPCOLESTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetCurFile(LPOLESTR*) override { return E_NOTIMPL; }

 private:
  HRESULT save_;
};

// The replaced function is a plain pointer and can carry no state, so the link and the creation
// result reach it through these globals.
FakeLink* fakeLink = nullptr;
HRESULT fakeCreate = S_OK;

HRESULT WINAPI FakeCoCreateInstance(REFCLSID cls, LPUNKNOWN, DWORD, REFIID iid, LPVOID* out) {
  *out = nullptr;
  SetLastError(0);
  // Leaves before the link is touched, so with a failed creation its save count stays 0 and its
  // reference count 1.
  if (FAILED(fakeCreate)) return fakeCreate;
  if (!IsEqualCLSID(cls, CLSID_ShellLink)) return REGDB_E_CLASSNOTREG;
  // Raises the count from 1 to 2, just as the real creation hands its caller a reference to
  // release.
  return fakeLink->QueryInterface(iid, out);
}

TEST_F(ShortcutTest, LinkObjectFailuresAreReportedWithTheirOwnCode) {
  struct Case {
    const char* what;
    HRESULT create, save;
    // An HRESULT that wraps a Win32 error is reported as that error: 0x80070005 becomes 5, access
    // denied. Others, such as STG_E_CANTSAVE, come back whole. S_FALSE passes the SUCCEEDED test
    // although nothing was written, so it has to be turned into E_FAIL.
    DWORD result;
  } cases[] = {
      {"no link object, no last error", REGDB_E_CLASSNOTREG, S_OK, static_cast<DWORD>(REGDB_E_CLASSNOTREG)},
      {"out of memory: the Win32 code inside", E_OUTOFMEMORY, S_OK, ERROR_OUTOFMEMORY},
      {"save answers S_FALSE: not written", S_OK, S_FALSE, static_cast<DWORD>(E_FAIL)},
      {"save fails with a Win32 error", S_OK, HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), ERROR_ACCESS_DENIED},
      {"save fails without a Win32 error", S_OK, STG_E_CANTSAVE, static_cast<DWORD>(STG_E_CANTSAVE)},
      {"written", S_OK, S_OK, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeLink link(c.save);
    fakeLink = &link;
    fakeCreate = c.create;
    // Declared inside the loop, so the real function is back in place at the end of each case.
    clScopedOverride<decltype(SystemApi.CoCreateInstance)> create(SystemApi.CoCreateInstance, &FakeCoCreateInstance);
    EXPECT_EQ(CreateShortcut(target_.c_str(), "Kelvora", top_.c_str()), c.result);
    // One save when there is an object, even if that save fails, so a failure is not tried again.
    EXPECT_EQ(link.saves, SUCCEEDED(c.create) ? 1 : 0);
    EXPECT_EQ(link.refs, 1) << "every interface obtained is released";
  }
  // The links were locals of the loop, and the pointer would otherwise go on naming one that is
  // gone.
  fakeLink = nullptr;
}

}  // namespace
