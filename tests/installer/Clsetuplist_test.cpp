// The setup engine: how a list runs its items pass by pass, stops or goes on after a
// failure, drops duplicates, and which driver hook the Windows version reaches.
#include "installer/Clsetuplist.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "installer/Clsetupitem.h"
#include "installer/Clwinsetupfileitems.h"
#include "installer/Clwinsetuplist.h"
#include "installer/Clwinsetupstopapp.h"
#include "tests/installer/Clsimservicemanager.h"
#include "tests/installer/Setuptestsupport.h"

namespace {

// An item that follows a script, one entry per DoStep: 'a' advances one step and
// returns 0, 'w' returns 0 without advancing (a wait), 'f' returns 5 (a failure).
// Counts its calls; records its destruction.
class clScriptItem : public clSetupItem {
 public:
  clScriptItem(int total, std::string script, bool restart = false) : script_(std::move(script)) {
    SetTypeCode(90);
    SetTotalSteps(total);
    if (restart) SetRestartNeeded();
  }
  ~clScriptItem() override {
    if (destroyed) ++*destroyed;
  }
  int DoStep() override {
    char action = calls < static_cast<int>(script_.size()) ? script_[calls] : 'a';
    ++calls;
    if (action == 'f') return 5;
    if (action == 'a') SetDoneSteps(DoneSteps() + 1);
    return 0;
  }
  void Skip() override {
    ++skips;
    clSetupItem::Skip();
  }
  int calls = 0, skips = 0;
  int* destroyed = nullptr;

 private:
  std::string script_;
};

// A list that records done and total steps at every OnStep, and may cancel.
class clRecordingList : public clWinSetupList {
 public:
  void OnStep() override {
    steps.emplace_back(GetDoneSteps(), GetTotalSteps());
    if (cancelAt && static_cast<int>(steps.size()) == cancelAt) SetCancelRequested(true);
    clWinSetupList::OnStep();
  }
  std::vector<std::pair<int, int>> steps;
  int cancelAt = 0;
};

struct RunCase {
  const char* name;
  std::vector<std::pair<int, std::string>> items;  // total steps, script
  bool continueOnError;
  int cancelAt;
  int result;
  std::vector<int> calls;  // DoStep calls per item
  std::vector<bool> finished;
  int onSteps;
};

class SetupListRun : public ::testing::TestWithParam<RunCase> {};

TEST_P(SetupListRun, PassesStepsAndResult) {
  const RunCase& c = GetParam();
  clRecordingList list;
  list.SetContinueOnError(c.continueOnError);
  list.cancelAt = c.cancelAt;
  std::vector<clScriptItem*> items;
  for (const auto& item : c.items) {
    items.push_back(new clScriptItem(item.first, item.second));
    list.AddItem(items.back());
  }
  EXPECT_EQ(list.Run(), c.result);
  EXPECT_EQ(static_cast<int>(list.steps.size()), c.onSteps);
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i]->calls, c.calls[i]) << "item " << i;
    EXPECT_EQ(items[i]->IsFinished(), c.finished[i]) << "item " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetupListRun,
    ::testing::Values(
        // Two items of 2 and 1 steps: a pass per step and one more per item to move on.
        RunCase{"TwoItems", {{2, "aa"}, {1, "a"}}, false, 0, 0, {2, 1}, {true, true}, 5},
        // A wait keeps the run on its item, with OnStep after every pass.
        RunCase{"WaitState", {{1, "wwwa"}, {1, "a"}}, false, 0, 0, {4, 1}, {true, true}, 7},
        // Without continue-on-error the failing step ends the run: no OnStep for it,
        // nothing after it runs.
        RunCase{"StopAtFailure", {{1, "a"}, {2, "af"}, {1, "a"}}, false, 0, 5, {1, 2, 0}, {true, false, false}, 3},
        // With it the failing item is skipped and the run goes on.
        RunCase{"SkipFailure", {{1, "a"}, {2, "af"}, {1, "a"}}, true, 0, 0, {1, 2, 1}, {true, true, true}, 7},
        RunCase{"FirstStepFailsSkipped", {{3, "f"}, {1, "a"}}, true, 0, 0, {1, 1}, {true, true}, 4},
        // An item already finished costs one pass.
        RunCase{"NoStepItem", {{0, ""}, {1, "a"}}, false, 0, 0, {0, 1}, {true, true}, 3},
        // The cancel flag is read after OnStep.
        RunCase{"Cancelled", {{3, "aaa"}, {1, "a"}}, false, 2, kSetupCancelled, {2, 0}, {false, false}, 2},
        RunCase{"Empty", {}, false, 0, 0, {}, {}, 0}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

TEST(SetupList, SkippedItemGetsSkipAndRunClearsOldCancel) {
  clRecordingList list;
  list.SetContinueOnError(true);
  list.SetCancelRequested(true);  // set before the run: cleared when it starts
  auto* failing = new clScriptItem(2, "f");
  list.AddItem(failing);
  EXPECT_EQ(list.Run(), 0);
  EXPECT_EQ(failing->skips, 1);
  EXPECT_EQ(failing->DoneSteps(), 2);
  EXPECT_EQ(list.CurrentItem(), nullptr);
}

TEST(SetupList, RestartFlagCollectedFromFinishedItems) {
  clSetupList list;
  list.AddItem(new clScriptItem(1, "a"));
  EXPECT_EQ(list.Run(), 0);
  EXPECT_FALSE(list.RestartNeeded());
  list.AddItem(new clScriptItem(1, "a", true));
  EXPECT_EQ(list.Run(), 0);
  EXPECT_TRUE(list.RestartNeeded());
}

// A stop item whose program is not running and a copy item: four passes, as the
// progress display sees them.
TEST(SetupList, StopAndCopyRunInFourPasses) {
  clSetupTestMachine machine;
  clSimServiceManager sim;  // its clock: no real pauses
  std::string source = machine.Root + "\\source.txt", target = machine.Root + "\\Kelvora\\copy.txt";
  WriteText(source, "side file");
  clRecordingList list;
  ASSERT_EQ(list.AddStopApp(UniqueName("Kelvora NotRunning ").c_str()), 0);
  ASSERT_EQ(list.AddCopyFile(target.c_str(), source.c_str()), 0);
  ASSERT_EQ(list.GetTotalSteps(), 21);
  EXPECT_EQ(list.Run(), 0);
  EXPECT_EQ(list.steps, (std::vector<std::pair<int, int>>{{20, 21}, {20, 21}, {21, 21}, {21, 21}}));
  EXPECT_EQ(ReadText(target), "side file");
}

// OnStep of the Windows list handles the window messages that wait for the program.
TEST(SetupList, WindowsListProcessesMessagesBetweenSteps) {
  static int handled = 0;
  struct Proc {
    static LRESULT CALLBACK Window(HWND w, UINT m, WPARAM wp, LPARAM lp) {
      if (m == WM_APP + 7) ++handled;
      return DefWindowProcW(w, m, wp, lp);
    }
  };
  WNDCLASSW wc = {};
  wc.lpfnWndProc = &Proc::Window;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"OrvuSetupListProbe";
  RegisterClassW(&wc);
  HWND window = CreateWindowW(wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  clWinSetupList list;
  list.AddItem(new clScriptItem(1, "a"));
  PostMessageW(window, WM_APP + 7, 0, 0);
  EXPECT_EQ(list.Run(), 0);
  EXPECT_EQ(handled, 1);
  DestroyWindow(window);
}

// Items of one type with one key are one item: the second is destroyed. Texts compare
// exactly, so another letter case is another item; another type with the same text is
// another item too.
TEST(SetupListDuplicates, SameTypeAndKeyDropped) {
  clSetupTestMachine machine;
  clWinSetupList list;
  list.SetInstallFolder(machine.Root + "\\Kelvora");
  list.SetProductName("Kelvora");
  struct Add {
    const char* what;
    std::function<int(clWinSetupList&)> add;
    int count;  // items in the list afterwards
  };
  std::vector<Add> adds = {
      {"copy", [](clWinSetupList& l) { return l.AddCopyFile("C:\\K\\a.txt", "C:\\S\\a.txt"); }, 1},
      {"copy, other source", [](clWinSetupList& l) { return l.AddCopyFile("C:\\K\\a.txt", "C:\\T\\a.txt"); }, 1},
      {"copy, other case", [](clWinSetupList& l) { return l.AddCopyFile("C:\\K\\A.txt", "C:\\S\\a.txt"); }, 2},
      {"delete, same path", [](clWinSetupList& l) { return l.AddDeleteFile("C:\\K\\a.txt"); }, 3},
      {"delete again", [](clWinSetupList& l) { return l.AddDeleteFile("C:\\K\\a.txt"); }, 3},
      {"image", [](clWinSetupList& l) { return l.AddImage("C:\\K\\a.txt", 1); }, 4},
      {"image, other resource", [](clWinSetupList& l) { return l.AddImage("C:\\K\\a.txt", 2); }, 4},
      {"stop", [](clWinSetupList& l) { return l.AddStopApp("Kelvora"); }, 5},
      {"stop, other case", [](clWinSetupList& l) { return l.AddStopApp("KELVORA"); }, 6},
      {"stop again", [](clWinSetupList& l) { return l.AddStopApp("Kelvora"); }, 6},
      {"shortcut", [](clWinSetupList& l) { return l.AddProgramsShortcut("Kelvora", "Kelvora", "x"); }, 7},
      {"shortcut, other target", [](clWinSetupList& l) { return l.AddProgramsShortcut("Kelvora", "Kelvora", "y"); }, 7},
      {"shortcut, other folder", [](clWinSetupList& l) { return l.AddDesktopShortcut("Kelvora", "x"); }, 8},
      {"uninstall entry", [](clWinSetupList& l) { return l.AddRegUninstall("Kelvora", "u.exe", "k.exe"); }, 9},
      {"uninstall entry again", [](clWinSetupList& l) { return l.AddRegUninstall("Kelvora", "v.exe", ""); }, 9},
      {"run value", [](clWinSetupList& l) { return l.AddUnregStartrun("Kelvora"); }, 10},
      {"run value again", [](clWinSetupList& l) { return l.AddUnregStartrun("Kelvora"); }, 10},
      {"folder", [](clWinSetupList& l) { return l.AddRemoveFolder("C:\\K"); }, 11},
      {"folder again", [](clWinSetupList& l) { return l.AddRemoveFolder("C:\\K"); }, 11},
      // The VxD and the kernel driver installs share their type: one per driver name.
      {"vxd", [](clWinSetupList& l) { return l.AddVxd("ORVUDISK", 100, 1); }, 12},
      {"sys of the same name", [](clWinSetupList& l) { return l.AddSysDriver("ORVUDISK", "x", 100, 2); }, 12},
      {"sys", [](clWinSetupList& l) { return l.AddSysDriver("ORVUURPX", "x", 100, 2); }, 13},
      {"removal of that driver", [](clWinSetupList& l) { return l.AddUninstallSys("ORVUURPX"); }, 14},
      {"vxd removal of the same name", [](clWinSetupList& l) { return l.AddUninstallVxd("ORVUURPX"); }, 14},
  };
  for (const Add& a : adds) {
    EXPECT_EQ(a.add(list), 0) << a.what;
    EXPECT_EQ(list.Count(), a.count) << a.what;
  }
  // The first of the equal items stays.
  auto* image = static_cast<clWinSetupCreateImage*>(list.First()->Next()->Next()->Next());
  EXPECT_EQ(image->ResourceId, 1u);
}

TEST(SetupListDuplicates, DroppedItemIsDestroyedAndNullIgnored) {
  int destroyed = 0;
  {
    clSetupList list;
    list.AddItem(nullptr);
    EXPECT_EQ(list.Count(), 0);
    auto* a = new clWinSetupCopyFile();
    a->Destination = "C:\\x";
    list.AddItem(a);
    auto* b = new clScriptItem(1, "");
    b->destroyed = &destroyed;
    list.AddItem(b);
    // Items of the base behaviour are never equal, not even to themselves.
    auto* c = new clScriptItem(1, "");
    c->destroyed = &destroyed;
    list.AddItem(c);
    EXPECT_EQ(list.Count(), 3);
    auto* d = new clWinSetupCopyFile();
    d->Destination = "C:\\x";
    list.AddItem(d);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(a->Owner(), &list);
    EXPECT_EQ(destroyed, 0);
  }
  EXPECT_EQ(destroyed, 2);  // the list owned both
}

// Which hook each Windows version code reaches.
class clHookList : public clWinSetupList {
 public:
  int AddWin9xDriver() override { return Hook("9x"); }
  int AddNtDriver() override { return Hook("nt"); }
  int AddXp64Driver() override { return Hook("xp64"); }
  int AddVista64Driver() override { return Hook("vista64"); }
  int AddIa64Driver() override { return Hook("ia64"); }
  int Hook(const char* name) {
    hooks += std::string(hooks.empty() ? "" : ",") + name;
    return 7;
  }
  std::string hooks;
};

// Only the x86 NT hook: the 64-bit hooks of the base fall back to it.
class clNtOnlyList : public clWinSetupList {
 public:
  int AddNtDriver() override {
    ++calls;
    return 0;
  }
  int calls = 0;
};

struct VersionCase {
  int code;
  DWORD platform, major, minor;
  WORD architecture;
  const char* hook;  // "" for none
};

TEST(SetupListDrivers, HookByWindowsVersion) {
  const VersionCase cases[] = {
      {-1, 1, 5, 0, 0, ""},    {0, 2, 4, 0, 0, ""},       {1, 1, 4, 0, 0, ""},
      {2, 1, 4, 10, 0, "9x"},  {3, 1, 4, 90, 0, "9x"},    {4, 2, 5, 0, 0, "nt"},
      {5, 2, 5, 1, 0, "nt"},   {6, 2, 5, 2, 9, "xp64"},   {7, 2, 5, 2, 6, "ia64"},
      {8, 2, 6, 0, 0, "nt"},   {9, 2, 6, 0, 9, "vista64"}, {10, 2, 6, 0, 6, "ia64"},
  };
  for (const VersionCase& c : cases) {
    SCOPED_TRACE("version code " + std::to_string(c.code));
    FakeSystem fake;
    fake.SetVersion(c.platform, c.major, c.minor);
    fake.SetArchitecture(c.architecture);
    ASSERT_EQ(GetWindowsVersion(), c.code);
    clHookList list;
    EXPECT_EQ(list.AddDriverForOs(), *c.hook ? 7 : 0);
    EXPECT_EQ(list.hooks, c.hook);
    clNtOnlyList ntOnly;
    EXPECT_EQ(ntOnly.AddDriverForOs(), 0);
    bool nt = c.code >= 4;
    EXPECT_EQ(ntOnly.calls, nt ? 1 : 0);
  }
}

class clLanguageList : public clWinSetupList {
 public:
  int AddLanguageFiles(const char* code) override {
    codes.push_back(code ? code : "(none)");
    return code && failAt == code ? 9 : 0;
  }
  std::vector<std::string> codes;
  std::string failAt;
};

TEST(SetupListLanguages, AllCodesInOrderUntilFirstFailure) {
  clLanguageList list;
  EXPECT_EQ(list.AddAllLanguageFiles(), 0);
  EXPECT_EQ(list.codes, (std::vector<std::string>{"(none)", "ENG", "CHT", "CHS", "JPN", "KOR", "DEU", "FRA", "ESN",
                                                  "ITA", "PTG", "TRK", "THA", "PLK"}));
  clLanguageList failing;
  failing.failAt = "KOR";
  EXPECT_EQ(failing.AddAllLanguageFiles(), 9);
  EXPECT_EQ(failing.codes.back(), "KOR");
  EXPECT_EQ(failing.codes.size(), 6u);
}

}  // namespace

// The nothrow allocation that the factories use fails while this is set; the test
// framework's own allocations use the throwing form and are not touched.
static bool refuseNothrowNew = false;
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (refuseNothrowNew) return nullptr;
  return malloc(size ? size : 1);
}
void operator delete(void* p, const std::nothrow_t&) noexcept { free(p); }

namespace {

TEST(SetupListFactories, OutOfMemoryReturns20002AndAddsNothing) {
  clSetupTestMachine machine;
  clWinSetupList list;
  list.SetInstallFolder(machine.Root);
  refuseNothrowNew = true;
  int results[] = {list.AddStopApp("Kelvora"),
                   list.AddCopyFile("a", "b"),
                   list.AddSetupFolderFile("Lummet.exe"),
                   list.AddImage("C:\\x", 1),
                   list.AddRegUninstall("Kelvora", "u", "i"),
                   list.AddProgramsShortcut("Kelvora", "Kelvora", "t"),
                   list.AddStartupShortcut("Kelvora", "t"),
                   list.AddVxd("ORVUDISK", 100, 1),
                   list.AddSysDriver("ORVUURPX", "System32\\drivers", 100, 1),
                   list.AddUnregStartrun("Kelvora"),
                   list.AddDeleteInstalledFile("Kelvora.EXE"),
                   list.AddRemoveProgramsGroup("Kelvora"),
                   list.AddUninstallVxd("ORVUDISK"),
                   list.AddUninstallSys("ORVUURPX")};
  refuseNothrowNew = false;
  for (int rc : results) EXPECT_EQ(rc, kSetupNoMemory);
  EXPECT_EQ(list.Count(), 0);
}

}  // namespace
