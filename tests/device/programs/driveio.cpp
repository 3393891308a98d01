// Volume sectors of an NT drive on the proxy path, on a disk image that the Linux side
// prepared and checks (drive_io.sh). The simulated machine serves the image as a USB
// disk that only the proxy driver opens, with two volumes: G: at a partition the script
// names, and H: right behind it, whose position on the disk cannot be read.
//
// Usage: driveio IMAGE SECTORS START LENGTH READ_COUNT READ_OUT WRITE_FIRST WRITE_IN
// Reads READ_COUNT sectors from sector 0 of G: into the file READ_OUT, writes the sectors
// of the file WRITE_IN from sector WRITE_FIRST of G: on, sets G:'s partition type to
// 0x0B, and tries the transfers that must fail: past the end of G:, and sector 0 of H:.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "device/Clntdisklist.h"
#include "device/Clntdrive.h"
#include "device/Clntdrivelist.h"
#include "device/Devicefun.h"
#include "tests/device/programs/Imagefiles.h"
#include "tests/simmachine/Clsimmachine.h"

namespace {

int failures = 0;

void Check(bool ok, const char* what) {
  printf("%s: %s\n", what, ok ? "ok" : "FAILED");
  failures += !ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 9) {
    fprintf(stderr, "usage: driveio IMAGE SECTORS START LENGTH READ_COUNT READ_OUT WRITE_FIRST WRITE_IN\n");
    return 2;
  }
  const uint64_t sectors = strtoull(argv[2], nullptr, 10);
  const uint64_t start = strtoull(argv[3], nullptr, 10);
  const uint64_t length = strtoull(argv[4], nullptr, 10);
  const uint32_t readCount = static_cast<uint32_t>(strtoul(argv[5], nullptr, 10));
  const uint64_t writeFirst = strtoull(argv[7], nullptr, 10);
  std::vector<uint8_t> written;
  if (!ReadFileBytes(argv[8], written) || written.empty() || written.size() % 512 != 0) {
    fprintf(stderr, "driveio: cannot read %s as whole sectors\n", argv[8]);
    return 2;
  }

  clSimMachine machine;
  clSimNode* hub = machine.AddHostController("USB host controller");
  clSimNode* usb = machine.AddUsbDevice(hub, 0x152D, 0x2339, "IMAGE0002");
  clSimDiskProfile profile;
  profile.sectorCount = sectors;
  profile.existingImage = WidenArgument(argv[1]);
  clSimDisk* disk = machine.AddDisk(usb, profile);
  clSimVolume* g = machine.AddVolume(disk, start, length, 0x0C, 'G');
  clSimVolume* h = machine.AddVolume(disk, start + length, 1000, 0x0C, 'H');
  h->faults.failRequests = 2;  // its partition information and extents
  // Neither the disk nor its volumes open for this user: only the proxy driver reaches them.
  machine.SetOpenError(disk->Name(), ERROR_ACCESS_DENIED);
  for (const clSimVolume* v : {g, h}) {
    for (const std::string& name : v->names) machine.SetOpenError(name, ERROR_ACCESS_DENIED);
  }

  {
    clNtDiskList disks;
    clNtDriveList drives;
    disks.Enumerate();
    drives.Enumerate();
    Check(ProxyDriverInUse == 1, "proxy path");
    auto* driveG = static_cast<clNtDrive*>(drives.FindByLetter('G'));
    auto* driveH = static_cast<clNtDrive*>(drives.FindByLetter('H'));
    clDevice* diskObject = disks.First();
    if (!driveG || !driveH || !diskObject) {
      fprintf(stderr, "driveio: the disk or its drives were not found\n");
      return 1;
    }
    Check(driveG->PartitionStart() == start && driveG->PartitionLength() == length, "G: position read");
    Check(driveH->PartitionLength() == 0, "H: position unknown");
    Check(driveG->AttachToParent(diskObject) && driveH->AttachToParent(diskObject), "both drives on the disk");

    std::vector<uint8_t> read(static_cast<size_t>(readCount) * 512);
    Check(driveG->ReadVolumeSectors(0, read.data(), readCount) && WriteFileBytes(argv[6], read), "read G:");
    const uint32_t writeCount = static_cast<uint32_t>(written.size() / 512);
    Check(driveG->WriteVolumeSectors(writeFirst, written.data(), writeCount), "write G:");
    Check(!driveG->WriteVolumeSectors(length - 1, written.data(), 2), "write past the end of G: refused");
    Check(!driveH->WriteVolumeSectors(0, written.data(), 1), "write to H: refused");
    Check(!driveH->ReadVolumeSectors(0, read.data(), 1), "read of H: refused");
    Check(driveG->SetPartitionType(0x0B) && driveG->GetPartitionType() == 0x0B, "partition type of G:");
    driveG->CloseHandles();
    driveH->CloseHandles();
    for (clDevice* d = disks.First(); d; d = d->Next()) d->CloseHandles();
  }
  Check(machine.TotalOpenHandles() == 0, "no handle left open");
  return failures ? 1 : 0;
}
