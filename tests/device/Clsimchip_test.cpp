// The simulated machine's additions for the product: the call count of its seam, a
// whole product disk plugged and pulled, and a hub pulled from its parent's port.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Clsystemapi.h"
#include "device/Cfgmgrfun.h"
#include "device/Cldeviceapi.h"
#include "device/Devicefun.h"
#include "device/Usbhubfun.h"
#include "tests/device/Simscene.h"

namespace {

// The expected counts are running totals, so an inserted device call shifts each check after it.
// Reading the letters makes 1, then creating and destroying the device set brings it to 3.
TEST(SimSeamCount, CountsDeviceSetupAndConfigurationManagerCallsOnly) {
  SimScene scene;
  clSimMachine& m = scene.machine;
  EXPECT_EQ(m.seamCalls, 0);
  SystemApi.GetTickCount();
  EXPECT_EQ(m.seamCalls, 0) << "the clock is not a device call";
  // Masked to the bit for G (bit 6, value 64) because the scene has other drive letters too.
  EXPECT_EQ(DeviceApi.GetLogicalDrives() & (1u << ('G' - 'A')), 1u << ('G' - 'A'));
  EXPECT_EQ(m.seamCalls, 1);
  HDEVINFO set = DeviceApi.SetupDiGetClassDevsA(&kSimGuidDisk, nullptr, nullptr, DIGCF_DEVICEINTERFACE);
  DeviceApi.SetupDiDestroyDeviceInfoList(set);
  EXPECT_EQ(m.seamCalls, 3);
  ASSERT_TRUE(CfgMgrLoad());  // the load and every function bound: 1 + 10
  // Taking the total here as a baseline keeps the later checks independent of how many functions
  // the load binds.
  const int bound = m.seamCalls;
  EXPECT_EQ(GetParentDevNode(scene.usbA->devInst), scene.hub->devInst);
  EXPECT_EQ(m.seamCalls, bound + 1) << "a configuration-manager call";
  HANDLE h = OpenDevice(scene.diskA->Name().c_str());
  CloseDevice(h);
  // The parent lookup added one, and opening and closing the disk add one each, which gives three
  // above the baseline.
  EXPECT_EQ(m.seamCalls, bound + 3);
  CfgMgrFree();
}

TEST(SimProductDisk, IsBuiltUnpluggedAndComesWithItsLetters) {
  clSimMachine machine;
  clSimNode* root = machine.AddHostController("Host Controller");
  // Each character of the last argument becomes a volume with that letter, so "KL" gives two
  // volumes on one disk.
  clSimProductDisk p = machine.AddProductDisk(root, clSimChipVariant::Jm20339, "S1", "KL");
  ASSERT_EQ(p.volumes.size(), 2u);
  EXPECT_FALSE(p.device->present);
  EXPECT_FALSE(p.disk->IsPresent());
  EXPECT_EQ(DeviceApi.GetLogicalDrives(), 0u);
  EXPECT_TRUE(machine.broadcasts.empty());
  EXPECT_EQ(p.device->usb.vendorId, 0x152D);
  EXPECT_EQ(p.device->usb.productId, 0x2339);
  EXPECT_EQ(p.chip->inquiryCode, "j339");
  machine.Plug(p.device);
  EXPECT_TRUE(p.disk->IsPresent());
  // K is bit 10 and L is bit 11, so the mask is 0x400 | 0x800 = 0xC00. Equality holds because this
  // bare machine has no other letters.
  EXPECT_EQ(DeviceApi.GetLogicalDrives(), (1u << ('K' - 'A')) | (1u << ('L' - 'A')));
  // The two volumes share the disk, one after the other.
  EXPECT_EQ(p.volumes[1]->startSector, p.volumes[0]->startSector + p.volumes[0]->sectorCount);
  machine.Unplug(p.device);
  EXPECT_EQ(DeviceApi.GetLogicalDrives(), 0u);
}

TEST(SimProductDisk, PullingAHubEmptiesItsParentPort) {
  clSimMachine machine;
  clSimNode* root = machine.AddHostController("Host Controller");
  clSimNode* hub = machine.AddHub(root, "Generic USB Hub");
  clSimProductDisk p = machine.AddProductDisk(hub, clSimChipVariant::Jm20338, "S2", "");
  machine.Plug(p.device);
  // The root hub's handle is opened before the pull and serves both queries, so the second answer
  // shows the changed port and not a fresh open.
  HANDLE rootHandle = OpenDevice(SimScene::DevicePath(root, 0).c_str());
  ASSERT_NE(rootHandle, INVALID_HANDLE_VALUE);
  uint8_t info[kConnectionInfoSize];
  ASSERT_TRUE(GetConnectionInformation(rootHandle, hub->usb.port, info, sizeof(info)));
  EXPECT_EQ(UsbLong(info + kConnectionStatusAt), 1u) << "the hub is connected";
  // The hub is unplugged, not the product, so the disk's absence below follows from its place
  // under the hub.
  machine.Unplug(hub);
  ASSERT_TRUE(GetConnectionInformation(rootHandle, hub->usb.port, info, sizeof(info)));
  EXPECT_EQ(UsbLong(info + kConnectionStatusAt), 0u) << "nothing connected any more";
  EXPECT_FALSE(p.disk->IsPresent());
  CloseDevice(rootHandle);
}

}  // namespace
