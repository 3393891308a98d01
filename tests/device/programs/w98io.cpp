// Sector transfers of a Windows 98 disk and drive on a disk image that the Linux side
// prepared and checks (w98_io.sh). The simulated Windows 98 machine serves the image as
// an IDE disk through the maker's disk driver, with drive C: on one partition.
//
// Usage: w98io IMAGE SECTORS START LENGTH WRITE_IN OUT_FOLDER
// Through the disk: writes the 130 sectors of WRITE_IN at sector 1000 (chunks of 64, 64
// and 2), reads 128 sectors from sector 100 into OUT_FOLDER\disk-read.bin, and writes
// WRITE_IN at sector 3000 with the driver failing the second chunk (the call must
// fail). Through C: (vwin32): writes WRITE_IN at sector 500 of the volume and reads 64
// sectors from sector 0 of the volume into OUT_FOLDER\drive-read.bin. The driver's
// record of the disk and the partition node of C: go to OUT_FOLDER\record.bin and
// node.bin, for Python to read at the published offsets.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "device/Cfgmgrfun.h"
#include "device/Clw98disk.h"
#include "device/Clw98disklist.h"
#include "device/Clw98drive.h"
#include "device/Clw98drivelist.h"
#include "device/Diskvxdfun.h"
#include "tests/device/programs/Imagefiles.h"
#include "tests/simmachine/Clsim9x.h"

namespace {

int failures = 0;

void Check(bool ok, const char* what) {
  printf("%s: %s\n", what, ok ? "ok" : "FAILED");
  failures += !ok;
}

std::vector<uint8_t> Bytes(const uint8_t* p, size_t n) {
  return p ? std::vector<uint8_t>(p, p + n) : std::vector<uint8_t>();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    fprintf(stderr, "usage: w98io IMAGE SECTORS START LENGTH WRITE_IN OUT_FOLDER\n");
    return 2;
  }
  const uint64_t sectors = strtoull(argv[2], nullptr, 10);
  const uint64_t start = strtoull(argv[3], nullptr, 10);
  const uint64_t length = strtoull(argv[4], nullptr, 10);
  std::vector<uint8_t> written;
  if (!ReadFileBytes(argv[5], written) || written.size() != 130 * 512) {
    fprintf(stderr, "w98io: %s must hold 130 sectors\n", argv[5]);
    return 2;
  }
  const std::string out = argv[6];

  clSimMachine machine(clSimMachine::System::Windows98);
  clSimDiskProfile profile;
  profile.sectorCount = sectors;
  profile.busType = 3;  // ATA: the driver's IDE form
  profile.vendor = "ACME    ";
  profile.product = "IMAGE DISK      ";
  profile.revision = "2.01";
  profile.existingImage = WidenArgument(argv[1]);
  clSimDisk* sim = machine.AddDisk(nullptr, profile);
  machine.AddVolume(sim, start, length, 0x0C, 'C');
  clSimDiskVxd& vxd = *machine.DiskVxd();
  CfgMgrLoad();
  {
    clW98DiskList disks;
    clW98DriveList drives;
    disks.Enumerate();
    drives.Enumerate();
    disks.LinkTo(&drives);  // each disk offered to every drive as its parent
    auto* disk = static_cast<clW98Disk*>(disks.First());
    auto* c = static_cast<clW98Drive*>(drives.FindByLetter('C'));
    if (!disk || !c || disk->SectorCount() != sectors || c->GetDisk() != disk) {
      fprintf(stderr, "w98io: the disk or drive C: was not found and linked\n");
      return 1;
    }
    Check(disk->WriteDiskSectors(1000, written.data(), 130), "disk write");
    std::vector<uint8_t> read(128 * 512);
    Check(disk->ReadDiskSectors(100, read.data(), 128) && WriteFileBytes((out + "\\disk-read.bin").c_str(), read),
          "disk read");
    int writes = 0;
    vxd.duringRequest = [&](DWORD code) {
      if (code == kVxdWriteIde && ++writes == 1) vxd.faults.failRequests = 1;
    };
    Check(!disk->WriteDiskSectors(3000, written.data(), 130), "disk write failing in its second chunk");
    vxd.duringRequest = nullptr;

    Check(c->WriteVolumeSectors(500, written.data(), 130), "drive write");
    std::vector<uint8_t> volume(64 * 512);
    Check(c->ReadVolumeSectors(0, volume.data(), 64) && WriteFileBytes((out + "\\drive-read.bin").c_str(), volume),
          "drive read");
    c->CloseHandles();

    Check(WriteFileBytes((out + "\\record.bin").c_str(),
                         Bytes(vxd.Memory(disk->RecordAddress(), kRecordSize), kRecordSize)) &&
              WriteFileBytes((out + "\\node.bin").c_str(), Bytes(vxd.Memory(c->NodeAddress(), kNodeSize), kNodeSize)),
          "driver memory saved");
    Check(vxd.badMemoryReads == 0, "every driver memory read inside the driver");
  }
  CfgMgrFree();
  Check(vxd.loads == 0 && machine.TotalOpenHandles() == 0, "driver unloaded, no handle left");
  return failures ? 1 : 0;
}
