// A simulated PC for the format program's tests: an internal disk with the system drive
// C:, a USB 2.0 controller with a hub, and a product disk (USB device 0x152D:0x2339
// behind a JM20338) with one volume per letter, plugged in. The global device map is
// open on it, as Gravolt's start-up opens it; its drives and disks are the ones the
// format dialog is handed.
#pragma once

#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <string>
#include <vector>

#include "device/Cldevicetree.h"
#include "device/Cldisk.h"
#include "device/Cldrive.h"
#include "device/Kelvoradiskmaputil.h"
#include "device/Tclwindiskdrivemap.h"
#include "tests/simmachine/Clsimmachine.h"

struct FormatScene {
  explicit FormatScene(const std::string& letters = "GH", const clSimDiskProfile& productProfile = clSimDiskProfile()) {
    clSimDiskProfile internalProfile;
    internalProfile.vendor = "ATA     ";
    internalProfile.product = "ST3250823AS     ";
    internalProfile.busType = 1;  // SCSI
    internal = machine.AddDisk(nullptr, internalProfile);
    machine.AddVolume(internal, 63, 8000000, 0x07, 'C');
    clSimNode* root = machine.AddHostController("Intel(R) 82801DB/DBM USB2 Enhanced Host Controller - 24CD");
    hub = machine.AddHub(root, "Generic USB Hub");
    product = machine.AddProductDisk(hub, clSimChipVariant::Jm20338, "P0001", letters, productProfile);
    machine.Plug(product.device);
  }
  ~FormatScene() { FreeDiskDriveMap(); }

  bool Open() { return CreateDiskDriveMap() && OpenDiskDriveMap(); }
  // The window's refresh of a second after the change messages, then a synchronisation.
  void Settle() {
    machine.DeliverDeferred();
    machine.AdvanceClock(1100);
    SendMessageA(DiskDriveMap()->Window()->GetHandle(), WM_TIMER, 1, 0);
    SyncDiskDriveMap();
  }
  clDrive* Drive(char letter) { return FindDriveByLetter(DiskDriveMap()->Tree(), letter); }
  clDisk* ProductDisk() { return Drive(product.volumes.front()->letter)->GetDisk(); }

  // The four entries of the disk's MBR, as 16-byte records.
  std::vector<std::vector<uint8_t>> MbrEntries() {
    uint8_t mbr[512];
    product.disk->ReadImage(0, mbr, 512);
    std::vector<std::vector<uint8_t>> entries;
    for (int i = 0; i < 4; ++i) entries.emplace_back(mbr + 446 + 16 * i, mbr + 462 + 16 * i);
    return entries;
  }
  static uint32_t Lba(const std::vector<uint8_t>& e) { return e[8] | e[9] << 8 | e[10] << 16 | uint32_t(e[11]) << 24; }
  static uint32_t Count(const std::vector<uint8_t>& e) {
    return e[12] | e[13] << 8 | e[14] << 16 | uint32_t(e[15]) << 24;
  }

  clSimMachine machine;
  clSimDisk* internal = nullptr;
  clSimNode* hub = nullptr;
  clSimProductDisk product;
};

// A layout as the disk received it in a set request.
inline const DRIVE_LAYOUT_INFORMATION* LayoutOf(const std::vector<uint8_t>& bytes) {
  return reinterpret_cast<const DRIVE_LAYOUT_INFORMATION*>(bytes.data());
}
