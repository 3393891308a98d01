// The NT disks against the simulated machine: identity, capacity and geometry from the
// storage requests and READ CAPACITY, sector transfers with their one retry, the proxy
// path, and the disk list with its notification.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/Memutil.h"
#include "common/Winverutil.h"
#include "device/Cfgmgrfun.h"
#include "device/Clata.h"
#include "device/Clntdisk.h"
#include "device/Clntdisklist.h"
#include "device/Clntdiskscsi.h"
#include "device/Devicefun.h"
#include "device/Tclwinmessage.h"
#include "tests/device/Simscene.h"
#include "tests/device/Testcasename.h"

namespace {

// Runs NT disks against a simulated machine and compares what they report with what the simulation
// was told to be. A test prepares a simulated disk, lets the Disk helper enumerate and look it up,
// and then checks the object's values together with the opens, requests, SCSI commands and
// transfers the machine recorded. Identity, capacity and proxy access are driven by tables;
// transfers, verification, presence and notifications have tests of their own. Properties are read
// while the list enumerates, so the simulated disk has to be set up before Disk is called for it.
class NtDiskTest : public ::testing::Test {
 protected:
  // Members are built before this body runs, so the simulated machine exists when CfgMgrLoad is
  // called. The destructor body likewise runs before the members go.
  NtDiskTest() { CfgMgrLoad(); }
  ~NtDiskTest() override { CfgMgrFree(); }
  // The list's disk of a simulated disk, enumerating first.
  clNtDisk* Disk(const clSimDisk* sim) {
    // Each call enumerates again, so requests and opens may be recorded here. Tests that count
    // them take their starting value after this call. The result is null when the list has no such
    // disk.
    list.Enumerate();
    return static_cast<clNtDisk*>(list.FindByName(SimScene::DevicePath(sim).c_str()));
  }
  std::vector<clSimTransfer> TransfersOf(const clSimDisk* sim) {
    std::vector<clSimTransfer> out;
    for (const clSimTransfer& t : scene.machine.transfers) {
      if (t.device == sim->Name()) out.push_back(t);
    }
    return out;
  }
  int Opens(const clSimDisk* sim) {
    int n = 0;
    for (const std::string& name : scene.machine.opens) n += _stricmp(name.c_str(), ("\\\\.\\" + SimScene::DevicePath(sim)).c_str()) == 0;
    return n;
  }
  // The scene is declared before the list and therefore destroyed after it, so disks that close
  // handles on destruction still find the machine.
  SimScene scene;
  clNtDiskList list;
};

// ---- Identity ----

struct IdentityCase {
  const char* what;
  DWORD busType;
  bool ata;
  std::string vendor, product, revision;
  bool removable;
  uint32_t busKind;
  // Whether GetAta gives an object afterwards. It differs from the ata input: the USB case has an
  // ATA drive behind it and still expects none.
  bool keepsAta;
  const char* vendorProduct;
};

// Texts keep their padding. Vendor and product are joined by one space, so the eight characters of
// "ACME    " plus that space put five blanks before "USB DISK". Without a vendor there is no
// leading space, and without both texts the result is null. Bus type 10 shows that an unlisted bus
// gives kBusNone while the texts are still read.
const IdentityCase kIdentityCases[] = {
    {"USB", 7, true, "ACME    ", "USB DISK        ", "1.00", false, kBusUsb, false, "ACME     USB DISK        "},
    {"SCSI with an ATA drive", 1, true, "ATA     ", "ST3250823AS     ", "3.03", false, kBusScsi, true,
     "ATA      ST3250823AS     "},
    {"SCSI", 1, false, "SEAGATE ", "ST373405LW      ", "0003", false, kBusScsi, false, "SEAGATE  ST373405LW      "},
    {"ATA", 3, true, "", "Maxtor 6Y080L0", "YAR41BW0", false, kBusAta, true, "Maxtor 6Y080L0"},
    {"ATAPI", 2, true, "", "ZIP 250", "41.S", true, kBusAta, true, "ZIP 250"},
    {"RAID", 8, false, "Promise ", "1+0 Stripe/RAID10", "1.00", false, kBusRaid, false,
     "Promise  1+0 Stripe/RAID10"},
    {"IEEE 1394", 4, false, "Maxtor  ", "OneTouch        ", "0201", false, kBus1394, false,
     "Maxtor   OneTouch        "},
    {"SAS is not a known bus", 10, false, "HP      ", "DG072A9BB7      ", "HPD0", false, kBusNone, false,
     "HP       DG072A9BB7      "},
    {"card reader without vendor", 7, false, "", "SD Reader", "", true, kBusUsb, false, "SD Reader"},
    {"no texts at all", 7, false, "", "", "", false, kBusUsb, false, nullptr},
};

// WithParamInterface adds only the parameter. TestWithParam would bring a second ::testing::Test
// base beside the one in NtDiskTest.
class NtDiskIdentity : public NtDiskTest, public ::testing::WithParamInterface<IdentityCase> {};

TEST_P(NtDiskIdentity, DescriptorGivesTextsBusAndRemovableFlag) {
  const IdentityCase& c = GetParam();
  clSimDiskProfile profile;
  profile.busType = c.busType;
  profile.ata = c.ata;
  profile.vendor = c.vendor;
  profile.product = c.product;
  profile.revision = c.revision;
  profile.removable = c.removable;
  clSimNode* usb = scene.machine.AddUsbDevice(scene.hub, 0x1234, 0x5678, "X1");
  // Only bus type 7 is hung below the USB device; the other cases have no USB parent.
  clSimDisk* sim = scene.machine.AddDisk(c.busType == 7 ? usb : nullptr, profile);
  clNtDisk* disk = Disk(sim);
  ASSERT_NE(disk, nullptr);
  EXPECT_EQ(disk->BusKind(), c.busKind);
  EXPECT_EQ(disk->IsRemovable(), c.removable);
  EXPECT_EQ(disk->GetAta() != nullptr, c.keepsAta);
  // Null becomes a visible text, because building a std::string from a null pointer is undefined
  // and an empty string must not pass for a missing one.
  auto text = [](const char* t) { return t ? std::string(t) : std::string("(null)"); };
  EXPECT_EQ(text(disk->GetVendor()), c.vendor.empty() ? "(null)" : c.vendor);
  EXPECT_EQ(text(disk->GetProduct()), c.product.empty() ? "(null)" : c.product);
  EXPECT_EQ(text(disk->GetRevision()), c.revision.empty() ? "(null)" : c.revision);
  EXPECT_EQ(text(disk->GetVendorProduct()), text(c.vendorProduct));
  EXPECT_EQ(disk->Number(), static_cast<int32_t>(sim->number));
  EXPECT_EQ(scene.machine.OpenHandles(sim->Name()), 0) << "the handle is closed after initialisation";
}

INSTANTIATE_TEST_SUITE_P(Disks, NtDiskIdentity, ::testing::ValuesIn(kIdentityCases), CaseName<IdentityCase>);

TEST_F(NtDiskTest, AddressNumberAndGeometryComeFromTheirRequests) {
  // The address parts are nearly all different, so values that are mixed up between port, path and
  // target would show.
  scene.internal->portNumber = 2;
  scene.internal->pathId = 1;
  scene.internal->targetId = 5;
  scene.internal->lun = 0;
  scene.internal->sectorsPerTrack = 32;
  scene.internal->cylinders = 1234;
  scene.internal->number = 7;
  clNtDisk* disk = Disk(scene.internal);
  ASSERT_NE(disk->GetScsi(), nullptr);
  EXPECT_EQ(disk->GetScsi()->Owner(), disk);
  EXPECT_EQ(disk->GetScsi()->PortNumber(), 2);
  EXPECT_EQ(disk->GetScsi()->PathId(), 1);
  EXPECT_EQ(disk->GetScsi()->TargetId(), 5);
  EXPECT_EQ(disk->Number(), 7);
  EXPECT_EQ(disk->Cylinders(), 1234u);
  EXPECT_EQ(disk->TracksPerCylinder(), 255u);
  EXPECT_EQ(disk->SectorsPerTrack(), 32u);
  EXPECT_EQ(disk->BytesPerSector(), 512);
  const clSimScsiRecord* capacity = nullptr;
  for (const clSimScsiRecord& r : scene.machine.scsiCommands) {
    // There is no break, so the last READ CAPACITY sent to this disk is the one examined.
    if (r.device == scene.internal->Name() && r.cdb[0] == 0x25) capacity = &r;
  }
  ASSERT_NE(capacity, nullptr);
  EXPECT_EQ(capacity->pathId, 1);
  EXPECT_EQ(capacity->targetId, 5) << "the address read before is sent with the command";

  scene.internal->number = 9;
  disk->UpdateNumber();
  EXPECT_EQ(disk->Number(), 9);
  // The single failure hits the number request, and the value 9 read just before has to survive
  // it.
  scene.internal->faults.failRequests = 1;
  disk->UpdateNumber();
  EXPECT_EQ(disk->Number(), 9) << "a failed request keeps the number";
  EXPECT_EQ(scene.machine.OpenHandles(scene.internal->Name()), 0);
}

TEST_F(NtDiskTest, DiskThatCannotBeOpenedKeepsNothing) {
  scene.machine.SetOpenError(scene.diskB->Name(), ERROR_ACCESS_DENIED);
  // With the proxy installed the same open error would still leave a way to the disk, as the
  // NtDiskProxy cases show.
  scene.machine.Proxy()->installed = false;
  clNtDisk* disk = Disk(scene.diskB);
  ASSERT_NE(disk, nullptr) << "a device that refuses access is present";
  EXPECT_EQ(disk->SectorCount(), 0u);
  EXPECT_EQ(disk->Number(), -1);
  EXPECT_EQ(disk->BusKind(), kBusNone);
  EXPECT_EQ(disk->GetVendor(), nullptr);
  EXPECT_EQ(disk->Cylinders(), 0u);
  // The friendly name is there although the disk was never opened, so it cannot depend on a disk
  // handle.
  EXPECT_STREQ(disk->GetFriendlyName(), "ACME USB DISK USB Device");
  uint8_t sector[512];
  EXPECT_FALSE(disk->ReadDiskSectors(0, sector, 1));
  EXPECT_EQ(ProxyDriverInUse, 0);
}

// ---- Capacity ----

struct CapacityCase {
  const char* what;
  uint64_t sectors;
  uint32_t blockLength;
  bool shortAnswer;
  bool media;
  // 0 stands for an unknown capacity, not for an empty disk.
  uint64_t expected;
};

// READ CAPACITY(10) returns the last address in 32 bits. With 0xFFFFFFFF sectors that is
// 0xFFFFFFFE, and adding one still fits. With 0x100000000 sectors it is 0xFFFFFFFF, the value that
// means too large, so the capacity stays unknown. Block lengths other than 512 are unknown as
// well, since transfers here count in 512-byte sectors.
const CapacityCase kCapacityCases[] = {
    {"250 GB", 488397168, 512, false, true, 488397168},
    {"largest READ CAPACITY(10) can give", 0xFFFFFFFFull, 512, false, true, 0xFFFFFFFFull},
    {"2 TiB answers 0xFFFFFFFF", 0x100000000ull, 512, false, true, 0},
    {"over 2 TiB", 0x100000000ull + 4096, 512, false, true, 0},
    {"4096-byte blocks", 488397168, 4096, false, true, 0},
    {"2048-byte blocks", 488397168, 2048, false, true, 0},
    {"answer of 4 bytes", 488397168, 512, true, true, 0},
    {"no media", 488397168, 512, false, false, 0},
};

class NtDiskCapacity : public NtDiskTest, public ::testing::WithParamInterface<CapacityCase> {};

TEST_P(NtDiskCapacity, SectorCountIsTheLastAddressPlusOneOrUnknown) {
  const CapacityCase& c = GetParam();
  clSimDiskProfile profile;
  profile.sectorCount = c.sectors;
  clSimNode* usb = scene.machine.AddUsbDevice(scene.hub, 0x1234, 0x5678, "C1");
  clSimDisk* sim = scene.machine.AddDisk(usb, profile);
  sim->blockLength = c.blockLength;
  sim->mediaPresent = c.media;
  if (c.shortAnswer) {
    // The full answer has eight bytes. Taken at face value these four would give last address 9
    // and thus 10 sectors; the expected 0 shows that the length of the reply is checked.
    sim->scsiHandlers[0x25] = [](clSimDisk&, const clSimScsiCommand&, clSimScsiReply& r) { r.data = {0, 0, 0, 9}; };
  }
  clNtDisk* disk = Disk(sim);
  ASSERT_NE(disk, nullptr);
  EXPECT_EQ(disk->SectorCount(), c.expected);
  EXPECT_EQ(disk->GetSectorCount(), c.expected);
  const std::vector<clSimTransfer> reads = TransfersOf(sim);
  if (c.expected) {
    ASSERT_EQ(reads.size(), 1u) << "one check read of the last sector";
    EXPECT_FALSE(reads[0].write);
    // For 488397168 sectors the last one is 488397167, so the check read starts at byte
    // 250059349504.
    EXPECT_EQ(reads[0].offset, (c.expected - 1) * 512);
    EXPECT_EQ(reads[0].count, 512u);
    EXPECT_TRUE(reads[0].done);
  } else {
    EXPECT_TRUE(reads.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Disks, NtDiskCapacity, ::testing::ValuesIn(kCapacityCases), CaseName<CapacityCase>);

TEST_F(NtDiskTest, RefreshCapacityReadsARemovableDiskAgainAndLeavesAFixedOne) {
  clSimDiskProfile profile;
  profile.removable = true;
  profile.sectorCount = 1000000;
  clSimDisk* reader = scene.machine.AddDisk(scene.usbB, profile);
  reader->mediaPresent = false;
  clNtDisk* disk = Disk(reader);
  EXPECT_EQ(disk->SectorCount(), 0u);
  EXPECT_EQ(disk->Cylinders(), 0u);

  reader->mediaPresent = true;
  reader->sectorCount = 3906250;  // a 2 GB card
  // 3906250 sectors over 255 heads and 63 sectors per track make 243 full cylinders.
  reader->cylinders = 243;
  disk->RefreshCapacity();
  EXPECT_EQ(disk->SectorCount(), 3906250u);
  EXPECT_EQ(disk->Cylinders(), 243u);
  EXPECT_EQ(scene.machine.OpenHandles(reader->Name()), 0);

  clNtDisk* fixed = Disk(scene.diskA);
  const uint64_t before = fixed->SectorCount();
  // Taken after Disk, whose enumeration may send requests of its own, so that only RefreshCapacity
  // can change the count.
  const size_t requests = scene.machine.requests.size();
  scene.diskA->sectorCount = 5;
  fixed->RefreshCapacity();
  EXPECT_EQ(fixed->SectorCount(), before);
  EXPECT_EQ(scene.machine.requests.size(), requests) << "nothing is asked of a fixed disk";
}

// ---- Transfers ----

TEST_F(NtDiskTest, TransferThatFailsOnceSucceedsOnAFreshHandleWhichStaysOpen) {
  clNtDisk* disk = Disk(scene.diskB);
  std::vector<uint8_t> data(4 * 512);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 13);
  const int opensBefore = Opens(scene.diskB);
  // One failure is enough to use the retry. The first handle must be closed before the second is
  // opened, or two handles would remain below.
  scene.diskB->faults.failWrites = 1;
  ASSERT_TRUE(disk->WriteDiskSectors(1000, data.data(), 4));
  EXPECT_EQ(Opens(scene.diskB) - opensBefore, 2) << "opened, then opened again for the retry";
  EXPECT_EQ(scene.machine.OpenHandles(scene.diskB->Name()), 1) << "the handle stays open";
  std::vector<uint8_t> image(data.size());
  // The image is read directly from the simulated disk, so the check does not rely on the read
  // path under test.
  ASSERT_TRUE(scene.diskB->ReadImage(1000 * 512, image.data(), static_cast<DWORD>(image.size())));
  EXPECT_EQ(image, data);

  scene.diskB->faults.failReads = 1;
  std::vector<uint8_t> back(data.size());
  ASSERT_TRUE(disk->ReadSectors(1000, back.data(), 4));
  EXPECT_EQ(back, data);
  std::vector<clSimTransfer> t = TransfersOf(scene.diskB);
  ASSERT_GE(t.size(), 2u);
  EXPECT_FALSE(t[t.size() - 2].done);
  EXPECT_TRUE(t.back().done);
  EXPECT_EQ(t.back().offset, 1000u * 512);

  // The first fault takes the first attempt and the second takes the retry, which leaves no
  // further attempt.
  scene.diskB->faults.failReads = 2;
  EXPECT_FALSE(disk->ReadDiskSectors(1000, back.data(), 4)) << "one retry only";
  scene.diskB->faults.shortWrites = 2;
  EXPECT_FALSE(disk->WriteDiskSectors(1000, data.data(), 4)) << "a short transfer is a failure";
  disk->CloseHandles();
  EXPECT_EQ(scene.machine.OpenHandles(scene.diskB->Name()), 0);
}

TEST_F(NtDiskTest, VerifyAsksTheDiskWithOneRetryAndSplitsWhatExceeds32Bits) {
  clSimDiskProfile profile;
  profile.sectorCount = 2ull * kMaxTransferSectors + 1000;  // a sparse image of about 8 GiB
  clSimDisk* big = scene.machine.AddDisk(scene.usbB, profile);
  clNtDisk* disk = Disk(big);
  ASSERT_EQ(disk->SectorCount(), profile.sectorCount);
  // Requests before this index belong to the enumeration and are skipped in the loop below.
  const size_t first = scene.machine.requests.size();
  big->faults.failRequests = 1;
  // The length field of a verify request is a 32-bit byte count, so the range is cut. Starting at
  // sector 5, the first piece covers kMaxTransferSectors and the second the remaining 20. The
  // injected failure makes the first piece go out twice, with the same offset, giving three
  // requests.
  ASSERT_TRUE(disk->VerifySectors(5, kMaxTransferSectors + 20));
  std::vector<VERIFY_INFORMATION> sent;
  for (size_t i = first; i < scene.machine.requests.size(); ++i) {
    const clSimRequest& r = scene.machine.requests[i];
    if (r.code != IOCTL_DISK_VERIFY) continue;
    // VERIFY_INFORMATION is an 8-byte offset and a 4-byte length, padded to 16 bytes.
    ASSERT_EQ(r.input.size(), 16u);
    EXPECT_EQ(r.outputSize, 0u);
    VERIFY_INFORMATION v;
    memcpy(&v, r.input.data(), 16);
    sent.push_back(v);
  }
  ASSERT_EQ(sent.size(), 3u) << "the first piece twice, the second once";
  EXPECT_EQ(sent[0].StartingOffset.QuadPart, 5 * 512);
  EXPECT_EQ(sent[0].Length, kMaxTransferSectors * 512u);
  EXPECT_EQ(sent[1].StartingOffset.QuadPart, 5 * 512);
  EXPECT_EQ(sent[2].StartingOffset.QuadPart, (5 + static_cast<int64_t>(kMaxTransferSectors)) * 512);
  EXPECT_EQ(sent[2].Length, 20u * 512);

  // The range starts on the last valid sector, so its second sector lies just outside.
  EXPECT_FALSE(disk->VerifySectors(profile.sectorCount - 1, 2)) << "beyond the end";
  EXPECT_FALSE(VerifyDiskRange(INVALID_HANDLE_VALUE, 0, 1));
}

TEST_F(NtDiskTest, TransferTooLargeForOneRequestIsRefusedUntouched) {
  clNtDisk* disk = Disk(scene.diskB);
  const size_t requests = scene.machine.requests.size(), transfers = scene.machine.transfers.size();
  const size_t opens = scene.machine.opens.size();
  // No buffer of this size can exist in the process; the pointer is never used.
  void* nowhere = reinterpret_cast<void*>(0x10);
  EXPECT_FALSE(disk->ReadDiskSectors(0, nowhere, kMaxTransferSectors + 1));
  // In 32 bits this count times 512 would wrap to 0xFFFFFE00, so the sector count has to be
  // refused before it is turned into bytes.
  EXPECT_FALSE(disk->WriteDiskSectors(0, nowhere, 0xFFFFFFFFu));
  EXPECT_EQ(scene.machine.transfers.size(), transfers);
  EXPECT_EQ(scene.machine.requests.size(), requests);
  EXPECT_EQ(scene.machine.opens.size(), opens);
}

TEST_F(NtDiskTest, ZeroSectorsWritesZerosThroughTheDisk) {
  clNtDisk* disk = Disk(scene.diskB);
  // The disk is filled with a non-zero byte first, so both a missed sector and one zeroed too many
  // are visible.
  std::vector<uint8_t> pattern(200 * 512, 0xA5);
  ASSERT_TRUE(scene.diskB->WriteImage(0, pattern.data(), static_cast<DWORD>(pattern.size())));
  ASSERT_TRUE(disk->ZeroSectors(10, 130, 0));
  std::vector<uint8_t> image(pattern.size());
  ASSERT_TRUE(scene.diskB->ReadImage(0, image.data(), static_cast<DWORD>(image.size())));
  for (size_t i = 0; i < image.size(); ++i) {
    // 130 sectors from sector 10 on end before sector 140; bytes on both sides of that range must
    // keep 0xA5.
    const bool zeroed = i >= 10 * 512 && i < 140 * 512;
    ASSERT_EQ(image[i], zeroed ? 0 : 0xA5) << "byte " << i;
  }
}

// ---- Proxy ----

struct ProxyCase {
  const char* what;
  WORD architecture;
  clSimScsiTransport transport;
};

// The processor architecture selects the layout of the pass-through request: the 32-bit structure
// on Intel, the 64-bit one on AMD64.
const ProxyCase kProxyCases[] = {
    {"32-bit Windows", PROCESSOR_ARCHITECTURE_INTEL, clSimScsiTransport::PassThrough32},
    {"64-bit Windows", PROCESSOR_ARCHITECTURE_AMD64, clSimScsiTransport::PassThrough64},
};

class NtDiskProxy : public NtDiskTest, public ::testing::WithParamInterface<ProxyCase> {};

TEST_P(NtDiskProxy, DiskReachedOnlyThroughTheProxyDriver) {
  // ProxyDriverInUse is global and this test turns it on. The override puts the old value back,
  // which matters to tests that expect 0.
  clScopedOverride<uint8_t> proxyInUse(ProxyDriverInUse, 0);
  scene.machine.processorArchitecture = GetParam().architecture;
  // The architecture is changed first and the cache reset next, both before the enumeration, so
  // that no earlier answer decides the transport.
  ResetWindowsVersionCache();
  scene.machine.SetOpenError(scene.diskA->Name(), ERROR_ACCESS_DENIED);
  clNtDisk* disk = Disk(scene.diskA);
  ASSERT_NE(disk, nullptr);
  EXPECT_EQ(ProxyDriverInUse, 1);
  EXPECT_EQ(disk->SectorCount(), scene.diskA->sectorCount);
  EXPECT_EQ(disk->BusKind(), kBusUsb);
  bool sawCapacity = false;
  for (const clSimScsiRecord& r : scene.machine.scsiCommands) {
    // Commands to the other disks are left out, as those are not limited to the proxy.
    if (r.device != scene.diskA->Name()) continue;
    EXPECT_EQ(r.transport, GetParam().transport);
    sawCapacity = sawCapacity || r.cdb[0] == 0x25;
  }
  EXPECT_TRUE(sawCapacity);
  uint8_t mbr[512];
  ASSERT_TRUE(disk->ReadDiskSectors(0, mbr, 1));
  // Byte 510 holds the first byte of the boot record's 0x55 0xAA signature, so real sector data
  // came through the proxy.
  EXPECT_EQ(mbr[510], 0x55);
  disk->CloseHandles();
}

INSTANTIATE_TEST_SUITE_P(Systems, NtDiskProxy, ::testing::ValuesIn(kProxyCases), CaseName<ProxyCase>);

// ---- Presence and the list ----

TEST_F(NtDiskTest, UnpluggedDiskIsFlaggedRemoved) {
  clNtDisk* disk = Disk(scene.diskA);
  disk->CheckPresence();
  EXPECT_FALSE(disk->IsRemoved());
  scene.machine.Unplug(scene.usbA);
  disk->CheckPresence();
  EXPECT_TRUE(disk->IsRemoved());
}

TEST_F(NtDiskTest, ListFindsEveryDiskOnceAndHoldsItsNotification) {
  list.Enumerate();
  list.Enumerate();
  // The three are disks A and B and the internal one; the second enumeration must not add them
  // again.
  EXPECT_EQ(list.Count(), 3);
  EXPECT_STREQ(list.GetName(), "Disk List");
  TclWinMessage messages;
  ASSERT_TRUE(messages.Open());
  HWND window = messages.GetHandle();
  {
    // The inner block ends the list's life while the window still exists, so the count after it
    // shows that the list gives up its registration when destroyed.
    clNtDiskList own;
    RegisterDiskNotification(&own, window);
    ASSERT_NE(own.Notification(), nullptr);
    RegisterDiskNotification(&own, window);
    EXPECT_EQ(scene.machine.OpenNotifications(), 1) << "registered again, not twice";
  }
  EXPECT_EQ(scene.machine.OpenNotifications(), 0);
  RegisterDiskNotification(nullptr, window);
}

}  // namespace
