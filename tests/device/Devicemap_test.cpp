// The device map against the simulated machine: product disks plugged and pulled
// behind an external hub, hubs pulled with a product disk behind them, suspend and
// resume, safe removal, the arrival handler's announced flag, the cost of an idle
// synchronisation, the order in which the map opens, and the process privileges.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/Securityutil.h"
#include "device/Clchipio.h"
#include "device/Clntdisk.h"
#include "device/Clwinusbport.h"
#include "device/Devicefun.h"
#include "tests/device/Mapscene.h"
#include "ui/Timer.h"

namespace {

using Lines = std::vector<std::string>;

class DeviceMap : public ::testing::Test {
 protected:
  // Assertions that end a test need a function returning void, so the map is opened here and not
  // in a constructor. Taking the log drops the start-up reports, which leaves each test with its
  // own events.
  void SetUp() override {
    ASSERT_TRUE(scene.Open());
    scene.owner.Take();
  }
  // Plugging only announces the device; the synchronisation is what makes the map link it and
  // report it.
  void PlugProduct() {
    scene.machine.Plug(scene.product.device);
    scene.Sync();
  }
  // Null while no product disk is listed. An unplugged disk is deleted and comes back as a new
  // object, so ask again after a synchronisation instead of keeping the pointer.
  clKelvoraDisk* Entry() { return static_cast<clKelvoraDisk*>(scene.owner.products.First()); }
  // Needs a USB controller in the map, since the first one is used without a check. The result is
  // null once its root hub has been removed.
  clUsbHub* RootHub() { return static_cast<clUsbHci*>(FirstMapDevice(scene.Tree(), kKindUsbHci))->RootHub(); }
  // Relies on the scene's wiring, with the external hub in the first port of the root hub.
  clUsbHub* ExternalHub() { return static_cast<clUsbHub*>(RootHub()->FirstPort()->GetAttached()); }
  // SendMessage returns after the window has handled the event, so a test can go straight on to
  // its next step.
  void Power(WPARAM event) { SendMessageA(scene.Map()->Window()->GetHandle(), WM_POWERBROADCAST, event, 0); }

  MapScene scene;
};

TEST(DeviceMapStart, ReportsEveryPresentDeviceOnceAndOpensInOrder) {
  MapScene scene;
  EXPECT_EQ(DiskDriveMap(), nullptr);
  ASSERT_TRUE(scene.Open());
  Lines log = scene.owner.Take();
  // Sorted because this test checks that each device is reported once, not in which order. The two
  // hub lines are the root hub and the external one.
  std::sort(log.begin(), log.end());
  EXPECT_EQ(log, (Lines{"+disk 0", "+drive C", "+hci", "+hub", "+hub"}));
  scene.Sync();
  EXPECT_TRUE(scene.owner.Take().empty()) << "nothing more to report";
  ASSERT_NE(DiskDriveMapTimer(), nullptr);
  // The timer exists but does not run, so synchronisation happens when a test asks for it and not
  // in between.
  EXPECT_FALSE(DiskDriveMapTimer()->Enabled());
  EXPECT_EQ(DiskDriveMapTimer()->Interval(), 100u);
  EXPECT_EQ(SystemDriveOfMap(scene.Tree()), FindDriveByLetter(scene.Tree(), 'C'));
  ASSERT_NE(SystemDiskOfMap(scene.Tree()), nullptr);
  EXPECT_EQ(SystemDiskOfMap(scene.Tree())->Number(), 0);
  EXPECT_EQ(SystemDiskOfMap(nullptr), nullptr);
  EXPECT_EQ(FirstMapDevice(scene.Tree(), kKindHid), nullptr);
  // The lists in the order of linking and synchronisation.
  std::vector<uint16_t> kinds;
  for (clDeviceList* l = scene.Tree()->First(); l; l = clDeviceTree::NextList(l)) kinds.push_back(l->Kind());
  // Parents come before what depends on them: a disk is recognised as a product through its USB
  // device, and a drive is linked to its disk. Another order would change the reports the tests
  // below expect.
  EXPECT_EQ(kinds, (std::vector<uint16_t>{kKindUsbHci, kKindHid, kKindDisk, kKindDrive}));
  EXPECT_EQ(scene.machine.OpenNotifications(), 5) << "controller, hub, USB device, HID and disk classes";
  FreeDiskDriveMap();
  EXPECT_EQ(DiskDriveMap(), nullptr);
  EXPECT_EQ(DiskDriveMapTimer(), nullptr);
  // Freeing the map has to give back its five registrations, its device handles and the loaded
  // library.
  EXPECT_EQ(scene.machine.OpenNotifications(), 0);
  EXPECT_EQ(scene.machine.TotalOpenHandles(), 0);
  EXPECT_EQ(scene.machine.LoadedLibraries("SETUPAPI.DLL"), 0) << "the configuration manager is released";
}

TEST(DeviceMapStart, ADeviceArrivingWhileTheMapOpensIsNotMissed) {
  MapScene scene;
  bool plugged = false;
  // The product disk comes while the internal disk is being read in the first refresh,
  // after the USB tree was enumerated.
  scene.internal->duringRequest = [&](DWORD) {
    // The hook runs at each request to the internal disk, so the flag lets it plug once. It is set
    // before Plug, so that a request arriving during the call returns at once.
    if (plugged) return;
    plugged = true;
    scene.machine.Plug(scene.product.device);
  };
  ASSERT_TRUE(scene.Open());
  ASSERT_TRUE(plugged);
  const Lines log = scene.owner.Take();
  // Searched for and not compared as a whole log, because the start-up reports are in it too.
  EXPECT_NE(std::find(log.begin(), log.end(), "+usb product"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "+disk 1 product"), log.end());
  EXPECT_EQ(scene.owner.products.Count(), 1);
}

TEST(DeviceMapStart, LeavesTheProcessPrivilegesAlone) {
  // A privilege the account holds but has not enabled stays off while a map lives, and
  // one the program enabled itself stays on after the map is gone.
  auto enabled = [](const char* name) {
    HANDLE token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return -1;
    LUID luid;
    LookupPrivilegeValueA(nullptr, name, &luid);
    PRIVILEGE_SET set = {1, PRIVILEGE_SET_ALL_NECESSARY, {{luid, 0}}};
    BOOL result = FALSE;
    PrivilegeCheck(token, &set, &result);
    CloseHandle(token);
    return result ? 1 : 0;
  };
  DisableAllPrivileges();
  ASSERT_EQ(enabled(SE_BACKUP_NAME), 0);
  {
    // The inner scope lets the scene and its map go before the privileges are changed for the
    // second half.
    MapScene scene;
    ASSERT_TRUE(scene.Open());
    EXPECT_EQ(enabled(SE_BACKUP_NAME), 0) << "not enabled for the life of the process";
  }
  EnableAllPrivileges();
  // An account without this privilege cannot show the difference, so the second half has nothing
  // to test.
  if (enabled(SE_SHUTDOWN_NAME) != 1) GTEST_SKIP() << "the account holds no shutdown privilege";
  {
    MapScene scene;
    ASSERT_TRUE(scene.Open());
  }
  EXPECT_EQ(enabled(SE_SHUTDOWN_NAME), 1) << "the map does not take back what the program enabled";
  DisableAllPrivileges();
}

TEST_F(DeviceMap, ProductDiskBehindAHubArrivesAsUsbDeviceDiskAndDrives) {
  PlugProduct();
  EXPECT_EQ(scene.owner.Take(), (Lines{"+usb product", "+disk 1 product", "+drive G", "+drive H"}));
  ASSERT_NE(Entry(), nullptr);
  ASSERT_NE(Entry()->Chip(), nullptr);
  EXPECT_EQ(Entry()->Chip()->GetKeyFunction(0x0002), 2);
  EXPECT_EQ(Entry()->SectorCount(), scene.product.disk->SectorCount());
  for (char letter : {'G', 'H'}) {
    clDrive* drive = FindDriveByLetter(scene.Tree(), letter);
    ASSERT_NE(drive, nullptr) << letter;
    // The list entry and the physical disk are separate objects. Drives point to the physical one,
    // and FindEntryByDisk leads back from it to the entry.
    EXPECT_EQ(drive->GetDisk(), Entry()->RealDisk()) << letter;
    EXPECT_EQ(scene.owner.products.FindEntryByDisk(drive->GetDisk()), Entry());
  }
  EXPECT_EQ(scene.owner.danglingLinks, 0);
  EXPECT_EQ(scene.machine.TotalOpenHandles(), 0) << "every device closed after its event";

  // Windows' order: the interfaces parents first (the map registers the USB device and
  // disk classes, not the volumes'), then the letters.
  std::vector<std::string> order;
  // Keeps the arrivals sent to the map's own window. From an interface path it takes the text
  // between the four-character prefix and the first "#", for example "usbstor".
  for (const clSimBroadcast& b : scene.machine.broadcasts) {
    if (b.window != scene.Map()->Window()->GetHandle() || b.event != DBT_DEVICEARRIVAL) continue;
    order.push_back(b.deviceType == DBT_DEVTYP_VOLUME ? "letters " + std::to_string(b.value)
                                                      : b.name.substr(4, b.name.find('#') - 4));
  }
  // G and H arrive in one broadcast: bit 6 and bit 7 give 64 + 128 = 192.
  EXPECT_EQ(order, (std::vector<std::string>{"usb", "usbstor", "letters 192"}));
}

TEST_F(DeviceMap, DiskSeenBeforeItsUsbDeviceIsAnnouncedAgainAndThenAdmitted) {
  const USHORT address = scene.product.device->usb.address;
  scene.product.device->usb.address = 0;  // the hub has not addressed the device yet
  PlugProduct();
  // Without a known USB device the disk is reported as an ordinary one, and its drives are still
  // usable.
  EXPECT_EQ(scene.owner.Take(), (Lines{"+disk 1", "+drive G", "+drive H"}));
  EXPECT_EQ(Entry(), nullptr) << "no USB device known: no product disk yet";
  scene.Sync();
  EXPECT_TRUE(scene.owner.Take().empty());

  scene.product.device->usb.address = address;
  scene.Refresh();
  scene.Sync();
  // The disk is reported a second time, now as a product, while its drives are not repeated.
  EXPECT_EQ(scene.owner.Take(), (Lines{"+usb product", "+disk 1 product"}));
  ASSERT_NE(Entry(), nullptr);
  EXPECT_EQ(scene.owner.danglingLinks, 0);
}

TEST_F(DeviceMap, UnplugReportsEveryDeviceThenDeletesIt) {
  PlugProduct();
  scene.owner.Take();
  scene.machine.Unplug(scene.product.device);
  scene.Sync();
  // Reports follow the order of the lists, so the USB device goes first and the drives last. The
  // handler counts links that point to something already deleted, hence the check on dangling
  // links.
  EXPECT_EQ(scene.owner.Take(), (Lines{"-usb product", "-disk 1", "-drive G", "-drive H"}));
  EXPECT_EQ(scene.owner.products.Count(), 0);
  EXPECT_EQ(scene.owner.danglingLinks, 0);
  // The internal disk and its drive C are what remains.
  EXPECT_EQ(scene.Count(kKindDisk), 1);
  EXPECT_EQ(scene.Count(kKindDrive), 1);
  EXPECT_EQ(FindDriveByLetter(scene.Tree(), 'G'), nullptr);
  // Neither another synchronisation nor a new enumeration may report the removal again or bring
  // the objects back.
  scene.Sync();
  scene.Refresh();
  scene.Sync();
  EXPECT_TRUE(scene.owner.Take().empty());

  PlugProduct();  // and back again, as new objects
  EXPECT_EQ(scene.owner.Take(), (Lines{"+usb product", "+disk 1 product", "+drive G", "+drive H"}));
}

TEST_F(DeviceMap, PullingTheHubTakesTheProductDiskBehindItAndEmptiesItsPort) {
  PlugProduct();
  scene.owner.Take();
  scene.machine.Unplug(scene.hub);
  scene.Sync();
  Lines log = scene.owner.Take();
  // The device behind the hub is reported before the hub itself, so a child is never handled after
  // its parent is gone.
  EXPECT_EQ(log, (Lines{"-usb product", "-hub", "-disk 1", "-drive G", "-drive H"}));
  EXPECT_EQ(scene.owner.danglingLinks, 0);
  EXPECT_EQ(scene.owner.products.Count(), 0);
  scene.Refresh();
  scene.Sync();
  EXPECT_TRUE(scene.owner.Take().empty());
  // This port belongs to the root hub and outlives the external hub, so it has to let go of the
  // deleted object.
  auto* port = static_cast<clWinUsbPort*>(RootHub()->FirstPort());
  EXPECT_EQ(port->GetAttached(), nullptr);
  EXPECT_EQ(port->ConnectionStatus(), 0u) << "the root port reports nothing connected";
  EXPECT_EQ(port->First(), nullptr) << "the hub's object is gone";
}

TEST_F(DeviceMap, AHubFlaggedAloneTakesEverythingBelowIt) {
  PlugProduct();
  scene.owner.Take();
  // Only the hub's own removal reached the map: the device below it is still flagged
  // present, and its disk still linked to it.
  scene.Tree()->InterfaceRemoved(ExternalHub()->GetDevicePath());
  scene.Sync();
  const Lines log = scene.owner.Take();
  EXPECT_EQ(log, (Lines{"-usb product", "-hub", "-disk 1", "-drive G", "-drive H"}));
  EXPECT_EQ(scene.owner.danglingLinks, 0) << "no disk keeps a pointer to the deleted USB device";
  EXPECT_EQ(scene.owner.products.Count(), 0);
}

TEST_F(DeviceMap, ARemovedRootHubTakesEverythingBelowIt) {
  PlugProduct();
  scene.owner.Take();
  RootHub()->SetRemoved(1);  // as a root hub's remove-complete does
  // Setting the flag by hand bypasses the notification, so the list has to be marked as changed
  // too for the synchronisation to look at it.
  static_cast<clDeviceList*>(FindMapNode(scene.Tree(), kKindUsbHci))->SetChanged(true);
  scene.Sync();
  const Lines log = scene.owner.Take();
  // Two hubs go, the external one before the root hub. The controller has no line because it stays
  // in the map.
  EXPECT_EQ(log, (Lines{"-usb product", "-hub", "-hub", "-disk 1", "-drive G", "-drive H"}));
  EXPECT_EQ(scene.owner.danglingLinks, 0);
  EXPECT_EQ(RootHub(), nullptr);
}

TEST_F(DeviceMap, SuspendThenWakeLeavesNoDuplicates) {
  PlugProduct();
  scene.owner.Take();
  Power(PBT_APMSUSPEND);
  scene.Sync();
  EXPECT_TRUE(scene.owner.Take().empty()) << "nothing is reported while the computer sleeps";

  Power(PBT_APMRESUMEAUTOMATIC);  // a wake without user input
  scene.Sync();
  Lines log = scene.owner.Take();
  EXPECT_EQ(scene.owner.danglingLinks, 0);
  // The map is taken down once and built anew after the wake. Hubs are left out of the list
  // because both are logged with the same text, so one removal each would count as two.
  for (const char* device : {"hci", "usb product", "disk 0", "disk 1", "drive C", "drive G", "drive H"}) {
    EXPECT_EQ(std::count(log.begin(), log.end(), std::string("-") + device), 1) << device;
  }
  EXPECT_EQ(std::count(log.begin(), log.end(), "+disk 1 product"), 1);
  scene.Refresh();
  scene.Sync();
  scene.owner.Take();
  EXPECT_EQ(scene.Count(kKindUsbHci), 1);
  // The internal and the product disk, with drives C, G and H: a device found again must replace
  // its old object, not join it.
  EXPECT_EQ(scene.Count(kKindDisk), 2);
  EXPECT_EQ(scene.Count(kKindDrive), 3);
  EXPECT_EQ(scene.owner.products.Count(), 1);
  EXPECT_EQ(scene.owner.danglingLinks, 0);
}

TEST_F(DeviceMap, SafeRemovalClosesEveryHandleBeforeTheEject) {
  PlugProduct();
  scene.owner.Take();
  clDrive* g = FindDriveByLetter(scene.Tree(), 'G');
  auto* real = static_cast<clNtDisk*>(Entry()->RealDisk());
  uint8_t sector[512];
  // Reading opens a handle on the disk and on the volume and leaves it open. The check below makes
  // sure there is something for the safe removal to close.
  ASSERT_TRUE(real->ReadSectors(0, sector, 1));
  ASSERT_TRUE(g->ReadSectors(0, sector, 1));
  ASSERT_GT(scene.machine.OpenHandles(scene.product.disk->Name()) +
                scene.machine.OpenHandles(scene.product.volumes[0]->Name()),
            0);

  EXPECT_FALSE(scene.Map()->SafeRemove(nullptr));
  EXPECT_FALSE(scene.Map()->SafeRemove(g)) << "a drive";
  EXPECT_FALSE(scene.Map()->SafeRemove(FindDriveByLetter(scene.Tree(), 'C')->GetDisk())) << "an internal disk";
  scene.product.device->vetoEject = true;
  EXPECT_FALSE(scene.Map()->SafeRemove(Entry())) << "a vetoed eject";
  EXPECT_TRUE(scene.product.device->present);
  scene.product.device->vetoEject = false;

  // The vetoed attempt may already have closed the handles, so another read opens one again before
  // the attempt that should succeed.
  ASSERT_TRUE(real->ReadSectors(0, sector, 1));
  // The simulated machine refuses the eject while any handle of the subtree is open.
  EXPECT_TRUE(scene.Map()->SafeRemove(Entry()));
  EXPECT_FALSE(scene.product.device->present);
  EXPECT_EQ(scene.machine.TotalOpenHandles(), 0);
  scene.Sync();
  EXPECT_EQ(scene.owner.Take(), (Lines{"-usb product", "-disk 1", "-drive G", "-drive H"}));
  EXPECT_EQ(scene.owner.danglingLinks, 0);
}

TEST_F(DeviceMap, ProductDiskIsListedPressedStoppedAndPulled) {
  PlugProduct();
  ASSERT_EQ(scene.owner.products.Count(), 1);
  clChipIo* chip = Entry()->Chip();
  ASSERT_NE(chip, nullptr);
  bool ok = false;
  // A result of 0 may mean that no key is down or that the read failed, so ok has to be checked
  // with it.
  EXPECT_EQ(chip->ReadKeys(&ok), 0);
  EXPECT_TRUE(ok);
  // Times are relative to the current clock: advancing by 100 reaches the press, and 1200 more
  // reaches the release at 1300.
  scene.product.chip->Press(scene.machine.now + 100);
  scene.product.chip->Release(scene.machine.now + 1300);
  scene.machine.AdvanceClock(100);
  const uint16_t keys = chip->ReadKeys(&ok);
  EXPECT_EQ(keys, 0x0002);
  EXPECT_EQ(chip->GetKeyFunction(keys), 2) << "a short press: one-touch backup";
  EXPECT_EQ(chip->GetKeyFunction(keys | 0x8000), 1) << "held: safe removal";
  scene.product.chip->Stall();
  // The last known keys come back although the read failed. A caller that ignores ok would take
  // them for a key still held.
  EXPECT_EQ(chip->ReadKeys(&ok), 0x0002);
  EXPECT_FALSE(ok) << "a stalled chip reports its read failed";
  scene.product.chip->Resume();
  scene.machine.AdvanceClock(1200);
  EXPECT_EQ(chip->ReadKeys(&ok), 0);
  Entry()->CloseHandles();
  scene.owner.Take();

  EXPECT_TRUE(scene.Map()->SafeRemove(Entry()));
  scene.Sync();
  EXPECT_EQ(scene.owner.Take(), (Lines{"-usb product", "-disk 1", "-drive G", "-drive H"}));
  EXPECT_EQ(scene.owner.products.Count(), 0);
}

TEST_F(DeviceMap, SafeRemovalOfAHubEjectsIt) {
  PlugProduct();
  // Ejecting the hub takes the product device behind it along.
  EXPECT_TRUE(scene.Map()->SafeRemove(ExternalHub()));
  EXPECT_FALSE(scene.hub->present);
  EXPECT_FALSE(scene.product.device->present);
}

TEST_F(DeviceMap, AHandlerThatClearsAnnouncedIsAskedAgainAtEverySync) {
  PlugProduct();
  scene.owner.Take();
  clDrive* g = FindDriveByLetter(scene.Tree(), 'G');
  scene.owner.refuse = g;
  // Three refusals and the accepted fourth report make four lines; the last two of the six
  // synchronisations stay silent.
  scene.owner.refusals = 3;
  // The drive was already announced at its arrival. Clearing the flag and marking its list as
  // changed makes the map report it again.
  g->SetAnnounced(false);
  DriveMapNode(scene.Tree())->SetChanged(true);
  for (int i = 0; i < 6; ++i) scene.Sync();
  EXPECT_EQ(scene.owner.Take(), (Lines{"+drive G", "+drive G", "+drive G", "+drive G"}));
}

TEST_F(DeviceMap, AnIdleSyncMakesNoRequest) {
  PlugProduct();
  // Settles whatever the arrival left to do, so that the ten rounds below start from an idle map.
  scene.Sync();
  scene.owner.Take();
  const int before = scene.machine.seamCalls;
  const size_t requests = scene.machine.requests.size();
  for (int i = 0; i < 10; ++i) scene.Sync();
  EXPECT_EQ(scene.machine.seamCalls, before);
  EXPECT_EQ(scene.machine.requests.size(), requests);
  EXPECT_TRUE(scene.owner.Take().empty());
  scene.Refresh();
  // Guards the test itself: a counter that never moved would have passed the checks above.
  EXPECT_GT(scene.machine.seamCalls, before) << "the counter sees a refresh's requests";
}

TEST_F(DeviceMap, WithoutARemovalHandlerNothingIsDeleted) {
  PlugProduct();
  scene.owner.Take();
  scene.Map()->OnDeviceRemoved = nullptr;
  scene.machine.Unplug(scene.product.device);
  scene.Sync();
  scene.Sync();
  EXPECT_EQ(scene.Count(kKindDisk), 2) << "the removed disk stays, flagged";
  // The list stays marked as changed, so the pending removal is tried again at each
  // synchronisation until a handler has taken it.
  EXPECT_TRUE(FindMapNode(scene.Tree(), kKindDisk)->IsChanged());
  scene.Map()->OnDeviceRemoved = TMapDeviceEvent(&scene.owner, &MapOwner::Removed);
  scene.Sync();
  // The reports held back arrive in full and in the usual order once the handler is set again.
  EXPECT_EQ(scene.owner.Take(), (Lines{"-usb product", "-disk 1", "-drive G", "-drive H"}));
  EXPECT_EQ(scene.owner.danglingLinks, 0);
}

}  // namespace
