// Opening devices, the presence test, the proxy driver and the positioned transfers,
// against the simulated machine.
#include "device/Devicefun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Clsystemapi.h"
#include "common/Memutil.h"
#include "tests/device/Simscene.h"

namespace {

struct PrefixCase {
  const char* text;
  const char* expected;
};

TEST(StripDevicePrefix, RemovesOnlyAFullPrefix) {
  // A prefix with nothing behind it comes back whole, as do a different prefix and an ordinary
  // path, so a non-empty text never turns into an empty name.
  const PrefixCase cases[] = {
      {"\\\\?\\usb#vid_1", "usb#vid_1"}, {"\\\\.\\C:", "C:"},      {"\\\\?\\", "\\\\?\\"},
      {"\\\\?\\a", "a"},                 {"\\\\x\\abc", "\\\\x\\abc"}, {"C:\\dir", "C:\\dir"},
      {"", ""},
  };
  for (const PrefixCase& c : cases) EXPECT_STREQ(StripDevicePrefix(c.text), c.expected) << c.text;
  EXPECT_EQ(StripDevicePrefix(nullptr), nullptr);
  const char* text = "\\\\.\\PhysicalDrive1";
  EXPECT_EQ(StripDevicePrefix(text), text + 4) << "a pointer into the same text";
}

// The first error answers the read-write open and the second the read-only open that follows it; 0
// lets that open succeed.
struct PresenceCase {
  DWORD readWriteError, readOnlyError;
  bool present;
};

TEST(IsDevicePresent, OnlyNotFoundMeansGone) {
  const PresenceCase cases[] = {
      {0, 0, true},
      {ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED, true},
      {ERROR_SHARING_VIOLATION, ERROR_SHARING_VIOLATION, true},
      {ERROR_NOT_READY, ERROR_NOT_READY, true},
      {ERROR_ACCESS_DENIED, 0, true},  // the read-only open works
      {ERROR_FILE_NOT_FOUND, ERROR_FILE_NOT_FOUND, false},
      {ERROR_PATH_NOT_FOUND, ERROR_PATH_NOT_FOUND, false},
      {ERROR_DEVICE_NOT_CONNECTED, ERROR_DEVICE_NOT_CONNECTED, false},
      {ERROR_ACCESS_DENIED, ERROR_FILE_NOT_FOUND, false},  // the last answer counts
  };
  for (const PresenceCase& c : cases) {
    // A new scene for each row keeps the open errors of one row out of the next.
    SimScene scene;
    scene.machine.SetOpenError(scene.diskA->Name(), c.readWriteError, c.readOnlyError);
    EXPECT_EQ(IsDevicePresent(SimScene::DevicePath(scene.diskA).c_str()), c.present)
        << c.readWriteError << "/" << c.readOnlyError;
    // The presence test has to close whatever it managed to open.
    EXPECT_EQ(scene.machine.TotalOpenHandles(), 0);
  }
  SimScene scene;
  EXPECT_FALSE(IsDevicePresent(nullptr));
  // A name too long for the open is not cut down to the name of another device.
  const std::string longest(1019, 'Z');  // with the "\\.\" before it, it fills the 1024-byte buffer
  // Four characters of prefix, 1019 of name and the terminating zero make 1024. The disk gets this
  // name so that a longer one, if cut to fit the buffer, would wrongly find it.
  scene.diskB->names.push_back(longest);
  EXPECT_TRUE(IsDevicePresent(longest.c_str()));
  // This name begins with the one that exists. Reporting it as present would mean that the end had
  // been dropped.
  EXPECT_FALSE(IsDevicePresent((longest + "#OTHER").c_str()));
  scene.machine.Unplug(scene.usbA);
  EXPECT_FALSE(IsDevicePresent(SimScene::DevicePath(scene.diskA).c_str()));
}

TEST(OpenDevice, FallsBackToReadingOnly) {
  SimScene scene;
  const std::string path = SimScene::DevicePath(scene.diskA);
  HANDLE rw = OpenDevice(path.c_str());
  ASSERT_NE(rw, INVALID_HANDLE_VALUE);
  EXPECT_EQ(scene.machine.opens.back(), "\\\\.\\" + path);
  EXPECT_EQ(scene.machine.OpenHandles(scene.diskA->Name()), 1);
  CloseDevice(rw);
  // Closing an invalid handle must be ignored without a call to the machine, which the count of
  // bad handle calls confirms below.
  CloseDevice(INVALID_HANDLE_VALUE);
  EXPECT_EQ(scene.machine.TotalOpenHandles(), 0);
  EXPECT_EQ(scene.machine.badHandleCalls, 0);

  // The read-write open is refused and the read-only one succeeds, so OpenDevice has to make its
  // second attempt to return a handle.
  scene.machine.SetOpenError(scene.diskA->Name(), ERROR_ACCESS_DENIED, 0);
  HANDLE ro = OpenDevice(path.c_str());
  ASSERT_NE(ro, INVALID_HANDLE_VALUE);
  std::vector<uint8_t> sector(512, 0x5A);
  EXPECT_TRUE(ReadAtOffset(ro, 0, sector.data(), 512));
  EXPECT_FALSE(WriteAtOffset(ro, 0, sector.data(), 512)) << "a read-only handle does not write";
  CloseDevice(ro);
  EXPECT_EQ(OpenDevice(nullptr), INVALID_HANDLE_VALUE);
}

TEST(MakeDosDevicesName, IsTheUpperCaseNameBehindDosDevices) {
  // The result is a wide string in upper case, the form in which the proxy driver is given its
  // names.
  EXPECT_STREQ(MakeDosDevicesName("x:"), L"\\DosDevices\\X:");
  EXPECT_EQ(MakeDosDevicesName(nullptr), nullptr);
  EXPECT_EQ(MakeDosDevicesName(""), nullptr);
  // A name that itself lies in the scratch buffer survives the buffer being asked for.
  auto* name = static_cast<char*>(GetScratchBuffer(64));
  strcpy(name, "usbstor#disk&ven_a");
  EXPECT_STREQ(MakeDosDevicesName(name), L"\\DosDevices\\USBSTOR#DISK&VEN_A");
}

class ProxyTest : public ::testing::Test {
 protected:
  // Takes an index and not an iterator, because the list grows between the mark and this call and
  // could move in memory. The index must not exceed the current size.
  std::vector<std::string> OpensSince(size_t from) {
    return std::vector<std::string>(scene.machine.opens.begin() + from, scene.machine.opens.end());
  }
  // The flag is shared by the whole process and changes how later opens behave, so each test
  // starts with it at 0. Declared ahead of the scene, it is built first and destroyed last.
  clScopedOverride<uint8_t> proxyFlag{ProxyDriverInUse, 0};
  SimScene scene;
};

TEST_F(ProxyTest, RefusedDiskIsReachedThroughTheProxyAndEveryLaterOpenToo) {
  const std::string pathA = SimScene::DevicePath(scene.diskA);
  const std::string pathB = SimScene::DevicePath(scene.diskB);
  scene.machine.SetOpenError(scene.diskA->Name(), ERROR_ACCESS_DENIED);
  std::vector<uint8_t> pattern(1024);
  for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<uint8_t>(i * 7);
  ASSERT_TRUE(scene.diskA->WriteImage(512 * 100, pattern.data(), 1024));

  HANDLE a = OpenStorageDevice(pathA.c_str());
  ASSERT_NE(a, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ProxyDriverInUse, 1);
  ASSERT_EQ(scene.machine.Proxy()->attachNames.size(), 1u) << "exactly one proxy request";
  EXPECT_EQ(scene.machine.Proxy()->attachNames[0], L"\\DosDevices\\" + std::wstring(pathA.begin(), pathA.end()));
  // Twelve characters of "\DosDevices\" and the path take two bytes each, and the wide terminating
  // zero adds two more.
  EXPECT_EQ(scene.machine.requests.back().input.size(), 2 * (12 + pathA.size()) + 2) << "the name with its zero";
  // The handle now reads the disk's bytes.
  std::vector<uint8_t> read(1024);
  EXPECT_TRUE(ReadAtOffset(a, 512 * 100, read.data(), 1024));
  EXPECT_EQ(read, pattern);
  // After the attach the one handle counts for the disk and no longer for the driver, so closing
  // it once releases both.
  EXPECT_EQ(scene.machine.OpenHandles(scene.diskA->Name()), 1);
  EXPECT_EQ(scene.machine.OpenHandles("ORVUURPX"), 0);
  CloseDevice(a);

  // B would open plainly, but from now on every open goes through the proxy.
  const size_t from = scene.machine.opens.size();
  HANDLE b = OpenStorageDevice(pathB.c_str());
  ASSERT_NE(b, INVALID_HANDLE_VALUE);
  // A single open, that of the driver: the disk's own name is not tried, although no error is set
  // for it.
  EXPECT_EQ(OpensSince(from), (std::vector<std::string>{"\\\\.\\ORVUURPX"}));
  EXPECT_EQ(scene.machine.Proxy()->attachNames.size(), 2u);
  EXPECT_EQ(scene.machine.OpenHandles(scene.diskB->Name()), 1);
  CloseDevice(b);
  EXPECT_EQ(scene.machine.TotalOpenHandles(), 0);
}

TEST_F(ProxyTest, PlainOpenNeedsNoProxy) {
  HANDLE h = OpenStorageDevice(SimScene::DevicePath(scene.diskA).c_str());
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ProxyDriverInUse, 0);
  EXPECT_TRUE(scene.machine.Proxy()->attachNames.empty());
  CloseDevice(h);
}

TEST_F(ProxyTest, FailedAttachLeaksNoHandle) {
  // The proxy serves USB disks only: the internal disk is refused.
  scene.machine.SetOpenError(scene.internal->Name(), ERROR_ACCESS_DENIED);
  // Both ways fail here: the plain open by the error set above, the attach by the driver. The
  // request is still recorded, but the flag stays 0, so later opens go on trying the plain way
  // first.
  EXPECT_EQ(OpenStorageDevice(SimScene::DevicePath(scene.internal).c_str()), INVALID_HANDLE_VALUE);
  EXPECT_EQ(scene.machine.Proxy()->attachNames.size(), 1u);
  EXPECT_EQ(ProxyDriverInUse, 0);
  EXPECT_EQ(scene.machine.TotalOpenHandles(), 0);

  // Without the driver installed nothing opens either.
  scene.machine.Proxy()->installed = false;
  scene.machine.SetOpenError(scene.diskA->Name(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(OpenStorageDevice(SimScene::DevicePath(scene.diskA).c_str()), INVALID_HANDLE_VALUE);
  EXPECT_EQ(ProxyDriverInUse, 0);
  EXPECT_EQ(scene.machine.TotalOpenHandles(), 0);

  // A missing or empty name must be turned away before the driver is opened; otherwise there would
  // be an open here and a handle to give back.
  const size_t from = scene.machine.opens.size();
  EXPECT_EQ(AttachProxyDevice(nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(AttachProxyDevice(L""), INVALID_HANDLE_VALUE);
  EXPECT_EQ(OpenThroughProxy(""), INVALID_HANDLE_VALUE);
  EXPECT_EQ(OpenThroughProxy(nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(OpensSince(from).size(), 0u) << "no name, no driver opened";
  EXPECT_EQ(scene.machine.badHandleCalls, 0);
}

TEST_F(ProxyTest, WhileTheProxyIsInUseAFailedAttachIsTheAnswer) {
  // Set by hand, as an earlier successful attach would have left it. The internal disk has no open
  // error in this scene, so a fallback to the plain open would succeed and show up as a valid
  // handle.
  ProxyDriverInUse = 1;
  const size_t from = scene.machine.opens.size();
  EXPECT_EQ(OpenStorageDevice(SimScene::DevicePath(scene.internal).c_str()), INVALID_HANDLE_VALUE);
  EXPECT_EQ(OpensSince(from), (std::vector<std::string>{"\\\\.\\ORVUURPX"})) << "no plain open is tried";
  EXPECT_EQ(scene.machine.TotalOpenHandles(), 0);
}

// A disk just over 2 TiB, so that sector numbers need more than 32 bits.
class PositionedIo : public ::testing::Test {
 protected:
  // The disk has 2^32 + 16 sectors, 8 KiB more than 2 TiB. A constructor cannot hold an ASSERT, so
  // each test checks the handle first.
  PositionedIo() {
    clSimDiskProfile profile;
    profile.sectorCount = 0x100000010ull;
    big = scene.machine.AddDisk(scene.usbB, profile);
    handle = OpenDevice(SimScene::DevicePath(big).c_str());
  }
  // The destructor body runs before the members are destroyed, so the handle is closed while the
  // simulated machine still exists.
  ~PositionedIo() override { CloseDevice(handle); }

  SimScene scene;
  clSimDisk* big;
  HANDLE handle;
};

TEST_F(PositionedIo, SectorBeyondFourBillionLandsWhereItBelongs) {
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  // Cut to 32 bits this is sector 1, and its byte offset cut to 32 bits is 512. Either mistake
  // would land at the same place, which is why the test reads the image at 512 as well.
  const uint64_t sector = 0x100000001ull;
  std::vector<uint8_t> data(1024);
  // The values run from 0xA0 to 0xAC and are never 0, so data that strays to the low offset cannot
  // pass for an empty disk.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(0xA0 + i % 13);
  ASSERT_TRUE(WriteAtOffset(handle, sector * 512, data.data(), 1024));

  std::vector<uint8_t> image(1024), low(1024);
  ASSERT_TRUE(big->ReadImage(sector * 512, image.data(), 1024));
  EXPECT_EQ(image, data);
  ASSERT_TRUE(big->ReadImage(512, low.data(), 1024));
  EXPECT_EQ(low, std::vector<uint8_t>(1024, 0)) << "nothing lands at the offset cut to 32 bits";

  std::vector<uint8_t> back(1024);
  ASSERT_TRUE(ReadAtOffset(handle, sector * 512, back.data(), 1024));
  EXPECT_EQ(back, data);
}

TEST_F(PositionedIo, ShortOrFailedTransferFails) {
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  std::vector<uint8_t> buffer(4096, 1);
  // Each fault is used up by one transfer, so it is set again for every check. The two plain
  // transfers further down succeed because none is left.
  big->faults.shortReads = 1;
  EXPECT_FALSE(ReadAtOffset(handle, 0, buffer.data(), 4096)) << "half the bytes is not a read";
  big->faults.shortWrites = 1;
  EXPECT_FALSE(WriteAtOffset(handle, 0, buffer.data(), 4096));
  big->faults.failReads = 1;
  EXPECT_FALSE(ReadAtOffset(handle, 0, buffer.data(), 4096));
  big->faults.failWrites = 1;
  EXPECT_FALSE(WriteAtOffset(handle, 0, buffer.data(), 4096));
  EXPECT_TRUE(ReadAtOffset(handle, 0, buffer.data(), 4096));
  EXPECT_TRUE(WriteAtOffset(handle, 0, buffer.data(), 4096));
  // A length of 0 is a failure to the caller, even though no bytes are missing.
  EXPECT_FALSE(ReadAtOffset(handle, 0, buffer.data(), 0)) << "nothing moved is no read";
  // Starts at the last sector and asks for two, so the second lies beyond the disk.
  EXPECT_FALSE(ReadAtOffset(handle, (big->SectorCount() - 1) * 512, buffer.data(), 1024)) << "past the end";

  // Nothing reaches the machine: no transfer (ReadFile and WriteFile), no request.
  const size_t transfers = scene.machine.transfers.size(), requests = scene.machine.requests.size();
  EXPECT_FALSE(ReadAtOffset(INVALID_HANDLE_VALUE, 0, buffer.data(), 512));
  EXPECT_FALSE(WriteAtOffset(INVALID_HANDLE_VALUE, 0, buffer.data(), 512));
  EXPECT_EQ(scene.machine.transfers.size(), transfers);
  EXPECT_EQ(scene.machine.requests.size(), requests);
  EXPECT_EQ(scene.machine.badHandleCalls, 0);
}

}  // namespace
