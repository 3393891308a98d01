// The main-window page-list base on the simulated machine: which disks get an entry
// (never the system disk, not even a product disk that holds Windows; never a disk that
// is not a product disk), the drives offered when a disk arrives after its letters, the
// timer's tick that never nests, a suspend and resume that leaves no duplicate, the end
// of the session refused during a run, and the start-up failures.
#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "common/Clsystemapi.h"
#include "common/Frmmsgdialog.h"
#include "common/Msgutil.h"
#include "device/Cldisk.h"
#include "device/Cldrive.h"
#include "device/Clfunctiondisk.h"
#include "device/Clkelvoradisklist.h"
#include "device/Kelvoradiskmaputil.h"
#include "device/Tclwindiskdrivemap.h"
#include "main/shell/Clcustommainpagelist.h"
#include "tests/simmachine/Clsimmachine.h"
#include "ui/Application.h"
#include "ui/Timer.h"

namespace {

std::vector<std::wstring> shownTexts;
int WINAPI RecordMessageBox(HWND, LPCWSTR text, LPCWSTR, UINT) {
  shownTexts.push_back(text ? text : L"");
  return IDOK;
}

TApplication* TestApplication() {
  static TApplication* app = [] {
    auto* a = new TApplication;
    a->Initialize();
    return a;
  }();
  return app;
}

void PumpFor(DWORD ms) {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < ms) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    Sleep(5);
  }
}

// A program's page list as the tests need it: every step can be made to fail, and the
// handlers record what reached them.
class TestPageList : public clCustomMainPageList {
 public:
  bool failForms = false, failPages = false, failDiskList = false;
  bool CreateForms() override { return !failForms; }
  bool CreatePages() override { return !failPages; }
  bool CheckSystem() override { return true; }
  // The dialog would show its boxes modally: the system's message box stands in.
  bool CreateMsgDialog() override {
    const bool made = clCustomMainPageList::CreateMsgDialog();
    delete FormMsgDialog;
    return made;
  }
  bool CreateDiskList() override {
    if (failDiskList) return false;
    SetDiskList(new clKelvoraDiskList);
    return true;
  }
  void OnTimer(TObject* sender) override {
    ++ticks;
    ++depth;
    if (depth > maxDepth) maxDepth = depth;
    clCustomMainPageList::OnTimer(sender);
    --depth;
  }
  bool OnDiskArrival(clDisk* disk) override {
    if (disk && disk == holdBack) {
      holdBack = nullptr;
      disk->SetAnnounced(false);  // reported again at the next synchronisation
      return false;
    }
    return clCustomMainPageList::OnDiskArrival(disk);
  }
  bool OnDriveArrival(clDrive* drive) override {
    if (pumpInHandler) PumpFor(400);  // a handler that processes messages, as a dialog does
    clDisk* disk = drive->GetDisk();
    if (disk && DiskList() && DiskList()->FindEntryByDisk(disk)) accepted.insert(drive->Letter());
    return true;
  }

  clDisk* holdBack = nullptr;
  bool pumpInHandler = false;
  int ticks = 0, depth = 0, maxDepth = 0;
  std::set<char> accepted;  // the letters offered while their disk had an entry
  std::string Accepted() const { return std::string(accepted.begin(), accepted.end()); }
};

class MainPageList : public ::testing::Test {
 protected:
  MainPageList() {
    TestApplication();
    shownTexts.clear();
    CreateMsgLanguages();
    clSimDiskProfile internalProfile;
    internalProfile.vendor = "ATA     ";
    internalProfile.busType = 1;
    internal = machine.AddDisk(nullptr, internalProfile);
    machine.AddVolume(internal, 63, 8000000, 0x07, 'C');
    clSimNode* root = machine.AddHostController("USB2 Enhanced Host Controller");
    hub = machine.AddHub(root, "Generic USB Hub");
    product = machine.AddProductDisk(hub, clSimChipVariant::Jm20338, "P0001", "GH");
  }
  ~MainPageList() override { delete list; }

  bool Start() {
    list = new TestPageList;
    return list->Initialize();
  }
  void Sync() {
    machine.DeliverDeferred();
    machine.AdvanceClock(1100);
    SendMessageA(DiskDriveMap()->Window()->GetHandle(), WM_TIMER, 1, 0);
    SyncDiskDriveMap();
  }
  LRESULT Send(UINT msg, WPARAM wp) { return SendMessageA(DiskDriveMap()->Window()->GetHandle(), msg, wp, 0); }
  int Entries() { return list->DiskList()->Count(); }

  clSimMachine machine;
  clScopedOverride<decltype(SystemApi.MessageBoxW)> box{SystemApi.MessageBoxW, &RecordMessageBox};
  clSimDisk* internal = nullptr;
  clSimNode* hub = nullptr;
  clSimProductDisk product;
  TestPageList* list = nullptr;
};

TEST_F(MainPageList, AProductDiskGetsAnEntryAndItsDrives) {
  ASSERT_TRUE(Start());
  EXPECT_EQ(Entries(), 0);
  machine.Plug(product.device);
  Sync();
  EXPECT_EQ(Entries(), 1);
  EXPECT_EQ(list->Accepted(), "GH");
  EXPECT_NE(list->SystemDisk(), nullptr) << "C: lies on the internal disk";
  EXPECT_EQ(machine.TotalOpenHandles(), 0) << "every device's handles are closed after its event";

  machine.Unplug(product.device);
  Sync();
  EXPECT_EQ(Entries(), 0);
  EXPECT_FALSE(list->OnDiskRemoval(list->SystemDisk())) << "a disk never listed";
}

TEST_F(MainPageList, ADiskThatIsNotAProductDiskIsIgnored) {
  clSimNode* other = machine.AddUsbDevice(hub, 0x0781, 0x5567, "S0001");
  clSimDisk* stick = machine.AddDisk(other);
  machine.AddVolume(stick, 63, 100000, 0x0C, 'K');
  ASSERT_TRUE(Start());
  Sync();
  EXPECT_EQ(Entries(), 0);
  EXPECT_EQ(list->Accepted(), "");
}

TEST_F(MainPageList, AProductDiskHoldingWindowsIsNeverListedEvenAfterAResume) {
  machine.windowsFolder = "G:\\WINDOWS";
  machine.Plug(product.device);
  ASSERT_TRUE(Start());
  EXPECT_EQ(Entries(), 0);
  ASSERT_NE(list->SystemDisk(), nullptr);

  // Suspend and resume: every device is a new object; the old ones are reported gone.
  Send(WM_POWERBROADCAST, PBT_APMSUSPEND);
  Sync();
  Send(WM_POWERBROADCAST, PBT_APMRESUMESUSPEND);
  Sync();
  EXPECT_EQ(Entries(), 0) << "the new object of the system disk is the system disk too";
  EXPECT_EQ(list->SystemDisk(), SystemDiskOfMap(DiskDriveMap()->Tree()));
}

TEST_F(MainPageList, SuspendAndResumeLeaveOneEntryPerDisk) {
  machine.Plug(product.device);
  ASSERT_TRUE(Start());
  ASSERT_EQ(Entries(), 1);
  for (int round = 0; round < 2; ++round) {
    Send(WM_POWERBROADCAST, PBT_APMSUSPEND);
    Sync();
    Send(WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC);
    Sync();
    EXPECT_EQ(Entries(), 1) << "round " << round;
    auto* entry = static_cast<clFunctionDisk*>(list->DiskList()->First());
    EXPECT_FALSE(entry->RealDisk()->IsRemoved()) << "the entry stands for the disk present now";
  }
}

TEST_F(MainPageList, ADiskReportedAfterItsLettersStillGetsThem) {
  ASSERT_TRUE(Start());
  machine.Plug(product.device);
  // The disk's first report is held back: G: and H: are reported before it.
  machine.DeliverDeferred();
  machine.AdvanceClock(1100);
  SendMessageA(DiskDriveMap()->Window()->GetHandle(), WM_TIMER, 1, 0);
  list->holdBack = static_cast<clDisk*>(FirstMapDevice(DiskDriveMap()->Tree(), kKindDisk));
  for (clDevice* d = FirstMapDevice(DiskDriveMap()->Tree(), kKindDisk); d; d = d->Next()) {
    if (static_cast<clDisk*>(d)->BusKind() == kBusUsb) list->holdBack = static_cast<clDisk*>(d);
  }
  SyncDiskDriveMap();
  EXPECT_EQ(Entries(), 0);
  EXPECT_EQ(list->Accepted(), "") << "the letters came before their disk was listed";
  SyncDiskDriveMap();
  EXPECT_EQ(Entries(), 1);
  EXPECT_EQ(list->Accepted(), "GH") << "offered again when the disk was listed";
}

TEST_F(MainPageList, TheTimersTickNeverNests) {
  ASSERT_TRUE(Start());
  ASSERT_TRUE(DiskDriveMapTimer()->Enabled());
  list->pumpInHandler = true;
  machine.Plug(product.device);
  machine.DeliverDeferred();
  machine.AdvanceClock(1100);
  SendMessageA(DiskDriveMap()->Window()->GetHandle(), WM_TIMER, 1, 0);
  list->OnTimer(nullptr);  // its sync reports the drives, whose handler runs the loop 0.8 s
  EXPECT_EQ(list->maxDepth, 1);
  EXPECT_TRUE(DiskDriveMapTimer()->Enabled()) << "on again after the tick";
  PumpFor(350);
  EXPECT_GT(list->ticks, 1) << "the timer goes on ticking";

  list->SetMapTimerAttached(false);  // a run detaches it
  const int ticks = list->ticks;
  PumpFor(350);
  EXPECT_EQ(list->ticks, ticks);
}

TEST_F(MainPageList, TheSessionMayEndUnlessARunIsInProgress) {
  ASSERT_TRUE(Start());
  EXPECT_NE(Send(WM_QUERYENDSESSION, 0), 0);
  list->SetRunInProgress(true);
  EXPECT_EQ(Send(WM_QUERYENDSESSION, 0), 0) << "a logoff must not cut a run writing to a disk";
  list->SetRunInProgress(false);
  EXPECT_NE(Send(WM_QUERYENDSESSION, 0), 0);
}

struct FailureCase {
  const char* what;
  void (*set)(TestPageList&);
};

const FailureCase kFailures[] = {
    {"forms", [](TestPageList& l) { l.failForms = true; }},
    {"pages", [](TestPageList& l) { l.failPages = true; }},
    {"disk list", [](TestPageList& l) { l.failDiskList = true; }},
};

TEST_F(MainPageList, EveryStartUpFailureShowsTheMemoryMessageAndStops) {
  for (const FailureCase& c : kFailures) {
    shownTexts.clear();
    delete list;
    list = new TestPageList;
    c.set(*list);
    EXPECT_FALSE(list->Initialize()) << c.what;
    EXPECT_EQ(shownTexts, std::vector<std::wstring>{GetMsg(20031)}) << c.what;
    EXPECT_FALSE(DiskDriveMapTimer() && DiskDriveMapTimer()->Enabled()) << c.what;
    delete list;
    list = nullptr;
  }
}

}  // namespace
