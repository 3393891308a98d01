// The partition list that ReadPartitionTable reads from a disk image which the Linux
// side prepared (partition_chain.py): the simulated machine serves the image file as a
// USB disk, the NT disk list finds it, and every entry of the list is printed as
// "entry INDEX TYPE FIRST_LBA SECTORS" (type in hexadecimal), then "count N".
//
// Usage: partitiontable IMAGE SECTORS
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/Memutil.h"
#include "device/Clntdisk.h"
#include "device/Clntdisklist.h"
#include "device/Partitionfun.h"
#include "tests/simmachine/Clsimmachine.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: partitiontable IMAGE SECTORS\n");
    return 2;
  }
  std::wstring image;
  for (const char* p = argv[1]; *p; ++p) image += static_cast<wchar_t>(static_cast<unsigned char>(*p));
  clSimMachine machine;
  clSimNode* hub = machine.AddHostController("USB host controller");
  clSimNode* usb = machine.AddUsbDevice(hub, 0x152D, 0x2339, "IMAGE0002");
  clSimDiskProfile profile;
  profile.sectorCount = strtoull(argv[2], nullptr, 10);
  profile.existingImage = image;
  machine.AddDisk(usb, profile);

  int result = 0;
  {
    clNtDiskList list;
    list.Enumerate();
    auto* disk = static_cast<clNtDisk*>(list.First());
    if (!disk) {
      fprintf(stderr, "partitiontable: the disk was not found\n");
      return 1;
    }
    int count = 0;
    PartitionEntry* entries = ReadPartitionTable(disk, &count);
    for (int i = 0; i < count; ++i) {
      printf("entry %d %x %lu %lu\n", i, entries[i].type, static_cast<unsigned long>(entries[i].firstLba),
             static_cast<unsigned long>(entries[i].sectorCount));
    }
    printf("count %d\n", count);
    MemFree(entries);
    disk->CloseHandles();
  }
  if (machine.TotalOpenHandles() != 0) {
    fprintf(stderr, "partitiontable: handles left open\n");
    result = 1;
  }
  return result;
}
