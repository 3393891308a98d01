// The common storage requests and the readers of the device descriptor.
#include "device/Storagefun.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/Memutil.h"
#include "device/Devicefun.h"
#include "tests/device/Simscene.h"

namespace {

// GoogleTest builds a new fixture for each test, so a fault or a request log from one test does
// not reach the next.
class StorageRequests : public ::testing::Test {
 protected:
  HANDLE Open(const clSimEndpoint* device) { return OpenDevice(device->Name().c_str()); }
  SimScene scene;
};

TEST_F(StorageRequests, DeviceNumberOfDiskAndVolume) {
  HANDLE disk = Open(scene.diskB);
  HANDLE volume = Open(scene.volumeA);
  STORAGE_DEVICE_NUMBER n;
  ASSERT_TRUE(GetStorageDeviceNumber(disk, &n));
  EXPECT_EQ(n.DeviceType, static_cast<DWORD>(FILE_DEVICE_DISK));
  EXPECT_EQ(n.DeviceNumber, scene.diskB->number);
  // A whole disk reports partition 0. The volume answers with the number of the disk it lies on
  // and its own partition, 1 for the first volume of diskA.
  EXPECT_EQ(n.PartitionNumber, 0u);
  ASSERT_TRUE(GetStorageDeviceNumber(volume, &n));
  EXPECT_EQ(n.DeviceNumber, scene.diskA->number);
  EXPECT_EQ(n.PartitionNumber, 1u);

  scene.diskB->faults.failRequests = 1;
  // 99 is a marker: finding 0 afterwards proves that the record is written even though the request
  // fails.
  n.DeviceType = 99;
  EXPECT_FALSE(GetStorageDeviceNumber(disk, &n));
  EXPECT_EQ(n.DeviceType, 0u) << "preset before the call";
  EXPECT_EQ(n.DeviceNumber, static_cast<DWORD>(-1));
  // Counted after the failed request, so the comparison covers just the two calls with bad
  // arguments.
  const size_t requests = scene.machine.requests.size();
  EXPECT_FALSE(GetStorageDeviceNumber(INVALID_HANDLE_VALUE, &n));
  EXPECT_FALSE(GetStorageDeviceNumber(disk, nullptr));
  EXPECT_EQ(scene.machine.requests.size(), requests) << "nothing is sent without a handle and a record";
  CloseDevice(disk);
  CloseDevice(volume);
}

TEST_F(StorageRequests, PartitionInformationOfAVolume) {
  HANDLE volume = Open(scene.volumeA);
  PARTITION_INFORMATION p;
  // The fill makes a field that the call leaves unwritten show up as garbage instead of a
  // plausible zero.
  memset(&p, 0xCC, sizeof(p));
  ASSERT_TRUE(GetPartitionInfo(volume, &p));
  // The scene gives start and length in sectors of 512 bytes, while the record holds bytes: 63
  // sectors are 32256.
  EXPECT_EQ(p.StartingOffset.QuadPart, 63 * 512);
  EXPECT_EQ(p.PartitionLength.QuadPart, 4000000ll * 512);
  EXPECT_EQ(p.PartitionType, 0x0C);
  EXPECT_EQ(p.PartitionNumber, 1u);
  EXPECT_FALSE(GetPartitionInfo(INVALID_HANDLE_VALUE, &p));
  CloseDevice(volume);
}

TEST_F(StorageRequests, DescriptorIsReadWholeAndItsTextsFound) {
  scene.diskA->serial = std::string(300, 'S');  // a descriptor larger than the first buffer
  scene.diskA->removable = true;
  HANDLE disk = Open(scene.diskA);
  void* d = QueryStorageDeviceDescriptor(disk);
  ASSERT_NE(d, nullptr);
  const std::vector<uint8_t> expected = scene.diskA->Descriptor();
  EXPECT_EQ(memcmp(d, expected.data(), expected.size()), 0);
  EXPECT_STREQ(StorageVendorId(d), "ACME    ");
  EXPECT_STREQ(StorageProductId(d), "USB DISK        ");
  EXPECT_STREQ(StorageProductRevision(d), "1.00");
  // The vendor keeps its four padding blanks and one more joins it to the product, hence five
  // between the words.
  EXPECT_STREQ(StorageDisplayName(d), "ACME     USB DISK        ");
  EXPECT_EQ(StorageRemovableMedia(d), 1);
  EXPECT_EQ(StorageBusKind(d), kBusUsb);
  MemFree(d);

  // Two requests: the first with room for the fixed part, the second for the whole.
  std::vector<DWORD> sizes;
  // The log also holds requests of other kinds, so the property queries are picked out by their
  // code.
  for (const clSimRequest& r : scene.machine.requests) {
    if (r.code == IOCTL_STORAGE_QUERY_PROPERTY) sizes.push_back(r.outputSize);
  }
  EXPECT_EQ(sizes, (std::vector<DWORD>{40, static_cast<DWORD>(expected.size())}));
  const clSimRequest& last = scene.machine.requests.back();
  ASSERT_EQ(last.input.size(), 12u);
  EXPECT_EQ(last.input, std::vector<uint8_t>(12, 0)) << "StorageDeviceProperty, standard query";

  scene.diskA->faults.failRequests = 1;
  EXPECT_EQ(QueryStorageDeviceDescriptor(disk), nullptr);
  EXPECT_EQ(QueryStorageDeviceDescriptor(INVALID_HANDLE_VALUE), nullptr);
  CloseDevice(disk);
}

// A descriptor written by hand: Size, the three text offsets and the bus type.
std::vector<uint8_t> Descriptor(DWORD size, DWORD vendor, DWORD product, DWORD revision, DWORD bus) {
  std::vector<uint8_t> d(64, 0);
  memcpy(&d[4], &size, 4);
  memcpy(&d[12], &vendor, 4);
  memcpy(&d[16], &product, 4);
  memcpy(&d[20], &revision, 4);
  memcpy(&d[28], &bus, 4);
  // Puts VEND at 40, PROD at 45 and REV at 50. The 13 bytes end with the V, and the zero fill
  // supplies the last terminator. Size may be set smaller than the 64 bytes, to place a text
  // outside the descriptor.
  memcpy(&d[40], "VEND\0PROD\0REV", 13);
  return d;
}

TEST(StorageDescriptor, TextsOnlyInsideTheDescriptor) {
  std::vector<uint8_t> d = Descriptor(64, 40, 45, 50, 7);
  EXPECT_STREQ(StorageDisplayName(d.data()), "VEND PROD");
  // Offset 0 means that a text is absent. With Size 50 the last valid byte is 49, the terminator
  // of PROD, so the product still counts while the revision at 50 does not.
  d = Descriptor(50, 0, 45, 50, 7);  // no vendor; the revision lies at Size
  EXPECT_EQ(StorageVendorId(d.data()), nullptr);
  EXPECT_EQ(StorageProductRevision(d.data()), nullptr);
  // With one of the two texts missing, the other stands alone, without a joining blank.
  EXPECT_STREQ(StorageDisplayName(d.data()), "PROD");
  d = Descriptor(64, 40, 0, 0, 7);
  EXPECT_STREQ(StorageDisplayName(d.data()), "VEND");
  d = Descriptor(64, 0, 0, 0, 7);
  EXPECT_EQ(StorageDisplayName(d.data()), nullptr);
  EXPECT_EQ(StorageVendorId(nullptr), nullptr);
  EXPECT_EQ(StorageDisplayName(nullptr), nullptr);
  EXPECT_EQ(StorageRemovableMedia(nullptr), 0);
}

TEST(StorageDescriptor, BusKinds) {
  const DWORD busTypes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 0x7F};
  // Paired with busTypes by position, so both arrays must keep the same length and order. ATAPI
  // (2) and ATA (3) share kind 2, USB (7) gives 3, and types without a kind of their own give 0.
  const uint32_t kinds[] = {0, 1, 2, 2, 5, 0, 0, 3, 4, 0, 0, 0};
  for (size_t i = 0; i < sizeof(busTypes) / sizeof(busTypes[0]); ++i) {
    std::vector<uint8_t> d = Descriptor(64, 0, 0, 0, busTypes[i]);
    EXPECT_EQ(StorageBusKind(d.data()), kinds[i]) << "bus type " << busTypes[i];
  }
  EXPECT_EQ(StorageBusKind(nullptr), 0u);
}

}  // namespace
