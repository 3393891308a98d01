// The simulated machine itself: that it answers as the documented Windows functions do,
// so that the device tests catch the mistakes a real machine would show.
#include "tests/simmachine/Clsimmachine.h"

#include <gtest/gtest.h>
#include <winioctl.h>

#include <string>
#include <vector>

#include "tests/device/Simscene.h"

namespace {

TEST(SimMachine, InterfaceDetailFollowsTheTwoCallProtocol) {
  SimScene scene;
  HDEVINFO set = DeviceApi.SetupDiGetClassDevsA(&kSimGuidDisk, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  SP_DEVICE_INTERFACE_DATA data = {};
  data.cbSize = sizeof(data);
  ASSERT_TRUE(DeviceApi.SetupDiEnumDeviceInterfaces(set, nullptr, &kSimGuidDisk, 0, &data));
  DWORD required = 0;
  SP_DEVINFO_DATA info = {};
  info.cbSize = sizeof(info);
  EXPECT_FALSE(DeviceApi.SetupDiGetDeviceInterfaceDetailA(set, &data, nullptr, 0, &required, &info));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  const std::string& path = scene.diskA->node->interfaces[0].path;
  EXPECT_EQ(required, 4 + path.size() + 1);
  EXPECT_EQ(info.DevInst, 0u) << "the element comes with a successful call only";

  std::vector<char> block(required);
  auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(block.data());
  detail->cbSize = required;  // the whole size instead of the fixed part: refused
  EXPECT_FALSE(DeviceApi.SetupDiGetDeviceInterfaceDetailA(set, &data, detail, required, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_USER_BUFFER));
  detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
  ASSERT_TRUE(DeviceApi.SetupDiGetDeviceInterfaceDetailA(set, &data, detail, required, nullptr, &info));
  EXPECT_EQ(detail->DevicePath, path);
  EXPECT_EQ(info.DevInst, scene.diskA->node->devInst);
  DeviceApi.SetupDiDestroyDeviceInfoList(set);
  EXPECT_EQ(scene.machine.OpenDeviceInfoSets(), 0);
}

TEST(SimMachine, ElementAndInterfaceIndexesPartWhenADeviceHasTwoInterfaces) {
  SimScene scene;
  scene.machine.AddInterface(scene.diskA->node, kSimGuidDisk, scene.diskA->node->interfaces[0].path + "\\second");
  HDEVINFO set = DeviceApi.SetupDiGetClassDevsA(&kSimGuidDisk, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  SP_DEVINFO_DATA info = {};
  info.cbSize = sizeof(info);
  SP_DEVICE_INTERFACE_DATA data = {};
  data.cbSize = sizeof(data);
  int elements = 0, interfaces = 0;
  while (DeviceApi.SetupDiEnumDeviceInfo(set, elements, &info)) ++elements;
  while (DeviceApi.SetupDiEnumDeviceInterfaces(set, nullptr, &kSimGuidDisk, interfaces, &data)) ++interfaces;
  EXPECT_EQ(elements, 3);
  EXPECT_EQ(interfaces, 4);
  ASSERT_TRUE(DeviceApi.SetupDiEnumDeviceInfo(set, 1, &info));
  EXPECT_EQ(info.DevInst, scene.diskB->node->devInst) << "element 1 is disk B, interface 1 is A's second";
  DeviceApi.SetupDiDestroyDeviceInfoList(set);
}

TEST(SimMachine, DriveLettersFollowTheVolumes) {
  SimScene scene;
  clSimLetter floppy;
  floppy.ntDeviceName = "\\Device\\Floppy0";
  scene.machine.AddLetter('A', floppy);
  EXPECT_EQ(DeviceApi.GetLogicalDrives(), (1u << 0) | (1u << 2) | (1u << 6));
  EXPECT_EQ(DeviceApi.GetDriveTypeA("C:\\"), static_cast<UINT>(DRIVE_FIXED));
  EXPECT_EQ(DeviceApi.GetDriveTypeA("A:\\"), static_cast<UINT>(DRIVE_REMOVABLE));
  EXPECT_EQ(DeviceApi.GetDriveTypeA("Q:\\"), static_cast<UINT>(DRIVE_NO_ROOT_DIR));
  char target[64];
  EXPECT_EQ(DeviceApi.QueryDosDeviceA("G:", target, sizeof(target)), scene.volumeA->ntDeviceName.size() + 2);
  EXPECT_EQ(target, scene.volumeA->ntDeviceName);
  EXPECT_EQ(DeviceApi.QueryDosDeviceA(scene.volumeA->Name().c_str(), target, sizeof(target)),
            scene.volumeA->ntDeviceName.size() + 2);
  ULARGE_INTEGER free, total, mine;
  ASSERT_TRUE(DeviceApi.GetDiskFreeSpaceExA("G:\\", &mine, &total, &free));
  EXPECT_EQ(total.QuadPart, 4000000ull * 512);
  EXPECT_FALSE(DeviceApi.GetDiskFreeSpaceExA("A:\\", &mine, &total, &free)) << "no floppy in the drive";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_READY));

  scene.machine.Unplug(scene.usbA);
  EXPECT_EQ(DeviceApi.GetLogicalDrives(), (1u << 0) | (1u << 2));
  EXPECT_EQ(DeviceApi.QueryDosDeviceA("G:", target, sizeof(target)), 0u);
}

TEST(SimMachine, VolumeAnswersWithItsExtentAndItsEntryInTheMasterBootRecord) {
  SimScene scene;
  uint8_t mbr[512];
  ASSERT_TRUE(scene.diskA->ReadImage(0, mbr, 512));
  EXPECT_EQ(mbr[510], 0x55);
  EXPECT_EQ(mbr[511], 0xAA);
  EXPECT_EQ(mbr[446 + 4], 0x0C);
  EXPECT_EQ(*reinterpret_cast<uint32_t*>(mbr + 446 + 8), 63u);

  HANDLE h = DeviceApi.CreateFileA(("\\\\.\\" + scene.volumeA->Name()).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  VOLUME_DISK_EXTENTS extents;
  DWORD got = 0;
  ASSERT_TRUE(DeviceApi.DeviceIoControl(h, IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS, nullptr, 0, &extents,
                                        sizeof(extents), &got, nullptr));
  EXPECT_EQ(extents.NumberOfDiskExtents, 1u);
  EXPECT_EQ(extents.Extents[0].DiskNumber, scene.diskA->number);
  EXPECT_EQ(extents.Extents[0].StartingOffset.QuadPart, 63 * 512);
  BYTE type = 0x07;
  EXPECT_FALSE(DeviceApi.DeviceIoControl(h, IOCTL_DISK_SET_PARTITION_INFO, &type, 1, nullptr, 0, &got, nullptr))
      << "setting the partition type needs write access";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  DeviceApi.CloseHandle(h);
  EXPECT_FALSE(DeviceApi.CloseHandle(h));
  EXPECT_EQ(scene.machine.badHandleCalls, 1);
}

TEST(SimMachine, DeviceIdCarriesItsTerminatorOnlyWhenThereIsRoom) {
  SimScene scene;
  HMODULE m = SystemApi.LoadLibraryA("setupapi.dll");
  auto getId = reinterpret_cast<CONFIGRET(WINAPI*)(DEVINST, PSTR, ULONG, ULONG)>(
      SystemApi.GetProcAddress(m, "CM_Get_Device_IDA"));
  ASSERT_NE(getId, nullptr);
  const std::string& id = scene.usbA->instanceId;
  std::vector<char> buffer(id.size() + 1, 'x');
  EXPECT_EQ(getId(scene.usbA->devInst, buffer.data(), static_cast<ULONG>(id.size() - 1), 0),
            static_cast<CONFIGRET>(CR_BUFFER_SMALL));
  EXPECT_EQ(getId(scene.usbA->devInst, buffer.data(), static_cast<ULONG>(id.size()), 0),
            static_cast<CONFIGRET>(CR_SUCCESS));
  EXPECT_EQ(buffer.back(), 'x');
  SystemApi.FreeLibrary(m);
  EXPECT_EQ(scene.machine.LoadedLibraries("SETUPAPI.DLL"), 0);
}

}  // namespace
