// Windows 98 and ME drives against the simulated machine: sector I/O through vwin32's
// int 21h function 7305h (the register record, the transfer block, the carry flag, long
// counts and the 32-bit sector limit), the link to the disk through the driver's
// partition nodes, and the drive list. Each case runs on Windows 98 and on ME.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "device/Cfgmgrfun.h"
#include "device/Cldeviceapi.h"
#include "device/Clw98disk.h"
#include "device/Clw98disklist.h"
#include "device/Clw98drive.h"
#include "device/Clw98drivelist.h"
#include "device/Diskvxdfun.h"
#include "tests/device/Simscene.h"
#include "tests/device/Testcasename.h"
#include "tests/device/W98cases.h"
#include "tests/simmachine/Clsim9x.h"

namespace {

using System = clSimMachine::System;

// The seven registers in the order in which vwin32 expects them, 28 bytes in all. The tests copy a
// request's input over this struct, so neither order nor width may change.
struct Registers {
  DWORD ebx, edx, ecx, eax, edi, esi, flags;
};

// Enumerates disks and drives on one simulated machine but leaves them unlinked, so each test
// chooses the links it needs.
class W98Drives : public ::testing::TestWithParam<System> {
 protected:
  W98Drives() : scene(GetParam()), vxd(*scene.machine.DiskVxd()), vwin32(*scene.machine.Vwin32()) {
    CfgMgrLoad();
    // A second partition on disk A, drive H:, behind G:.
    volumeH = scene.machine.AddVolume(scene.diskA, 4000063, 100000, 0x0B, 'H');
    disks.Enumerate();
    drives.Enumerate();
  }
  ~W98Drives() override { CfgMgrFree(); }

  clW98Drive* Drive(char letter) { return static_cast<clW98Drive*>(drives.FindByLetter(letter)); }
  // Finds the list's object for a simulated disk through the record address that both share.
  clW98Disk* Disk(clSimDisk* sim) { return disks.FindByRecord(vxd.RecordAddress(sim)); }
  // Filters by device name, because enumerating the disks has already put requests to the disk
  // driver in the same log.
  std::vector<clSimRequest> Vwin32Requests() {
    std::vector<clSimRequest> out;
    for (const clSimRequest& r : scene.machine.requests) {
      if (r.device == "vwin32") out.push_back(r);
    }
    return out;
  }

  // Declared first and so destroyed last: the two lists below go while the machine they call into
  // still exists.
  SimScene scene;
  clSimDiskVxd& vxd;
  clSimVwin32& vwin32;
  clSimVolume* volumeH;
  clW98DiskList disks;
  clW98DriveList drives;
};

INSTANTIATE_TEST_SUITE_P(Systems, W98Drives, W98Systems(), W98SystemName);

// ---- vwin32 ----

TEST_P(W98Drives, ReadOfDriveCSendsTheRegisterRecordAndTransferBlock) {
  clW98Drive* c = Drive('C');
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->GetDriveNumber(), 3);
  const std::vector<uint8_t> data = SectorPattern(8, 1);
  // Volume sectors count from the start of the partition, so sector 100 of C: is sector 63 + 100 =
  // 163 of the disk.
  ASSERT_TRUE(scene.internal->WriteImage((63 + 100) * 512, data.data(), 8 * 512));
  std::vector<uint8_t> read(8 * 512);
  ASSERT_TRUE(c->ReadVolumeSectors(100, read.data(), 8));
  EXPECT_EQ(read, data);

  const std::vector<clSimRequest> requests = Vwin32Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].code, kVwin32DriveInfo);
  EXPECT_EQ(requests[0].outputSize, sizeof(Registers));
  ASSERT_EQ(requests[0].input.size(), sizeof(Registers));
  Registers r;
  memcpy(&r, requests[0].input.data(), sizeof(r));
  // The drive goes in edx, counted from 1 for A:, so C: is 3. The flags go out clear, so a carry
  // found afterwards comes from the call. ebx is not compared.
  EXPECT_EQ(r.edx, 3u);
  EXPECT_EQ(r.ecx, 0xFFFFu);
  EXPECT_EQ(r.eax, 0x7305u);
  EXPECT_EQ(r.edi, 0u);
  EXPECT_EQ(r.esi, 0u);
  EXPECT_EQ(r.flags, 0u);
  ASSERT_EQ(vwin32.calls.size(), 1u);
  const clSimVwin32Call& call = vwin32.calls[0];
  EXPECT_EQ(call.drive, 3);
  EXPECT_EQ(call.firstSector, 100u);
  EXPECT_EQ(call.count, 8);
  // The transfer block holds the address of the caller's buffer, so the data does not pass through
  // the request's own input or output.
  EXPECT_EQ(call.buffer, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(read.data())));
  EXPECT_FALSE(call.carry);
  EXPECT_EQ(scene.machine.opens.back(), "\\\\.\\vwin32");

  // The handle stays open between transfers until CloseHandles is called.
  c->CloseHandles();
  EXPECT_EQ(scene.machine.OpenHandles("vwin32"), 0);
}

TEST_P(W98Drives, WriteSendsModeFileDataAndLandsInTheVolume) {
  clW98Drive* g = Drive('G');
  const std::vector<uint8_t> data = SectorPattern(20, 2);
  ASSERT_TRUE(g->WriteVolumeSectors(500, data.data(), 20));
  ASSERT_EQ(vwin32.calls.size(), 1u);
  // Unlike a read, which sends esi as 0, a write has to state its mode.
  EXPECT_EQ(vwin32.calls[0].mode, 0x6001u);
  EXPECT_EQ(vwin32.calls[0].drive, 7);
  std::vector<uint8_t> image(20 * 512);
  ASSERT_TRUE(scene.diskA->ReadImage((63 + 500) * 512, image.data(), static_cast<DWORD>(image.size())));
  EXPECT_EQ(image, data);
  g->CloseHandles();
}

// A transfer can fail in two ways, a request that fails or one that succeeds with the carry flag
// set, and both must reach the caller. A failure does not stick: the read after the failed request
// works again.
TEST_P(W98Drives, CarryFlagOrAFailedRequestFailsTheTransfer) {
  clW98Drive* c = Drive('C');
  uint8_t sector[512];
  vwin32.failCalls = 1;
  EXPECT_FALSE(c->ReadVolumeSectors(0, sector, 1)) << "DeviceIoControl succeeded, the carry flag is set";
  ASSERT_EQ(vwin32.calls.size(), 1u);
  EXPECT_TRUE(vwin32.calls[0].carry);
  EXPECT_FALSE(c->WriteVolumeSectors(8000000, sector, 1)) << "beyond the volume";
  EXPECT_TRUE(vwin32.calls.back().carry);
  vwin32.faults.failRequests = 1;
  EXPECT_FALSE(c->ReadVolumeSectors(0, sector, 1));
  EXPECT_TRUE(c->ReadVolumeSectors(0, sector, 1));
  c->CloseHandles();

  // Takes effect because the handle was closed just before; an open one would be used again
  // without another open.
  scene.machine.SetOpenError("vwin32", ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(c->ReadVolumeSectors(0, sector, 1)) << "vwin32 cannot be opened";
}

TEST_P(W98Drives, LongCountsAreSplitAndSectorsBeyond32BitsRefused) {
  clW98Drive* g = Drive('G');
  std::vector<uint8_t> big(70000u * 512);
  ASSERT_TRUE(g->ReadVolumeSectors(10, big.data(), 70000));
  ASSERT_EQ(vwin32.calls.size(), 2u);
  EXPECT_EQ(vwin32.calls[0].firstSector, 10u);
  EXPECT_EQ(vwin32.calls[0].count, 65535);
  // The second call goes on at sector 10 + 65535 = 65545 for the remaining 4465 sectors, with the
  // buffer moved on by 65535 * 512 bytes.
  EXPECT_EQ(vwin32.calls[1].firstSector, 10u + 65535);
  EXPECT_EQ(vwin32.calls[1].count, 70000 - 65535);
  EXPECT_EQ(vwin32.calls[1].buffer, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(big.data() + 65535u * 512)));

  vwin32.calls.clear();
  uint8_t sector[1024];
  EXPECT_FALSE(g->ReadVolumeSectors(0x100000000ull, sector, 1));
  EXPECT_FALSE(g->WriteVolumeSectors(0x100000005ull, sector, 1));
  // The first sector still fits in 32 bits, so the limit has to be checked against the last sector
  // of the transfer as well.
  EXPECT_FALSE(g->ReadVolumeSectors(0xFFFFFFFFull, sector, 2)) << "its second sector is 2^32";
  EXPECT_TRUE(vwin32.calls.empty()) << "never sent with the sector number cut to 32 bits";
  g->CloseHandles();
}

// With no letter the drive number is 0, so the transfer is refused before vwin32 sees a request.
TEST_P(W98Drives, DriveWithoutLetterMovesNothing) {
  clW98Drive bare;
  uint8_t sector[512];
  EXPECT_EQ(bare.GetDriveNumber(), 0);
  EXPECT_FALSE(bare.ReadVolumeSectors(0, sector, 1));
  EXPECT_TRUE(Vwin32Requests().empty());
}

// ---- Partition nodes ----

TEST_P(W98Drives, DrivesLinkToTheirDiskThroughThePartitionNodes) {
  clW98Drive* g = Drive('G');
  clW98Drive* h = Drive('H');
  clW98Drive* c = Drive('C');
  clW98Disk* diskA = Disk(scene.diskA);
  ASSERT_TRUE(g && h && c && diskA);
  EXPECT_EQ(g->GetDisk(), nullptr);
  EXPECT_EQ(g->GetPartitionNumber(), 0u);
  g->SetAnnounced(true);
  EXPECT_FALSE(g->AttachToParent(Disk(scene.diskB))) << "no node of that disk has G:";
  ASSERT_TRUE(g->AttachToParent(diskA));
  EXPECT_FALSE(g->IsAnnounced());
  EXPECT_EQ(g->GetDisk(), diskA);
  EXPECT_EQ(g->PartitionStart(), 63u);
  EXPECT_EQ(g->PartitionLength(), 4000000u);
  EXPECT_EQ(g->GetPartitionType(), 0x0C);
  EXPECT_EQ(g->GetPartitionNumber(), 1u);
  EXPECT_EQ(g->RecordAddress(), diskA->RecordAddress());
  EXPECT_EQ(g->NodeAddress(), vxd.NodeAddress(scene.diskA, 0));
  EXPECT_FALSE(g->AttachToParent(diskA)) << "linked once";

  ASSERT_TRUE(h->AttachToParent(diskA));
  // Partition numbers count from 1 along the disk's nodes, while NodeAddress counts from 0, so H:
  // is number 2 at index 1.
  EXPECT_EQ(h->GetPartitionNumber(), 2u) << "the second node";
  EXPECT_EQ(h->PartitionStart(), 4000063u);
  EXPECT_EQ(h->GetPartitionType(), 0x0B);
  EXPECT_EQ(h->NodeAddress(), vxd.NodeAddress(scene.diskA, 1));

  ASSERT_TRUE(c->AttachToParent(Disk(scene.internal)));
  EXPECT_EQ(c->GetDiskNumber(), static_cast<int32_t>(scene.internal->number));
  EXPECT_EQ(c->GetDiskHeads(), 255);

  // The link reaches the disk through the driver: its partition table was read there.
  EXPECT_EQ(vxd.badMemoryReads, 0);
  EXPECT_FALSE(c->AttachToParent(g)) << "only a disk is a drive's parent";
}

TEST_P(W98Drives, NodeWhoseFirstSectorStartsNoPartitionIsNotLinked) {
  vxd.Entry(scene.diskA).nodes[0].firstLba = 64;  // the partition table says 63
  // Publishing again carries the changed entry into the driver's memory. The node still has the
  // letter G:, but no partition in the table starts at sector 64, so the link fails and leaves no
  // partition data behind.
  vxd.Publish();
  clW98Drive* g = Drive('G');
  EXPECT_FALSE(g->AttachToParent(Disk(scene.diskA)));
  EXPECT_EQ(g->GetDisk(), nullptr);
  EXPECT_EQ(g->PartitionLength(), 0u);
  EXPECT_EQ(g->GetPartitionNumber(), 0u);
}

TEST_P(W98Drives, CircularNodeChainEndsAfterTheBound) {
  // The second node points back at itself: H: is never found, and the walk stops.
  const uint32_t second = vxd.NodeAddress(scene.diskA, 1);
  uint8_t* node = vxd.Memory(second, kNodeSize);
  ASSERT_NE(node, nullptr);
  memcpy(node + kNodeNext, &second, 4);
  // The index counts from 0, so this is 25 for Z:. It replaces H: in the chain, which makes the
  // walk go on past this node.
  node[kNodeDriveIndex] = 'Z' - 'A';
  const int readsBefore = vxd.memoryReads;
  EXPECT_FALSE(Drive('H')->AttachToParent(Disk(scene.diskA)));
  // One read for the disk's record, then one for each node visited up to kMaxPartitionNodes.
  // Without that bound the walk would never end.
  EXPECT_EQ(vxd.memoryReads - readsBefore, 1 + static_cast<int>(kMaxPartitionNodes));
  EXPECT_EQ(vxd.badMemoryReads, 0);
}

TEST_P(W98Drives, NodeAddressOutsideTheDriversMemoryIsNeverRead) {
  const uint32_t first = vxd.NodeAddress(scene.diskA, 0);
  uint8_t* node = vxd.Memory(first, kNodeSize);
  const uint32_t stray = 0x00000040;
  // H: lies behind the first node, so the search has to follow this changed link.
  memcpy(node + kNodeNext, &stray, 4);
  EXPECT_FALSE(Drive('H')->AttachToParent(Disk(scene.diskA)));
  EXPECT_EQ(vxd.badMemoryReads, 1) << "refused by the checked read, not dereferenced";

  // A record address that the driver never handed out.
  uint8_t* record = vxd.Memory(vxd.RecordAddress(scene.internal), kRecordSize);
  memcpy(record + kRecordFirstNode, &stray, 4);
  EXPECT_FALSE(Drive('C')->AttachToParent(Disk(scene.internal)));
  // The counter runs on from the first half: one refused node address there and one here, where
  // the record's own first link is bad.
  EXPECT_EQ(vxd.badMemoryReads, 2);
}

// ---- The list and the map's linking ----

TEST_P(W98Drives, ListLinksEveryDriveToItsDisk) {
  EXPECT_EQ(drives.Count(), 3);
  EXPECT_EQ(drives.SystemDriveLetter(), 'C');
  EXPECT_EQ(drives.SystemDrive(), Drive('C'));
  // Linking by offering each pair is enough, since a drive accepts only the disk that has a node
  // with its letter.
  disks.LinkTo(&drives);  // every disk offered to every drive as its parent
  EXPECT_EQ(Drive('G')->GetDisk(), Disk(scene.diskA));
  EXPECT_EQ(Drive('H')->GetDisk(), Disk(scene.diskA));
  EXPECT_EQ(Drive('C')->GetDisk(), Disk(scene.internal));

  // Sector I/O through vwin32 does not need the disk, and a linked drive still uses it.
  uint8_t sector[512];
  ASSERT_TRUE(Drive('G')->ReadVolumeSectors(0, sector, 1));
  EXPECT_EQ(vwin32.calls.back().drive, 7);
  EXPECT_EQ(vwin32.calls.back().firstSector, 0u);
  // Transfers leave a drive's vwin32 handle open, so each drive is closed before the handles are
  // counted.
  for (clDrive* d = drives.First(); d; d = static_cast<clDrive*>(d->Next())) d->CloseHandles();
  EXPECT_EQ(scene.machine.OpenHandles("vwin32"), 0);
}

}  // namespace
