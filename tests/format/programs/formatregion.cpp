// Formats a region of a disk image with the real formatter, for the shell-driven tests
// (oracles.sh) and the benchmark, which check the image from the Linux side.
//
// Usage: formatregion [options] IMAGE COUNT
//   The image file is the disk; the region is COUNT sectors of it from --start on.
//   --start N              first sector of the region on the disk (default 0)
//   --sim                  the image is a USB disk of the simulated machine, reached as
//                          an NT disk (with its reopen and retry); else a plain file
//   --verify               verify the clusters after a FAT32 format
//   --verify-reads         (--sim) a verify reads its sectors from the image, as a
//                          drive reads its media (for timing)
//   --label TEXT           volume label, padded to 11 characters with blanks
//   --serial N             volume serial number
//   --geometry HEADS,SPT   the geometry the disk reports
//   --fail-write N, --fail-read N      (--sim) a region sector that fails every write or read
//   --fail-write-cluster N, --fail-verify-cluster N   (--sim) the same for a cluster
//   --cancel-after-chunks K  cancel once K chunks of FAT sectors are zeroed
// Prints one line: result, layout, root cluster, free and bad bytes, the progress
// counts and the milliseconds of the run and of its verify. Exit status 0 when the
// formatter ran (whatever its result), 1 when it left a handle of the simulated disk
// open, 2 for bad arguments or an image that cannot be opened.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/Clstep.h"
#include "common/Memutil.h"
#include "device/Clntdisk.h"
#include "device/Clntdisklist.h"
#include "format/Cldriveformatverify.h"
#include "tests/format/Formattestdisks.h"
#include "tests/simmachine/Clsimmachine.h"

namespace {

std::wstring Wide(const char* text) {
  std::wstring wide;
  for (; *text; ++text) wide += static_cast<wchar_t>(static_cast<unsigned char>(*text));
  return wide;
}

double Milliseconds() {
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  return now.QuadPart * 1000.0 / frequency.QuadPart;
}

// Counts the run's progress; cancels after a given amount of zeroing; notes when the
// verify begins; keeps the simulated machine's request log short.
class DriverStep : public clStep {
 public:
  uint64_t cancelAt = 0;
  double verifyStart = 0;
  clSimMachine* machine = nullptr;
  void OnUpdate() override {
    if (cancelAt && StepDone >= cancelAt) Cancel = true;
    if (Done > 0 && verifyStart == 0) verifyStart = Milliseconds();
    if (machine && machine->requests.size() + machine->transfers.size() > 10000) {
      machine->requests.clear();
      machine->transfers.clear();
    }
  }
};

struct Options {
  const char* image = nullptr;
  uint64_t count = 0, start = 0;
  bool sim = false, verify = false, verifyReads = false;
  std::string label;
  uint32_t serial = 0;
  uint32_t heads = 255, sectorsPerTrack = 63;
  std::vector<uint64_t> failWrites, failReads, failWriteClusters, failVerifyClusters;
  uint64_t cancelAfterChunks = 0;
};

bool Parse(int argc, char** argv, Options& o) {
  std::vector<const char*> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    auto number = [&]() { return strtoull(argv[++i], nullptr, 0); };
    if (a == "--sim") {
      o.sim = true;
    } else if (a == "--verify") {
      o.verify = true;
    } else if (a == "--verify-reads") {
      o.verifyReads = true;
    } else if (a == "--start" && hasValue) {
      o.start = number();
    } else if (a == "--label" && hasValue) {
      o.label = argv[++i];
      if (o.label.size() > 11) return false;
      o.label.resize(11, ' ');
    } else if (a == "--serial" && hasValue) {
      o.serial = static_cast<uint32_t>(number());
    } else if (a == "--geometry" && hasValue) {
      if (sscanf(argv[++i], "%u,%u", &o.heads, &o.sectorsPerTrack) != 2) return false;
    } else if (a == "--fail-write" && hasValue) {
      o.failWrites.push_back(number());
    } else if (a == "--fail-read" && hasValue) {
      o.failReads.push_back(number());
    } else if (a == "--fail-write-cluster" && hasValue) {
      o.failWriteClusters.push_back(number());
    } else if (a == "--fail-verify-cluster" && hasValue) {
      o.failVerifyClusters.push_back(number());
    } else if (a == "--cancel-after-chunks" && hasValue) {
      o.cancelAfterChunks = number();
    } else if (a.rfind("--", 0) == 0) {
      return false;
    } else {
      positional.push_back(argv[i]);
    }
  }
  if (positional.size() != 2) return false;
  o.image = positional[0];
  o.count = strtoull(positional[1], nullptr, 0);
  return o.sim || (!o.verifyReads && o.failWrites.empty() && o.failReads.empty() && o.failWriteClusters.empty() &&
                   o.failVerifyClusters.empty());
}

int Format(const Options& o, clDisk* disk, clSimDisk* sim, clSimMachine* machine) {
  DriverStep step;
  step.machine = machine;
  clDriveFormatVerify format;
  format.SetStep(&step);
  format.SetTarget(disk, o.start, o.count);
  format.SetVerify(o.verify);
  int rc = format.PrepareDriveFormat();
  // Faults go in once the layout is known, at the disk's sector numbers.
  if (sim) {
    for (uint64_t s : o.failWrites) sim->badSectors.writes.insert(o.start + s);
    for (uint64_t s : o.failReads) sim->badSectors.reads.insert(o.start + s);
    for (uint64_t n : o.failWriteClusters) {
      sim->badSectors.writes.insert(o.start + format.ClusterToSector(static_cast<uint32_t>(n)));
    }
    for (uint64_t n : o.failVerifyClusters) {
      sim->badSectors.verifies.insert(o.start + format.ClusterToSector(static_cast<uint32_t>(n)) +
                                      format.SectorsPerCluster() - 1);
    }
  }
  if (o.cancelAfterChunks) step.cancelAt = 2 * 512 + o.cancelAfterChunks * kFormatChunkSectors * 512;
  const double begin = Milliseconds();
  if (rc == 0) rc = format.RunDriveFormat(o.label.empty() ? nullptr : o.label.c_str(), o.serial);
  const double end = Milliseconds();
  printf("result %d kind %u reserved %u cluster %u fat %u clusters %llu end %llu root %u free %llu bad %llu "
         "verified %u steptotal %llu stepdone %llu maintotal %llu maindone %llu ms %.0f verifyms %.0f\n",
         rc, format.Kind(), format.ReservedSectors(), format.SectorsPerCluster(), format.FatSectors(),
         static_cast<unsigned long long>(format.ClusterCount()), static_cast<unsigned long long>(format.ClusterEnd()),
         format.RootCluster(), static_cast<unsigned long long>(format.FreeSectors() * 512),
         static_cast<unsigned long long>(format.BadSectors() * 512), format.CurrentVerifyCluster(),
         static_cast<unsigned long long>(step.StepTotal), static_cast<unsigned long long>(step.StepDone),
         static_cast<unsigned long long>(step.Total), static_cast<unsigned long long>(step.Done), end - begin,
         step.verifyStart ? end - step.verifyStart : 0.0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!Parse(argc, argv, o)) {
    fprintf(stderr, "usage: formatregion [--sim] [--start N] [--verify] [--verify-reads] [--label TEXT] [--serial N] "
                    "[--geometry HEADS,SPT] [--fail-write N] [--fail-read N] [--fail-write-cluster N] "
                    "[--fail-verify-cluster N] [--cancel-after-chunks K] IMAGE COUNT\n");
    return 2;
  }
  if (!o.sim) {
    ImageDisk disk(Wide(o.image));
    if (!disk.IsOpen()) {
      fprintf(stderr, "formatregion: cannot open %s\n", o.image);
      return 2;
    }
    disk.SetDiskGeometry(o.heads, o.sectorsPerTrack);
    return Format(o, &disk, nullptr, nullptr);
  }

  WIN32_FILE_ATTRIBUTE_DATA info;
  if (!GetFileAttributesExW(Wide(o.image).c_str(), GetFileExInfoStandard, &info)) {
    fprintf(stderr, "formatregion: cannot open %s\n", o.image);
    return 2;
  }
  clSimMachine machine;
  clSimNode* hub = machine.AddHostController("USB host controller");
  clSimNode* usb = machine.AddUsbDevice(hub, 0x152D, 0x2339, "FORMAT0001");
  clSimDiskProfile profile;
  profile.sectorCount = Uint64FromHalves(info.nFileSizeHigh, info.nFileSizeLow) / 512;
  profile.existingImage = Wide(o.image);
  clSimDisk* sim = machine.AddDisk(usb, profile);
  sim->heads = o.heads;
  sim->sectorsPerTrack = o.sectorsPerTrack;
  sim->verifyReadsImage = o.verifyReads;
  int rc = 0;
  {
    clNtDiskList list;
    list.Enumerate();
    auto* disk = static_cast<clNtDisk*>(list.First());
    if (!disk || disk->SectorCount() != profile.sectorCount) {
      fprintf(stderr, "formatregion: the simulated disk was not found\n");
      return 2;
    }
    rc = Format(o, disk, sim, &machine);
    // The format closes the disk's handles when it ends.
    if (machine.TotalOpenHandles() != 0) {
      fprintf(stderr, "formatregion: handles left open\n");
      rc = 1;
    }
  }
  return rc;
}
