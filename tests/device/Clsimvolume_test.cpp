// The simulated machine's drive letters, CD-ROM drives, media, volume requests through
// the proxy driver and Windows folder: that they answer as the documented Windows
// functions and requests do.
#include <gtest/gtest.h>
#include <windows.h>
#include <dbt.h>
#include <winioctl.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/Clsystemapi.h"
#include "common/Folderutil.h"
#include "device/Tclwinmessage.h"
#include "tests/device/Simscene.h"

namespace {

// The name goes behind the "\\.\" prefix, so "D:" opens as "\\.\D:". The caller owns the handle
// and closes it through DeviceApi, because the tests at the end count the handles the machine
// still has open.
HANDLE Open(const std::string& name) {
  return DeviceApi.CreateFileA(("\\\\.\\" + name).c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
}

// An empty string stands for a failed query, so a comparison with the expected name fails instead
// of reading an unset buffer. QueryDosDevice returns a list of zero-terminated names; turning the
// buffer into a string keeps the first, which is the current mapping.
std::string DosTarget(const std::string& name) {
  char target[128] = {};
  return DeviceApi.QueryDosDeviceA(name.c_str(), target, sizeof(target)) ? target : "";
}

// GetDiskFreeSpaceExA of a root path: total and free bytes, or the error.
struct Space {
  bool ok;
  uint64_t total, free;
  DWORD error;
};
Space SpaceOf(const char* root) {
  ULARGE_INTEGER mine, total, free;
  // The error is read straight after the failed call, before another call can replace it. The
  // sizes stay 0, so an expected failure can be written as a complete row.
  if (!DeviceApi.GetDiskFreeSpaceExA(root, &mine, &total, &free)) return {false, 0, 0, GetLastError()};
  return {true, total.QuadPart, free.QuadPart, 0};
}

// A window that receives the machine's broadcasts.
struct Listener {
  // The window has to be open before its handle can be registered. EXPECT is used because a
  // constructor cannot hold an ASSERT, which returns from the function.
  explicit Listener(clSimMachine& machine) {
    EXPECT_TRUE(window.Open());
    machine.AddTopLevelWindow(window.GetHandle());
  }
  TclWinMessage window;
};

TEST(SimVolume, CdromStandsBehindItsLetterAsADeviceThatCannotBePartitioned) {
  SimScene scene;
  clSimCdrom* cdrom = scene.machine.AddCdrom('d');
  // Bit 0 is drive A, so D is bit 3. The letter was added in lower case and still has to answer as
  // D.
  EXPECT_EQ(DeviceApi.GetLogicalDrives() & (1u << 3), 1u << 3);
  EXPECT_EQ(DeviceApi.GetDriveTypeA("D:\\"), static_cast<UINT>(DRIVE_CDROM));
  EXPECT_EQ(DosTarget("D:"), "\\Device\\CdRom0");
  // Dropping the first four characters removes the device prefix, as QueryDosDevice takes bare
  // names. The letter and the interface link must lead to the same device.
  EXPECT_EQ(DosTarget(cdrom->node->interfaces[1].path.substr(4)), "\\Device\\CdRom0")
      << "the volume interface link names the CD-ROM device";
  EXPECT_TRUE(IsEqualGUID(cdrom->node->interfaces[1].guid, kSimGuidVolume));

  HANDLE h = Open("D:");
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << "a drive without a disc opens";
  STORAGE_DEVICE_NUMBER n = {};
  DWORD got = 0;
  ASSERT_TRUE(DeviceApi.DeviceIoControl(h, IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, &n, sizeof(n), &got, nullptr));
  EXPECT_EQ(got, sizeof(n));
  EXPECT_EQ(n.DeviceType, static_cast<DWORD>(FILE_DEVICE_CD_ROM));
  EXPECT_EQ(n.DeviceNumber, 0u);
  // All bits set is the documented partition number of a device that cannot be partitioned; 0
  // would mean the whole of a partitionable disk.
  EXPECT_EQ(n.PartitionNumber, 0xFFFFFFFFu);
  DeviceApi.CloseHandle(h);
  // Numbers run from 0 in the order of adding: the first drive was CdRom0, so this one is 1.
  EXPECT_EQ(scene.machine.AddCdrom('E')->number, 1u);
}

TEST(SimVolume, MediaComeAndGoWithTheMediaBroadcastAndTheFreeSpaceFollows) {
  SimScene scene;
  Listener listener(scene.machine);
  scene.machine.AddCdrom('D');
  clSimLetter reader;
  reader.driveType = DRIVE_REMOVABLE;
  reader.ntDeviceName = "\\Device\\Harddisk3\\DP(1)0-0+8";
  scene.machine.AddLetter('H', reader);

  // The sizes are what goes into InsertMedia, while the expected value is what the free space
  // query gives back. The two may differ, as the disc's 5 free bytes show.
  struct Step {
    char letter;
    bool insert;
    uint64_t total, free;
    Space expected;
  };
  // The order matters: a removal needs a medium that is there. D and H start empty and are filled
  // first, whereas G comes from the scene with its medium in. Putting G back with a total of 0
  // keeps the volume's own size, 4000000 sectors of 512 bytes.
  const Step steps[] = {
      {'D', true, 700ull << 20, 5, {true, 700ull << 20, 0, 0}},  // a disc has no free bytes
      {'D', false, 0, 0, {false, 0, 0, ERROR_NOT_READY}},
      {'H', true, 1ull << 30, 1ull << 29, {true, 1ull << 30, 1ull << 29, 0}},
      {'H', false, 0, 0, {false, 0, 0, ERROR_NOT_READY}},
      {'G', false, 0, 0, {false, 0, 0, ERROR_NOT_READY}},  // a volume of a disk with a slot
      {'G', true, 0, 12345, {true, 4000000ull * 512, 12345, 0}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(1, step.letter) + (step.insert ? " in" : " out"));
    // Emptied at each step, so the count below covers this step alone; one listening window means
    // one record.
    scene.machine.broadcasts.clear();
    if (step.insert) {
      scene.machine.InsertMedia(step.letter, step.total, step.free);
    } else {
      scene.machine.RemoveMedia(step.letter);
    }
    ASSERT_EQ(scene.machine.broadcasts.size(), 1u);
    const clSimBroadcast& b = scene.machine.broadcasts[0];
    EXPECT_EQ(b.event, static_cast<WPARAM>(step.insert ? DBT_DEVICEARRIVAL : DBT_DEVICEREMOVECOMPLETE));
    EXPECT_EQ(b.deviceType, static_cast<DWORD>(DBT_DEVTYP_VOLUME));
    // The unit mask has one bit per letter: D gives 8, G gives 64 and H gives 128.
    EXPECT_EQ(b.value, 1u << (step.letter - 'A'));
    EXPECT_EQ(b.flags, DBTF_MEDIA);
    const std::string root = std::string(1, step.letter) + ":\\";
    const Space space = SpaceOf(root.c_str());
    EXPECT_EQ(space.ok, step.expected.ok);
    EXPECT_EQ(space.total, step.expected.total);
    EXPECT_EQ(space.free, step.expected.free);
    EXPECT_EQ(space.error, step.expected.error);
  }
  scene.machine.broadcasts.clear();
  scene.machine.InsertMedia('Q', 1, 1);
  EXPECT_TRUE(scene.machine.broadcasts.empty()) << "a letter not in use has no medium";
}

TEST(SimVolume, ProxyDriverAttachesVolumesOfUsbDisksByLetterAndByPath) {
  SimScene scene;
  uint8_t pattern[512];
  // Seven is odd, so the values repeat only after 256 bytes. The first are 1, 8 and 15, which an
  // untouched zero buffer cannot match.
  for (int i = 0; i < 512; ++i) pattern[i] = static_cast<uint8_t>(i * 7 + 1);
  // Volume A begins at sector 63 of its disk, so this pattern at byte 32256 is what sector 0 of
  // the volume must return.
  ASSERT_TRUE(scene.diskA->WriteImage(63 * 512, pattern, 512));
  // Opens the proxy driver and sends it the name; after a success the same handle serves the named
  // volume. The handle is passed out on failure too, so the caller closes it either way.
  auto attach = [&](const std::wstring& name, HANDLE* out) {
    HANDLE h = Open("ORVUURPX");
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    DWORD got = 0;
    // The length is in bytes and includes the terminating zero: the name with "G:" has 14
    // characters, so (14 + 1) * 2 = 30.
    const BOOL ok = DeviceApi.DeviceIoControl(h, 0x222040, const_cast<wchar_t*>(name.c_str()),
                                              static_cast<DWORD>((name.size() + 1) * 2), nullptr, 0, &got, nullptr);
    *out = h;
    return ok;
  };
  std::wstring path;
  for (char c : SimScene::DevicePath(scene.volumeA)) path += static_cast<wchar_t>(c);
  for (const std::wstring& name : {std::wstring(L"\\DosDevices\\G:"), L"\\DosDevices\\" + path}) {
    HANDLE h;
    ASSERT_TRUE(attach(name, &h));
    uint8_t sector[512] = {};
    // A zeroed OVERLAPPED asks for offset 0, counted from the start of the volume and not of the
    // disk.
    OVERLAPPED at = {};
    DWORD done = 0;
    EXPECT_TRUE(DeviceApi.ReadFile(h, sector, 512, &done, &at)) << "sector 0 of the volume";
    EXPECT_EQ(memcmp(sector, pattern, 512), 0);
    STORAGE_DEVICE_NUMBER n = {};
    EXPECT_TRUE(DeviceApi.DeviceIoControl(h, IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, &n, sizeof(n), &done,
                                          nullptr));
    EXPECT_EQ(n.PartitionNumber, scene.volumeA->partitionNumber) << "the request reaches the volume";
    DeviceApi.CloseHandle(h);
  }
  HANDLE h;
  EXPECT_FALSE(attach(L"\\DosDevices\\C:", &h)) << "a volume of an internal disk is not served";
  // Read before CloseHandle, which could change the last error.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  DeviceApi.CloseHandle(h);
  EXPECT_EQ(scene.machine.TotalOpenHandles(), 0);
}

TEST(SimVolume, ExtentsNeedRoomForTheStructureAndThenForEveryExtent) {
  SimScene scene;
  // These two come on top of the extent the volume already has, which makes the 3 that the cases
  // below expect.
  scene.volumeA->moreExtents = {{1, 0, 100 * 512}, {1, 300 * 512, 50 * 512}};
  HANDLE h = Open("G:");
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  struct Case {
    DWORD size;
    BOOL ok;
    DWORD error, returned, count;
  };
  // An 8-byte head is followed by 24 bytes for each extent, and the structure itself includes one:
  // 8 + 24 = 32. Room for two is 56, still short of the 80 needed, so the call fails but tells the
  // caller the count to allocate for.
  const Case cases[] = {
      {16, FALSE, ERROR_INVALID_PARAMETER, 0, 0},   // smaller than the structure
      {32, FALSE, ERROR_MORE_DATA, 32, 3},          // room for one: the count comes back
      {56, FALSE, ERROR_MORE_DATA, 32, 3},          // room for two
      {80, TRUE, ERROR_SUCCESS, 80, 3},             // 8 + 3 * 24
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    std::vector<uint8_t> block(c.size);
    // A value that no case expects shows that the call sets the returned size itself, also when
    // that size is 0.
    DWORD got = 0xDEAD;
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(DeviceApi.DeviceIoControl(h, IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS, nullptr, 0, block.data(), c.size,
                                        &got, nullptr),
              c.ok);
    if (!c.ok) {
      EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(got, c.returned);
    // The block starts zeroed, so a count of 0 in the 16-byte case shows that nothing was written.
    // Even that block is large enough to read the count from.
    EXPECT_EQ(reinterpret_cast<VOLUME_DISK_EXTENTS*>(block.data())->NumberOfDiskExtents, c.count);
  }
  DeviceApi.CloseHandle(h);
}

TEST(SimVolume, WindowsFolderIsTheMachinesOwn) {
  SimScene scene;
  char folder[64] = {};
  EXPECT_EQ(SystemApi.GetWindowsDirectoryA(folder, sizeof(folder)), 10u);
  EXPECT_STREQ(folder, "C:\\WINDOWS");
  scene.machine.windowsFolder = "E:\\WINNT";
  // The array has 64 bytes but the call is told 8. "E:\WINNT" has 8 characters and needs 9 with
  // its zero, so the answer is the size to provide, not a length copied.
  EXPECT_EQ(SystemApi.GetWindowsDirectoryA(folder, 8), 9u) << "too small: the size with the terminator";
  wchar_t wide[64] = {};
  EXPECT_EQ(SystemApi.GetWindowsDirectoryW(wide, 64), 8u);
  EXPECT_STREQ(wide, L"E:\\WINNT");
  // The letter follows the folder changed above, so it cannot be an assumed C.
  EXPECT_EQ(GetSystemDriveLetter(), 'E');
}

}  // namespace
