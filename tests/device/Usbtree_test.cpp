// The USB controller tree against the simulated machine: how controllers, root hubs,
// hubs and devices are found and placed, what a port change does, USB versions,
// locations, names, polling, presence and linking.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Memutil.h"
#include "device/Cldevicetree.h"
#include "device/Cldisk.h"
#include "device/Clhid.h"
#include "device/Clntdisklist.h"
#include "device/Clwinhidlist.h"
#include "device/Clwinusbdevice.h"
#include "device/Clwinusbhci.h"
#include "device/Clwinusbhcilist.h"
#include "device/Clwinusbhub.h"
#include "device/Clwinusbport.h"
#include "device/Clwinusbroothub.h"
#include "device/Tclwinmessage.h"
#include "tests/device/Testcasename.h"
#include "tests/device/Usbscene.h"
#include "tests/simmachine/Clsimheaplimit.h"

namespace {

// One simulated PC and one controller list, with helpers that look objects up by port number anew
// at each call. The list is declared after the scene and so destroyed before it, while the machine
// and the configuration manager still exist.
class UsbTree : public ::testing::Test {
 protected:
  explicit UsbTree(clSimMachine::System system = clSimMachine::System::WindowsXp) : scene(system) {}
  // This runs while the list still exists, so the handles must have been closed by the calls or by
  // the test itself, not by the list's destructor.
  void TearDown() override { EXPECT_EQ(scene.machine.TotalOpenHandles(), 0) << "handles are closed after each burst"; }

  clWinUsbHci* Controller() { return static_cast<clWinUsbHci*>(list.FirstController()); }
  clWinUsbHub* Root() { return Controller() ? static_cast<clWinUsbHub*>(Controller()->RootHub()) : nullptr; }
  // A null hub gives null, so a nested look-up such as Port(Hub(), 3) yields null when the hub was
  // not found.
  static clWinUsbPort* Port(clUsbHub* hub, uint32_t number) {
    for (clUsbPort* p = hub ? hub->FirstPort() : nullptr; p; p = clUsbHub::NextPort(p)) {
      if (p->Number() == number) return static_cast<clWinUsbPort*>(p);
    }
    return nullptr;
  }
  // The present object on a port, or null.
  template <class T>
  static T* On(clUsbHub* hub, uint32_t number) {
    // GetAttached passes over removed objects, so after a removal this gives null although the
    // port may still hold the object. Tests therefore fetch a pointer before they unplug
    // something. The cast gives null for another kind of object, such as a hub where a device is
    // asked for.
    clWinUsbPort* port = Port(hub, number);
    return port ? dynamic_cast<T*>(port->GetAttached()) : nullptr;
  }
  clWinUsbHub* Hub() { return On<clWinUsbHub>(Root(), 2); }
  clWinUsbDevice* Device() { return On<clWinUsbDevice>(Hub(), 3); }
  // Clears the changed flags of the list and of every port, as the device map does.
  void ClearChanged(clUsbHub* hub = nullptr) {
    // A null hub marks the outermost call, which also clears the list; the recursion passes the
    // hubs attached below. Tests call this just before the step they examine, so a flag found set
    // afterwards comes from that step.
    if (!hub) {
      list.SetChanged(false);
      hub = Root();
    }
    for (clUsbPort* p = hub ? hub->FirstPort() : nullptr; p; p = clUsbHub::NextPort(p)) {
      p->SetChanged(false);
      if (auto* below = dynamic_cast<clUsbHub*>(p->GetAttached())) ClearChanged(below);
    }
  }
  int Requests(DWORD code) const {
    int n = 0;
    for (const clSimRequest& r : scene.machine.requests) n += r.code == code;
    return n;
  }

  UsbScene scene;
  clWinUsbHciList list;
};

// ---- Topology ----

TEST_F(UsbTree, BuildsTheTreeFromTheMachinesInterfacesAndHubRequests) {
  list.Enumerate();
  ASSERT_EQ(list.Count(), 1) << "HCD0 and its interface are one controller";
  clWinUsbHci* controller = Controller();
  EXPECT_STREQ(controller->GetDevicePath(), UsbScene::PathOf(scene.controller, kSimGuidHostController).c_str());
  EXPECT_EQ(controller->DevNode(), scene.controller->devInst);
  EXPECT_EQ(controller->Number(), 1) << "found as HCD0";
  EXPECT_STREQ(controller->GetDriverKey(), scene.controller->driverKey.c_str());
  EXPECT_STREQ(list.GetName(), "USB Hci List");
  EXPECT_TRUE(list.IsChanged());

  // The root hub: matched by the name the controller reports, which differs in case.
  const std::string rootPath = UsbScene::PathOf(scene.root, kSimGuidHub);
  ASSERT_NE(controller->RootHubName(), nullptr);
  // The two names must differ here, or the match with the root hub's path below would not show
  // that letter case is ignored.
  EXPECT_STRNE(controller->RootHubName(), rootPath.c_str());
  ASSERT_NE(Root(), nullptr);
  EXPECT_STREQ(Root()->GetDevicePath(), rootPath.c_str());
  EXPECT_EQ(Root()->DevNode(), scene.root->devInst);
  EXPECT_EQ(Root()->GetHostController(), controller);
  EXPECT_EQ(Root()->GetParentPort(), nullptr);
  EXPECT_EQ(Root()->Count(), 4) << "one port per bNbrPorts";

  // The external hub on root port 2, the product device on its port 3.
  ASSERT_NE(Hub(), nullptr);
  EXPECT_STREQ(Hub()->GetDevicePath(), UsbScene::PathOf(scene.hub, kSimGuidHub).c_str());
  EXPECT_EQ(Hub()->UsbAddress(), scene.hub->usb.address);
  EXPECT_EQ(Hub()->GetHostController(), controller);
  EXPECT_EQ(Hub()->GetParentPort(), Port(Root(), 2));
  ASSERT_NE(Device(), nullptr);
  EXPECT_STREQ(Device()->GetDevicePath(), UsbScene::PathOf(scene.device, kSimGuidUsbDevice).c_str());
  EXPECT_EQ(Device()->DevNode(), scene.device->devInst);
  EXPECT_EQ(Device()->UsbAddress(), scene.device->usb.address);
  EXPECT_EQ(Device()->GetVendorId(), 0x152D);
  EXPECT_EQ(Device()->GetProductId(), 0x2339);
  EXPECT_EQ(Device()->GetHostController(), controller);
  EXPECT_STREQ(Device()->GetProduct(), "USB to ATA/ATAPI Bridge");
  EXPECT_STREQ(Device()->GetManufacturer(), "JMicron");
  EXPECT_EQ(On<clWinUsbDevice>(Root(), 4)->GetVendorId(), 0x046D);

  // The tree is found by name and by device node through all its levels.
  EXPECT_EQ(list.FindByName(UsbScene::PathOf(scene.device, kSimGuidUsbDevice).c_str()), Device());
  EXPECT_EQ(list.FindByDevNode(scene.hub->devInst), Hub());
  EXPECT_EQ(list.FindByDevNode(scene.controller->devInst), controller);
}

TEST_F(UsbTree, AnotherEnumerationOrRefreshAddsAndRemovesNothing) {
  list.Enumerate();
  // The pointers are kept for comparison: equal addresses afterwards show that the objects were
  // reused, not replaced by new ones with the same content.
  clWinUsbHub* hub = Hub();
  clWinUsbDevice* device = Device();
  ASSERT_TRUE(hub && device);
  for (int round = 0; round < 2; ++round) {
    list.Refresh();
    list.Enumerate();
  }
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(Hub(), hub) << "the hub's own USB device interface is not a second object on its port";
  EXPECT_FALSE(hub->IsRemoved());
  // Count includes removed objects that GetAttached would not return, so 1 also rules out a hidden
  // duplicate.
  EXPECT_EQ(Port(Root(), 2)->Count(), 1);
  EXPECT_EQ(Device(), device);
  EXPECT_EQ(Port(hub, 3)->Count(), 1);
}

TEST_F(UsbTree, RefreshAloneFindsTheDevicesBehindAnExternalHub) {
  // The device map starts with a refresh, which reads only the root hubs' ports again.
  list.Refresh();
  ASSERT_NE(Hub(), nullptr);
  ASSERT_NE(Device(), nullptr);
  EXPECT_EQ(Device()->UsbAddress(), scene.device->usb.address);
}

TEST_F(UsbTree, ControllerFoundOnlyUnderItsHcdName) {
  // With its interface inactive the controller can be reached as HCD0 only, so that name stands in
  // for its path and the device node has to come from elsewhere.
  scene.controller->interfaces[0].active = false;
  list.Enumerate();
  ASSERT_EQ(list.Count(), 1);
  EXPECT_STREQ(Controller()->GetDevicePath(), "HCD0");
  EXPECT_EQ(Controller()->Number(), 1);
  EXPECT_EQ(Controller()->DevNode(), scene.controller->devInst) << "taken from its root hub's parent";
  ASSERT_NE(Root(), nullptr);

  // Its interface comes later: the same controller takes path and device node.
  scene.controller->interfaces[0].active = true;
  list.Enumerate();
  ASSERT_EQ(list.Count(), 1);
  EXPECT_STREQ(Controller()->GetDevicePath(), UsbScene::PathOf(scene.controller, kSimGuidHostController).c_str());
  EXPECT_EQ(Controller()->Number(), 1);
}

TEST_F(UsbTree, ControllerFoundOnlyThroughItsInterface) {
  // No HCD name leads to this controller now. Its number stays -1, yet the tree below it must
  // still be built through the interface path.
  scene.machine.SetHcdNumber(scene.controller, -1);
  list.Enumerate();
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(Controller()->Number(), -1);
  EXPECT_STREQ(Controller()->GetDevicePath(), UsbScene::PathOf(scene.controller, kSimGuidHostController).c_str());
  EXPECT_NE(Device(), nullptr);
}

TEST_F(UsbTree, TwoControllersAndARootHubNamedByAnother) {
  // AddHostController returns the node of the root hub, not of the controller, so second is the
  // node whose hub path is compared below.
  clSimNode* second =
      scene.machine.AddHostController("Intel(R) 82801DB/DBM USB Universal Host Controller - 24C2", false);
  scene.machine.AddUsbDevice(second, 0x0781, 0x5567, "S0001");
  list.Enumerate();
  ASSERT_EQ(list.Count(), 2);
  auto* c2 = static_cast<clWinUsbHci*>(Controller()->Next());
  EXPECT_EQ(c2->Number(), 2);
  ASSERT_NE(c2->RootHub(), nullptr);
  EXPECT_STREQ(c2->RootHub()->GetDevicePath(), UsbScene::PathOf(second, kSimGuidHub).c_str());
  EXPECT_EQ(On<clWinUsbDevice>(c2->RootHub(), 1)->GetVendorId(), 0x0781);
}

// ---- Address 0: not yet enumerated by its hub ----

TEST_F(UsbTree, DeviceWithAddressZeroWaitsForItsAddress) {
  scene.device->usb.address = 0;
  list.Enumerate();
  ASSERT_NE(Hub(), nullptr);
  EXPECT_EQ(Device(), nullptr) << "not created";
  EXPECT_EQ(Port(Hub(), 3)->Count(), 0);
  ClearChanged();
  // The flags were just cleared, so this refresh has to set the list's flag anew while the address
  // is still 0.
  list.Refresh();
  EXPECT_EQ(Device(), nullptr);
  EXPECT_TRUE(list.IsChanged()) << "the list stays changed while a device waits";

  scene.device->usb.address = 9;
  ClearChanged();
  list.Enumerate();
  ASSERT_NE(Device(), nullptr);
  EXPECT_EQ(Device()->UsbAddress(), 9);
  EXPECT_TRUE(list.IsChanged());
}

TEST_F(UsbTree, HubWithAddressZeroIsNotCreated) {
  // Holding back the hub holds back its whole subtree. Once the address is there, one Enumerate
  // has to create the hub first and then go on to the device on its port.
  scene.hub->usb.address = 0;
  list.Enumerate();
  EXPECT_EQ(Hub(), nullptr);
  EXPECT_EQ(Port(Root(), 2)->Count(), 0);
  EXPECT_TRUE(list.IsChanged());
  scene.hub->usb.address = 1;
  list.Enumerate();
  ASSERT_NE(Hub(), nullptr);
  EXPECT_NE(Device(), nullptr) << "its devices follow in the same enumeration";
}

// ---- Port changes ----

TEST_F(UsbTree, PortThatLosesItsDeviceMarksItRemoved) {
  list.Enumerate();
  clWinUsbDevice* device = Device();
  ClearChanged();
  scene.machine.Unplug(scene.device);
  // The result is true when a port changed, and the ports' own flags tell which one: port 3 here,
  // while port 1 stays unmarked.
  EXPECT_TRUE(Hub()->RefreshPorts());
  EXPECT_TRUE(device->IsRemoved());
  EXPECT_EQ(Port(Hub(), 3)->DriverKeyName(), nullptr);
  EXPECT_FALSE(Port(Hub(), 3)->HasConnection());
  EXPECT_STREQ(Port(Hub(), 3)->GetStatusName(Port(Hub(), 3)->ConnectionStatus()), "NoDeviceConnected");
  EXPECT_TRUE(Port(Hub(), 3)->IsChanged());
  EXPECT_TRUE(list.IsChanged());
  EXPECT_FALSE(Port(Hub(), 1)->IsChanged());
  // RefreshPorts leaves the hub's handle open, so a test that calls it directly has to close it;
  // without this line the count in TearDown fails.
  Hub()->CloseHandles();
}

TEST_F(UsbTree, RootPortThatLosesAHubMarksItsWholeSubtreeRemoved) {
  list.Enumerate();
  clWinUsbHub* hub = Hub();
  clWinUsbDevice* device = Device();
  clWinUsbDevice* other = On<clWinUsbDevice>(Root(), 4);
  ClearChanged();
  scene.machine.Unplug(scene.hub);
  // This reads the root hub's ports only. The device behind the lost hub is not asked, so its
  // removal has to be passed down from the hub.
  list.RefreshRootPorts();
  EXPECT_TRUE(hub->IsRemoved());
  EXPECT_TRUE(device->IsRemoved());
  EXPECT_FALSE(other->IsRemoved());
  EXPECT_EQ(Port(Root(), 2)->GetAttached(), nullptr);
  EXPECT_EQ(Port(Root(), 2)->Count(), 1) << "kept until the device map deletes it";
  EXPECT_TRUE(list.IsChanged());
}

TEST_F(UsbTree, UnchangedPortCostsOneRequestAndNoAllocation) {
  list.Enumerate();
  // This pass may still open the handle and allocate buffers, which leaves nothing of the kind to
  // do in the measured pass below.
  Hub()->RefreshPorts();  // every buffer exists now
  ClearChanged();
  const int before = Requests(kIoctlGetNodeConnectionInformation);
  const int keysBefore = Requests(kIoctlGetNodeConnectionDriverKeyName);
  {
    // Allocations refused while this object lives are recorded in it, so an empty list shows that
    // the pass did not ask for heap memory. The block ends the limit before the remaining checks,
    // which may allocate.
    clSimHeapLimit noHeap(1);
    ASSERT_TRUE(noHeap.Active());
    EXPECT_FALSE(Hub()->RefreshPorts());
    EXPECT_TRUE(noHeap.refused.empty()) << "no allocation for unchanged ports";
  }
  EXPECT_EQ(Requests(kIoctlGetNodeConnectionInformation) - before, 4) << "one request per port";
  EXPECT_FALSE(list.IsChanged());
  EXPECT_EQ(Requests(kIoctlGetNodeConnectionDriverKeyName), keysBefore) << "driver keys read only when a port changes";
  Hub()->CloseHandles();
}

TEST_F(UsbTree, AddressChangeOnAPortIsAChange) {
  list.Enumerate();
  ClearChanged();
  // The device stays connected, so the new address alone has to count as the change. It marks the
  // list but must not cost the device its object.
  scene.device->usb.address = 17;
  EXPECT_TRUE(Hub()->RefreshPorts());
  EXPECT_EQ(Port(Hub(), 3)->GetDeviceAddress(), 17);
  EXPECT_FALSE(Device()->IsRemoved()) << "still connected";
  EXPECT_TRUE(list.IsChanged());
  Hub()->CloseHandles();
}

TEST_F(UsbTree, FailedEnumerationOnAPortDropsItsDevice) {
  list.Enumerate();
  clWinUsbDevice* device = Device();
  // The port does not report NoDeviceConnected, so it still has a connection, but with this status
  // the device cannot be used and its object is marked removed.
  scene.device->usb.status = 2;  // DeviceFailedEnumeration
  Hub()->RefreshPorts();
  Hub()->CloseHandles();
  EXPECT_TRUE(device->IsRemoved());
  EXPECT_TRUE(Port(Hub(), 3)->HasConnection()) << "something is connected";
  EXPECT_STREQ(Port(Hub(), 3)->GetStatusName(Port(Hub(), 3)->ConnectionStatus()), "DeviceFailedEnumeration");
}

// ---- Refresh: presence, root ports, root-port devices ----

TEST_F(UsbTree, RefreshFindsRemovedControllersAndHubs) {
  list.Enumerate();
  clWinUsbHub* hub = Hub();
  clWinUsbDevice* device = Device();
  ClearChanged();
  list.Refresh();
  EXPECT_FALSE(hub->IsRemoved());
  scene.machine.Unplug(scene.hub);
  ClearChanged();
  // No port refresh is asked for here: CheckAll has to notice the missing hub by itself, pass the
  // removal down to the device and have the parent port read again, or that port would keep the
  // old driver key.
  list.CheckAll();
  EXPECT_TRUE(hub->IsRemoved());
  EXPECT_TRUE(device->IsRemoved());
  EXPECT_TRUE(list.IsChanged());
  EXPECT_EQ(Port(Root(), 2)->DriverKeyName(), nullptr) << "its parent port was read again";

  scene.machine.Unplug(scene.controller);
  list.CheckAll();
  EXPECT_TRUE(Controller()->IsRemoved());
  EXPECT_TRUE(Root()->IsRemoved());
  // First() is used because GetAttached does not return a removed object.
  EXPECT_TRUE(Port(Root(), 4)->First()->IsRemoved());
}

TEST_F(UsbTree, RefreshGivesARootPortDeviceWithoutInterfaceAnObject) {
  scene.other->interfaces[0].active = false;  // its USB device interface is not there yet
  list.Enumerate();
  // Enumerate creates devices from their interfaces, so it finds none here. Refresh goes by the
  // connection on the root port instead and gets the device node by comparing driver keys.
  EXPECT_EQ(Port(Root(), 4)->Count(), 0);
  list.Refresh();
  auto* device = On<clWinUsbDevice>(Root(), 4);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->DevNode(), scene.other->devInst) << "found by driver key among the root hub's children";
  EXPECT_EQ(device->GetDevicePath(), nullptr);
  EXPECT_EQ(device->UsbAddress(), scene.other->usb.address);
  EXPECT_STREQ(device->GetDriverKey(), scene.other->driverKey.c_str());
  // The second refresh has to recognise the existing object although it has no device path to
  // compare.
  list.Refresh();
  EXPECT_EQ(Port(Root(), 4)->Count(), 1);
}

TEST_F(UsbTree, RootPortDeviceWithAddressZeroKeepsItsAddressOncePolled) {
  scene.other->interfaces[0].active = false;
  scene.other->usb.address = 0;
  list.Enumerate();
  // A device behind an external hub is not created before it has an address. This one on a root
  // port gets its object at once and keeps address 0 until a poll reads another.
  list.Refresh();
  auto* device = On<clWinUsbDevice>(Root(), 4);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->UsbAddress(), 0);
  ClearChanged();
  list.PollAll();
  EXPECT_EQ(device->UsbAddress(), 0);
  scene.other->usb.address = 6;
  list.PollAll();
  EXPECT_EQ(device->UsbAddress(), 6);
  EXPECT_FALSE(device->IsRemoved());
  EXPECT_TRUE(list.IsChanged()) << "linked again at the next synchronisation";
  // The size counts requests of every code, so an unchanged value means that the poll asked the
  // drivers nothing.
  const size_t requests = scene.machine.requests.size();
  list.PollAll();
  EXPECT_EQ(scene.machine.requests.size(), requests) << "a device with its address polls nothing";
}

// ---- USB versions ----

struct VersionCase {
  const char* what;
  bool usb20Controller;
  USHORT hubBcd;  // bcdUSB of the external hub
  USHORT rootVersion, hubVersion;
};

// The root version follows the kind of root hub, 0x200 or 0x100. A hub whose descriptor says 0x200
// under a 0x100 root comes down to 0x100, while one that says 0x110 there keeps 0x110, so the
// result is not simply the smaller of the two values.
const VersionCase kVersionCases[] = {
    {"2.0 hub on a ROOT_HUB20", true, 0x200, 0x200, 0x200},
    {"2.0 hub under a 1.1 root hub", false, 0x200, 0x100, 0x100},
    {"1.1 hub on a ROOT_HUB20", true, 0x110, 0x200, 0x110},
    {"1.1 hub under a 1.1 root hub", false, 0x110, 0x100, 0x110},
};

class UsbVersion : public ::testing::TestWithParam<VersionCase> {};

TEST_P(UsbVersion, FollowsRootHubNamesAndHubDescriptors) {
  const VersionCase& c = GetParam();
  // The controller differs from case to case, so the test builds its own machine and binds the
  // configuration manager itself. The inner block destroys the list before CfgMgrFree, the same
  // order as in the UsbTree fixture.
  clSimMachine machine;
  clSimNode* root = machine.AddHostController("Host Controller", c.usb20Controller);
  clSimNode* hub = machine.AddHub(root, "Hub");
  hub->usb.bcdUSB = c.hubBcd;
  machine.AddUsbDevice(hub, 1, 2, "D1");
  CfgMgrLoad();
  {
    clWinUsbHciList list;
    list.Enumerate();
    auto* controller = static_cast<clWinUsbHci*>(list.FirstController());
    ASSERT_NE(controller, nullptr);
    clUsbHub* rootHub = controller->RootHub();
    ASSERT_NE(rootHub, nullptr);
    EXPECT_EQ(controller->GetUsbVersion(), c.rootVersion);
    EXPECT_EQ(rootHub->GetUsbVersion(), c.rootVersion);
    // No port numbers were set for the hub and the device, and the test expects both on the first
    // port of their parent.
    auto* external = dynamic_cast<clUsbHub*>(rootHub->FirstPort()->GetAttached());
    ASSERT_NE(external, nullptr);
    EXPECT_EQ(external->GetUsbVersion(), c.hubVersion);
    auto* device = dynamic_cast<clUsbDevice*>(external->FirstPort()->GetAttached());
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetUsbVersion(), c.hubVersion) << "a device reports its hub's version";
    external->CloseHandles();
  }
  CfgMgrFree();
}

INSTANTIATE_TEST_SUITE_P(Trees, UsbVersion, ::testing::ValuesIn(kVersionCases), CaseName<VersionCase>);

TEST(UsbVersionOfNames, RootHubNames) {
  EXPECT_EQ(RootHubUsbVersion("USB#ROOT_HUB20#4&2A3B4C01&0#{F18A0E88-C30C-11D0-8815-00A0C906BED8}"), 0x200);
  EXPECT_EQ(RootHubUsbVersion("USB#ROOT_HUB#4&2A3B4C01&0#{F18A0E88-C30C-11D0-8815-00A0C906BED8}"), 0x100);
  EXPECT_EQ(RootHubUsbVersion(nullptr), 0);
  // Objects outside a tree have no hub or controller above them to take a version from, and 0
  // stands for an unknown one.
  clWinUsbHci loose;
  EXPECT_EQ(loose.GetUsbVersion(), 0);
  clUsbDevice alone;
  EXPECT_EQ(alone.GetUsbVersion(), 0);
  clWinUsbHub hub;
  EXPECT_EQ(hub.GetUsbVersion(), 0) << "no parent port";
}

// ---- Location, names, eject, notifications ----

TEST_F(UsbTree, LocationNamesTheControllerAndThePortsDown) {
  // A second external hub makes the path three levels deep: controller 1, root port 2 and port 4
  // of the outer hub give "1-2-4". The root hub adds no part of its own, so its location is just
  // "1".
  clSimNode* inner = scene.machine.AddHub(scene.hub, "Inner Hub");
  inner->usb.port = 4;
  list.Enumerate();
  EXPECT_STREQ(Root()->GetLocation(), "1");
  EXPECT_STREQ(Hub()->GetLocation(), "1-2");
  auto* innerHub = On<clWinUsbHub>(Hub(), 4);
  ASSERT_NE(innerHub, nullptr);
  EXPECT_STREQ(innerHub->GetLocation(), "1-2-4");
}

TEST_F(UsbTree, NamesComeFromTheDeviceNodesOrTheDriversDescription) {
  scene.controller->interfaces[0].active = false;  // found as HCD0 only
  list.Enumerate();
  EXPECT_STREQ(Controller()->GetFriendlyName(), scene.controller->description.c_str());
  EXPECT_STREQ(Hub()->GetFriendlyName(), "Generic USB Hub");
  EXPECT_STREQ(Device()->GetFriendlyName(), "USB Mass Storage Device");
  EXPECT_STREQ(Hub()->GetDriverKey(), scene.hub->driverKey.c_str());

  // A controller whose node has no description is named by its driver's description.
  clSimNode* bare = scene.machine.AddHostController("", false)->parent;
  bare->driverDescription = "Standard Universal PCI to USB Host Controller";
  list.Enumerate();
  auto* second = static_cast<clWinUsbHci*>(Controller()->Next());
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(second->GetFriendlyName(), "Standard Universal PCI to USB Host Controller");
  bare->driverDescription = "Changed";
  EXPECT_STREQ(second->GetFriendlyName(), "Standard Universal PCI to USB Host Controller") << "read once";
  EXPECT_EQ(scene.machine.OpenRegistryKeys(), 0);
}

TEST_F(UsbTree, DeviceAndHubEjectTheirNodes) {
  list.Enumerate();
  EXPECT_TRUE(Device()->Eject());
  EXPECT_FALSE(scene.device->present);
  clWinUsbHub* hub = Hub();
  // The handle is opened on purpose: Eject has to succeed in spite of it, and TearDown then checks
  // that it was closed.
  hub->GetHandle();
  EXPECT_TRUE(hub->Eject()) << "its own handle is closed first";
  EXPECT_FALSE(scene.hub->present);
  clWinUsbDevice loose;
  EXPECT_FALSE(loose.Eject()) << "no device node";
  clWinUsbHub looseHub;
  EXPECT_FALSE(looseHub.Eject());
}

TEST_F(UsbTree, MatchingStrings) {
  list.Enumerate();
  EXPECT_TRUE(Device()->MatchProduct("USB to ATA/ATAPI Bridge"));
  EXPECT_FALSE(Device()->MatchProduct("usb to ata/atapi bridge")) << "letter case counts";
  EXPECT_TRUE(Device()->MatchManufacturer("JMicron"));
  EXPECT_FALSE(Device()->MatchManufacturer(nullptr));

  // A string that cannot be read: the address is read again.
  clWinUsbDevice* other = On<clWinUsbDevice>(Root(), 4);
  // The strings vanish while the device is still connected. A failed read leads to a second look
  // at the address: a non-zero one means that the match merely fails, while 0 means that the
  // device is gone, so its object is marked removed and the list changed.
  scene.other->usb.strings.clear();
  EXPECT_FALSE(other->MatchProduct("Mouse"));
  EXPECT_FALSE(other->IsRemoved()) << "an address: only the match fails";
  scene.other->usb.address = 0;
  ClearChanged();
  EXPECT_FALSE(other->MatchManufacturer("Logitech"));
  EXPECT_TRUE(other->IsRemoved()) << "address 0: the device is gone";
  EXPECT_TRUE(list.IsChanged());
  // The strings and the address of this device are read through the root hub, whose handle stays
  // open until it is closed here.
  Root()->CloseHandles();
}

class UsbTree98 : public UsbTree {
 protected:
  UsbTree98() : UsbTree(clSimMachine::System::Windows98) {}
};

TEST_F(UsbTree98, MissingStringMatchesOnWindows98) {
  list.Enumerate();
  clWinUsbDevice* other = On<clWinUsbDevice>(Root(), 4);
  ASSERT_NE(other, nullptr);
  // On Windows 98 a string that cannot be read counts as a match whatever text is asked for, while
  // on Windows XP the same situation is a failed match. A string that can be read is compared on
  // both.
  scene.other->usb.strings.clear();
  EXPECT_TRUE(other->MatchProduct("Anything"));
  EXPECT_FALSE(Device()->MatchProduct("Anything")) << "a string that is there must match";
}

TEST_F(UsbTree, ListHoldsItsThreeNotifications) {
  TclWinMessage messages;
  // The message window is opened outside the block so that it outlives the list, whose
  // notifications are registered for its handle.
  ASSERT_TRUE(messages.Open());
  {
    clWinUsbHciList own;
    RegisterUsbNotifications(&own, messages.GetHandle());
    EXPECT_NE(own.ControllerNotification(), nullptr);
    EXPECT_NE(own.HubNotification(), nullptr);
    EXPECT_NE(own.DeviceNotification(), nullptr);
    RegisterUsbNotifications(&own, messages.GetHandle());
    EXPECT_EQ(scene.machine.OpenNotifications(), 3) << "registered again, not twice";
  }
  // The test does not unregister anything, so the list's destructor has to close the three
  // notifications.
  EXPECT_EQ(scene.machine.OpenNotifications(), 0);
  RegisterUsbNotifications(nullptr, messages.GetHandle());
}

// ---- Linking: disks and HIDs find their USB device below the interface level ----

TEST_F(UsbTree, DisksAndHidsLinkToTheUsbDeviceAboveTheirInterface) {
  // This test fills its own lists through a device tree. The fixture's list stays empty, so Hub()
  // and Device() would find nothing, and the objects are looked up with On from this tree's
  // controller.
  clDeviceTree tree;
  auto* usb = new clWinUsbHciList();
  auto* hids = new clWinHidList();
  auto* disks = new clNtDiskList();
  tree.AddList(usb);
  tree.AddList(hids);
  tree.AddList(disks);
  // Refreshing comes first because linking connects objects of the three lists, which have to
  // exist by then.
  tree.RefreshAll();
  tree.LinkAll();
  auto* controller = static_cast<clUsbHci*>(usb->FirstController());
  auto* hub = On<clWinUsbHub>(controller->RootHub(), 2);
  auto* device = On<clWinUsbDevice>(hub, 3);
  auto* other = On<clWinUsbDevice>(controller->RootHub(), 4);
  ASSERT_TRUE(device && other);
  auto* disk = static_cast<clDisk*>(disks->FindByName(UsbScene::PathOf(scene.disk->node, kSimGuidDisk).c_str()));
  ASSERT_NE(disk, nullptr);
  // The parent of the disk's node is the interface and not the USB device, so linking has to climb
  // past interface 0. The HID takes the same way past interface 1, while the mouse hangs directly
  // below its device.
  EXPECT_EQ(disk->GetUsbDevice(), device) << "the disk hangs below interface 0";
  auto* hid = static_cast<clHid*>(hids->FindByDevNode(scene.hid->node->devInst));
  auto* mouse = static_cast<clHid*>(hids->FindByDevNode(scene.mouse->node->devInst));
  ASSERT_TRUE(hid && mouse);
  EXPECT_EQ(hid->GetUsbDevice(), device);
  EXPECT_EQ(mouse->GetUsbDevice(), other);

  // The device goes: its port marks it removed, linking detaches the disk and the HID.
  scene.machine.Unplug(scene.device);
  // Only the hub's ports are read again; the disk and HID lists are not refreshed. Their removal
  // has to come from LinkAll, which meets a USB device marked removed. It also clears their links,
  // so that neither keeps a pointer to an object that is due to be deleted.
  hub->RefreshPorts();
  hub->CloseHandles();
  tree.LinkAll();
  EXPECT_TRUE(device->IsRemoved());
  EXPECT_TRUE(disk->IsRemoved());
  EXPECT_EQ(disk->GetUsbDevice(), nullptr);
  EXPECT_TRUE(hid->IsRemoved());
  EXPECT_EQ(hid->GetUsbDevice(), nullptr);
  EXPECT_FALSE(mouse->IsRemoved());
}

}  // namespace
