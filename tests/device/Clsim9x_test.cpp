// The simulated machine as Windows 98 and ME: the version it reports, what SetupDi lists
// there, the disk driver's loading and unloading, its checked memory and its two request
// forms, and vwin32's answers with the carry flag.
#include "tests/simmachine/Clsim9x.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/Clsystemapi.h"
#include "common/Winverutil.h"
#include "device/Cldeviceapi.h"
#include "tests/device/Simscene.h"

namespace {

using System = clSimMachine::System;

// Counts the present devices that offer the given interface, or returns -1 when no set could be
// made. n is both the index asked for and the count, as the first index that fails equals the
// number found. The set is destroyed here, which the open-set check in the test relies on.
int Elements(const GUID& guid) {
  HDEVINFO set = DeviceApi.SetupDiGetClassDevsA(&guid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  if (set == INVALID_HANDLE_VALUE) return -1;
  SP_DEVINFO_DATA info = {};
  // SetupDi checks this size, so it has to be filled in before the first call.
  info.cbSize = sizeof(info);
  int n = 0;
  while (DeviceApi.SetupDiEnumDeviceInfo(set, n, &info)) ++n;
  DeviceApi.SetupDiDestroyDeviceInfoList(set);
  return n;
}

HANDLE OpenDriver() {
  return DeviceApi.CreateFileA("\\\\.\\ORVUDISK.VXD", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                               nullptr);
}

TEST(Sim9x, ReportsItsVersionAndListsNoStorageInterfaces) {
  struct Case {
    System system;
    int version;
    int disks, volumes;
  };
  for (const Case& c : {Case{System::WindowsXp, kWindowsXp, 3, 2}, Case{System::Windows98, kWindows98, 0, 0},
                        Case{System::WindowsMe, kWindowsMe, 0, 0}}) {
    // A fresh machine for each system; it must exist before GetWindowsVersion and Elements ask
    // anything.
    SimScene scene(c.system);
    EXPECT_EQ(GetWindowsVersion(), c.version);
    EXPECT_EQ(Elements(kSimGuidDisk), c.disks) << c.version;
    EXPECT_EQ(Elements(kSimGuidVolume), c.volumes) << c.version;
    EXPECT_EQ(Elements(kSimGuidUsbDevice), 2) << "the WDM USB stack lists its devices everywhere";
    EXPECT_EQ(Elements(kSimGuidHub), 1);
    EXPECT_EQ(scene.machine.OpenDeviceInfoSets(), 0);
    EXPECT_EQ(scene.machine.DiskVxd() != nullptr, c.system != System::WindowsXp);
  }
}

TEST(Sim9x, RegistryAnswersTheClassBranchOfWindows9x) {
  for (System system : {System::Windows98, System::WindowsMe}) {
    SimScene scene(system);
    const std::string& driverKey = scene.hub->parent->driverKey;  // the host controller's
    HKEY opened = nullptr;
    const std::string nineX = "System\\CurrentControlSet\\Services\\Class\\" + driverKey;
    ASSERT_EQ(SystemApi.RegOpenKeyExA(HKEY_LOCAL_MACHINE, nineX.c_str(), 0, KEY_READ, &opened), ERROR_SUCCESS);
    EXPECT_EQ(SystemApi.RegCloseKey(opened), ERROR_SUCCESS);
    const std::string nt = "SYSTEM\\CurrentControlSet\\Control\\Class\\" + driverKey;
    // Registry key names ignore case, so SYSTEM against System makes no difference; what fails
    // here is the NT path Control\\Class in place of Services\\Class.
    EXPECT_EQ(SystemApi.RegOpenKeyExA(HKEY_LOCAL_MACHINE, nt.c_str(), 0, KEY_READ, &opened), ERROR_FILE_NOT_FOUND);
  }
}

TEST(Sim9x, DriverLoadsWithEveryOpenAndUnloadsWithDeleteFile) {
  {
    clSimMachine xp;
    EXPECT_EQ(OpenDriver(), INVALID_HANDLE_VALUE) << "no such driver on the NT family";
  }
  SimScene scene(System::Windows98);
  clSimDiskVxd& vxd = *scene.machine.DiskVxd();
  HANDLE h = OpenDriver();
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(vxd.loads, 1);
  // One count byte and room for eight 4-byte record addresses. Three disks fill 1 + 3 * 4 = 13
  // bytes, the size expected below.
  uint8_t list[33];
  DWORD got = 0;
  ASSERT_TRUE(DeviceApi.DeviceIoControl(h, 0x222000, nullptr, 0, list, sizeof(list), &got, nullptr));
  EXPECT_EQ(list[0], 3);
  EXPECT_EQ(got, 13u);
  uint32_t record;
  // The address starts at an odd offset in the list, so it is copied out instead of being read
  // through a cast pointer.
  memcpy(&record, list + 1, 4);
  uint8_t vendor[8];
  ASSERT_TRUE(DeviceApi.ReadDriverMemory(record + 138, vendor, 8));
  EXPECT_EQ(memcmp(vendor, "ACME    ", 8), 0);
  EXPECT_FALSE(DeviceApi.ReadDriverMemory(record - 1, vendor, 8)) << "outside the driver's memory";
  EXPECT_FALSE(DeviceApi.ReadDriverMemory(reinterpret_cast<uintptr_t>(vendor), vendor, 8)) << "the test's own memory";
  // Counts the two refused reads above; the successful one does not add to it.
  EXPECT_EQ(vxd.badMemoryReads, 2);

  EXPECT_TRUE(DeviceApi.DeleteFileA("\\\\.\\ORVUDISK"));
  EXPECT_EQ(vxd.loads, 0);
  EXPECT_FALSE(DeviceApi.ReadDriverMemory(record + 138, vendor, 8)) << "gone with the driver";
  // The handle is still open on the caller's side, but it does not keep the driver loaded, so
  // requests through it fail.
  EXPECT_FALSE(DeviceApi.DeviceIoControl(h, 0x222000, nullptr, 0, list, sizeof(list), &got, nullptr));
  EXPECT_FALSE(DeviceApi.DeleteFileA("\\\\.\\ORVUDISK")) << "nothing left to unload";
  DeviceApi.CloseHandle(h);
  h = OpenDriver();
  EXPECT_EQ(vxd.loads, 1) << "loaded again";
  DeviceApi.CloseHandle(h);
  DeviceApi.DeleteFileA("\\\\.\\ORVUDISK");
}

TEST(Sim9x, EachTransferFormServesItsOwnDisks) {
  SimScene scene(System::WindowsMe);
  clSimDiskProfile ata;
  ata.busType = 3;
  ata.sectorCount = 4096;
  clSimDisk* ide = scene.machine.AddDisk(nullptr, ata);
  clSimDiskVxd& vxd = *scene.machine.DiskVxd();
  HANDLE h = OpenDriver();
  vxd.Publish();
  std::vector<uint8_t> data(512);
  DWORD got = 0;
  // Packs the 14-byte IDE header: record address in bytes 0 to 3, first sector in 4 to 11, sector
  // count in 12 and 13. Copying avoids both padding and misaligned writes.
  auto ideHeader = [](uint32_t record, uint64_t first, uint16_t count) {
    std::vector<uint8_t> h(14);
    memcpy(h.data(), &record, 4);
    memcpy(h.data() + 4, &first, 8);
    memcpy(h.data() + 12, &count, 2);
    return h;
  };
  std::vector<uint8_t> header = ideHeader(vxd.RecordAddress(ide), 1, 1);
  EXPECT_TRUE(DeviceApi.DeviceIoControl(h, 0x22200C, header.data(), 14, data.data(), 512, &got, nullptr));
  EXPECT_EQ(got, 512u);
  header = ideHeader(vxd.RecordAddress(scene.internal), 1, 1);
  EXPECT_FALSE(DeviceApi.DeviceIoControl(h, 0x22200C, header.data(), 14, data.data(), 512, &got, nullptr))
      << "a SCSI disk in the IDE form";
  // The other form names the disk by number, not by record address: byte 0 is the number, bytes 1
  // to 8 the first sector and bytes 9 and 10 the count, low byte first. This asks for one sector
  // from sector 1.
  uint8_t other[11] = {static_cast<uint8_t>(ide->number), 1, 0, 0, 0, 0, 0, 0, 0, 1, 0};
  EXPECT_FALSE(DeviceApi.DeviceIoControl(h, 0x222014, other, 11, data.data(), 512, &got, nullptr))
      << "an IDE disk in the other-bus form";
  other[0] = static_cast<uint8_t>(scene.internal->number);
  EXPECT_TRUE(DeviceApi.DeviceIoControl(h, 0x222014, other, 11, data.data(), 512, &got, nullptr));
  // Header and data share one buffer on a write. One sector needs 11 + 512 = 523 bytes, and this
  // is one short.
  std::vector<uint8_t> write(11 + 512 - 1);
  memcpy(write.data(), other, 11);
  EXPECT_FALSE(
      DeviceApi.DeviceIoControl(h, 0x222018, write.data(), static_cast<DWORD>(write.size()), nullptr, 0, &got, nullptr))
      << "data shorter than the count says";
  DeviceApi.CloseHandle(h);
  DeviceApi.DeleteFileA("\\\\.\\ORVUDISK");
}

TEST(Sim9x, Vwin32ReportsErrorsWithTheCarryFlag) {
  SimScene scene(System::Windows98);
  HANDLE h = DeviceApi.CreateFileA("\\\\.\\vwin32", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  uint8_t sector[512];
#pragma pack(push, 1)
  // Packing puts buffer at offset 6 directly behind count; with normal alignment it would move to
  // 8 and be read wrongly.
  struct {
    uint32_t first;
    uint16_t count;
    uint32_t buffer;
  } block = {0, 1, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(sector))};
#pragma pack(pop)
  struct Case {
    const char* what;
    DWORD eax, ecx, edx, esi;
    bool carry;
    WORD error;
  };
  // edx is the drive, counted from 1 for A:, so 3 is C: and 7 is G:. Bit 0 of esi selects writing,
  // and 0x6000 tells the kind of data, which is accepted with a write but refused on a read.
  const Case cases[] = {
      {"read of C:", 0x7305, 0xFFFF, 3, 0, false, 0},
      {"write of G:", 0x7305, 0xFFFF, 7, 0x6001, false, 0},
      {"another function", 0x7302, 0xFFFF, 3, 0, true, 0x01},
      {"no transfer block", 0x7305, 1, 3, 0, true, 0x57},
      {"kind of data on a read", 0x7305, 0xFFFF, 3, 0x6000, true, 0x57},
      {"reserved mode bit", 0x7305, 0xFFFF, 3, 0x0002, true, 0x57},
      {"drive without volume", 0x7305, 0xFFFF, 4, 0, true, 0x0F},
  };
  for (const Case& c : cases) {
    // The slots follow the register structure of vwin32: EBX with the block's address, EDX, ECX,
    // EAX, EDI, ESI and the flags. Hence the error is looked up in r[3] and the carry in r[6].
    DWORD r[7] = {static_cast<DWORD>(reinterpret_cast<uintptr_t>(&block)), c.edx, c.ecx, c.eax, 0, c.esi, 0};
    DWORD got = 0;
    // The request itself succeeds even when the DOS call fails; failure shows only in bit 0 of the
    // returned flags. The same array serves as input and output, so it is rebuilt for each case.
    ASSERT_TRUE(DeviceApi.DeviceIoControl(h, 6, r, sizeof(r), r, sizeof(r), &got, nullptr)) << c.what;
    EXPECT_EQ(got, 28u);
    EXPECT_EQ((r[6] & 1) != 0, c.carry) << c.what;
    if (c.carry) {
      EXPECT_EQ(r[3] & 0xFFFF, c.error) << c.what;
    }
  }
  DWORD r[7] = {};
  DWORD got = 0;
  EXPECT_FALSE(DeviceApi.DeviceIoControl(h, 1, r, sizeof(r), r, sizeof(r), &got, nullptr)) << "only code 6";
  DeviceApi.CloseHandle(h);
}

}  // namespace
