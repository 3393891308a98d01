// The format dialog on the simulated machine, shown nowhere: its target regions, the
// partition table before and after a run (every layout the disk received, byte by
// byte), the lock and dismount of a volume, the cancel, the runs that write nothing,
// and the message of every result. The images it writes are checked from Linux by
// dialog_oracles.sh.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/Clsystemapi.h"
#include "common/Msgutil.h"
#include "common/Textutil.h"
#include "device/Cldisk.h"
#include "format/Cldriveformat.h"
#include "format/Cldriveformatverify.h"
#include "format/Drivelayoutfun.h"
#include "format/Frmformat.h"
#include "tests/format/Formatscene.h"
#include "ui/Checkbox.h"
#include "ui/Label.h"
#include "ui/Statictext.h"

namespace {

// Shared by the replacement message box, a plain function that can hold no state of its own, and
// by the tests, which read the texts in the order they were shown. A box without a text is
// recorded as an empty string.
std::vector<std::wstring> shownTexts;
// Returning IDOK lets the dialog go on as after a click on OK, so no test waits for a window.
int WINAPI RecordMessageBox(HWND, LPCWSTR text, LPCWSTR, UINT) {
  shownTexts.push_back(text ? text : L"");
  return IDOK;
}

// Each test gets its own machine and its own dialog. The message languages and the device map have
// to be ready before the dialog is built, and the dialog has to be deleted while the machine still
// exists.
class FormatDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    shownTexts.clear();
    ASSERT_TRUE(CreateMsgLanguages());
    ASSERT_TRUE(scene.Open());
    dialog = new TFormFormat(nullptr);
    ASSERT_TRUE(dialog->CreateButtons());
    dialog->ResetView();
  }
  void TearDown() override {
    delete dialog;
    // Deferred messages are delivered only after the dialog is gone but before the scene closes
    // the device map, so what the run left queued is still handled.
    scene.machine.DeliverDeferred();
  }
  // Calls the click handler directly and returns when the run is over, so a test can look at the
  // disk on its next line. With quick off, the clusters are verified as well.
  void Run(bool quick = true) {
    dialog->CheckQuickFormat->SetChecked(quick);
    dialog->StartClick(nullptr);
  }
  // Looks only at the product disk's volumes, so C: is not found. The result is null for an
  // unknown letter, and the tests use it unchecked: they may ask only for G or H, the scene's
  // default letters.
  clSimVolume* Volume(char letter) {
    for (clSimVolume* v : scene.product.volumes) {
      if (v->letter == letter) return v;
    }
    return nullptr;
  }

  // Members are destroyed in reverse order, so the message box override ends before the simulated
  // machine goes.
  FormatScene scene;
  clScopedOverride<decltype(SystemApi.MessageBoxW)> box{SystemApi.MessageBoxW, &RecordMessageBox};
  TFormFormat* dialog = nullptr;
};

}  // namespace

namespace {

// Expected texts come from the same message table the dialog uses, so the comparisons hold
// whatever the language.
const wchar_t* Text(int id) { return GetMsg(id); }

TEST_F(FormatDialog, WholeDiskBecomesOneActiveFat32PartitionFromSector63) {
  const uint64_t sectors = scene.product.disk->SectorCount();
  ASSERT_TRUE(dialog->PrepareForDisk(scene.ProductDisk()));
  ASSERT_TRUE(dialog->StartEnabled());
  EXPECT_EQ(dialog->RegionStart(), 63u);
  EXPECT_EQ(dialog->RegionCount(), sectors - 63);
  EXPECT_EQ(dialog->STextCapcity->Caption(), ByteSizeText((sectors - 63) * 512));
  Run();
  ASSERT_EQ(shownTexts, std::vector<std::wstring>{Text(20111)}) << "Format Complete !";

  // Read from the disk image, not from the dialog, so this is what another PC would see. In a
  // 16-byte entry, byte 0 is the active flag, byte 4 the type, bytes 8 to 11 the start and bytes
  // 12 to 15 the count.
  const auto entries = scene.MbrEntries();
  EXPECT_EQ(entries[0][0], 0x80) << "active";
  EXPECT_EQ(entries[0][4], 0x0C);
  EXPECT_EQ(FormatScene::Lba(entries[0]), 63u);
  EXPECT_EQ(FormatScene::Count(entries[0]), sectors - 63);
  for (int i = 1; i < 4; ++i) EXPECT_EQ(entries[i], std::vector<uint8_t>(16, 0)) << "entry " << i;
  uint8_t boot[512];
  scene.product.disk->ReadImage(63 * 512, boot, 512);
  // A FAT32 boot sector carries its file system name at offset 82.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(boot) + 82, 8), "FAT32   ");

  // First the four primary entries emptied, then the new partition alone.
  const auto& writes = scene.product.disk->layoutWrites;
  ASSERT_EQ(writes.size(), 2u);
  for (const auto& w : writes) {
    EXPECT_EQ(LayoutOf(w)->PartitionCount, 4u);
    EXPECT_EQ(w.size(), DriveLayoutBytes(4));
  }
  for (int i = 0; i < 4; ++i) {
    const PARTITION_INFORMATION& p = LayoutOf(writes[0])->PartitionEntry[i];
    EXPECT_EQ(p.PartitionLength.QuadPart, 0);
    EXPECT_EQ(p.PartitionType, 0);
    // The driver writes an entry back to the disk only when this flag is set, so an emptied entry
    // without it would leave the old partition in the table.
    EXPECT_TRUE(p.RewritePartition);
  }
  const PARTITION_INFORMATION& made = LayoutOf(writes[1])->PartitionEntry[0];
  EXPECT_EQ(made.StartingOffset.QuadPart, 63 * 512);
  EXPECT_EQ(made.HiddenSectors, 63u);
  EXPECT_EQ(made.PartitionNumber, 1u);
  EXPECT_TRUE(made.BootIndicator);
  EXPECT_TRUE(made.RecognizedPartition);

  // G: and H: went; the new partition came back under the letter of the one at 63.
  scene.Settle();
  EXPECT_NE(scene.Drive('G'), nullptr);
  EXPECT_EQ(scene.Drive('H'), nullptr);
  EXPECT_EQ(scene.Drive('G')->PartitionLength(), sectors - 63);
  EXPECT_EQ(scene.machine.TotalOpenHandles(), 0);
}

TEST_F(FormatDialog, DriveFormatClearsItsEntryThenWritesItBackLeavingTheOthers) {
  clSimVolume* h = Volume('H');
  bool lockedAtFirstWrite = false;
  // -1 means that no layout request has been seen yet. It makes the hook record the state at the
  // first request only, the one that clears the entry, and not at the later one that restores it.
  int dismountsAtFirstWrite = -1;
  scene.product.disk->duringRequest = [&](DWORD code) {
    if (code == IOCTL_DISK_SET_DRIVE_LAYOUT && dismountsAtFirstWrite < 0) {
      lockedAtFirstWrite = h->Locked();
      dismountsAtFirstWrite = h->dismounts;
    }
  };
  ASSERT_TRUE(dialog->PrepareForDrive(scene.Drive('H')));
  ASSERT_TRUE(dialog->StartEnabled());
  EXPECT_EQ(dialog->PartitionIndex(), 1);
  EXPECT_EQ(scene.machine.OpenHandles(h->Name()), 0) << "the drive's own handle is closed";
  // Copied before the run, because the writes are compared with the table as it was read. The copy
  // covers the header and four entries.
  const std::vector<uint8_t> before(reinterpret_cast<const uint8_t*>(dialog->Layout()),
                                    reinterpret_cast<const uint8_t*>(dialog->Layout()) + DriveLayoutBytes(4));
  Run();
  EXPECT_EQ(shownTexts, std::vector<std::wstring>{Text(20111)});
  EXPECT_TRUE(lockedAtFirstWrite) << "the volume was locked before its entry was cleared";
  EXPECT_EQ(dismountsAtFirstWrite, 1);
  EXPECT_FALSE(h->Locked()) << "the lock ends with the run";

  const auto& writes = scene.product.disk->layoutWrites;
  ASSERT_EQ(writes.size(), 2u);
  // The size of one entry, taken as the difference between a layout with one entry and a layout
  // with none.
  const size_t entry = DriveLayoutBytes(1) - DriveLayoutBytes(0);
  for (int w = 0; w < 2; ++w) {
    // The sizes must match before the ranges are compared. DriveLayoutBytes(1) is where entry 1
    // begins and DriveLayoutBytes(2) where it ends, so the two ranges leave out only the entry of
    // H:.
    ASSERT_EQ(writes[w].size(), before.size());
    // The header and every other entry byte for byte as read.
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + DriveLayoutBytes(1), writes[w].begin()));
    EXPECT_TRUE(std::equal(before.begin() + DriveLayoutBytes(2), before.end(), writes[w].begin() + DriveLayoutBytes(2)));
  }
  const PARTITION_INFORMATION cleared = LayoutOf(writes[0])->PartitionEntry[1];
  PARTITION_INFORMATION empty = {};
  empty.RewritePartition = TRUE;
  EXPECT_EQ(memcmp(&cleared, &empty, entry), 0) << "the interim entry: empty, to be rewritten";
  const PARTITION_INFORMATION& back = LayoutOf(writes[1])->PartitionEntry[1];
  EXPECT_EQ(back.StartingOffset.QuadPart, h->startSector * 512);
  EXPECT_EQ(back.PartitionLength.QuadPart, static_cast<LONGLONG>(h->sectorCount * 512));
  EXPECT_EQ(back.PartitionType, 0x0C);
  EXPECT_TRUE(back.RewritePartition);

  const auto entries = scene.MbrEntries();
  EXPECT_EQ(FormatScene::Lba(entries[1]), h->startSector);
  EXPECT_EQ(entries[1][4], 0x0C);
  uint8_t boot[512];
  scene.product.disk->ReadImage(h->startSector * 512, boot, 512);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(boot) + 82, 8), "FAT32   ");
  scene.Settle();
  EXPECT_NE(scene.Drive('H'), nullptr) << "H: is back after its partition came back";
  EXPECT_EQ(scene.machine.TotalOpenHandles(), 0);
}

TEST_F(FormatDialog, CancelDuringTheZeroingShowsNothingAndPutsTheEntryBack) {
  clSimVolume* g = Volume('G');
  ASSERT_TRUE(dialog->PrepareForDrive(scene.Drive('G')));
  // Cancel as soon as the run starts: the first progress notification hands it over.
  dialog->OnRunningChanged = TNotifyEvent(dialog, &TFormFormat::CloseClick);
  Run();
  EXPECT_TRUE(shownTexts.empty()) << "a cancel is not reported";
  EXPECT_EQ(dialog->LastMessage(), 0);
  const auto entries = scene.MbrEntries();
  EXPECT_EQ(FormatScene::Lba(entries[0]), g->startSector);
  EXPECT_EQ(FormatScene::Count(entries[0]), g->sectorCount);
  // The type follows the format that was begun, unlike after a run that wrote nothing, where the
  // entry gets back the type it had.
  EXPECT_EQ(entries[0][4], 0x0C) << "the region was written: it is typed for what was begun";
  uint8_t boot[512], zero[512] = {};
  scene.product.disk->ReadImage(g->startSector * 512, boot, 512);
  EXPECT_EQ(memcmp(boot, zero, 512), 0) << "no boot sector over half-written tables";
  EXPECT_FALSE(dialog->Running());
}

TEST_F(FormatDialog, ARunThatWroteNothingPutsTheOriginalEntryBack) {
  clSimVolume* g = Volume('G');
  // The volume was NTFS; the first write of the format (its boot sector) fails.
  uint8_t mbr[512];
  scene.product.disk->ReadImage(0, mbr, 512);
  // Offset 446 is the first table entry, the one of G:, and its byte 4 is the type. The change
  // must be on the disk before PrepareForDrive, which takes the original entry from there.
  mbr[446 + 4] = 0x07;
  scene.product.disk->WriteImage(0, mbr, 512);
  scene.product.disk->badSectors.writes.insert(g->startSector);
  ASSERT_TRUE(dialog->PrepareForDrive(scene.Drive('G')));
  Run();
  EXPECT_EQ(shownTexts, std::vector<std::wstring>{Text(20113)}) << "Write HD Fail !";
  const auto entries = scene.MbrEntries();
  EXPECT_EQ(entries[0][4], 0x07) << "the type it had";
  EXPECT_EQ(FormatScene::Lba(entries[0]), g->startSector);
  const auto& writes = scene.product.disk->layoutWrites;
  // Even a run whose first sector write fails sends two layouts, one to clear the entry and one to
  // put it back.
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(LayoutOf(writes[1])->PartitionEntry[0].PartitionType, 0x07);
}

TEST_F(FormatDialog, AnEntryThatCannotBeClearedStartsNoFormat) {
  ASSERT_TRUE(dialog->PrepareForDrive(scene.Drive('G')));
  const auto before = scene.MbrEntries();
  scene.product.disk->failLayoutWrites = 1;
  // Transfers made before the run are already in the log, so the loop below starts behind them.
  const size_t transfers = scene.machine.transfers.size();
  Run();
  EXPECT_EQ(shownTexts, std::vector<std::wstring>{Text(20113)});
  for (size_t i = transfers; i < scene.machine.transfers.size(); ++i) {
    EXPECT_FALSE(scene.machine.transfers[i].write) << "no sector written at " << scene.machine.transfers[i].offset;
  }
  EXPECT_EQ(scene.MbrEntries(), before);
  // The refused request is not logged here, so an empty list also shows that no second layout was
  // sent after it.
  EXPECT_TRUE(scene.product.disk->layoutWrites.empty());
}

TEST_F(FormatDialog, AVolumeMatchingNoEntryCannotBeFormatted) {
  // Only the simulated volume moves. The MBR keeps the old start, so no entry matches and the
  // index stays -1.
  Volume('H')->startSector += 8;  // its extent no longer starts where its entry does
  ASSERT_TRUE(dialog->PrepareForDrive(scene.Drive('H')));
  EXPECT_FALSE(dialog->StartEnabled());
  EXPECT_EQ(dialog->PartitionIndex(), -1);
  EXPECT_EQ(scene.machine.TotalOpenHandles(), 0);
}

TEST_F(FormatDialog, AWholeDiskWithoutAReadableTableCannotBeFormatted) {
  // The disk answers its layout request, the first request of the showing, with an error.
  clDisk* disk = scene.ProductDisk();
  scene.product.disk->faults.failRequests = 1;
  const size_t requests = scene.machine.requests.size();
  ASSERT_TRUE(dialog->PrepareForDisk(disk));
  // Guards the index on the next line, which would be out of range if the showing had sent no
  // request.
  ASSERT_GT(scene.machine.requests.size(), requests);
  EXPECT_EQ(scene.machine.requests[requests].code, static_cast<DWORD>(IOCTL_DISK_GET_DRIVE_LAYOUT));
  EXPECT_FALSE(dialog->StartEnabled());
}

TEST_F(FormatDialog, AWholeDiskWithAnExtendedPartitionSendsFourEntries) {
  // H: becomes a logical drive: the MBR's second entry is an extended partition holding
  // one EBR with H:'s partition.
  clSimVolume* h = Volume('H');
  uint8_t mbr[512], ebr[512] = {};
  scene.product.disk->ReadImage(0, mbr, 512);
  // The EBR takes the place 63 sectors before H:, so the extended partition starts 63 sectors
  // earlier and is 63 longer, and H: itself does not move.
  const uint32_t extStart = static_cast<uint32_t>(h->startSector - 63), extCount = static_cast<uint32_t>(h->sectorCount + 63);
  mbr[446 + 16 + 4] = 0x0F;
  memcpy(mbr + 446 + 16 + 8, &extStart, 4);
  memcpy(mbr + 446 + 16 + 12, &extCount, 4);
  // The start in an EBR counts from the EBR itself: extStart + 63 is the volume's old start
  // sector.
  const uint32_t rel = 63, cnt = static_cast<uint32_t>(h->sectorCount);
  ebr[446 + 4] = 0x0C;
  memcpy(ebr + 446 + 8, &rel, 4);
  memcpy(ebr + 446 + 12, &cnt, 4);
  ebr[510] = 0x55;
  ebr[511] = 0xAA;
  scene.product.disk->WriteImage(0, mbr, 512);
  scene.product.disk->WriteImage(uint64_t(extStart) * 512, ebr, 512);

  ASSERT_TRUE(dialog->PrepareForDisk(scene.ProductDisk()));
  // Four entries from the MBR and four from the EBR. A whole-disk run must cut this down to the
  // four primary ones.
  EXPECT_EQ(dialog->Layout()->PartitionCount, 8u);
  Run();
  EXPECT_EQ(shownTexts, std::vector<std::wstring>{Text(20111)});
  for (const auto& w : scene.product.disk->layoutWrites) {
    EXPECT_EQ(LayoutOf(w)->PartitionCount, 4u) << "the request covers exactly the entries it says";
  }
  const auto entries = scene.MbrEntries();
  EXPECT_EQ(entries[0][4], 0x0C);
  EXPECT_EQ(entries[1], std::vector<uint8_t>(16, 0)) << "the extended partition is gone";
}

TEST_F(FormatDialog, AVerifyThatMeetsABadClusterCountsItAsBadSpace) {
  clSimVolume* g = Volume('G');
  ASSERT_TRUE(dialog->PrepareForDrive(scene.Drive('G')));
  clDriveFormatVerify* engine = dialog->Engine();
  ASSERT_EQ(engine->PrepareDriveFormat(), 0);  // the sizes, to place the bad sector
  // ClusterToSector counts from the start of the region, so the volume's start is added to get a
  // disk sector. In a region of 1,000,000 sectors, cluster 2 is at 1984 with 8 sectors each, which
  // puts cluster 10 at 1984 + 8 * 8 = 2048.
  const uint64_t bad = g->startSector + engine->ClusterToSector(10);
  scene.product.disk->badSectors.verifies.insert(bad);
  // Cancelled soon after the bad cluster, to keep the test short; each verify takes
  // 100 ms of the machine's clock, so the display refreshes every ten clusters.
  int verifies = 0;
  scene.product.disk->duringRequest = [&](DWORD code) {
    if (code != IOCTL_DISK_VERIFY) return;
    scene.machine.AdvanceClock(100);
    if (++verifies == 20) dialog->CloseClick(nullptr);
  };
  Run(false);
  EXPECT_TRUE(shownTexts.empty());
  // Verifying starts at cluster 3, so at one request per cluster the 20th is cluster 22. A refresh
  // every ten clusters then notices the cancel well before 40.
  EXPECT_LT(engine->CurrentVerifyCluster(), 40u) << "the cancel came through the progress display";
  EXPECT_TRUE(dialog->LblCluster->Visible());
  EXPECT_EQ(dialog->STextBad->Caption(), ByteSizeText(uint64_t(engine->SectorsPerCluster()) * 512));
  EXPECT_EQ(engine->BadSectors(), engine->SectorsPerCluster());
  uint8_t fat[512];
  // The bad mark has to be in both FATs, the second of which follows directly after the first.
  for (uint64_t fatStart : {uint64_t(engine->ReservedSectors()), uint64_t(engine->ReservedSectors()) + engine->FatSectors()}) {
    scene.product.disk->ReadImage((g->startSector + fatStart) * 512, fat, 512);
    uint32_t entry;
    // FAT32 entries have 4 bytes, so cluster 10 is at byte 40 of the FAT's first sector.
    memcpy(&entry, fat + 10 * 4, 4);
    EXPECT_EQ(entry, kFat32BadCluster);
  }
}

// ---- Tables ----

TEST(FormatMessages, EveryResultHasItsMessage) {
  const struct {
    int result, message;
  } cases[] = {{0, 0},         {3001, 20030}, {3002, 20031}, {3003, 20112}, {3004, 20112},
               {3005, 20113}, {3006, 20005}, {3007, 20030}, {5, 20030},     {-1, 20030}};
  for (const auto& c : cases) EXPECT_EQ(FormatErrorToMessageId(c.result), c.message) << c.result;
}

TEST(FormatPartitionType, FollowsKindSizeAndChsReach) {
  // The first sector beyond CHS reach, 16,450,560. A region of 65,535 sectors from chs - 65535
  // ends on the last reachable sector and stays 0x04. One sector later it ends on chs itself and
  // becomes 0x0E.
  const uint64_t chs = 1024ull * 255 * 63;
  const struct {
    uint8_t kind;
    uint64_t start, count;
    uint32_t heads, spt;
    uint8_t type;
  } cases[] = {
      {kFormatKindFat32, 63, 1000000, 255, 63, 0x0C},
      {kFormatKindFat32, 63, 5000000000ull, 255, 63, 0x0C},
      {kFormatKindFat16, 63, 65535, 255, 63, 0x04},
      {kFormatKindFat16, 63, 65536, 255, 63, 0x06},  // FAT16 with a 32-bit sector count
      {kFormatKindFat16, chs - 65535, 65535, 255, 63, 0x04},
      {kFormatKindFat16, chs - 65534, 65535, 255, 63, 0x0E},
      {kFormatKindFat16, 1024ull * 16 * 63, 100, 16, 63, 0x0E},  // beyond a small geometry's reach
      {kFormatKindFat16, chs - 100, 100, 0, 0, 0x04},               // no geometry: 255 and 63
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormattedPartitionType(c.kind, c.start, c.count, c.heads, c.spt), c.type) << c.start << "+" << c.count;
  }
}

// Below 1024 the bytes are shown plain, above it with two rounded decimals: 33,553,920 bytes are
// 31.9995M and show as 32.00M. The cluster total of 4294967295 must not turn negative.
TEST(FormatTexts, ByteSizesAndTheVerifyLine) {
  const struct {
    uint64_t bytes;
    const wchar_t* text;
  } cases[] = {{0, L"0"},          {1023, L"1023"},          {1024, L"1.00K"},         {33553920, L"32.00M"},
               {1073741824, L"1.00G"}, {510980096, L"487.31M"}, {68719476736ull, L"64.00G"}};
  for (const auto& c : cases) EXPECT_STREQ(ByteSizeText(c.bytes), c.text) << c.bytes;
  EXPECT_STREQ(WFormatStrIntInt(L"%s %lu / %lu", L"Verify Cluster", 3, 4294967295u),
               L"Verify Cluster 3 / 4294967295");
}

}  // namespace

namespace {

// The whole disk's region starts at 63 and must leave at least one sector.
TEST(FormatWholeDiskSize, NeedsMoreThan63Sectors) {
  // This test has no fixture, so it loads the messages and replaces the message box itself.
  CreateMsgLanguages();
  clScopedOverride<decltype(SystemApi.MessageBoxW)> box{SystemApi.MessageBoxW, &RecordMessageBox};
  for (uint64_t sectors : {63ull, 64ull}) {
    clSimDiskProfile profile;
    profile.sectorCount = sectors;
    // Without letters the disk has no volumes, and ProductDisk() goes through the first volume.
    // The disk is therefore looked up in the device map by its USB bus, which the internal disk
    // does not have.
    FormatScene scene("", profile);
    ASSERT_TRUE(scene.Open());
    clDisk* disk = nullptr;
    for (clDevice* d = FirstMapDevice(DiskDriveMap()->Tree(), kKindDisk); d; d = d->Next()) {
      if (static_cast<clDisk*>(d)->BusKind() == kBusUsb) disk = static_cast<clDisk*>(d);
    }
    ASSERT_NE(disk, nullptr);
    ASSERT_EQ(disk->GetSectorCount(), sectors);
    TFormFormat dialog(nullptr);
    ASSERT_TRUE(dialog.CreateButtons());
    ASSERT_TRUE(dialog.PrepareForDisk(disk));
    // With 63 sectors the dialog still prepares, but shows an empty region and a disabled start.
    // With 64 the region is a single sector and the start is enabled, although the formatter would
    // refuse that size.
    EXPECT_EQ(dialog.StartEnabled(), sectors > 63) << sectors;
    EXPECT_EQ(dialog.RegionCount(), sectors > 63 ? sectors - 63 : 0);
  }
}

}  // namespace
