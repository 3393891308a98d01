// Product disks: which disks of the device map are admitted, what an entry forwards and
// refuses, and what deleting an entry releases.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "device/Clchipio.h"
#include "device/Clntdisk.h"
#include "device/Pelmarvendorfun.h"
#include "tests/device/Mapscene.h"
#include "tests/device/Simscene.h"
#include "tests/device/Testcasename.h"

namespace {

// The change is applied to a fresh scene before its map is opened, and admitted is expected as an
// entry count of 1 or 0.
struct AdmissionCase {
  const char* what;
  std::function<void(MapScene&)> change;
  bool admitted;
};

// The first row changes nothing, so it proves that the scene's own product is admitted; a refusal
// in a later row is therefore due to that row's change. The JM20338 row passes by its revision,
// and the B4 row shows that another value in register 0x720B turns the same disk away.
const AdmissionCase kAdmissionCases[] = {
    {"JM20338 by revision", [](MapScene&) {}, true},
    {"JM20335", [](MapScene& s) { s.product.chip->inquiryCode = "j335"; }, true},
    {"JM20337", [](MapScene& s) { s.product.chip->inquiryCode = "j337"; }, true},
    {"JM20339", [](MapScene& s) { s.product.chip->inquiryCode = "j339"; }, true},
    {"JM20336", [](MapScene& s) { s.product.chip->inquiryCode = "j336"; }, false},
    {"JM20329", [](MapScene& s) { s.product.chip->inquiryCode = "j329"; }, false},
    {"revision B4", [](MapScene& s) { s.product.chip->SetRegister(0x720B, 0xB4); }, false},
    {"no chip",
     [](MapScene& s) {
       // Both are taken away together, so the device has neither an id block nor an answer to
       // vendor commands to be recognised by.
       s.product.chip->idBlock.clear();
       s.product.chip->vendorCommands = false;
     },
     false},
    {"other product id", [](MapScene& s) { s.product.device->usb.productId = 0x2338; }, false},
    {"other vendor id", [](MapScene& s) { s.product.device->usb.vendorId = 0x152E; }, false},
    {"USB device with a HID", [](MapScene& s) { s.machine.AddHid(s.product.device, 0x152D, 0x2339); }, false},
};

class Admission : public ::testing::TestWithParam<AdmissionCase> {};

TEST_P(Admission, OfAUsbDiskFollowsIdsHidAndChip) {
  const AdmissionCase& c = GetParam();
  MapScene scene;
  // The change must come before Plug and Sync, because the admission is decided when the map takes
  // the disk in.
  c.change(scene);
  ASSERT_TRUE(scene.Open());
  scene.machine.Plug(scene.product.device);
  scene.Sync();
  EXPECT_EQ(scene.owner.products.Count(), c.admitted ? 1 : 0);
  // A refused disk leaves the list empty, so these checks of the entry apply to the admitted rows.
  if (clKelvoraDisk* entry = static_cast<clKelvoraDisk*>(scene.owner.products.First())) {
    EXPECT_NE(entry->Chip(), nullptr);
    EXPECT_TRUE(entry->HideBackupFolder());
    EXPECT_EQ(entry->Kind(), kKindDisk);
    EXPECT_FALSE(entry->IsRemoved());
  }
  EXPECT_EQ(scene.machine.TotalOpenHandles(), 0) << "the real disk is closed after the chip commands";
}

INSTANTIATE_TEST_SUITE_P(Product, Admission, ::testing::ValuesIn(kAdmissionCases), CaseName<AdmissionCase>);

// Each test starts with the product plugged in and admitted. The entry belongs to the product list
// and dangles once the list deletes it, while the real disk belongs to the map and lives on.
class ProductDisks : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scene.Open());
    scene.machine.Plug(scene.product.device);
    scene.Sync();
    // A fatal failure here keeps the test body from running, so the tests may use entry and real
    // without checking them for null.
    ASSERT_EQ(scene.owner.products.Count(), 1);
    entry = static_cast<clKelvoraDisk*>(scene.owner.products.First());
    real = static_cast<clNtDisk*>(entry->RealDisk());
  }
  clDisk* Internal() { return SystemDiskOfMap(scene.Tree()); }

  MapScene scene;
  clKelvoraDisk* entry = nullptr;
  clNtDisk* real = nullptr;
};

TEST_F(ProductDisks, NullTwiceAndInternalDisksGetNoEntry) {
  EXPECT_EQ(scene.owner.products.AddDisk(nullptr), nullptr);
  // A second AddDisk gives null and not the existing entry, so a caller can't use it to look one
  // up; FindEntryByDisk is there for that.
  EXPECT_EQ(scene.owner.products.AddDisk(real), nullptr) << "listed already";
  EXPECT_EQ(scene.owner.products.Count(), 1);
  ASSERT_NE(Internal(), nullptr);
  EXPECT_EQ(Internal()->BusKind(), kBusScsi);
  EXPECT_EQ(scene.owner.products.AddDisk(Internal()), nullptr);
  EXPECT_EQ(NewVendorDisk(nullptr), nullptr);
  EXPECT_EQ(NewUsbVendorDisk(Internal()), nullptr) << "no USB device";
  EXPECT_EQ(scene.owner.products.FindEntryByDisk(nullptr), nullptr);
  EXPECT_EQ(scene.owner.products.FindEntryByDisk(Internal()), nullptr);
}

TEST_F(ProductDisks, EntryForwardsToItsDiskAndMovesNoSector) {
  EXPECT_EQ(entry->SectorCount(), real->SectorCount());
  EXPECT_EQ(entry->Number(), real->Number());
  EXPECT_EQ(entry->BusKind(), kBusUsb);
  EXPECT_EQ(entry->DevNode(), real->DevNode());
  EXPECT_STREQ(entry->GetDevicePath(), real->GetDevicePath());
  EXPECT_STREQ(entry->GetFriendlyName(), real->GetFriendlyName());
  EXPECT_EQ(entry->GetUsbDevice(), real->GetUsbDevice());
  EXPECT_EQ(entry->GetScsi(), real->GetScsi());
  EXPECT_EQ(entry->Chip()->OwnerDisk(), real) << "the chip talks to the real disk";

  uint8_t sector[512] = {1, 2, 3};
  // Plugging in and probing the chip may already have moved data, so the later comparison is with
  // this count and not with zero.
  const size_t transfers = scene.machine.transfers.size();
  EXPECT_FALSE(entry->ReadSectors(0, sector, 1));
  EXPECT_FALSE(entry->WriteSectors(100, sector, 1));
  EXPECT_FALSE(entry->ZeroSectors(100, 1, 0));
  EXPECT_EQ(scene.machine.transfers.size(), transfers) << "nothing reached the disk";
  // This read shows that the refusals above come from the entry and not from a dead disk. It also
  // uses the real disk's handle, which CloseHandles on the entry must then close.
  EXPECT_TRUE(real->ReadSectors(0, sector, 1)) << "the real disk does";
  entry->CloseHandles();
  EXPECT_EQ(scene.machine.OpenHandles(scene.product.disk->Name()), 0);
}

// A chip that counts its deletion.
class CountedChip : public clChipIo {
 public:
  // The counter is the test's and must outlive the chip, whose destructor writes to it.
  explicit CountedChip(int* deleted) : deleted_(deleted) {}
  ~CountedChip() override { ++*deleted_; }

 private:
  int* deleted_;
};

TEST_F(ProductDisks, DeletingAnEntryDeletesItsChipAndClosesTheDisk) {
  int deleted = 0;
  // The entry takes ownership of the chip, so the test must not delete it.
  entry->SetChip(new CountedChip(&deleted));
  uint8_t sector[512];
  ASSERT_TRUE(real->ReadSectors(0, sector, 1));
  // Without an open handle at this point, the zero after the deletion would prove nothing.
  ASSERT_GT(scene.machine.OpenHandles(scene.product.disk->Name()), 0);
  scene.owner.products.Delete(entry);
  // Exactly one: the chip is neither leaked nor deleted twice.
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(scene.machine.OpenHandles(scene.product.disk->Name()), 0);
  EXPECT_EQ(scene.owner.products.Count(), 0);
  EXPECT_NE(scene.owner.products.AddDisk(real), nullptr) << "the disk can be admitted again";
}

TEST(ProductDiskHid, AHidThatIsGoneNoLongerKeepsTheDiskOut) {
  MapScene scene;
  // The HID sits on an interface below the USB device here, not directly on the device as in the
  // admission table, and must still be found as belonging to the disk.
  clSimNode* hidInterface = scene.machine.AddUsbInterface(scene.product.device, 1, "USB Human Interface Device");
  clSimHid* hid = scene.machine.AddHid(hidInterface, 0x152D, 0x2339);
  ASSERT_TRUE(scene.Open());
  scene.machine.Plug(scene.product.device);
  scene.Sync();
  ASSERT_EQ(scene.owner.products.Count(), 0) << "a HID on the same USB device keeps the disk out";
  // The internal disk comes first in the map, so the product is the one after it.
  clDevice* disk = FirstMapDevice(scene.Tree(), kKindDisk)->Next();
  ASSERT_NE(disk, nullptr);
  // The HID has to be found before its removal, or finding none afterwards would say nothing about
  // the removal.
  ASSERT_NE(FindHidOfDisk(FindMapNode(scene.Tree(), kKindHid), static_cast<clDisk*>(disk)), nullptr);
  // The HID's removal has come; the map has not synchronised yet.
  scene.Tree()->InterfaceRemoved(SimScene::DevicePath(hid).c_str());
  EXPECT_EQ(FindHidOfDisk(FindMapNode(scene.Tree(), kKindHid), static_cast<clDisk*>(disk)), nullptr);
  // Sync refused this disk earlier, so it is not listed, and a direct AddDisk can show that the
  // refusal no longer holds.
  EXPECT_NE(scene.owner.products.AddDisk(static_cast<clDisk*>(disk)), nullptr);
}

}  // namespace
