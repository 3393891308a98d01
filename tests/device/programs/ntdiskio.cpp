// Sector transfers of an NT disk on a disk image that the Linux side prepared and checks
// (ntdisk_io.sh). The simulated machine serves the image file as a USB disk; every
// transfer fails once, so each goes through its reopen and retry.
//
// Usage: ntdiskio IMAGE SECTORS READ_FIRST READ_COUNT READ_OUT WRITE_FIRST WRITE_IN
// Reads READ_COUNT sectors from READ_FIRST into the file READ_OUT, writes the sectors of
// the file WRITE_IN from WRITE_FIRST on, and verifies them.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "device/Clntdisk.h"
#include "device/Clntdisklist.h"
#include "tests/device/programs/Imagefiles.h"
#include "tests/simmachine/Clsimmachine.h"

int main(int argc, char** argv) {
  if (argc != 8) {
    fprintf(stderr, "usage: ntdiskio IMAGE SECTORS READ_FIRST READ_COUNT READ_OUT WRITE_FIRST WRITE_IN\n");
    return 2;
  }
  const uint64_t sectors = strtoull(argv[2], nullptr, 10);
  const uint64_t readFirst = strtoull(argv[3], nullptr, 10);
  const uint32_t readCount = static_cast<uint32_t>(strtoul(argv[4], nullptr, 10));
  const uint64_t writeFirst = strtoull(argv[6], nullptr, 10);
  std::vector<uint8_t> written;
  if (!ReadFileBytes(argv[7], written) || written.empty() || written.size() % 512 != 0) {
    fprintf(stderr, "ntdiskio: cannot read %s as whole sectors\n", argv[7]);
    return 2;
  }
  const uint32_t writeCount = static_cast<uint32_t>(written.size() / 512);

  clSimMachine machine;
  clSimNode* hub = machine.AddHostController("USB host controller");
  clSimNode* usb = machine.AddUsbDevice(hub, 0x152D, 0x2339, "IMAGE0001");
  clSimDiskProfile profile;
  profile.sectorCount = sectors;
  profile.existingImage = WidenArgument(argv[1]);
  clSimDisk* sim = machine.AddDisk(usb, profile);

  int failures = 0;
  {
    clNtDiskList list;
    list.Enumerate();
    auto* disk = static_cast<clNtDisk*>(list.First());
    if (!disk || disk->SectorCount() != sectors) {
      fprintf(stderr, "ntdiskio: the disk was not found with %llu sectors\n", static_cast<unsigned long long>(sectors));
      return 1;
    }
    std::vector<uint8_t> read(static_cast<size_t>(readCount) * 512);
    sim->faults.failReads = 1;
    const bool readOk = disk->ReadDiskSectors(readFirst, read.data(), readCount) && WriteFileBytes(argv[5], read);
    sim->faults.failWrites = 1;
    const bool writeOk = disk->WriteDiskSectors(writeFirst, written.data(), writeCount);
    sim->faults.failRequests = 1;
    const bool verifyOk = disk->VerifySectors(writeFirst, writeCount);
    const bool retried = sim->faults.failReads == 0 && sim->faults.failWrites == 0 && sim->faults.failRequests == 0;
    disk->CloseHandles();
    printf("read=%d write=%d verify=%d retried=%d\n", readOk, writeOk, verifyOk, retried);
    failures = !readOk + !writeOk + !verifyOk + !retried;
  }
  if (machine.TotalOpenHandles() != 0) {
    fprintf(stderr, "ntdiskio: handles left open\n");
    ++failures;
  }
  return failures ? 1 : 0;
}
