// Windows 98 and ME disks against the simulated machine's disk driver: the list request
// and its sizing, the records read from the driver's memory, geometry, sector transfers
// in both header forms, the disk list, and the link to the USB device by device node or
// device-id prefix. Each case runs on Windows 98 and on ME.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/Memutil.h"
#include "device/Cfgmgrfun.h"
#include "device/Cldeviceapi.h"
#include "device/Clusbdevice.h"
#include "device/Clw98disk.h"
#include "device/Clw98disklist.h"
#include "device/Clw98scsi.h"
#include "device/Diskvxdfun.h"
#include "tests/device/Simscene.h"
#include "tests/device/Testcasename.h"
#include "tests/device/W98cases.h"
#include "tests/simmachine/Clsim9x.h"

namespace {

using System = clSimMachine::System;

// Vendor, product and revision are padded with blanks to 8, 16 and 4 characters. The 200,000
// sectors leave room for the transfers at sector 1000, and a disk made from this profile is
// expected to parse as kBusAta.
clSimDiskProfile AtaProfile() {
  clSimDiskProfile profile;
  profile.vendor = "ATA     ";
  profile.product = "ST380011A       ";
  profile.revision = "3.06";
  profile.busType = 3;
  profile.sectorCount = 200000;
  return profile;
}

// The requests of one code that the machine received, in order.
std::vector<clSimRequest> RequestsOf(const clSimMachine& machine, DWORD code) {
  // The matches are copied, so a result stays valid after a test clears machine.requests for its
  // next step.
  std::vector<clSimRequest> out;
  for (const clSimRequest& r : machine.requests) {
    if (r.code == code) out.push_back(r);
  }
  return out;
}

// Copies the value out instead of casting a pointer, because header fields can lie unaligned: in
// the 11-byte form the sector number starts at offset 1. There is no bounds check, so callers
// assert the size of the bytes first.
template <class T>
T At(const std::vector<uint8_t>& bytes, size_t offset) {
  T value;
  memcpy(&value, bytes.data() + offset, sizeof(T));
  return value;
}

// Runs a test on a simulated scene of the system given as parameter. Device calls reach that scene
// without being handed it, so the scene must exist before the configuration manager is loaded and
// must outlive the closing of the driver.
class W98Disks : public ::testing::TestWithParam<System> {
 protected:
  W98Disks() : scene(GetParam()), vxd(*scene.machine.DiskVxd()) { CfgMgrLoad(); }
  // The body of a destructor runs before the members are destroyed, so the driver is closed and
  // the configuration manager freed while the simulated machine still exists.
  ~W98Disks() override {
    CloseDiskVxd();
    CfgMgrFree();
  }
  // A disk object on the record of a simulated disk, parsed and sized as the list does.
  // The driver is loaded first: its memory exists only while it is.
  void Attach(clW98Disk& disk, clSimDisk* sim) {
    ASSERT_NE(OpenDiskVxd(), INVALID_HANDLE_VALUE);
    // A zero address means that the disk has no record yet, as with a disk the test has just
    // added. Publishing gives it one.
    if (!vxd.RecordAddress(sim)) vxd.Publish();
    disk.SetRecordAddress(vxd.RecordAddress(sim));
    // A failing ASSERT returns from Attach only, not from the calling test, and it compiles only
    // because Attach returns void.
    ASSERT_TRUE(disk.ParseRecord());
    ASSERT_TRUE(disk.ReadGeometry());
  }
  // Declared before vxd, which refers into this scene's machine. Members are built in declaration
  // order, so swapping the two would bind the reference to an unbuilt scene.
  SimScene scene;
  clSimDiskVxd& vxd;
};

INSTANTIATE_TEST_SUITE_P(Systems, W98Disks, W98Systems(), W98SystemName);

// ---- The list request ----

struct ListCase {
  const char* what;
  int disks;
  // Output buffer sizes expected of the successive list requests, in order. One entry means that
  // the first reply already fitted.
  std::vector<DWORD> requestSizes;
};

class W98DiskListSizing : public ::testing::TestWithParam<ListCase> {};

// The machine is not passed to ListVxdDisks; while it exists, it receives the device calls. The
// test compares the requests it logged, then the record addresses in the returned list.
TEST_P(W98DiskListSizing, AsksAgainWithTheSizeTheReplyAnnounces) {
  const ListCase& c = GetParam();
  clSimMachine machine(System::Windows98);
  std::vector<clSimDisk*> sims;
  clSimDiskProfile profile;
  profile.sectorCount = 2048;
  // The pointers are kept in the order of adding, because the driver's list is expected to name
  // the records in that same order.
  for (int i = 0; i < c.disks; ++i) sims.push_back(machine.AddDisk(nullptr, profile));
  uint8_t* list = ListVxdDisks();
  ASSERT_NE(list, nullptr);
  std::vector<DWORD> sizes;
  for (const clSimRequest& r : RequestsOf(machine, kVxdListDisks)) {
    sizes.push_back(r.outputSize);
    EXPECT_TRUE(r.input.empty());
  }
  EXPECT_EQ(sizes, c.requestSizes);
  // Fatal on a mismatch, since the loop below indexes the list by the expected number of disks and
  // would otherwise read past its entries.
  ASSERT_EQ(VxdListCount(list), static_cast<uint32_t>(c.disks));
  for (int i = 0; i < c.disks; ++i) {
    EXPECT_EQ(VxdListAddress(list, i), machine.DiskVxd()->RecordAddress(sims[i])) << i;
  }
  // The list belongs to the caller, who frees it with MemFree. The driver stays loaded after the
  // listing until CloseDiskVxd, which must bring its load count and the open handles back to zero.
  MemFree(list);
  CloseDiskVxd();
  EXPECT_EQ(machine.DiskVxd()->loads, 0) << "unloaded";
  EXPECT_EQ(machine.TotalOpenHandles(), 0);
}

// The sizes are one byte plus four for each disk. The first request has room for eight, 1 + 8 * 4
// = 33, even when there are none. Nine disks need 1 + 9 * 4 = 37 and twenty need 1 + 20 * 4 = 81,
// so both take a second request.
INSTANTIATE_TEST_SUITE_P(Cases, W98DiskListSizing,
                         ::testing::Values(ListCase{"NoDisk", 0, {33}}, ListCase{"OneDisk", 1, {33}},
                                           ListCase{"EightDisksInOneRequest", 8, {33}},
                                           ListCase{"NineDisksInASecondRequestOf37Bytes", 9, {33, 37}},
                                           ListCase{"TwentyDisks", 20, {33, 81}}),
                         CaseName<ListCase>);

TEST_P(W98Disks, ListRepliesThatNeverMatchEndAfterTheRetries) {
  const std::vector<clSimDisk*> disks = scene.machine.Disks();
  // One reply with a wrong count costs one more request: the first is rejected and the second
  // accepted, which makes the two counted below.
  vxd.miscountedListReplies = 1;
  uint8_t* list = ListVxdDisks();
  ASSERT_NE(list, nullptr) << "a disk set that settles is listed";
  EXPECT_EQ(VxdListCount(list), disks.size());
  MemFree(list);
  EXPECT_EQ(RequestsOf(scene.machine, kVxdListDisks).size(), 2u);

  scene.machine.requests.clear();
  // Far more wrong replies than there are retries, so the count never settles. The call must give
  // up with null after the first request and kVxdListRetries more, instead of looping.
  vxd.miscountedListReplies = 1000;
  EXPECT_EQ(ListVxdDisks(), nullptr);
  EXPECT_EQ(RequestsOf(scene.machine, kVxdListDisks).size(), 1u + kVxdListRetries);

  // The disk list keeps its disks when the driver's list cannot be had.
  clW98DiskList disks98;
  vxd.miscountedListReplies = 0;
  disks98.Enumerate();
  ASSERT_EQ(disks98.Count(), 3);
  disks98.SetChanged(false);
  // CheckAll now gets no list at all. That must not be taken for an empty one, or each of the
  // three disks would be marked as removed.
  vxd.miscountedListReplies = 1000;
  disks98.CheckAll();
  EXPECT_FALSE(disks98.IsChanged());
  for (clDevice* d = disks98.First(); d; d = d->Next()) EXPECT_FALSE(d->IsRemoved());
}

// With the driver not installed, opening it fails before a request can be sent. Both the plain
// call and the disk list then come back empty, and the log shows the attempted open but no list
// request.
TEST_P(W98Disks, DriverThatCannotBeLoadedListsNothing) {
  vxd.installed = false;
  EXPECT_EQ(ListVxdDisks(), nullptr);
  clW98DiskList list;
  list.Enumerate();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(RequestsOf(scene.machine, kVxdListDisks).size(), 0u);
  EXPECT_EQ(scene.machine.opens.back(), "\\\\.\\ORVUDISK.VXD");
}

// ---- Records ----

struct RecordCase {
  const char* what;
  uint8_t bus;
  // Copied as exactly 8 bytes without a terminator, so a shorter text would leave wrong bytes in
  // the record.
  const char* portName;  // 8 bytes
  uint8_t flags;
  uint32_t busKind;
  // Whether parsing should give the disk a SCSI channel, which depends on both the bus and the
  // port name.
  bool scsi;
  bool removable;
};

class W98DiskRecord : public ::testing::TestWithParam<RecordCase> {};

// Writes chosen bytes straight into the published record and lets a disk parse them, so each
// field's offset, width and byte order is tested apart from the way the simulation fills its
// records.
TEST_P(W98DiskRecord, ParsedFromTheBytesOfTheRecord) {
  const RecordCase& c = GetParam();
  SimScene scene(System::WindowsMe);
  clSimDiskVxd& vxd = *scene.machine.DiskVxd();
  // Path, target and unit are set before Publish, which carries them into the record. The fields
  // changed further down are patched in the published bytes instead.
  scene.internal->pathId = 2;
  scene.internal->targetId = 5;
  scene.internal->lun = 1;
  ASSERT_NE(OpenDiskVxd(), INVALID_HANDLE_VALUE);
  vxd.Publish();
  const uint32_t record = vxd.RecordAddress(scene.internal);
  uint8_t* r = vxd.Memory(record, kRecordSize);
  ASSERT_NE(r, nullptr);
  r[kRecordBus] = c.bus;
  memcpy(r + kRecordPortName, c.portName, 8);
  r[kRecordFlags] = c.flags;
  // Above 127 on purpose: the index must come back as 129, not as a negative number from a
  // sign-extended byte.
  r[kRecordIndex] = 0x81;
  const uint32_t devNode = 0x1234;
  memcpy(r + kRecordDevNode, &devNode, 4);
  // Low byte first: 0x00 and 0x08 make 0x0800, which is 2048.
  r[kRecordBytesPerSector] = 0x00;
  r[kRecordBytesPerSector + 1] = 0x08;  // 2048

  clW98Disk disk;
  disk.SetRecordAddress(record);
  ASSERT_TRUE(disk.ParseRecord());
  EXPECT_EQ(disk.BusKind(), c.busKind);
  EXPECT_EQ(disk.IsRemovable(), c.removable);
  EXPECT_EQ(disk.Number(), 0x81);
  EXPECT_EQ(disk.DevNode(), devNode);
  EXPECT_EQ(disk.BytesPerSector(), 2048);
  ASSERT_EQ(disk.GetScsi() != nullptr, c.scsi);
  if (c.scsi) {
    // The channel must be the ASPI kind for Windows 9x, carry the address set on the simulated
    // disk and name this disk as its owner.
    auto* scsi = dynamic_cast<clW98Scsi*>(disk.GetScsi());
    ASSERT_NE(scsi, nullptr);
    EXPECT_EQ(scsi->PathId(), 2);
    EXPECT_EQ(scsi->TargetId(), 5);
    EXPECT_EQ(scsi->Lun(), 1);
    EXPECT_EQ(scsi->Owner(), &disk);
  }
  EXPECT_EQ(vxd.badMemoryReads, 0);
  CloseDiskVxd();
}

// Bus 0 gives ATA, 1 gives SCSI, and 7 leaves kBusNone without a channel even on a SCSI port. The
// two refused port names are compared with regard to case. Only flag 0x04 makes a disk removable:
// 0xFB sets every other bit and still yields false.
INSTANTIATE_TEST_SUITE_P(
    Cases, W98DiskRecord,
    ::testing::Values(RecordCase{"IdeBusIsAta", 0, "ESDI_506", 0x00, kBusAta, false, false},
                      RecordCase{"ScsiBusGetsAnAspiChannel", 1, "SCSIPORT", 0x04, kBusScsi, true, true},
                      RecordCase{"GenestorPortGetsNone", 1, "genestor", 0x00, kBusScsi, false, false},
                      RecordCase{"GenestorWithCapitalIsAnotherPort", 1, "Genestor", 0x00, kBusScsi, true, false},
                      RecordCase{"ItepdrPortGetsNone", 1, "ITEPDR01", 0xFB, kBusScsi, false, false},
                      RecordCase{"ItepdrInSmallLettersIsAnotherPort", 1, "itepdr01", 0x00, kBusScsi, true, false},
                      RecordCase{"OtherBusLeavesTheBusKind", 7, "SCSIPORT", 0x04, kBusNone, false, true}),
    CaseName<RecordCase>);

// The texts keep the blanks that pad them in the record, and the joined name is simply vendor
// followed by product. A disk without a record returns null and cannot be parsed.
TEST_P(W98Disks, TextsComeFromTheRecordWithTheirBlanks) {
  clW98Disk disk;
  EXPECT_EQ(disk.GetVendor(), nullptr) << "no record";
  EXPECT_FALSE(disk.ParseRecord());
  Attach(disk, scene.diskA);
  EXPECT_STREQ(disk.GetVendor(), "ACME    ");
  EXPECT_STREQ(disk.GetProduct(), "USB DISK        ");
  EXPECT_STREQ(disk.GetRevision(), "1.00");
  EXPECT_STREQ(disk.GetVendorProduct(), "ACME    USB DISK        ");
  EXPECT_STREQ(disk.GetFriendlyName(), "ACME    USB DISK        ") << "no device node yet: the record's names";
  EXPECT_EQ(disk.DevNode(), 0u) << "the driver does not know a USB disk's device node";

  clW98Disk damaged;
  damaged.SetRecordAddress(0x00001000);  // never handed out
  EXPECT_FALSE(damaged.ParseRecord());
  EXPECT_EQ(damaged.GetVendor(), nullptr);
  // One refused read for ParseRecord and one for GetVendor, both on the stray address. The disk
  // that had no address added none.
  EXPECT_EQ(vxd.badMemoryReads, 2);
}

// The geometry request is addressed by disk number, so it cannot be sent before a record has
// supplied one. Attach then causes the single request examined here: one input byte with the
// number, and room for five 32-bit values.
TEST_P(W98Disks, GeometryFromTheDriver) {
  clW98Disk disk;
  EXPECT_FALSE(disk.ReadGeometry()) << "no number yet";
  EXPECT_EQ(RequestsOf(scene.machine, kVxdGeometry).size(), 0u);
  Attach(disk, scene.internal);
  EXPECT_EQ(disk.SectorCount(), scene.internal->sectorCount);
  EXPECT_EQ(disk.TracksPerCylinder(), 255u);
  EXPECT_EQ(disk.SectorsPerTrack(), 63u);
  EXPECT_EQ(disk.Cylinders(), disk.ComputeCylinders());
  EXPECT_EQ(disk.BytesPerSector(), 512);
  const std::vector<clSimRequest> geometry = RequestsOf(scene.machine, kVxdGeometry);
  ASSERT_EQ(geometry.size(), 1u);
  EXPECT_EQ(geometry[0].input, std::vector<uint8_t>{static_cast<uint8_t>(scene.internal->number)});
  EXPECT_EQ(geometry[0].outputSize, 20u);

  // Only the low 16 bits of the high word count; the driver's cylinders are not kept.
  const uint32_t reply[5] = {0x89ABCDEF, 0x12345, 7, 16, 32};
  // The low word is taken whole, and 0x12345 is cut to 0x2345, which gives 0x234589ABCDEF sectors.
  // The third value, 7 cylinders, is ignored in favour of a computed count.
  vxd.Entry(scene.internal)
      .geometryReply.assign(reinterpret_cast<const uint8_t*>(reply), reinterpret_cast<const uint8_t*>(reply) + 20);
  ASSERT_TRUE(disk.ReadGeometry());
  EXPECT_EQ(disk.SectorCount(), 0x234589ABCDEFull);
  EXPECT_EQ(disk.TracksPerCylinder(), 16u);
  EXPECT_EQ(disk.SectorsPerTrack(), 32u);
  // Dividing by 16 * 32 = 512 gives 0x11A2C4D5E6, which does not fit in 32 bits. The expected
  // value is its low part, 0xA2C4D5E6, hence the cast.
  EXPECT_EQ(disk.Cylinders(), static_cast<uint32_t>(0x234589ABCDEFull / 16 / 32));

  // The request itself succeeds but returns four of the five values, so success must be judged by
  // the returned length as well.
  vxd.shortGeometryReplies = 1;
  EXPECT_FALSE(disk.ReadGeometry()) << "a reply of 16 bytes is not a geometry";
}

// ---- Transfers ----

TEST_P(W98Disks, WriteOf130SectorsGoesOutInChunksOf64WithTheirHeaders) {
  // Both forms run through the same checks: the ATA disk is added here, while disk B stands for
  // the other bus because its record parses as SCSI until it is linked to a USB device.
  clSimDisk* ide = scene.machine.AddDisk(nullptr, AtaProfile());
  clW98Disk ata, usb;
  Attach(ata, ide);
  Attach(usb, scene.diskB);
  ASSERT_EQ(ata.BusKind(), kBusAta);
  ASSERT_EQ(usb.BusKind(), kBusScsi);

  struct Form {
    clW98Disk* disk;
    clSimDisk* sim;
    DWORD code;
    // Header length in bytes. The ATA form has a 4-byte record address, the other a 1-byte disk
    // number; both go on with an 8-byte first sector and a 2-byte count, so 14 and 11.
    uint32_t header;
  };
  for (const Form& f : {Form{&ata, ide, kVxdWriteIde, 14}, Form{&usb, scene.diskB, kVxdWriteOtherBus, 11}}) {
    scene.machine.requests.clear();
    // The header length doubles as the seed, so the two forms write different data and cannot pass
    // on each other's bytes.
    const std::vector<uint8_t> data = SectorPattern(130, static_cast<uint8_t>(f.header));
    ASSERT_TRUE(f.disk->WriteDiskSectors(1000, data.data(), 130));
    const std::vector<clSimRequest> writes = RequestsOf(scene.machine, f.code);
    ASSERT_EQ(writes.size(), 3u);
    const uint16_t counts[3] = {64, 64, 2};
    const uint64_t firsts[3] = {1000, 1064, 1128};
    for (int i = 0; i < 3; ++i) {
      const std::vector<uint8_t>& in = writes[i].input;
      // Header and data travel in one input buffer: the first ATA chunk has 14 + 64 * 512 = 32782
      // bytes, the last one of the other form 11 + 2 * 512 = 1035.
      ASSERT_EQ(in.size(), f.header + counts[i] * 512u);
      if (f.header == 14) {
        EXPECT_EQ(At<uint32_t>(in, 0), f.disk->RecordAddress());
      } else {
        EXPECT_EQ(in[0], f.sim->number);
      }
      // Counted back from the end of the header, where the two forms agree: the sector number
      // fills the last ten bytes but two, and the count the last two.
      EXPECT_EQ(At<uint64_t>(in, f.header - 10), firsts[i]);
      EXPECT_EQ(At<uint16_t>(in, f.header - 2), counts[i]);
      EXPECT_EQ(memcmp(in.data() + f.header, data.data() + (firsts[i] - 1000) * 512, counts[i] * 512), 0);
    }
    std::vector<uint8_t> image(130 * 512);
    // Reads the simulated disk directly, so a mistake that writing and reading through the driver
    // have in common cannot hide. The read through the driver follows separately.
    ASSERT_TRUE(f.sim->ReadImage(1000 * 512, image.data(), static_cast<DWORD>(image.size())));
    EXPECT_EQ(image, data);

    std::vector<uint8_t> back(130 * 512);
    ASSERT_TRUE(f.disk->ReadDiskSectors(1000, back.data(), 130));
    EXPECT_EQ(back, data);
  }
  EXPECT_TRUE(ata.WriteDiskSectors(5, nullptr, 0)) << "nothing to write";
}

TEST_P(W98Disks, WriteStopsAtTheFirstChunkThatFails) {
  clW98Disk disk;
  Attach(disk, scene.diskA);
  const std::vector<uint8_t> data = SectorPattern(130, 3);
  int writes = 0;
  // Runs while a request is being served. The first write sets the fault, which then hits the
  // second one, so the first chunk succeeds and the second fails.
  vxd.duringRequest = [&](DWORD code) {
    if (code == kVxdWriteOtherBus && ++writes == 1) vxd.faults.failRequests = 1;  // the next one
  };
  EXPECT_FALSE(disk.WriteDiskSectors(2000, data.data(), 130));
  // The failed request is logged too, so two of the three chunks appear and the third must not be
  // sent.
  EXPECT_EQ(RequestsOf(scene.machine, kVxdWriteOtherBus).size(), 2u) << "nothing after the failed chunk";
  std::vector<uint8_t> image(130 * 512);
  ASSERT_TRUE(scene.diskA->ReadImage(2000 * 512, image.data(), static_cast<DWORD>(image.size())));
  EXPECT_EQ(memcmp(image.data(), data.data(), 64 * 512), 0) << "the first chunk stays written";
  // The 130 - 64 = 66 sectors behind the first chunk must still hold the zeros they started with.
  EXPECT_EQ(std::vector<uint8_t>(image.begin() + 64 * 512, image.end()), std::vector<uint8_t>(66 * 512, 0));
}

TEST_P(W98Disks, ReadsCheckTheReplyAndSplitLongCounts) {
  clSimDiskProfile profile = AtaProfile();
  // Large enough for the read of 70,000 sectors at the end of the test.
  profile.sectorCount = 80000;
  clSimDisk* ide = scene.machine.AddDisk(nullptr, profile);
  clW98Disk disk;
  Attach(disk, ide);
  const std::vector<uint8_t> data = SectorPattern(8, 9);
  // Placed on the simulated disk without the driver, so the read is checked against data that no
  // write request has touched.
  ASSERT_TRUE(ide->WriteImage(300 * 512, data.data(), 8 * 512));
  std::vector<uint8_t> read(8 * 512);
  ASSERT_TRUE(disk.ReadDiskSectors(300, read.data(), 8));
  EXPECT_EQ(read, data);
  const std::vector<clSimRequest> reads = RequestsOf(scene.machine, kVxdReadIde);
  ASSERT_EQ(reads.size(), 1u);
  // A read sends the bare 14-byte header. The data comes back in the output buffer, which is sized
  // to exactly the sectors asked for.
  EXPECT_EQ(reads[0].input.size(), 14u);
  EXPECT_EQ(At<uint32_t>(reads[0].input, 0), disk.RecordAddress());
  EXPECT_EQ(At<uint64_t>(reads[0].input, 4), 300u);
  EXPECT_EQ(At<uint16_t>(reads[0].input, 12), 8);
  EXPECT_EQ(reads[0].outputSize, 8u * 512);

  vxd.shortReadReplies = 1;
  EXPECT_FALSE(disk.ReadDiskSectors(300, read.data(), 8)) << "half the data is not a read";

  // 70,000 sectors do not fit a 16-bit count: two requests, never a count of 4,464.
  scene.machine.requests.clear();
  std::vector<uint8_t> big(70000u * 512);
  ASSERT_TRUE(disk.ReadDiskSectors(0, big.data(), 70000));
  const std::vector<clSimRequest> split = RequestsOf(scene.machine, kVxdReadIde);
  // The first request takes 65535 sectors, the largest 16-bit count, and the second starts at
  // sector 65535 with the remaining 4465. A plain cut of 70000 to 16 bits would give 70000 - 65536
  // = 4464.
  ASSERT_EQ(split.size(), 2u);
  EXPECT_EQ(At<uint64_t>(split[0].input, 4), 0u);
  EXPECT_EQ(At<uint16_t>(split[0].input, 12), 65535);
  EXPECT_EQ(At<uint64_t>(split[1].input, 4), 65535u);
  EXPECT_EQ(At<uint16_t>(split[1].input, 12), 70000 - 65535);
  EXPECT_EQ(memcmp(big.data() + 300 * 512, data.data(), data.size()), 0);
}

// Without a record address there is nothing to put in a header, so both directions must fail
// before any request is sent.
TEST_P(W98Disks, TransfersNeedARecordAndAWindows9xSystem) {
  clW98Disk loose;
  uint8_t sector[512];
  EXPECT_FALSE(loose.ReadDiskSectors(0, sector, 1));
  EXPECT_FALSE(loose.WriteDiskSectors(0, sector, 1));
  EXPECT_TRUE(scene.machine.requests.empty());
}

TEST(W98DiskOnNt, MovesNoSector) {
  clSimMachine xp;
  clW98Disk disk;
  // With a record address set, a missing record cannot be the reason for the refusal; it has to
  // come from the system not being Windows 9x.
  disk.SetRecordAddress(0x10000);
  uint8_t sector[512] = {};
  EXPECT_FALSE(disk.ReadDiskSectors(0, sector, 1));
  EXPECT_FALSE(disk.WriteDiskSectors(0, sector, 1));
  EXPECT_TRUE(xp.opens.empty()) << "the driver is not even opened";
}

// ---- The disk list ----

TEST_P(W98Disks, ListFollowsTheDriversRecords) {
  // The simulated disks in the driver's order, taken before anything is unplugged, to compare with
  // the list one by one.
  const std::vector<clSimDisk*> sims = scene.machine.Disks();
  {
    clW98DiskList list;
    EXPECT_EQ(list.Kind(), kKindDisk);
    list.Enumerate();
    ASSERT_EQ(list.Count(), 3);
    EXPECT_TRUE(list.IsChanged());
    int i = 0;
    for (clDevice* d = list.First(); d; d = d->Next(), ++i) {
      auto* disk = static_cast<clW98Disk*>(d);
      EXPECT_EQ(disk->RecordAddress(), vxd.RecordAddress(sims[i]));
      EXPECT_EQ(disk->SectorCount(), sims[i]->sectorCount);
      EXPECT_EQ(disk->Number(), static_cast<int32_t>(sims[i]->number));
    }
    // Enumerating gives disks their SCSI channels but must not load the ASPI library yet; that
    // waits for a command.
    EXPECT_EQ(scene.machine.LoadedLibraries("WNASPI32.DLL"), 0);
    list.Enumerate();
    EXPECT_EQ(list.Count(), 3) << "listed disks are not added again";

    auto* diskA = list.FindByRecord(vxd.RecordAddress(scene.diskA));
    auto* diskB = list.FindByRecord(vxd.RecordAddress(scene.diskB));
    ASSERT_TRUE(diskA && diskB);
    list.SetChanged(false);
    // IsGone asks the driver again for its records. Disk B is still among them; disk A is not, and
    // the query also marks it as removed.
    scene.machine.Unplug(scene.usbA);
    EXPECT_FALSE(list.IsGone(diskB));
    EXPECT_TRUE(list.IsGone(diskA));
    EXPECT_TRUE(diskA->IsRemoved());
    EXPECT_TRUE(list.IsGone(nullptr));

    scene.machine.Unplug(scene.usbB);
    list.CheckAll();
    EXPECT_TRUE(diskB->IsRemoved());
    EXPECT_TRUE(list.IsChanged());
    // The failing request is the one IsGone makes. It then answers true, as the disk cannot be
    // confirmed, but leaves the object unmarked, so a passing driver fault does not discard a
    // disk.
    vxd.faults.failRequests = 1;
    clW98Disk* internal = list.FindByRecord(vxd.RecordAddress(scene.internal));
    EXPECT_TRUE(list.IsGone(internal)) << "a driver that does not answer";
    EXPECT_FALSE(internal->IsRemoved()) << "is not a removal";

    scene.machine.Plug(scene.usbA);
    list.Enumerate();
    // Removed objects stay in the list until deleted: the internal disk, the old A and B, and a
    // new object for A make four.
    EXPECT_EQ(list.Count(), 4) << "the disk that came back is a new object";
    EXPECT_EQ(vxd.loads, 1);
  }
  // The inner scope ends the list's life before this check, so its destructor must have closed the
  // driver.
  EXPECT_EQ(vxd.loads, 0) << "the list unloads the driver";
  EXPECT_EQ(scene.machine.TotalOpenHandles(), 0);
  EXPECT_EQ(vxd.badMemoryReads, 0);
}

TEST_P(W98Disks, AspiIsBoundAfreshAfterEveryChangeOfTheDiskSet) {
  clW98DiskList list;
  list.Enumerate();
  clW98Disk* internal = list.FindByRecord(vxd.RecordAddress(scene.internal));
  ASSERT_NE(internal, nullptr);
  ASSERT_NE(internal->GetScsi(), nullptr);
  uint16_t length = 36;
  // A SCSI INQUIRY command asking for 36 bytes, the same as the length passed beside it.
  const uint8_t inquiry[6] = {0x12, 0, 0, 0, 36, 0};
  ASSERT_NE(internal->GetScsi()->ExecuteInShared(inquiry, 6, &length), nullptr) << "ASPI reaches the disk";
  EXPECT_EQ(scene.machine.LoadedLibraries("WNASPI32.DLL"), 1);
  clW98Disk* diskA = list.FindByRecord(vxd.RecordAddress(scene.diskA));
  // Deleting a disk must drop the loaded ASPI library, although the internal disk still has a
  // channel. The next command on that channel loads it again without a new enumeration.
  list.Delete(diskA);
  EXPECT_EQ(scene.machine.LoadedLibraries("WNASPI32.DLL"), 0);
  ASSERT_NE(internal->GetScsi()->ExecuteInShared(inquiry, 6, &length), nullptr);
  EXPECT_EQ(scene.machine.LoadedLibraries("WNASPI32.DLL"), 1);
}

// ---- The link to the USB device ----

struct PrefixCase {
  const char* what;
  const char* deviceId;
  bool matches;
};

class W98DevicePrefix : public ::testing::TestWithParam<PrefixCase> {};

// Builds the prefix from padded record texts: trailing blanks are dropped and a blank inside a
// name becomes an underscore, so "USB DISK" turns into USB_DISK. The comparison then starts behind
// the first backslash of the device id.
TEST_P(W98DevicePrefix, DeviceIdAfterItsFirstBackslash) {
  char prefix[64];
  ASSERT_TRUE(MakeDiskIdPrefix("ACME    ", "USB DISK        ", "1.00", prefix, sizeof(prefix)));
  EXPECT_STREQ(prefix, "DISK&VEN_ACME&PROD_USB_DISK&REV_1.00");
  EXPECT_EQ(DeviceIdHasPrefix(GetParam().deviceId, prefix), GetParam().matches);
}

// An id may end right where the prefix does, but not earlier. Without a backslash nothing can
// match, even when the text equals the prefix, and a null id counts as no match.
INSTANTIATE_TEST_SUITE_P(
    Cases, W98DevicePrefix,
    ::testing::Values(PrefixCase{"UsbStorChild", "USBSTOR\\DISK&VEN_ACME&PROD_USB_DISK&REV_1.00\\7&1A2B&0", true},
                      PrefixCase{"LetterCaseIgnored", "usbstor\\disk&ven_acme&prod_usb_disk&rev_1.00\\7&1a2b&0", true},
                      PrefixCase{"ExactlyThePrefix", "USBSTOR\\DISK&VEN_ACME&PROD_USB_DISK&REV_1.00", true},
                      PrefixCase{"OtherRevision", "USBSTOR\\DISK&VEN_ACME&PROD_USB_DISK&REV_2.00\\7&1A2B&0", false},
                      PrefixCase{"ShorterThanThePrefix", "USBSTOR\\DISK&VEN_ACME&PROD_USB_DISK", false},
                      PrefixCase{"PrefixBeforeTheBackslash", "DISK&VEN_ACME&PROD_USB_DISK&REV_1.00\\X", false},
                      PrefixCase{"NoBackslash", "DISK&VEN_ACME&PROD_USB_DISK&REV_1.00", false},
                      PrefixCase{"NoId", nullptr, false}),
    CaseName<PrefixCase>);

// The full text has 36 characters and needs 37 bytes with its terminator, so 20 are too few. It
// must be refused rather than cut, since a shortened prefix could match other models.
TEST(W98DevicePrefixText, TooLongForItsBufferIsRefused) {
  char prefix[20];
  EXPECT_FALSE(MakeDiskIdPrefix("ACME    ", "USB DISK        ", "1.00", prefix, sizeof(prefix)));
  EXPECT_FALSE(MakeDiskIdPrefix(nullptr, "USB DISK", "1.00", prefix, sizeof(prefix)));
}

// Adds USB devices that know just their device node, which is what linking a disk goes by here.
// SetUp runs after the base fixture is built, so the scene's nodes already exist.
class W98DiskLink : public W98Disks {
 protected:
  void SetUp() override {
    usbA.SetDevNode(scene.usbA->devInst);
    usbB.SetDevNode(scene.usbB->devInst);
  }
  clUsbDevice usbA, usbB;
};

INSTANTIATE_TEST_SUITE_P(Systems, W98DiskLink, W98Systems(), W98SystemName);

TEST_P(W98DiskLink, ByTheDeviceIdPrefixOfTheOnlyMatchingChild) {
  // Disk B is another model, so disk A's prefix names exactly one device node.
  scene.diskB->product = "OTHER DISK      ";
  // The node's id has to follow the new product name, and both are changed before Attach reads the
  // records. Otherwise two nodes would still carry disk A's prefix.
  scene.diskB->node->instanceId = "USBSTOR\\DISK&VEN_ACME&PROD_OTHER_DISK&REV_1.00\\B0002&0";
  clW98Disk diskA, diskB;
  Attach(diskA, scene.diskA);
  Attach(diskB, scene.diskB);
  diskA.SetAnnounced(true);
  EXPECT_FALSE(diskA.AttachToParent(&usbB)) << "no child of that device carries the prefix";
  ASSERT_TRUE(diskA.AttachToParent(&usbA)) << "the USB address is not needed on Windows 9x";
  // Linking fills in what the record lacked: the disk takes the device node of the matching child,
  // and its bus kind changes from SCSI to USB.
  EXPECT_EQ(diskA.DevNode(), scene.diskA->node->devInst);
  EXPECT_EQ(diskA.GetUsbDevice(), &usbA);
  EXPECT_EQ(diskA.BusKind(), kBusUsb);
  EXPECT_FALSE(diskA.IsAnnounced());
  EXPECT_STREQ(diskA.GetFriendlyName(), "ACME USB DISK USB Device") << "the node's name once it is known";
  EXPECT_FALSE(diskA.AttachToParent(&usbA)) << "linked at most once";
  EXPECT_TRUE(diskB.AttachToParent(&usbB));

  // Linked, the disk moves its sectors in the other-bus form.
  uint8_t sector[512];
  scene.machine.requests.clear();
  EXPECT_TRUE(diskA.ReadDiskSectors(0, sector, 1));
  // The bus kind now says USB, but the transfer must still choose the request for other buses and
  // not the IDE one.
  EXPECT_EQ(RequestsOf(scene.machine, kVxdReadOtherBus).size(), 1u);
}

TEST_P(W98DiskLink, TwoIdenticalDisksAreNeverLinkedByTheirPrefix) {
  // Same vendor, product and revision on two USB devices: each prefix names two nodes.
  clW98Disk diskA, diskB;
  Attach(diskA, scene.diskA);
  Attach(diskB, scene.diskB);
  EXPECT_FALSE(diskA.AttachToParent(&usbB));
  // Device A has just one matching child, yet the link is refused: the prefix must be unique among
  // the nodes of the whole system, not only below the device offered.
  EXPECT_FALSE(diskA.AttachToParent(&usbA));
  EXPECT_FALSE(diskB.AttachToParent(&usbA));
  EXPECT_FALSE(diskB.AttachToParent(&usbB));
  EXPECT_EQ(diskA.GetUsbDevice(), nullptr);
  EXPECT_EQ(diskA.DevNode(), 0u);

  // Two identical units of one card reader: ambiguous as well.
  scene.machine.Unplug(scene.usbB);
  // With disk B unplugged, the second match now sits below the same USB device. Neither the new
  // unit nor disk A may be linked.
  clSimDisk* second = scene.machine.AddDisk(scene.usbA);
  clW98Disk unit;
  Attach(unit, second);
  EXPECT_FALSE(unit.AttachToParent(&usbA));
  EXPECT_FALSE(diskA.AttachToParent(&usbA));
}

TEST_P(W98DiskLink, ByTheDeviceNodeTheRecordNames) {
  // Set before Attach, so that the parsed record already names the node. The prefix, which is
  // ambiguous for these two identical disks, is then not needed.
  vxd.Entry(scene.diskA).devNode = scene.diskA->node->devInst;
  vxd.Entry(scene.diskB).devNode = scene.diskB->node->devInst;
  clW98Disk diskA, diskB;
  Attach(diskA, scene.diskA);
  Attach(diskB, scene.diskB);
  EXPECT_FALSE(diskA.AttachToParent(&usbB)) << "not below that device";
  EXPECT_TRUE(diskA.AttachToParent(&usbA)) << "identical models do not matter with a device node";
  EXPECT_TRUE(diskB.AttachToParent(&usbB));
  clW98Disk internal;
  Attach(internal, scene.internal);
  // The internal disk is no child of the USB device, and a null parent is refused as well.
  EXPECT_FALSE(internal.AttachToParent(&usbA));
  EXPECT_FALSE(internal.AttachToParent(nullptr));
}

}  // namespace

namespace {

// The real slot, without a simulated machine: a mapped range is copied, an unmapped or
// null one refused without a fault.
TEST(ReadDriverMemory, RealSlotCopiesMappedMemoryAndRefusesTheRest) {
  const uint8_t source[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  uint8_t copy[8] = {};
  // The slot takes a 32-bit address, so the cast keeps the whole pointer only in a 32-bit process.
  ASSERT_TRUE(DeviceApi.ReadDriverMemory(static_cast<DWORD>(reinterpret_cast<uintptr_t>(source)), copy, 8));
  EXPECT_EQ(memcmp(copy, source, 8), 0);
  // Reserved but not committed: the address range is taken, but no memory lies behind it, so
  // touching it directly would fault.
  void* reserved = VirtualAlloc(nullptr, 4096, MEM_RESERVE, PAGE_NOACCESS);
  ASSERT_NE(reserved, nullptr);
  EXPECT_FALSE(DeviceApi.ReadDriverMemory(static_cast<DWORD>(reinterpret_cast<uintptr_t>(reserved)), copy, 8));
  VirtualFree(reserved, 0, MEM_RELEASE);
  EXPECT_FALSE(DeviceApi.ReadDriverMemory(0, copy, 8));
  // 0xFFFFFFF0 + 32 passes the top of the 32-bit range and ends at 0x10, so a check of the end
  // address alone would be misled.
  EXPECT_FALSE(DeviceApi.ReadDriverMemory(0xFFFFFFF0u, copy, 32)) << "a range that wraps";
}

}  // namespace
