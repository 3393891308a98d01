// The NT drives against the simulated machine: the numbers that link a drive to its
// disk or CD-ROM device, the partition data and extents, the partition type request,
// and sector I/O on the volume's own handle and, on the proxy path, through the disk.
#include <gtest/gtest.h>
#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/Clsystemapi.h"
#include "device/Cfgmgrfun.h"
#include "device/Clntdisk.h"
#include "device/Clntdisklist.h"
#include "device/Clntdrive.h"
#include "device/Clntdrivelist.h"
#include "device/Clntlogicalvolume.h"
#include "device/Devicefun.h"
#include "tests/device/Simscene.h"
#include "tests/device/Testcasename.h"
#include "tests/device/Testdevices.h"

namespace {

// Follows NT drives from the numbers a volume reports to the sectors they move. Tests shape
// simulated disks and volumes, enumerate, fetch a drive by letter and compare its values with the
// machine's record of requests and transfers or with the raw disk image. A drive gets its device
// number, partition data and extents from its own volume and is linked to a disk or CD-ROM by
// AttachToParent. That link must exist before sector transfers on the proxy path, which go through
// the disk. Errors and faults on a volume are mostly set before enumerating, because the drive
// already reads its partition data then.
class NtDriveTest : public ::testing::Test {
 protected:
  NtDriveTest() { CfgMgrLoad(); }
  ~NtDriveTest() override { CfgMgrFree(); }

  void Enumerate() {
    disks.Enumerate();
    drives.Enumerate();
  }
  clNtDrive* Drive(char letter) { return static_cast<clNtDrive*>(drives.FindByLetter(letter)); }
  clNtDisk* Disk(const clSimDisk* sim) {
    return static_cast<clNtDisk*>(disks.FindByName(SimScene::DevicePath(sim).c_str()));
  }
  // The requests of one code that reached a device.
  std::vector<clSimRequest> Requests(const clSimEndpoint* device, DWORD code) {
    std::vector<clSimRequest> out;
    for (const clSimRequest& r : scene.machine.requests) {
      if (r.device == device->Name() && r.code == code) out.push_back(r);
    }
    return out;
  }
  // Reads the simulated disk directly, past the drive under test. The sector counts from the start
  // of the disk, so callers add the volume's start.
  std::vector<uint8_t> Image(clSimDisk* disk, uint64_t sector, uint32_t count) {
    std::vector<uint8_t> bytes(count * 512);
    EXPECT_TRUE(disk->ReadImage(sector * 512, bytes.data(), count * 512));
    return bytes;
  }
  static std::vector<uint8_t> Pattern(uint32_t sectors, uint8_t seed) {
    std::vector<uint8_t> bytes(sectors * 512);
    // The term i * 13 repeats every 256 bytes and would make all sectors alike; i / 512 sets them
    // apart. With seed 3 the first sector starts with 3 and the second with 4.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 13 + seed + i / 512);
    return bytes;
  }
  // Only the proxy driver opens the disk and its volumes.
  void ProxyOnly(const clSimDisk* disk, std::vector<const clSimVolume*> volumes) {
    scene.machine.SetOpenError(disk->Name(), ERROR_ACCESS_DENIED);
    for (const clSimVolume* volume : volumes) {
      // A volume can be opened under several names, and a single one left open would bypass the
      // proxy.
      for (const std::string& name : volume->names) scene.machine.SetOpenError(name, ERROR_ACCESS_DENIED);
    }
  }

  // Declared first and so restored last, after the lists and the scene are gone. Each test starts
  // with the proxy marked as not in use.
  clScopedOverride<uint8_t> proxyInUse{ProxyDriverInUse, 0};
  SimScene scene;
  clNtDiskList disks;
  // Declared after the disks, so the drives, which may point at a disk, are destroyed before them.
  clNtDriveList drives;
};

// ---- Numbers ----

// A volume of the test's own that answers the device-number request as it is told.
class NumberedVolume : public clSimEndpoint {
 public:
  NumberedVolume(clSimMachine& machine, const std::string& name, STORAGE_DEVICE_NUMBER number)
      : clSimEndpoint(machine), number_(number) {
    names = {name};
  }
  BOOL Request(clSimHandle& handle, DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize,
               DWORD* returned) override {
    // Other requests, and a buffer too small for the number, go to the base class. The size check
    // keeps the memcpy below inside the caller's buffer.
    if (code != IOCTL_STORAGE_GET_DEVICE_NUMBER || outSize < sizeof(number_)) {
      return clSimEndpoint::Request(handle, code, in, inSize, out, outSize, returned);
    }
    memcpy(out, &number_, sizeof(number_));
    *returned = sizeof(number_);
    return TRUE;
  }

 private:
  STORAGE_DEVICE_NUMBER number_;
};

struct NumberCase {
  const char* what;
  char letter;
  UINT driveType;
  DWORD deviceType, deviceNumber, partitionNumber;
  // The expected results, where -1 means that the drive belongs to no disk or no CD-ROM.
  int32_t disk, cdrom;
  uint32_t partition;
};

const DWORD kNone = 0xFFFFFFFFu;
// A disk number counts only together with a real partition: disk 3 with partition 1 gives disk 3,
// while partition 0 or -1 gives -1. The partition itself is still passed on in those two cases. A
// device number of -1 gives partition 0, and so does a CD-ROM, though its volume reports -1.
// Letters A and B give neither disk nor CD-ROM, whatever the volume would answer.
const NumberCase kNumberCases[] = {
    {"first partition of disk 3", 'E', DRIVE_FIXED, FILE_DEVICE_DISK, 3, 1, 3, -1, 1},
    {"second partition", 'E', DRIVE_REMOVABLE, FILE_DEVICE_DISK, 3, 2, 3, -1, 2},
    {"medium without a partition table", 'E', DRIVE_REMOVABLE, FILE_DEVICE_DISK, 4, 0, -1, -1, 0},
    {"partition -1", 'E', DRIVE_FIXED, FILE_DEVICE_DISK, 3, kNone, -1, -1, kNone},
    {"device number -1", 'E', DRIVE_FIXED, FILE_DEVICE_DISK, kNone, 1, -1, -1, 0},
    {"CD-ROM 0", 'E', DRIVE_CDROM, FILE_DEVICE_CD_ROM, 0, kNone, -1, 0, 0},
    {"CD-ROM -1", 'E', DRIVE_CDROM, FILE_DEVICE_CD_ROM, kNone, kNone, -1, -1, 0},
    {"DVD device type", 'E', DRIVE_CDROM, FILE_DEVICE_DVD, 1, kNone, -1, -1, 0},
    {"floppy A", 'A', DRIVE_REMOVABLE, FILE_DEVICE_DISK, 0, 1, -1, -1, 0},
    {"floppy B", 'B', DRIVE_REMOVABLE, FILE_DEVICE_CD_ROM, 0, kNone, -1, -1, 0},
};

class NtDriveNumbers : public NtDriveTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(NtDriveNumbers, DeviceNumberDecidesDiskCdromAndPartition) {
  const NumberCase& c = GetParam();
  const std::string device = std::string(1, c.letter) + ":";
  clSimLetter letter;
  letter.driveType = c.driveType;
  letter.ntDeviceName = "\\Device\\Test0";
  scene.machine.AddLetter(c.letter, letter);
  scene.machine.AddEndpoint(std::make_unique<NumberedVolume>(
      scene.machine, device, STORAGE_DEVICE_NUMBER{c.deviceType, c.deviceNumber, c.partitionNumber}));
  auto opens = [&]() {
    int n = 0;
    for (const std::string& name : scene.machine.opens) n += name == "\\\\.\\" + device;
    return n;
  };
  clDrive* added = drives.AddLetter(c.letter);
  ASSERT_NE(added, nullptr);
  auto* drive = static_cast<clNtDrive*>(added);
  // Adding the drive may open the volume for its partition data, so the opens up to here are set
  // aside. The three getters that follow must share one open.
  const int opensBefore = opens();
  EXPECT_EQ(drive->GetDiskNumber(), c.disk);
  EXPECT_EQ(drive->GetCdromNumber(), c.cdrom);
  EXPECT_EQ(drive->GetPartitionNumber(), c.partition);
  if (c.letter == 'A' || c.letter == 'B') {
    // This is the total and not a difference, so it covers AddLetter as well.
    EXPECT_EQ(opens(), 0) << "A: and B: are never opened";
  } else {
    EXPECT_EQ(opens() - opensBefore, 1) << "the number is read once";
    EXPECT_EQ(drive->ReadDeviceNumber().DeviceType, c.deviceType);
  }
  EXPECT_EQ(scene.machine.TotalOpenHandles(), 0);
}

INSTANTIATE_TEST_SUITE_P(Numbers, NtDriveNumbers, ::testing::ValuesIn(kNumberCases), CaseName<NumberCase>);

TEST_F(NtDriveTest, NumberThatCannotBeReadIsAskedAgain) {
  // Enumerating uses up the first two failures and the first GetDiskNumber the third, so the
  // second GetDiskNumber is the first to succeed.
  scene.volumeA->faults.failRequests = 3;  // partition information, extents, device number
  Enumerate();
  clNtDrive* drive = Drive('G');
  ASSERT_NE(drive, nullptr);
  EXPECT_EQ(drive->GetDiskNumber(), -1);
  EXPECT_EQ(scene.machine.OpenHandles(scene.volumeA->Name()), 1) << "a failed read leaves the handle open";
  EXPECT_EQ(drive->GetDiskNumber(), 0) << "read again";
  EXPECT_EQ(drive->ReadDeviceNumber().DeviceType, static_cast<DWORD>(FILE_DEVICE_DISK));
  EXPECT_EQ(scene.machine.TotalOpenHandles(), 0);
}

// ---- Links ----

TEST_F(NtDriveTest, DriveAttachesToTheDiskOfItsNumberOnly) {
  // A head count other than 255 shows later whether the drive asks its disk or falls back to 255.
  scene.diskA->heads = 64;
  Enumerate();
  clNtDrive* drive = Drive('G');
  clNtDisk* diskA = Disk(scene.diskA);
  clNtDisk* diskB = Disk(scene.diskB);
  ASSERT_TRUE(drive && diskA && diskB);
  EXPECT_EQ(drive->GetDiskHeads(), 255) << "no disk yet";
  EXPECT_EQ(drive->GetDisk(), nullptr);
  // Set here so that the reset done by a successful attach can be seen.
  drive->SetAnnounced(true);

  // The volume of G lies on disk number 0, which is not disk B's number, so the link is refused
  // and no parent is stored.
  EXPECT_FALSE(drive->AttachToParent(diskB));
  EXPECT_EQ(drive->Parent(), nullptr);
  diskA->SetNumber(-1);  // a number that is stale: the disk reads it again
  EXPECT_TRUE(drive->AttachToParent(diskA));
  EXPECT_EQ(diskA->Number(), 0);
  EXPECT_EQ(drive->Parent(), diskA);
  EXPECT_FALSE(drive->IsAnnounced()) << "reported again with its disk known";
  EXPECT_EQ(drive->GetDisk(), diskA);
  EXPECT_EQ(drive->GetDiskNumber(), 0);
  EXPECT_EQ(drive->GetDiskHeads(), 64);
  EXPECT_EQ(drive->GetCdromDisk(), nullptr);
  EXPECT_FALSE(drive->AttachToParent(diskA)) << "linked once";

  TestLog log;
  TestDevice usb(&log, kKindUsbDevice);
  // A parent has to be of a fitting kind; a USB device, like null, is refused.
  EXPECT_FALSE(drive->AttachToParent(&usb));
  EXPECT_FALSE(drive->AttachToParent(nullptr));
  EXPECT_FALSE(drive->DetachFromParent(diskB));
  EXPECT_FALSE(drive->CloseForParent(&usb));
  // An open handle is needed for CloseForParent to have an effect that the handle count can show.
  drive->OpenHandle();
  EXPECT_TRUE(drive->CloseForParent(diskA));
  EXPECT_EQ(scene.machine.TotalOpenHandles(), 0);
  EXPECT_TRUE(drive->DetachFromParent(diskA));
  // A drive without its parent counts as removed, so detaching does more than clear the link.
  EXPECT_TRUE(drive->IsRemoved());
  EXPECT_EQ(drive->Parent(), nullptr);
  EXPECT_EQ(drive->GetDisk(), nullptr);
}

TEST_F(NtDriveTest, CdromDriveAttachesToTheCdromDeviceOfItsNumber) {
  scene.machine.AddCdrom('D');
  scene.machine.AddCdrom('E');
  drives.Enumerate();
  clNtDrive* drive = Drive('E');
  ASSERT_NE(drive, nullptr);
  // The two CD-ROMs are numbered in the order they were added: D is 0 and E is 1.
  EXPECT_EQ(drive->GetCdromNumber(), 1);
  EXPECT_EQ(drive->GetDiskNumber(), -1);
  TestLog log;
  TestDevice first(&log, kKindCdrom), second(&log, kKindCdrom);
  // Plain test devices serve as parents here; their kind and number are what the attach has to go
  // by.
  first.SetNumber(0);
  second.SetNumber(1);
  EXPECT_FALSE(drive->AttachToParent(&first));
  EXPECT_TRUE(drive->AttachToParent(&second));
  EXPECT_EQ(drive->GetCdromDisk(), &second);
  EXPECT_EQ(drive->GetCdromNumber(), 1);
  EXPECT_EQ(drive->GetDisk(), nullptr);
  EXPECT_TRUE(drive->DetachFromParent(&second));
  EXPECT_TRUE(drive->IsRemoved());
}

// ---- Partition data and extents ----

TEST_F(NtDriveTest, PartitionDataComesFromTheVolume) {
  Enumerate();
  clNtDrive* drive = Drive('G');
  ASSERT_NE(drive, nullptr);
  EXPECT_EQ(drive->GetPartitionType(), 0x0C);
  EXPECT_EQ(drive->PartitionStart(), 63u);
  EXPECT_EQ(drive->PartitionLength(), 4000000u);
  EXPECT_EQ(drive->GetSectorCount(), 4000000u);
  EXPECT_EQ(drive->GetSectorSize(), 512u);
  EXPECT_EQ(drive->GetPartitionNumber(), 1u);
  // PartitionInfo counts in bytes, whereas PartitionStart and PartitionLength count in sectors:
  // 4000000 sectors are 2048000000 bytes.
  EXPECT_EQ(drive->PartitionInfo().PartitionLength.QuadPart, 4000000ll * 512);
  ASSERT_NE(drive->FirstExtent(), nullptr);
  EXPECT_EQ(drive->FirstExtent()->diskNumber, scene.diskA->number);
  EXPECT_EQ(drive->FirstExtent()->Owner(), drive);
  EXPECT_EQ(Drive('C')->GetPartitionType(), 0x07);
  EXPECT_EQ(Drive('C')->GetDriveType(), kDriveFixed);
  EXPECT_EQ(Drive('C')->Size(), 8000000ull * 512);
  EXPECT_EQ(scene.machine.TotalOpenHandles(), 0);
}

TEST_F(NtDriveTest, VolumeWithoutAPartitionTableHasNoDisk) {
  clSimDisk* stick = scene.machine.AddDisk(scene.usbB);
  // The volume starts at sector 0, so no partition table precedes it and the partition number is
  // 0. The drive then names no disk and cannot be attached, yet its length is still known.
  scene.machine.AddVolume(stick, 0, 200000, 0x0B, 'S');
  Enumerate();
  clNtDrive* drive = Drive('S');
  ASSERT_NE(drive, nullptr);
  EXPECT_EQ(drive->GetPartitionNumber(), 0u);
  EXPECT_EQ(drive->GetDiskNumber(), -1);
  EXPECT_FALSE(drive->AttachToParent(Disk(stick)));
  EXPECT_EQ(drive->PartitionLength(), 200000u);
}

struct ExtentCase {
  const char* what;
  int extents;
  std::vector<DWORD> sizes;  // the output sizes of the extents requests
};

// The reply has 8 bytes ahead of the extents and 24 bytes for each one. The first request has room
// for one, 8 + 24 = 32. If the partial reply reports more, the second request fits exactly: 56
// bytes for two extents, 128 for five.
const ExtentCase kExtentCases[] = {
    {"one extent", 1, {32}},
    {"two extents", 2, {32, 56}},
    {"five extents", 5, {32, 128}},
};

class NtDriveExtents : public NtDriveTest, public ::testing::WithParamInterface<ExtentCase> {};

TEST_P(NtDriveExtents, RetryIsSizedFromTheExtentCountOfThePartialReply) {
  // Counting starts at 1 because the volume already has its own first extent; the added ones lie
  // on disk 1.
  for (int i = 1; i < GetParam().extents; ++i) {
    scene.volumeA->moreExtents.push_back({1, 1000ull * 512 * i, 100ull * 512 * i});
  }
  drives.Enumerate();
  clNtDrive* drive = Drive('G');
  ASSERT_NE(drive, nullptr);
  std::vector<DWORD> sizes;
  for (const clSimRequest& r : Requests(scene.volumeA, IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS)) {
    sizes.push_back(r.outputSize);
  }
  EXPECT_EQ(sizes, GetParam().sizes);
  ASSERT_EQ(drive->Count(), GetParam().extents);
  EXPECT_EQ(drive->PartitionStart(), 63u) << "the first extent gives the position";
  EXPECT_EQ(drive->PartitionLength(), 4000000u);
  auto* last = static_cast<clNtLogicalVolume*>(drive->Last());
  const int n = GetParam().extents - 1;
  // With a single extent n is 0 and the last extent is also the first, at sector 63. With five, n
  // is 4 and the last one starts at sector 4000.
  EXPECT_EQ(last->startingOffset, n ? 1000ull * 512 * n : 63ull * 512);
  EXPECT_EQ(last->diskNumber, n ? 1u : scene.diskA->number);

  // A request that fails keeps the extents read before.
  ASSERT_TRUE(drive->OpenHandle());
  // The next request fails, so the old extents may be given up only once a new reply has arrived.
  scene.volumeA->faults.failRequests = 1;
  drive->ReadExtents();
  EXPECT_EQ(drive->Count(), GetParam().extents);
  drive->CloseHandles();
}

INSTANTIATE_TEST_SUITE_P(Extents, NtDriveExtents, ::testing::ValuesIn(kExtentCases), CaseName<ExtentCase>);

TEST_F(NtDriveTest, VolumeThatCannotBeOpenedKeepsItsPartitionDataAtZero) {
  for (const std::string& name : scene.volumeC->names) scene.machine.SetOpenError(name, ERROR_ACCESS_DENIED);
  Enumerate();
  clNtDrive* drive = Drive('C');
  ASSERT_NE(drive, nullptr);
  EXPECT_EQ(drive->GetPartitionType(), 0);
  EXPECT_EQ(drive->PartitionStart(), 0u);
  EXPECT_EQ(drive->PartitionLength(), 0u);
  EXPECT_EQ(drive->GetDiskNumber(), -1);
  EXPECT_FALSE(drive->AttachToParent(Disk(scene.internal)));
  uint8_t sector[512];
  EXPECT_FALSE(drive->ReadVolumeSectors(0, sector, 1));
  EXPECT_EQ(drive->Size(), 8000000ull * 512) << "the size comes from the file system";
}

// ---- Partition type ----

TEST_F(NtDriveTest, SetPartitionTypeSendsOneByteAndReadsItBack) {
  Enumerate();
  clNtDrive* drive = Drive('G');
  ASSERT_NE(drive, nullptr);
  // Cleared so that the requests counted below come from SetPartitionType alone.
  scene.machine.requests.clear();
  ASSERT_TRUE(drive->SetPartitionType(0x0B));
  const std::vector<clSimRequest> sets = Requests(scene.volumeA, IOCTL_DISK_SET_PARTITION_INFO);
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].input, std::vector<uint8_t>{0x0B});
  EXPECT_EQ(sets[0].outputSize, 0u);
  EXPECT_EQ(Requests(scene.volumeA, IOCTL_DISK_GET_PARTITION_INFO).size(), 1u) << "read back";
  EXPECT_EQ(drive->PartitionInfo().PartitionType, 0x0B);
  EXPECT_EQ(drive->GetPartitionType(), 0x0B);
  EXPECT_EQ(scene.volumeA->partitionType, 0x0B);
  // The first partition entry starts at byte 446 of the boot record and its type is the fifth
  // byte, at 450.
  EXPECT_EQ(Image(scene.diskA, 0, 1)[446 + 4], 0x0B) << "the entry in the master boot record";
  drive->CloseHandles();

  // With the handles closed, this failure strikes the set request, and the type known before must
  // stay.
  scene.volumeA->faults.failRequests = 1;
  EXPECT_FALSE(drive->SetPartitionType(0x07)) << "refused";
  EXPECT_EQ(drive->GetPartitionType(), 0x0B);
  drive->CloseHandles();
  for (const std::string& name : scene.volumeC->names) scene.machine.SetOpenError(name, ERROR_ACCESS_DENIED);
  clNtDrive* c = Drive('C');
  ASSERT_NE(c, nullptr);
  // A handle still open from before would let the request through in spite of the open error, so
  // it is closed first.
  c->CloseHandles();
  EXPECT_FALSE(c->SetPartitionType(0x0C)) << "not openable";
  // The type was read while the volume could still be opened, and a failed change leaves it alone.
  EXPECT_EQ(c->GetPartitionType(), 0x07);
  EXPECT_EQ(scene.machine.TotalOpenHandles(), 0);
}

// ---- Sector I/O on the volume's handle ----

TEST_F(NtDriveTest, VolumeSectorsMoveOnTheVolumeHandleWithOneRetry) {
  Enumerate();
  clNtDrive* drive = Drive('G');
  ASSERT_NE(drive, nullptr);
  scene.machine.transfers.clear();
  const std::vector<uint8_t> data = Pattern(8, 3);
  scene.volumeA->faults.failWrites = 1;
  ASSERT_TRUE(drive->WriteVolumeSectors(100, data.data(), 8));
  // The volume starts at disk sector 63, so its sector 100 is sector 163 of the disk.
  EXPECT_EQ(Image(scene.diskA, 63 + 100, 8), data);
  std::vector<uint8_t> read(8 * 512);
  scene.volumeA->faults.failReads = 1;
  ASSERT_TRUE(drive->ReadSectors(100, read.data(), 8));
  EXPECT_EQ(read, data);
  for (const clSimTransfer& t : scene.machine.transfers) {
    EXPECT_EQ(t.device, scene.volumeA->Name()) << "the volume's own handle";
    EXPECT_EQ(t.offset, 100u * 512);
  }
  // A failed and a repeated write, then a failed and a repeated read.
  EXPECT_EQ(scene.machine.transfers.size(), 4u);

  scene.volumeA->faults.failReads = 2;
  EXPECT_FALSE(drive->ReadVolumeSectors(100, read.data(), 8)) << "one retry only";
  EXPECT_FALSE(drive->ReadVolumeSectors(0, read.data(), kMaxTransferSectors + 1));
  ASSERT_TRUE(drive->ZeroSectors(100, 3, 0xFF));
  // The sectors hold 0 and not 0xFF, so the last argument of ZeroSectors is not a fill byte.
  EXPECT_EQ(Image(scene.diskA, 63 + 100, 3), std::vector<uint8_t>(3 * 512, 0));
  drive->CloseHandles();
  EXPECT_EQ(scene.machine.TotalOpenHandles(), 0);
}

// ---- Sector I/O on the proxy path ----

TEST_F(NtDriveTest, OnTheProxyPathSectorZeroIsTheDisksSectorAtThePartitionStart) {
  ProxyOnly(scene.diskA, {scene.volumeA});
  const std::vector<uint8_t> first = Pattern(2, 9);
  // Written straight into the image at the partition's start, so the drive's sector 0 has known
  // content.
  ASSERT_TRUE(scene.diskA->WriteImage(63 * 512, first.data(), 2 * 512));
  Enumerate();
  ASSERT_EQ(ProxyDriverInUse, 1);
  clNtDrive* drive = Drive('G');
  ASSERT_NE(drive, nullptr);
  EXPECT_EQ(drive->PartitionStart(), 63u) << "the volume answered through the proxy";
  EXPECT_EQ(drive->GetPartitionType(), 0x0C);
  // The volume itself cannot be opened directly, so the transfer needs the linked disk to go
  // through.
  ASSERT_TRUE(drive->AttachToParent(Disk(scene.diskA)));
  scene.machine.transfers.clear();
  std::vector<uint8_t> read(2 * 512);
  ASSERT_TRUE(drive->ReadVolumeSectors(0, read.data(), 2));
  EXPECT_EQ(read, first);
  ASSERT_EQ(scene.machine.transfers.size(), 1u);
  EXPECT_EQ(scene.machine.transfers[0].device, scene.diskA->Name()) << "through the disk";
  EXPECT_EQ(scene.machine.transfers[0].offset, 63u * 512);
  // The transfer used the disk's handle, so it is the disk that has to close it.
  Disk(scene.diskA)->CloseHandles();
}

TEST_F(NtDriveTest, OnTheProxyPathADriveOfUnknownPositionMovesNoSector) {
  clSimVolume* volume = scene.machine.AddVolume(scene.diskB, 2048, 1000, 0x0C, 'H');
  ProxyOnly(scene.diskB, {volume});
  // With both answers lost the start stays 0. Added to a request for sector 0 it would point at
  // the disk's own boot record, which is why the drive must refuse to move anything.
  volume->faults.failRequests = 2;  // its partition information and extents
  Enumerate();
  ASSERT_EQ(ProxyDriverInUse, 1);
  clNtDrive* drive = Drive('H');
  ASSERT_NE(drive, nullptr);
  EXPECT_EQ(drive->PartitionLength(), 0u);
  ASSERT_TRUE(drive->AttachToParent(Disk(scene.diskB))) << "its disk is known";
  // Kept for the last check, which compares the boot record before and after the refused writes.
  const std::vector<uint8_t> mbr = Image(scene.diskB, 0, 1);
  scene.machine.transfers.clear();
  const std::vector<uint8_t> data = Pattern(1, 1);
  std::vector<uint8_t> read(512);
  EXPECT_FALSE(drive->ReadVolumeSectors(0, read.data(), 1));
  EXPECT_FALSE(drive->WriteVolumeSectors(0, data.data(), 1));
  EXPECT_FALSE(drive->ZeroSectors(0, 1, 0));
  EXPECT_TRUE(scene.machine.transfers.empty());
  EXPECT_EQ(Image(scene.diskB, 0, 1), mbr);
}

TEST_F(NtDriveTest, OnTheProxyPathNoTransferReachesPastThePartitionsEnd) {
  clSimVolume* volume = scene.machine.AddVolume(scene.diskB, 2048, 100000, 0x0C, 'H');
  // This partition begins at sector 102048, directly behind the first, so a write just one sector
  // too long would land in it.
  clSimVolume* next = scene.machine.AddVolume(scene.diskB, 2048 + 100000, 1000, 0x0C, 'I');
  ProxyOnly(scene.diskB, {volume, next});
  const std::vector<uint8_t> neighbour = Pattern(1, 5);
  ASSERT_TRUE(scene.diskB->WriteImage(next->startSector * 512, neighbour.data(), 512));
  Enumerate();
  ASSERT_EQ(ProxyDriverInUse, 1);
  clNtDrive* drive = Drive('H');
  ASSERT_TRUE(drive && drive->AttachToParent(Disk(scene.diskB)));
  EXPECT_EQ(drive->PartitionLength(), 100000u);
  const std::vector<uint8_t> data = Pattern(2, 7);
  scene.machine.transfers.clear();
  struct Case {
    uint64_t first;
    uint32_t count;
    bool ok;
  };
  // The partition has 100000 sectors. 99999 + 2 passes the end by one, and 100000 is already
  // outside. ~0 + 2 wraps around to 1, so comparing the sum alone would let it through. 99998 + 2
  // ends exactly at the limit and is allowed.
  for (const Case& c : {Case{99999, 2, false}, Case{100000, 1, false}, Case{~0ull, 2, false},
                        Case{99998, 2, true}}) {
    SCOPED_TRACE(c.first);
    EXPECT_EQ(drive->WriteVolumeSectors(c.first, data.data(), c.count), c.ok);
  }
  // Refused writes must fail before anything reaches the disk, so just the last case leaves a
  // transfer.
  ASSERT_EQ(scene.machine.transfers.size(), 1u) << "only the transfer inside the partition";
  EXPECT_EQ(Image(scene.diskB, 2048 + 99998, 2), data);
  EXPECT_EQ(Image(scene.diskB, next->startSector, 1), neighbour) << "the next partition is untouched";
  Disk(scene.diskB)->CloseHandles();
}

}  // namespace
