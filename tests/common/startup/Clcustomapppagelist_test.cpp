/*
 * Runs the start-up sequence of clCustomAppPageList with a chosen step failing, and compares the
 * progress reports, the failure hook and the system message boxes with a table. The fixture puts
 * its own functions in place of the system's message box and default locale, so a box is recorded
 * instead of shown and the texts are the English ones. The recorded boxes sit in one file-level
 * list that the fixture's constructor empties for each test. Further tests cover the look of the
 * start-up dialog, the order of destruction between pages and data folder, the version text, and
 * the system check against simulated Windows versions.
 */
#include "common/Clcustomapppagelist.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "common/Appiniutil.h"
#include "common/Frmmsgdialog.h"
#include "common/Languageutil.h"
#include "common/Msgutil.h"
#include "tests/common/Fakesystem.h"
#include "tests/support/Removetree.h"
#include "ui/Application.h"
#include "ui/Gradient.h"

namespace {

// Every system message box of a test: the text and the flags.
struct Box {
  std::wstring text;
  UINT flags;
};
// At file level because RecordBox is a plain function pointer to the system table and has no
// object to write to.
std::vector<Box> boxes;
// Returns IDOK at once, so a test does not wait for a user. A null text becomes "(null)" because a
// std::wstring cannot be built from a null pointer.
int WINAPI RecordBox(HWND, LPCWSTR text, LPCWSTR, UINT flags) {
  boxes.push_back({text ? text : L"(null)", flags});
  return IDOK;
}

LCID WINAPI UsEnglish() { return 0x0409; }

// The system's message box and locale of the tests: recorded, and English.
class StartupTest : public ::testing::Test {
 protected:
  // The overrides are set in the initialiser list, before the body resets the language cache, so a
  // lookup after the reset gets its answer from UsEnglish.
  StartupTest() : box_(SystemApi.MessageBoxW, &RecordBox), lcid_(SystemApi.GetSystemDefaultLCID, &UsEnglish) {
    boxes.clear();
    ResetSystemLanguageCache();
  }
  // The overrides are members so that they last through the whole test body, not just the
  // constructor.
  clScopedOverride<int(WINAPI*)(HWND, LPCWSTR, LPCWSTR, UINT)> box_;
  clScopedOverride<LCID(WINAPI*)()> lcid_;
};

// The values follow the order of the start-up steps, because StopsAtTheFailingStep compares them
// with ">". kNone stands outside that order and is tested for separately.
enum Step { kNone, kMessages, kDialog, kSystem, kForms, kPages };

// A program whose start-up step `failAt` fails; it records what the sequence did.
struct ProgramList : clCustomAppPageList {
  explicit ProgramList(Step failAt) : failAt(failAt) {}
  // The && skips the real step when it is the one to fail, so a failed step leaves no languages or
  // dialog behind. The system, forms and pages steps below have no call to the base class, which
  // keeps the result independent of the Windows the test runs on.
  bool CreateMessages() override { return failAt != kMessages && clCustomAppPageList::CreateMessages(); }
  bool CreateMsgDialog() override { return failAt != kDialog && clCustomAppPageList::CreateMsgDialog(); }
  bool CheckSystem() override { return failAt != kSystem; }
  bool CreateForms() override { return failAt != kForms; }
  bool CreatePages() override { return failAt != kPages; }
  void OnInitFailed() override { ++initFailed; }
  void ApplyLanguage() override { ++applied; }
  void SetProgress(int percent) override { progress.push_back(percent); }
  Step failAt;
  std::vector<int> progress;
  int initFailed = 0, applied = 0;
};

// One row: the step that fails and what the sequence must have done by then.
struct SequenceCase {
  const char* name;
  Step failAt;
  std::vector<int> progress;
  const wchar_t* box;  // the system message box's text, or null for none
  int initFailed;
  bool started;
};

// Found by googletest through the argument's type; a failure then shows the case's name instead of
// the bytes of the struct.
void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.name; }

class StartupSequence : public StartupTest, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(StartupSequence, StopsAtTheFailingStep) {
  const SequenceCase& c = GetParam();
  TApplication app;
  ASSERT_TRUE(app.Initialize());
  ProgramList list(c.failAt);
  EXPECT_EQ(list.Initialize(), c.started);
  EXPECT_EQ(list.progress, c.progress);
  EXPECT_EQ(list.initFailed, c.initFailed);
  // The language is applied once, and only after a start in which no step failed.
  EXPECT_EQ(list.applied, c.started ? 1 : 0);
  if (c.box) {
    // ASSERT rather than EXPECT, because the next lines read boxes[0].
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.box);
    // The mask keeps just the icon bits, so the button flags are left out of the comparison.
    EXPECT_EQ(boxes[0].flags & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
  } else {
    EXPECT_TRUE(boxes.empty());
  }
  // From the dialog step on, the program has its languages and its own dialog.
  if (c.failAt == kNone || c.failAt > kDialog) {
    EXPECT_NE(GetMsg(20033), nullptr);
    ASSERT_NE(FormMsgDialog, nullptr);
    EXPECT_EQ(FormMsgDialog->Owner(), &app);
  }
}

// A percentage is reported only once the step before it has succeeded: 5 follows the dialog, 8 the
// system check, 10 the forms, 75 and 80 the pages. Failures differ in how they are told: without
// messages there is just the system box, a refused system check leaves the telling to the check
// itself, and the other steps call OnInitFailed.
INSTANTIATE_TEST_SUITE_P(
    Steps, StartupSequence,
    ::testing::Values(SequenceCase{"AllSucceed", kNone, {5, 8, 10, 75, 80}, nullptr, 0, true},
                      SequenceCase{"Messages", kMessages, {}, L"Allocate memory fail !", 0, false},
                      SequenceCase{"Dialog", kDialog, {}, nullptr, 1, false},
                      SequenceCase{"SystemCheck", kSystem, {5}, nullptr, 0, false},
                      SequenceCase{"Forms", kForms, {5, 8}, nullptr, 1, false},
                      SequenceCase{"Pages", kPages, {5, 8, 10}, nullptr, 1, false}),
    [](const ::testing::TestParamInfo<SequenceCase>& info) { return std::string(info.param.name); });

// Both ends of the gradient are the same white, which makes the background a flat colour.
TEST_F(StartupTest, TheDialogOfTheStartUpHasThePlainWhiteLook) {
  TApplication app;
  ASSERT_TRUE(app.Initialize());
  ProgramList list(kNone);
  ASSERT_TRUE(list.Initialize());
  ASSERT_NE(FormMsgDialog, nullptr);
  EXPECT_FALSE(FormMsgDialog->JvGradientTitle->Visible());
  EXPECT_EQ(FormMsgDialog->JvGradient->StartColor(), RGB(255, 255, 255));
  EXPECT_EQ(FormMsgDialog->JvGradient->EndColor(), RGB(255, 255, 255));
}

// A program that does not override its system check never starts, and says nothing.
TEST_F(StartupTest, WithoutItsOwnSystemCheckAProgramNeverStarts) {
  // The first two steps are stubbed to succeed, so the sequence reaches the inherited CheckSystem
  // and only that can stop it.
  struct Bare : clCustomAppPageList {
    bool CreateMessages() override { return true; }
    bool CreateMsgDialog() override { return true; }
    void OnInitFailed() override { ++initFailed; }
    int initFailed = 0;
  } list;
  EXPECT_FALSE(list.Initialize());
  EXPECT_EQ(list.initFailed, 0);
  EXPECT_TRUE(boxes.empty());
}

// The all-users application-data folder of the next test: a folder of its own.
std::string dataFolder;
// The mask drops flag bits such as CSIDL_FLAG_CREATE, which callers may combine with the folder
// id. Any other folder fails, so a path built from the wrong one would show.
HRESULT WINAPI DataFolderA(HWND, int csidl, HANDLE, DWORD, LPSTR path) {
  if ((csidl & 0xFF) != CSIDL_COMMON_APPDATA) return E_FAIL;
  lstrcpyA(path, dataFolder.c_str());
  return S_OK;
}

// A page that saves a setting as it is destroyed, as the Files Backup page saves its
// selection when the program ends.
struct SavingPage : clAppPage {
  ~SavingPage() override { AppIniWriteString("GENERAL", "SavedOnExit", "page"); }
};

// The scopes set the order: the list goes first and takes its page with it, then the fake system,
// and only then is the file read. The page's write needs the folder lookup, so releasing the shell
// functions before the pages would lose the setting.
TEST_F(StartupTest, PagesAreDestroyedWhileTheDataFolderIsStillKnown) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  // The process id keeps runs that happen at the same time out of each other's folder.
  dataFolder = std::string(temp) + "orvu_pages_" + std::to_string(GetCurrentProcessId());
  ASSERT_TRUE(CreateDirectoryA(dataFolder.c_str(), nullptr));
  std::string ini;
  {
    FakeSystem fake;
    fake.Export("shell32.dll", "SHGetFolderPathA", &DataFolderA);
    {
      ProgramList list(kNone);  // binds the shell functions, the data folder among them
      // The test does not delete the page itself; the list has to destroy it for the value to be
      // written.
      ASSERT_TRUE(list.AddPage(new SavingPage));
      ini = GetAppIniPath();
      ASSERT_EQ(ini, dataFolder + "\\ORVU\\Kelvora\\Kelvora.ini");
    }
  }
  // The file as Windows' own ini reader sees it.
  char value[32] = "";
  // The default "(missing)" tells an absent key from one that was written with another value.
  GetPrivateProfileStringA("GENERAL", "SavedOnExit", "(missing)", value, sizeof(value), ini.c_str());
  EXPECT_STREQ(value, "page");
  RemoveTree(std::wstring(dataFolder.begin(), dataFolder.end()));
}

TEST(VersionText, ShowsTheVersionNumberInThreeOrTwoParts) {
  // The number is read in pairs of decimal digits from the right: 20021 is 2, 00, 21. From 10000
  // on there are three parts; below that there are two, so 215 gives 2.15.
  struct Case {
    uint32_t version;
    const char* text;
  } cases[] = {{20021, "Ver 2.00.21"}, {9999, "Ver 99.99"}, {10000, "Ver 1.00.00"}, {215, "Ver 2.15"}};
  clCustomAppPageList list;
  EXPECT_EQ(list.Version(), 0u);
  for (const Case& c : cases) {
    list.SetVersion(c.version);
    EXPECT_EQ(list.GetVersionText(), c.text);
  }
}

struct SystemCase {
  const char* name;
  DWORD platform, major, minor;
  BYTE productType;
  WORD architecture;
  const wchar_t* refusal;  // the message of the check, or null when the system is accepted
};

void PrintTo(const SystemCase& c, std::ostream* os) { *os << c.name; }

class SystemCheck : public StartupTest, public ::testing::WithParamInterface<SystemCase> {};

const DWORD k9x = VER_PLATFORM_WIN32_WINDOWS, kNt = VER_PLATFORM_WIN32_NT;
const BYTE kWorkstation = VER_NT_WORKSTATION, kServer = VER_NT_SERVER, kController = VER_NT_DOMAIN_CONTROLLER;
const WORD kX86 = PROCESSOR_ARCHITECTURE_INTEL, kAmd64 = PROCESSOR_ARCHITECTURE_AMD64,
           kIa64 = PROCESSOR_ARCHITECTURE_IA64;

TEST_P(SystemCheck, AcceptsTheSupportedWindowsOnly) {
  const SystemCase& c = GetParam();
  FakeSystem fake;
  // The last argument is true for the NT platform alone; the 9x rows and the unknown platform pass
  // false.
  fake.SetVersion(c.platform, c.major, c.minor, c.productType, c.platform == kNt);
  fake.SetArchitecture(c.architecture);
  // The languages have to exist before the check, which words its refusal as a message.
  ASSERT_TRUE(CreateMsgLanguages());
  EXPECT_EQ(CheckSystemSupported(), c.refusal == nullptr);
  if (c.refusal) {
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.refusal);
  } else {
    EXPECT_TRUE(boxes.empty());
  }
}

// Some rows differ in a single field: Server2008 and VistaX64 are both 6.0 on amd64 and only the
// product type separates them, while XpX64 and XpIa64 differ just in the architecture.
INSTANTIATE_TEST_SUITE_P(
    Systems, SystemCheck,
    ::testing::Values(
        SystemCase{"Windows95", k9x, 4, 0, kWorkstation, kX86, L"Kelvora does not support Windows 95 !"},
        SystemCase{"Windows98", k9x, 4, 10, kWorkstation, kX86, nullptr},
        SystemCase{"WindowsMe", k9x, 4, 90, kWorkstation, kX86, nullptr},
        SystemCase{"Nt4", kNt, 4, 0, kWorkstation, kX86, L"Kelvora does not support Windows NT !"},
        SystemCase{"Windows2000", kNt, 5, 0, kWorkstation, kX86, nullptr},
        SystemCase{"Xp", kNt, 5, 1, kWorkstation, kX86, nullptr},
        SystemCase{"XpX64", kNt, 5, 2, kWorkstation, kAmd64, nullptr},
        SystemCase{"XpIa64", kNt, 5, 2, kWorkstation, kIa64, L"Kelvora does not support Windows XP (ia64) !"},
        SystemCase{"Server2003", kNt, 5, 2, kServer, kX86, L"Kelvora does not support Windows Server !"},
        SystemCase{"DomainController2003", kNt, 5, 2, kController, kX86, nullptr},
        SystemCase{"Vista", kNt, 6, 0, kWorkstation, kX86, nullptr},
        SystemCase{"VistaX64", kNt, 6, 0, kWorkstation, kAmd64, nullptr},
        SystemCase{"Server2008", kNt, 6, 0, kServer, kAmd64, L"Kelvora does not support Windows Server !"},
        SystemCase{"VistaIa64", kNt, 6, 0, kWorkstation, kIa64,
                   L"Kelvora does not support Windows Vista (ia64) !"},
        SystemCase{"Unknown", 3, 1, 0, kWorkstation, kX86, L"Kelvora does not support This Windows version !"}),
    [](const ::testing::TestParamInfo<SystemCase>& info) { return std::string(info.param.name); });

}  // namespace
