// The drive list against the simulated machine: letter masks, enumeration, the system
// drive, drive types that change, floppy and network letters, media, names, and the
// volume interfaces matched to their drives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Clsystemapi.h"
#include "common/Memutil.h"
#include "device/Cfgmgrfun.h"
#include "device/Clntdisk.h"
#include "device/Clntdisklist.h"
#include "device/Clntdrive.h"
#include "device/Clntdrivelist.h"
#include "device/Clw98drivelist.h"
#include "device/Devicefun.h"
#include "tests/device/Simscene.h"
#include "tests/device/Testcasename.h"

namespace {

// The members are destroyed in reverse order, so the list goes while the simulated machine still
// stands, and the override of ProxyDriverInUse goes last. The constructor body runs after the
// members are built and the destructor body before they are destroyed, so the list itself is built
// before CfgMgrLoad and destroyed after CfgMgrFree.
class DriveListTest : public ::testing::Test {
 protected:
  DriveListTest() { CfgMgrLoad(); }
  ~DriveListTest() override { CfgMgrFree(); }

  // Null when the letter has no present drive; a removed drive of that letter is not returned. The
  // static cast relies on the list holding clNtDrive objects.
  clNtDrive* Drive(char letter) { return static_cast<clNtDrive*>(drives.FindByLetter(letter)); }
  // Every name CreateFileA was asked for that is the letter's device.
  int OpensOf(char letter) {
    int n = 0;
    const std::string device = std::string("\\\\.\\") + letter + ":";
    // The comparison yields a bool that adds 0 or 1. It ignores case and covers the whole name, so
    // a longer name that merely begins with the letter's device is not counted.
    for (const std::string& name : scene.machine.opens) n += _stricmp(name.c_str(), device.c_str()) == 0;
    return n;
  }
  // The letters of the list's present drives, and of its removed ones.
  std::string Letters(bool removed) {
    std::string out;
    // The letters come out in list order, unsorted, so the strings the tests expect also fix the
    // order of the drives. Removed drives stay listed until they are deleted, which is why one
    // walk can answer for both kinds.
    for (clDrive* d = drives.First(); d; d = static_cast<clDrive*>(d->Next())) {
      if (d->IsRemoved() == removed) out += d->Letter();
    }
    return out;
  }

  // Starting from 0 lets a test tell by the value at its end whether the proxy was put to use.
  clScopedOverride<uint8_t> proxyInUse{ProxyDriverInUse, 0};
  SimScene scene;
  clNtDriveList drives;
};

// ---- Letter masks ----

struct MaskCase {
  const char* what;
  uint32_t first, second;  // the masks given one after the other
  const char* present;     // letters of present drives after the second
  const char* removed;     // letters of removed drives after the second
  // Counts new objects only: a drive whose letter goes keeps its object, flagged removed, so a row
  // where letters only vanish expects 0.
  int added;               // drive objects the second mask made
  bool changed;            // the list changed by the second mask
};

// Bit 0 stands for A and bit 25 for Z, so 13 = 1 + 4 + 8 is A, C and D. The first row starts from
// 26 drives and leaves 3 present and 23 removed. In the last row 0xFC000004 has bits 26 to 31 set
// besides bit 2, and only bit 2, the letter C, may make a drive.
const MaskCase kMaskCases[] = {
    {"13 after every letter", kAllLettersMask, 13, "ACD", "BEFGHIJKLMNOPQRSTUVWXYZ", 0, true},
    {"13 on an empty list", 0, 13, "ACD", "", 3, true},
    {"every letter gone", 13, 0, "", "ACD", 0, true},
    {"the same mask again", 13, 13, "ACD", "", 0, false},
    {"Z comes, A goes", 1, 1u << 25, "Z", "A", 1, true},
    {"bits above Z are no letters", 0, 0xFC000004u, "C", "", 1, true},
};

class DriveListMasks : public DriveListTest, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(DriveListMasks, SyncMaskAddsTheSetLettersAndRemovesTheClearOnes) {
  const MaskCase& c = GetParam();
  drives.SyncMask(c.first);
  // The first mask may have set the flag already; clearing it makes the later check speak of the
  // second mask alone.
  drives.SetChanged(false);
  const int before = drives.Count();
  drives.SyncMask(c.second);
  EXPECT_EQ(Letters(false), c.present);
  EXPECT_EQ(Letters(true), c.removed);
  // Count includes removed drives. When Z comes and A goes it rises from 1 to 2, although only one
  // drive is present.
  EXPECT_EQ(drives.Count() - before, c.added);
  EXPECT_EQ(drives.IsChanged(), c.changed);
  // No row's second mask has bit 1. In the first row B: is still listed as removed, so this also
  // shows that a lookup by letter passes over removed drives.
  EXPECT_EQ(drives.FindByLetter('B'), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Masks, DriveListMasks, ::testing::ValuesIn(kMaskCases), CaseName<MaskCase>);

TEST_F(DriveListTest, MaskOperationsTouchTheSetLettersOnly) {
  drives.SyncMask((1u << 2) | (1u << 6));  // C: and G:
  clDrive* c = drives.FindByLetter('C');
  clDrive* g = drives.FindByLetter('G');
  ASSERT_TRUE(c && g);
  // Bit 6 is G: alone, so C: must keep both its medium and its size.
  drives.MediaRemovedMask(1u << 6);
  EXPECT_FALSE(g->IsMediaPresent());
  EXPECT_EQ(g->Size(), 0u);
  EXPECT_TRUE(c->IsMediaPresent());
  EXPECT_NE(c->Size(), 0u);
  drives.MediaArrivedMask((1u << 6) | (1u << 9));  // J: has no drive
  EXPECT_TRUE(g->IsMediaPresent());
  drives.SetChanged(false);
  // The flag was cleared just before, so the change seen below comes from this call. Bit 9 again
  // names a letter without a drive.
  drives.RemoveMask((1u << 6) | (1u << 9));
  EXPECT_TRUE(g->IsRemoved());
  EXPECT_FALSE(c->IsRemoved());
  EXPECT_TRUE(drives.IsChanged());
  // The old object is only flagged removed and no longer holds the letter, which is what lets the
  // list make a second object for G:.
  drives.AddMask(1u << 6);
  EXPECT_NE(drives.FindByLetter('G'), g) << "a letter that comes back is a new drive";
  // Null has two meanings here: the character is no drive letter, or, as in the next check, no new
  // drive was needed.
  EXPECT_EQ(drives.AddLetter('1'), nullptr);
  EXPECT_EQ(drives.AddLetter('c'), nullptr) << "C: is listed and keeps its type";
}

// ---- Enumeration and the system drive ----

TEST_F(DriveListTest, EnumerateFollowsGetLogicalDrives) {
  clSimLetter floppy;
  floppy.ntDeviceName = "\\Device\\Floppy0";
  scene.machine.AddLetter('A', floppy);
  scene.machine.AddCdrom('D');
  drives.Enumerate();
  EXPECT_EQ(Letters(false), "ACDG");
  // A, C and D make 13 and G adds 1 << 6 = 64, so the mask is 77. Unplugging the disk behind G:
  // takes the 64 away again.
  EXPECT_EQ(drives.LastLetterMask(), 13u | (1u << 6));
  scene.machine.Unplug(scene.usbA);
  drives.Enumerate();
  EXPECT_EQ(drives.LastLetterMask(), 13u);
  EXPECT_EQ(Letters(false), "ACD");
  EXPECT_EQ(Letters(true), "G");
  EXPECT_STREQ(drives.GetName(), "Drive List");
  EXPECT_EQ(drives.Kind(), kKindDrive);
}

TEST_F(DriveListTest, SystemDriveIsTheDriveOfTheWindowsFolderWhileItIsThere) {
  // The lower-case letter checks that the list reports it in upper case. The test builds its own
  // list after this line because the fixture's was constructed before the folder changed.
  scene.machine.windowsFolder = "g:\\WINNT";
  clNtDriveList list;
  EXPECT_EQ(list.SystemDriveLetter(), 'G');
  // The letter is known before any enumeration, but the drive is not: SystemDrive needs a present
  // drive object of that letter.
  EXPECT_EQ(list.SystemDrive(), nullptr);
  list.Enumerate();
  ASSERT_NE(list.SystemDrive(), nullptr);
  EXPECT_EQ(list.SystemDrive(), list.FindByLetter('G'));

  scene.machine.Unplug(scene.usbA);
  list.Enumerate();
  EXPECT_EQ(list.SystemDrive(), nullptr) << "its letter went";
  scene.machine.Plug(scene.usbA);
  list.Enumerate();
  auto* drive = static_cast<clNtDrive*>(list.SystemDrive());
  ASSERT_NE(drive, nullptr);

  // The drive goes with its disk and the map deletes it: the list must not keep it.
  clNtDiskList disks;
  disks.Enumerate();
  clDevice* disk = disks.FindByName(SimScene::DevicePath(scene.diskA).c_str());
  ASSERT_TRUE(drive->AttachToParent(disk));
  // Detaching from its own parent flags the drive removed but does not delete it; that is left to
  // the Delete call. After Delete the pointer must not be used, so the last check asks the list
  // only.
  EXPECT_TRUE(drive->DetachFromParent(disk));
  EXPECT_TRUE(drive->IsRemoved());
  list.Delete(drive);
  EXPECT_EQ(list.SystemDrive(), nullptr);
}

TEST_F(DriveListTest, DriveWhoseTypeChangedIsListedAgainAsANewDrive) {
  // The letter E: as the machine has it now, and the list's drive of it after enumerating.
  auto listAs = [&](UINT type, const char* target) {
    clSimLetter slot;
    slot.driveType = type;
    slot.ntDeviceName = target;
    scene.machine.AddLetter('E', slot);
    drives.Enumerate();
    return static_cast<clWinDrive*>(drives.FindByLetter('E'));
  };
  clWinDrive* removable = listAs(DRIVE_REMOVABLE, "\\Device\\Harddisk4\\DP(1)0-0+9");
  ASSERT_NE(removable, nullptr);
  EXPECT_EQ(removable->GetDriveType(), kDriveRemovable);
  // The slot was replaced by one of the same type before this enumeration, so the list must keep
  // the object it has instead of making another.
  EXPECT_EQ(listAs(DRIVE_REMOVABLE, "\\Device\\Harddisk4\\DP(1)0-0+9"), removable) << "same type: the same drive";

  clWinDrive* cdrom = listAs(DRIVE_CDROM, "\\Device\\CdRom1");
  ASSERT_NE(cdrom, nullptr);
  EXPECT_NE(cdrom, removable);
  // The old object outlives the change of type, so its pointer can still be asked. The lookup by
  // letter gives the new one because it skips removed drives.
  EXPECT_TRUE(removable->IsRemoved());
  EXPECT_EQ(cdrom->GetDriveType(), kDriveCdrom);
  EXPECT_STREQ(cdrom->DosTarget(), "\\Device\\CdRom1");
}

// ---- Letters that are never opened ----

TEST_F(DriveListTest, FloppyGetsItsTypeButIsNeverOpened) {
  clSimLetter floppy;
  floppy.ntDeviceName = "\\Device\\Floppy0";
  // The slot has a medium and a size, so the zero sizes expected below mean that the drive was not
  // asked, not that it was empty.
  floppy.mediaPresent = true;
  floppy.totalBytes = 1474560;
  scene.machine.AddLetter('A', floppy);
  scene.machine.AddLetter('B', floppy);
  drives.Enumerate();
  for (char letter : {'A', 'B'}) {
    SCOPED_TRACE(letter);
    clNtDrive* drive = Drive(letter);
    ASSERT_NE(drive, nullptr);
    EXPECT_EQ(drive->GetDriveType(), kDriveRemovable);
    EXPECT_STREQ(drive->DosTarget(), "\\Device\\Floppy0");
    EXPECT_EQ(drive->Size(), 0u);
    EXPECT_EQ(drive->PartitionLength(), 0u);
    // Disk and CD-ROM numbers start at 0, so "none" has to be -1.
    EXPECT_EQ(drive->GetDiskNumber(), -1);
    EXPECT_EQ(drive->GetCdromNumber(), -1);
    EXPECT_EQ(drive->GetPartitionNumber(), 0u);
    EXPECT_EQ(drive->GetDisk(), nullptr);
    // The type check is called directly too, before the opens are counted, so that an open made by
    // it would show.
    drive->CheckDriveType();
    EXPECT_FALSE(drive->IsRemoved());
    EXPECT_EQ(OpensOf(letter), 0);
  }
}

TEST_F(DriveListTest, NetworkShareIsNeverOpenedNorTriedThroughTheProxy) {
  clSimLetter share;
  share.driveType = DRIVE_REMOTE;
  share.ntDeviceName = "\\Device\\LanmanRedirector\\;Z:000000000000a1b2\\server\\backup";
  share.mediaPresent = true;
  // This is 1 TiB. Cut to 32 bits it would become 0, so the size check also covers the upper half
  // of the value.
  share.totalBytes = 1ull << 40;
  share.freeBytes = 5;
  scene.machine.AddLetter('Z', share);
  clNtDiskList disks;
  disks.Enumerate();
  drives.Enumerate();
  clNtDrive* drive = Drive('Z');
  ASSERT_NE(drive, nullptr);
  EXPECT_EQ(drive->GetDriveType(), kDriveRemote);
  // Each disk is offered in turn and must be refused. The opens are counted afterwards, so an
  // attempt to identify the share by opening it would show.
  for (clDevice* disk = disks.First(); disk; disk = disk->Next()) EXPECT_FALSE(drive->AttachToParent(disk));
  EXPECT_EQ(drive->GetDiskNumber(), -1);
  EXPECT_EQ(drive->GetCdromNumber(), -1);
  // Both sizes still arrive although the letter's device is never opened, so they have to come
  // from a query that needs no such handle.
  EXPECT_EQ(drive->GetFreeBytes(), 5u);
  EXPECT_EQ(drive->Size(), 1ull << 40);
  EXPECT_EQ(OpensOf('Z'), 0);
  EXPECT_TRUE(scene.machine.Proxy()->attachNames.empty());
  EXPECT_EQ(ProxyDriverInUse, 0);
}

// ---- Media and sizes ----

TEST_F(DriveListTest, FreeBytesFollowTheMediumOfACdromDrive) {
  scene.machine.AddCdrom('D');
  drives.Enumerate();
  clNtDrive* drive = Drive('D');
  ASSERT_NE(drive, nullptr);
  EXPECT_EQ(drive->GetDriveType(), kDriveCdrom);
  EXPECT_FALSE(drive->IsMediaPresent());
  EXPECT_EQ(drive->GetFreeBytes(), 0u);

  scene.machine.InsertMedia('D', 700ull << 20, 0);
  drives.MediaArrivedMask(1u << 3);
  EXPECT_TRUE(drive->IsMediaPresent());
  // Zero is also the answer without a medium, so it cannot tell the two states apart; the presence
  // flag and Size do.
  EXPECT_EQ(drive->GetFreeBytes(), 0u);
  EXPECT_EQ(drive->Size(), 700ull << 20);
  EXPECT_EQ(drive->PartitionLength(), 0u) << "a CD-ROM drive has no partition";

  scene.machine.RemoveMedia('D');
  drives.MediaRemovedMask(1u << 3);
  EXPECT_FALSE(drive->IsMediaPresent());
  EXPECT_EQ(drive->Size(), 0u);
  scene.machine.InsertMedia('D', 650ull << 20, 0);
  // No MediaArrivedMask was sent for this medium. The query has to come first, because it is what
  // renews the presence flag and takes the size from 0 to 650 << 20 = 681574400 bytes.
  EXPECT_EQ(drive->GetFreeBytes(), 0u);
  EXPECT_TRUE(drive->IsMediaPresent()) << "the free-space query sees the medium between notifications";
  EXPECT_EQ(drive->Size(), 650ull << 20);
}

TEST_F(DriveListTest, NewTotalSizeRereadsThePartitionAndTheDisksCapacity) {
  clSimDiskProfile profile;
  profile.removable = true;
  profile.sectorCount = 1000000;
  clSimDisk* sim = scene.machine.AddDisk(scene.usbB, profile);
  clSimVolume* volume = scene.machine.AddVolume(sim, 2048, 500000, 0x0B, 'K');
  clNtDiskList disks;
  disks.Enumerate();
  drives.Enumerate();
  clNtDrive* drive = Drive('K');
  auto* disk = static_cast<clNtDisk*>(disks.FindByName(SimScene::DevicePath(sim).c_str()));
  ASSERT_TRUE(drive && disk);
  // The link to the disk is needed for the capacity check further down: through it the drive's
  // news of another size reaches the disk object.
  ASSERT_TRUE(drive->AttachToDisk(disk));
  EXPECT_EQ(drive->GetDriveType(), kDriveRemovable);
  EXPECT_EQ(drive->GetFreeBytes(), volume->freeBytes);
  EXPECT_EQ(drive->Size(), 500000u * 512);
  EXPECT_EQ(drive->PartitionLength(), 500000u);

  // Another medium in the slot: a larger disk with a larger partition.
  sim->sectorCount = 4000000;
  volume->sectorCount = 3000000;
  volume->freeBytes = 77;
  // This one query sets off the rereading: the new total of 3000000 * 512 = 1536000000 bytes
  // differs from the 256000000 kept before, so partition length and disk capacity are read again.
  // The checks after it look at kept values and would see the old ones if they came first.
  EXPECT_EQ(drive->GetFreeBytes(), 77u);
  EXPECT_EQ(drive->Size(), 3000000ull * 512);
  EXPECT_EQ(drive->PartitionLength(), 3000000u);
  EXPECT_EQ(disk->SectorCount(), 4000000u);
  // Handles the disk object holds would otherwise count in the final check, which expects none
  // open while both lists are still alive.
  disk->CloseHandles();

  scene.machine.RemoveMedia('K');
  EXPECT_EQ(drive->GetFreeBytes(), 0u);
  EXPECT_FALSE(drive->IsMediaPresent());
  EXPECT_EQ(drive->Size(), 0u);
  EXPECT_EQ(scene.machine.TotalOpenHandles(), 0);
}

// ---- Names ----

TEST_F(DriveListTest, NamesOfADrive) {
  drives.Enumerate();
  clNtDrive* drive = Drive('G');
  ASSERT_NE(drive, nullptr);
  EXPECT_STREQ(drive->GetName(), "G:");
  EXPECT_STREQ(drive->GetDeviceName(), "G:");
  EXPECT_STREQ(drive->GetRootPath(), "G:\\");
  EXPECT_STREQ(drive->GetFriendlyName(), "G:");
  EXPECT_STREQ(drive->GetDevicePath(), SimScene::DevicePath(scene.volumeA).c_str());
  EXPECT_STREQ(drive->DosTarget(), scene.volumeA->ntDeviceName.c_str());
  EXPECT_EQ(drive->Kind(), kKindDrive);

  // A drive without a letter has no device name or root path; its friendly name is its
  // device node's description.
  auto* bare = static_cast<clNtDrive*>(drives.AddNewDevice());
  // The answer is a null pointer, not an empty string, so callers have to test it before use.
  EXPECT_EQ(bare->GetDeviceName(), nullptr);
  EXPECT_EQ(bare->GetRootPath(), nullptr);
  EXPECT_EQ(bare->GetDevicePath(), nullptr);
  EXPECT_EQ(bare->GetFreeBytes(), 0u);
  bare->SetDevNode(scene.volumeA->node->devInst);
  EXPECT_STREQ(bare->GetFriendlyName(), "Generic volume");
}

TEST(NewDriveList, IsTheListOfTheRunningWindowsFamily) {
  {
    // Each machine lives in its own scope, so one is gone before the next is built, and the list
    // is deleted while its machine still exists.
    clSimMachine xp;
    clDriveList* list = NewDriveList();
    EXPECT_NE(dynamic_cast<clNtDriveList*>(list), nullptr);
    delete list;
  }
  for (auto system : {clSimMachine::System::Windows98, clSimMachine::System::WindowsMe}) {
    clSimMachine machine(system);
    clDriveList* list = NewDriveList();
    EXPECT_NE(dynamic_cast<clW98DriveList*>(list), nullptr);
    delete list;
  }
}

// ---- Volume interfaces ----

TEST_F(DriveListTest, VolumeInterfacesGiveTheirDrivesPathAndDeviceNode) {
  clSimCdrom* cdrom = scene.machine.AddCdrom('D');
  // A volume without a letter: its target matches no drive.
  clSimVolume* hidden = scene.machine.AddVolume(scene.diskB, 63, 1000, 0x0C, 0);
  drives.Enumerate();
  struct Expect {
    char letter;
    const clSimNode* node;
    // Selects one of the interfaces of a node. The drive of the CD-ROM is expected to take the one
    // at index 1, the two volumes the one at index 0.
    size_t interfaceIndex;
  };
  for (const Expect& e : {Expect{'G', scene.volumeA->node, 0}, Expect{'C', scene.volumeC->node, 0},
                          Expect{'D', cdrom->node, 1}}) {
    SCOPED_TRACE(e.letter);
    clNtDrive* drive = Drive(e.letter);
    ASSERT_NE(drive, nullptr);
    EXPECT_STREQ(drive->GetDevicePath(), SimScene::DevicePath(e.node, e.interfaceIndex).c_str());
    EXPECT_EQ(drive->DevNode(), e.node->devInst);
  }
  EXPECT_EQ(drives.FindByName(SimScene::DevicePath(hidden).c_str()), nullptr);
  // C, D and G: the volume without a letter makes no drive object of its own.
  EXPECT_EQ(drives.Count(), 3);

  const char* path = Drive('G')->GetDevicePath();
  drives.Enumerate();
  // The pointers are compared, not the text, so a path replaced by an equal copy would fail.
  // Callers may thus keep the pointer across an enumeration that finds the same drive.
  EXPECT_EQ(Drive('G')->GetDevicePath(), path) << "a path the drive has is not set again";
  EXPECT_EQ(scene.machine.OpenDeviceInfoSets(), 0);
}

TEST_F(DriveListTest, VolumeInterfaceGoesToThePresentDriveOfItsLetter) {
  drives.Enumerate();
  clNtDrive* old = Drive('G');
  scene.machine.Unplug(scene.usbA);
  drives.Enumerate();
  ASSERT_TRUE(old->IsRemoved());
  scene.machine.Plug(scene.usbA);
  drives.Enumerate();
  clNtDrive* drive = Drive('G');
  // The old object is still allocated, only flagged removed, so two different addresses prove two
  // drives.
  ASSERT_NE(drive, old);
  EXPECT_STREQ(drive->GetDevicePath(), SimScene::DevicePath(scene.volumeA).c_str());
  EXPECT_EQ(drive->DevNode(), scene.volumeA->node->devInst);
  // The target belongs to the same letter as before the unplugging, and the search must give the
  // present drive, not the removed one.
  EXPECT_EQ(drives.FindByTarget(scene.volumeA->ntDeviceName.c_str()), drive);
  EXPECT_EQ(drives.FindByTarget("\\DEVICE\\HARDDISKVOLUME1"), drive) << "targets compare without case";
  EXPECT_EQ(drives.FindByTarget(nullptr), nullptr);
}

}  // namespace
