// The simulated machine itself: that it answers as the documented Windows functions do,
// so that the device tests catch the mistakes a real machine would show.
#include "tests/simmachine/Clsimmachine.h"

#include <gtest/gtest.h>
#include <winioctl.h>
#include <ntddscsi.h>

#include <string>
#include <vector>

#include "common/Clsystemapi.h"
#include "common/Winverutil.h"
#include "tests/device/Simscene.h"

namespace {

// The first call passes no buffer and must fail while still reporting the size needed. The second
// passes a block of that size with cbSize set to the size of the fixed structure. The interface
// record found by the enumeration is reused for each call.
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
  // Four bytes for cbSize, the path, and one for its terminator: a path of 50 characters needs 55
  // bytes.
  EXPECT_EQ(required, 4 + path.size() + 1);
  EXPECT_EQ(info.DevInst, 0u) << "the element comes with a successful call only";

  std::vector<char> block(required);
  auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(block.data());
  detail->cbSize = required;  // the whole size instead of the fixed part: refused
  EXPECT_FALSE(DeviceApi.SetupDiGetDeviceInterfaceDetailA(set, &data, detail, required, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_USER_BUFFER));
  // cbSize describes the declared structure, not the allocated block, whose length goes in as a
  // separate argument. The same block is then accepted, so cbSize alone caused the refusal above.
  detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
  ASSERT_TRUE(DeviceApi.SetupDiGetDeviceInterfaceDetailA(set, &data, detail, required, nullptr, &info));
  EXPECT_EQ(detail->DevicePath, path);
  EXPECT_EQ(info.DevInst, scene.diskA->node->devInst);
  DeviceApi.SetupDiDestroyDeviceInfoList(set);
  // A set stays counted until it is destroyed, so zero here shows that neither the refused calls
  // nor the successful one left a set behind.
  EXPECT_EQ(scene.machine.OpenDeviceInfoSets(), 0);
}

// A device information set lists devices, while interface enumeration lists the interfaces of
// those devices. With two interfaces on disk A the interface order is A, A's second, B and so on,
// but the element order is A, B and so on. Code that uses one index for both would pair A's second
// interface with disk B.
TEST(SimMachine, ElementAndInterfaceIndexesPartWhenADeviceHasTwoInterfaces) {
  SimScene scene;
  scene.machine.AddInterface(scene.diskA->node, kSimGuidDisk, scene.diskA->node->interfaces[0].path + "\\second");
  HDEVINFO set = DeviceApi.SetupDiGetClassDevsA(&kSimGuidDisk, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  SP_DEVINFO_DATA info = {};
  info.cbSize = sizeof(info);
  SP_DEVICE_INTERFACE_DATA data = {};
  data.cbSize = sizeof(data);
  // Each counter is also the index asked for, so the loop ends at the first index refused and
  // leaves the number of entries found.
  int elements = 0, interfaces = 0;
  while (DeviceApi.SetupDiEnumDeviceInfo(set, elements, &info)) ++elements;
  while (DeviceApi.SetupDiEnumDeviceInterfaces(set, nullptr, &kSimGuidDisk, interfaces, &data)) ++interfaces;
  EXPECT_EQ(elements, 3);
  EXPECT_EQ(interfaces, 4);
  ASSERT_TRUE(DeviceApi.SetupDiEnumDeviceInfo(set, 1, &info));
  EXPECT_EQ(info.DevInst, scene.diskB->node->devInst) << "element 1 is disk B, interface 1 is A's second";
  DeviceApi.SetupDiDestroyDeviceInfoList(set);
}

// Letters come from plugged volumes and from entries added by hand, such as the floppy, which has
// a device name but no volume behind it.
TEST(SimMachine, DriveLettersFollowTheVolumes) {
  SimScene scene;
  clSimLetter floppy;
  floppy.ntDeviceName = "\\Device\\Floppy0";
  scene.machine.AddLetter('A', floppy);
  // A, C and G are bits 0, 2 and 6, which makes 1 + 4 + 64 = 69.
  EXPECT_EQ(DeviceApi.GetLogicalDrives(), (1u << 0) | (1u << 2) | (1u << 6));
  EXPECT_EQ(DeviceApi.GetDriveTypeA("C:\\"), static_cast<UINT>(DRIVE_FIXED));
  EXPECT_EQ(DeviceApi.GetDriveTypeA("A:\\"), static_cast<UINT>(DRIVE_REMOVABLE));
  EXPECT_EQ(DeviceApi.GetDriveTypeA("Q:\\"), static_cast<UINT>(DRIVE_NO_ROOT_DIR));
  char target[64];
  // The returned length counts two terminators: the one that ends the name and the one that ends
  // the list of names.
  EXPECT_EQ(DeviceApi.QueryDosDeviceA("G:", target, sizeof(target)), scene.volumeA->ntDeviceName.size() + 2);
  EXPECT_EQ(target, scene.volumeA->ntDeviceName);
  EXPECT_EQ(DeviceApi.QueryDosDeviceA(scene.volumeA->Name().c_str(), target, sizeof(target)),
            scene.volumeA->ntDeviceName.size() + 2);
  ULARGE_INTEGER free, total, mine;
  ASSERT_TRUE(DeviceApi.GetDiskFreeSpaceExA("G:\\", &mine, &total, &free));
  // The total is the volume's 4,000,000 sectors of 512 bytes, or 2,048,000,000 bytes.
  EXPECT_EQ(total.QuadPart, 4000000ull * 512);
  EXPECT_FALSE(DeviceApi.GetDiskFreeSpaceExA("A:\\", &mine, &total, &free)) << "no floppy in the drive";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_READY));

  // Pulling the USB device takes G away together with its device name, while A and C, which do not
  // depend on it, keep their bits.
  scene.machine.Unplug(scene.usbA);
  EXPECT_EQ(DeviceApi.GetLogicalDrives(), (1u << 0) | (1u << 2));
  EXPECT_EQ(DeviceApi.QueryDosDeviceA("G:", target, sizeof(target)), 0u);
}

// The same partition start is checked from two sides: as a sector number in the disk's master boot
// record and as a byte offset in the volume's extent. The two must agree, since callers may match
// a volume to its partition by either.
TEST(SimMachine, VolumeAnswersWithItsExtentAndItsEntryInTheMasterBootRecord) {
  SimScene scene;
  uint8_t mbr[512];
  ASSERT_TRUE(scene.diskA->ReadImage(0, mbr, 512));
  EXPECT_EQ(mbr[510], 0x55);
  EXPECT_EQ(mbr[511], 0xAA);
  // The partition table begins at byte 446. Within an entry, byte 4 is the partition type and
  // bytes 8 to 11 are the first sector, little-endian.
  EXPECT_EQ(mbr[446 + 4], 0x0C);
  EXPECT_EQ(*reinterpret_cast<uint32_t*>(mbr + 446 + 8), 63u);

  // Opened for reading only, which is enough for the extent query and is the reason the later
  // attempt to set the partition type is refused.
  HANDLE h = DeviceApi.CreateFileA(("\\\\.\\" + scene.volumeA->Name()).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The structure has room for a single extent, which suffices because this volume lies in one
  // piece on one disk.
  VOLUME_DISK_EXTENTS extents;
  DWORD got = 0;
  ASSERT_TRUE(DeviceApi.DeviceIoControl(h, IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS, nullptr, 0, &extents,
                                        sizeof(extents), &got, nullptr));
  EXPECT_EQ(extents.NumberOfDiskExtents, 1u);
  EXPECT_EQ(extents.Extents[0].DiskNumber, scene.diskA->number);
  // Sector 63 times 512 bytes is 32256, the same start as in the partition entry above.
  EXPECT_EQ(extents.Extents[0].StartingOffset.QuadPart, 63 * 512);
  BYTE type = 0x07;
  EXPECT_FALSE(DeviceApi.DeviceIoControl(h, IOCTL_DISK_SET_PARTITION_INFO, &type, 1, nullptr, 0, &got, nullptr))
      << "setting the partition type needs write access";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  DeviceApi.CloseHandle(h);
  // Closed a second time on purpose: the machine must refuse a stale handle and count the misuse,
  // so that a double close in the device layer becomes visible to tests.
  EXPECT_FALSE(DeviceApi.CloseHandle(h));
  EXPECT_EQ(scene.machine.badHandleCalls, 1);
}

// A buffer exactly as long as the ID succeeds but leaves no space for a terminator, so a caller
// must size it one larger or add the terminator itself. For an ID of 20 characters, a length of 19
// is refused and 20 succeeds without one.
TEST(SimMachine, DeviceIdCarriesItsTerminatorOnlyWhenThereIsRoom) {
  SimScene scene;
  HMODULE m = SystemApi.LoadLibraryA("setupapi.dll");
  auto getId = reinterpret_cast<CONFIGRET(WINAPI*)(DEVINST, PSTR, ULONG, ULONG)>(
      SystemApi.GetProcAddress(m, "CM_Get_Device_IDA"));
  ASSERT_NE(getId, nullptr);
  const std::string& id = scene.usbA->instanceId;
  // One byte longer than the length passed below and filled with 'x', so that a terminator written
  // past the stated length would show in the last byte.
  std::vector<char> buffer(id.size() + 1, 'x');
  EXPECT_EQ(getId(scene.usbA->devInst, buffer.data(), static_cast<ULONG>(id.size() - 1), 0),
            static_cast<CONFIGRET>(CR_BUFFER_SMALL));
  EXPECT_EQ(getId(scene.usbA->devInst, buffer.data(), static_cast<ULONG>(id.size()), 0),
            static_cast<CONFIGRET>(CR_SUCCESS));
  EXPECT_EQ(buffer.back(), 'x');
  SystemApi.FreeLibrary(m);
  EXPECT_EQ(scene.machine.LoadedLibraries("SETUPAPI.DLL"), 0);
}

// ---- SCSI pass-through, as a program lays it out from the Windows header ----

struct InquiryRequest {
  // Header, sense area and data area travel as one block, and the header refers to the other two
  // by their offset from its start. In a 32-bit build the header takes 44 bytes, so sense starts
  // at 44, data at 76, and the block is 112 bytes long.
  SCSI_PASS_THROUGH header;
  UCHAR sense[32];
  UCHAR data[36];
};

// Returns a valid INQUIRY request that the tests then alter one field at a time. The allocation
// length in CDB byte 4 must go with DataTransferLength, both 36 here, and the offsets come from
// the structure so that they follow its layout.
InquiryRequest Inquiry() {
  InquiryRequest r = {};
  r.header.Length = sizeof(SCSI_PASS_THROUGH);
  r.header.CdbLength = 6;
  r.header.SenseInfoLength = 32;
  r.header.DataIn = SCSI_IOCTL_DATA_IN;
  r.header.DataTransferLength = 36;
  r.header.TimeOutValue = 5;
  r.header.DataBufferOffset = offsetof(InquiryRequest, data);
  r.header.SenseInfoOffset = offsetof(InquiryRequest, sense);
  r.header.Cdb[0] = 0x12;
  r.header.Cdb[4] = 36;
  return r;
}

// Each test gets a fresh scene and a handle to disk A opened for reading and writing. TearDown
// closes the handle while the scene still exists, since members are destroyed after it has run.
class SimPassThrough : public ::testing::Test {
 protected:
  void SetUp() override {
    handle = DeviceApi.CreateFileA(("\\\\.\\" + scene.diskA->Name()).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  }
  void TearDown() override { DeviceApi.CloseHandle(handle); }
  // Returns 0 on success and the Windows error otherwise. The request is both input and output
  // buffer, so status, lengths, sense and data come back in r and replace what the caller put
  // there.
  DWORD Send(InquiryRequest& r, DWORD code = IOCTL_SCSI_PASS_THROUGH) {
    DWORD got = 0;
    // Cleared first so that an error left by an earlier call cannot be taken for the result of
    // this one.
    SetLastError(0);
    if (!DeviceApi.DeviceIoControl(handle, code, &r, sizeof(r), &r, sizeof(r), &got, nullptr)) return GetLastError();
    return 0;
  }
  SimScene scene;
  HANDLE handle = INVALID_HANDLE_VALUE;
};

TEST_F(SimPassThrough, AnswersAWellFormedRequestAndRefusesMalformedOnes) {
  InquiryRequest r = Inquiry();
  ASSERT_EQ(Send(r), 0u);
  EXPECT_EQ(r.header.ScsiStatus, 0);
  EXPECT_EQ(r.header.DataTransferLength, 36u);
  // Bytes 8 to 15 of the INQUIRY data hold the vendor, padded with blanks to eight characters and
  // without a terminator.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(r.data) + 8, 8), "ACME    ");
  EXPECT_EQ(r.header.SenseInfoLength, 0) << "no sense data with GOOD status";

  // One row holds a single defect and the error it must cause. The lambdas capture nothing, which
  // lets them convert to the plain function pointer.
  struct Damage {
    const char* what;
    void (*apply)(InquiryRequest&);
    DWORD error;
  };
  // With the 32-bit layout, data at offset 8 falls inside the 44-byte header, and 100 bytes from
  // offset 76 would end at 176, past the 112-byte block.
  const Damage damages[] = {
      {"64-bit length from a 32-bit program", [](InquiryRequest& q) { q.header.Length = 56; },
       ERROR_REVISION_MISMATCH},
      {"CDB of 17 bytes", [](InquiryRequest& q) { q.header.CdbLength = 17; }, ERROR_INVALID_PARAMETER},
      {"data inside the header", [](InquiryRequest& q) { q.header.DataBufferOffset = 8; }, ERROR_INVALID_PARAMETER},
      {"data beyond the buffer", [](InquiryRequest& q) { q.header.DataTransferLength = 100; },
       ERROR_INVALID_PARAMETER},
      {"sense over the data", [](InquiryRequest& q) { q.header.SenseInfoOffset = offsetof(InquiryRequest, data); },
       ERROR_INVALID_PARAMETER},
      {"direction 3", [](InquiryRequest& q) { q.header.DataIn = 3; }, ERROR_INVALID_PARAMETER},
  };
  for (const Damage& d : damages) {
    // A new request for each row, so that one defect does not carry over into the next case.
    InquiryRequest q = Inquiry();
    d.apply(q);
    EXPECT_EQ(Send(q), d.error) << d.what;
  }
  // The one recorded command is the valid INQUIRY at the start of the test.
  EXPECT_EQ(scene.machine.scsiCommands.size(), 1u) << "no malformed request reached the disk";
}

// A SCSI failure is not a failure of the control call: the call succeeds and the status byte
// carries the result, so a caller must check both. The disk also keeps the sense data for a
// REQUEST SENSE that follows.
TEST_F(SimPassThrough, CheckConditionPutsSenseDataIntoTheRequestAndRequestSenseReturnsIt) {
  InquiryRequest r = Inquiry();
  r.header.Cdb[1] = 0x01;  // vital product data page 0x42: not there
  r.header.Cdb[2] = 0x42;
  ASSERT_EQ(Send(r), 0u) << "the request itself succeeds";
  EXPECT_EQ(r.header.ScsiStatus, 2);
  EXPECT_EQ(r.header.DataTransferLength, 0u);
  EXPECT_EQ(r.header.SenseInfoLength, 18);
  // 0x70 marks fixed-format sense data for the current command. Key 5 in byte 2 is an illegal
  // request, and code 0x24 in byte 12 is an invalid field in the CDB.
  EXPECT_EQ(r.sense[0], 0x70);
  EXPECT_EQ(r.sense[2], 0x05);
  EXPECT_EQ(r.sense[12], 0x24);

  InquiryRequest s = Inquiry();
  s.header.Cdb[0] = 0x03;  // REQUEST SENSE
  s.header.Cdb[4] = 18;
  ASSERT_EQ(Send(s), 0u);
  // The length is rewritten to what was really moved: 36 bytes were offered, but the sense data
  // has 18.
  EXPECT_EQ(s.header.DataTransferLength, 18u);
  EXPECT_EQ(s.data[12], 0x24);
}

// The data buffer lies outside the request block and is reached through the pointer in the header.
// The sense area still lies inside the block, directly behind the header, and is given as an
// offset.
TEST_F(SimPassThrough, DirectRequestMovesDataAtTheCallersAddress) {
  struct {
    SCSI_PASS_THROUGH_DIRECT header;
    UCHAR sense[32];
  } r = {};
  UCHAR data[36] = {};
  r.header.Length = sizeof(SCSI_PASS_THROUGH_DIRECT);
  r.header.CdbLength = 6;
  r.header.SenseInfoLength = 32;
  r.header.DataIn = SCSI_IOCTL_DATA_IN;
  r.header.DataTransferLength = sizeof(data);
  r.header.DataBuffer = data;
  r.header.SenseInfoOffset = sizeof(SCSI_PASS_THROUGH_DIRECT);
  r.header.Cdb[0] = 0x12;
  r.header.Cdb[4] = sizeof(data);
  DWORD got = 0;
  ASSERT_TRUE(DeviceApi.DeviceIoControl(handle, IOCTL_SCSI_PASS_THROUGH_DIRECT, &r, sizeof(r), &r, sizeof(r), &got,
                                        nullptr));
  // The product name occupies bytes 16 to 31 of the INQUIRY data, padded with blanks to 16
  // characters.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data) + 16, 16), "USB DISK        ");
  EXPECT_EQ(scene.machine.scsiCommands.back().transport, clSimScsiTransport::PassThroughDirect32);
}

TEST(SimMachine, SixtyFourBitMachineIsXpX64AndTakesTheWideHeaderOnlyFromTheProxy) {
  SimScene scene;
  scene.machine.processorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
  // The architecture was changed after the scene was built, so a version worked out earlier must
  // not be reused.
  ResetWindowsVersionCache();
  EXPECT_EQ(GetProcessorArchitecture(), PROCESSOR_ARCHITECTURE_AMD64);
  EXPECT_EQ(GetWindowsVersion(), kWindowsXpX64);

  InquiryRequest narrow = Inquiry();
  HANDLE proxy = DeviceApi.CreateFileA("\\\\.\\ORVUURPX", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                                       nullptr);
  // The proxy is told which disk to use by a wide name under \DosDevices\. The byte count includes
  // the terminator: the 12-character prefix and a 14-character name give (26 + 1) * 2 = 54.
  std::wstring name = L"\\DosDevices\\";
  for (char c : scene.diskA->Name()) name += static_cast<wchar_t>(c);
  DWORD got = 0;
  ASSERT_TRUE(DeviceApi.DeviceIoControl(proxy, 0x222040, &name[0], static_cast<DWORD>((name.size() + 1) * 2), nullptr,
                                        0, &got, nullptr));
  // The header states its 32-bit length, which a 64-bit system does not accept. This is the
  // reverse of the 64-bit length refused in the malformed-request test.
  EXPECT_FALSE(DeviceApi.DeviceIoControl(proxy, IOCTL_SCSI_PASS_THROUGH, &narrow, sizeof(narrow), &narrow,
                                         sizeof(narrow), &got, nullptr))
      << "the proxy passes the request on untranslated";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_REVISION_MISMATCH));
  DeviceApi.CloseHandle(proxy);
}

// The reply lists all four slots of the partition table even though the disk has one partition, so
// the declared structure with its single entry is too small.
TEST(SimMachine, DriveLayoutNeedsRoomForEveryEntry) {
  SimScene scene;
  HANDLE h = DeviceApi.CreateFileA(("\\\\.\\" + scene.diskA->Name()).c_str(), GENERIC_READ, 0, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
  // The fixed part is 8 bytes and an entry 32, so the declared structure has 40 bytes, while four
  // entries need 8 + 128 = 136.
  std::vector<uint8_t> small(sizeof(DRIVE_LAYOUT_INFORMATION)), room(8 + 4 * 32);
  DWORD got = 0;
  EXPECT_FALSE(DeviceApi.DeviceIoControl(h, IOCTL_DISK_GET_DRIVE_LAYOUT, nullptr, 0, small.data(),
                                         static_cast<DWORD>(small.size()), &got, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  ASSERT_TRUE(DeviceApi.DeviceIoControl(h, IOCTL_DISK_GET_DRIVE_LAYOUT, nullptr, 0, room.data(),
                                        static_cast<DWORD>(room.size()), &got, nullptr));
  auto* layout = reinterpret_cast<DRIVE_LAYOUT_INFORMATION*>(room.data());
  EXPECT_EQ(layout->PartitionCount, 4u);
  EXPECT_EQ(layout->PartitionEntry[0].StartingOffset.QuadPart, 63 * 512);
  EXPECT_EQ(layout->PartitionEntry[0].PartitionType, 0x0C);
  EXPECT_EQ(layout->PartitionEntry[0].PartitionNumber, 1u);
  // An unused slot is reported with type 0, so callers must skip such entries and not take
  // PartitionCount for the number of partitions.
  EXPECT_EQ(layout->PartitionEntry[1].PartitionType, 0);
  DeviceApi.CloseHandle(h);
}

TEST(SimMachine, AtaRequestsAreCheckedLikeTheDriversCheckThem) {
  SimScene scene;
  HANDLE h = DeviceApi.CreateFileA(("\\\\.\\" + scene.internal->Name()).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
  // The 28-byte control header comes first. The reply puts 16 bytes of its own header before the
  // 512 bytes of data, which therefore start at 44. In the request the registers follow a 4-byte
  // size field, at 28 + 4 = 32.
  std::vector<uint8_t> block(28 + 16 + 512, 0);
  SRB_IO_CONTROL control = {};
  control.HeaderLength = 28;
  memcpy(control.Signature, "SCSIDISK", 8);
  control.ControlCode = 0x1B0501;
  control.Length = 16 + 512;
  memcpy(block.data(), &control, 28);
  // The fields are features, sector count, sector number, cylinder low, cylinder high, drive/head,
  // command and reserved. 0xEC is IDENTIFY DEVICE.
  IDEREGS identify = {0, 0, 0, 0, 0, 0xA0, 0xEC, 0};
  memcpy(block.data() + 32, &identify, 8);
  DWORD got = 0;
  // The input length of 60 covers the control header and the 32-byte command header. The output
  // length is the whole block, as the reply needs room for the sector.
  ASSERT_TRUE(DeviceApi.DeviceIoControl(h, IOCTL_SCSI_MINIPORT, block.data(), 60, block.data(),
                                        static_cast<DWORD>(block.size()), &got, nullptr));
  EXPECT_EQ(memcmp(block.data() + 44, scene.internal->identify.data(), 512), 0);

  memcpy(block.data() + 4, "SCSIDISX", 8);
  EXPECT_FALSE(DeviceApi.DeviceIoControl(h, IOCTL_SCSI_MINIPORT, block.data(), 60, block.data(),
                                         static_cast<DWORD>(block.size()), &got, nullptr));
  // Request and reply share the block, so the intact header and a new set of registers are written
  // again before the next attempt.
  memcpy(block.data(), &control, 28);
  // 0xB0 is the SMART command, with 0xD0 (read data) as its feature and 0x4F and 0xC2 as the
  // cylinder values SMART requires. The control code still announces IDENTIFY, and that
  // disagreement is what must be refused.
  IDEREGS smart = {0xD0, 1, 0, 0x4F, 0xC2, 0xA0, 0xB0, 0};
  memcpy(block.data() + 32, &smart, 8);
  EXPECT_FALSE(DeviceApi.DeviceIoControl(h, IOCTL_SCSI_MINIPORT, block.data(), 60, block.data(),
                                         static_cast<DWORD>(block.size()), &got, nullptr))
      << "the IDENTIFY control code with SMART registers";
  uint8_t in[32] = {};
  EXPECT_FALSE(DeviceApi.DeviceIoControl(h, SMART_RCV_DRIVE_DATA, in, sizeof(in), block.data(),
                                         static_cast<DWORD>(block.size()), &got, nullptr))
      << "SMART requests go to ATA disks only";
  DeviceApi.CloseHandle(h);
}

// A valid command is sent first and then spoiled one field at a time, so that each refusal can be
// put down to one field. The request block is written by byte offset, independently of any
// structure the device layer may use.
TEST(SimMachine, AspiRefusesRequestBlocksWithReservedFieldsSet) {
  SimScene scene(clSimMachine::System::Windows98);
  HMODULE aspi = SystemApi.LoadLibraryA("wnaspi32.dll");
  ASSERT_NE(aspi, nullptr);
  auto send = reinterpret_cast<DWORD(__cdecl*)(void*)>(SystemApi.GetProcAddress(aspi, "SendASPI32Command"));
  auto info = reinterpret_cast<DWORD(__cdecl*)()>(SystemApi.GetProcAddress(aspi, "GetASPI32SupportInfo"));
  ASSERT_TRUE(send && info);
  // The low byte is the number of host adapters and the next byte the status, so 0x0101 reads as
  // status 1 and one adapter.
  EXPECT_EQ(info(), 0x0101u) << "SS_COMP and one host adapter";
  uint8_t srb[80] = {};
  srb[0] = 0x00;  // SC_HA_INQUIRY
  EXPECT_EQ(send(srb), 0x01u);
  EXPECT_EQ(srb[8], 1) << "host adapter count";
  uint8_t data[36];
  uint8_t exec[80] = {};
  // An execute-command block: direction flag at 3, target at 8, data length at 12, data pointer at
  // 16, sense length at 20, CDB length at 21 and the CDB itself from 48, which puts its allocation
  // length at 52.
  exec[0] = 0x02;
  exec[3] = 0x08;
  exec[8] = static_cast<uint8_t>(scene.diskB->targetId);
  const uint32_t length = sizeof(data);
  memcpy(exec + 12, &length, 4);
  // The block has four bytes for the address, so this works in a 32-bit process, where the cast
  // loses nothing.
  const uint32_t pointer = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data));
  memcpy(exec + 16, &pointer, 4);
  exec[20] = 14;
  exec[21] = 6;
  exec[48] = 0x12;
  exec[52] = 36;
  EXPECT_EQ(send(exec), 0x01u);
  EXPECT_EQ(memcmp(data + 8, "ACME    ", 8), 0);
  exec[30] = 1;  // reserved
  EXPECT_EQ(send(exec), 0xE0u) << "SS_INVALID_SRB";
  // The reserved byte is cleared again so that the next refusal comes from the adapter number
  // alone. With one adapter, number 3 does not exist.
  exec[30] = 0;
  exec[2] = 3;
  EXPECT_EQ(send(exec), 0x81u) << "SS_INVALID_HA";
  SystemApi.FreeLibrary(aspi);
  EXPECT_EQ(scene.machine.LoadedLibraries("WNASPI32.DLL"), 0);
}

}  // namespace
