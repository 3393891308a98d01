// A product disk: a function disk for a USB disk behind the product's bridge chip, with
// the chip object that reads its one-touch button (owned, deleted with the entry) and
// the hide-backup-folder flag (always 1 here) that the Files Backup page applies to a
// target drive on this disk.
#pragma once

#include <cstdint>

#include "device/Clfunctiondisk.h"

class clChipIo;

class clKelvoraDisk : public clFunctionDisk {
 public:
  // Deletes the chip; the base then closes the real disk's handles.
  ~clKelvoraDisk() override;

  clChipIo* Chip() const { return chip_; }
  // Takes ownership of the chip (one held before is deleted).
  void SetChip(clChipIo* chip);
  bool HideBackupFolder() const { return hideBackupFolder_ != 0; }

 private:
  clChipIo* chip_ = nullptr;
  uint8_t hideBackupFolder_ = 1;
};
