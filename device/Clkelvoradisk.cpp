/*
 * Ties the chip object's lifetime to the entry that holds it.
 */
#include "device/Clkelvoradisk.h"

#include "device/Clchipio.h"

clKelvoraDisk::~clKelvoraDisk() { delete chip_; }

void clKelvoraDisk::SetChip(clChipIo* chip) {
  if (chip == chip_) return;
  delete chip_;
  chip_ = chip;
}
