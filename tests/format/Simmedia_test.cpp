// The simulated machine's bad sectors, as the formatter's fault tests use them: an NT
// disk's read, write or verify that touches one fails even after its reopen and retry,
// and its neighbours answer as before.
#include <gtest/gtest.h>

#include <vector>

#include "device/Clntdisk.h"
#include "device/Clntdisklist.h"
#include "tests/simmachine/Clsimmachine.h"

namespace {

TEST(SimBadSectors, FailEveryTryAndOnlyWhereTheyAre) {
  clSimMachine machine;
  clSimNode* hub = machine.AddHostController("USB host controller");
  clSimDiskProfile profile;
  profile.sectorCount = 20000;
  clSimDisk* sim = machine.AddDisk(machine.AddUsbDevice(hub, 0x152D, 0x2339, "BAD0001"), profile);
  sim->badSectors.reads = {100};
  sim->badSectors.writes = {200, 201};
  sim->badSectors.verifies = {300};
  clNtDiskList list;
  list.Enumerate();
  auto* disk = static_cast<clNtDisk*>(list.First());
  ASSERT_NE(disk, nullptr);
  std::vector<uint8_t> buffer(64 * 512, 0xA5);

  struct {
    char kind;
    uint64_t first;
    uint32_t count;
    bool ok;
  } cases[] = {
      {'R', 100, 1, false}, {'R', 37, 64, false}, {'R', 101, 64, true}, {'R', 36, 64, true},
      {'W', 201, 1, false}, {'W', 150, 51, false}, {'W', 202, 8, true}, {'W', 150, 50, true},
      {'V', 300, 1, false}, {'V', 296, 8, false}, {'V', 301, 8, true}, {'V', 292, 8, true},
  };
  for (const auto& c : cases) {
    const size_t before = machine.transfers.size() + machine.requests.size();
    bool ok = false;
    if (c.kind == 'R') ok = disk->ReadDiskSectors(c.first, buffer.data(), c.count);
    if (c.kind == 'W') ok = disk->WriteDiskSectors(c.first, buffer.data(), c.count);
    if (c.kind == 'V') ok = disk->VerifySectors(c.first, c.count);
    EXPECT_EQ(ok, c.ok) << c.kind << " " << c.first << "+" << c.count;
    EXPECT_EQ(machine.transfers.size() + machine.requests.size() - before, c.ok ? 1u : 2u)
        << "a failure is tried once more: " << c.kind << " " << c.first;
  }
  disk->CloseHandles();
}

}  // namespace
