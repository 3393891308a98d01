/*
 * Pulses one bit of a bridge chip register over the disk's SCSI channel, and makes chip objects
 * for disks behind a supported bridge. CreateBridgeChip filters by USB ids, then NewJm20338ChipIo
 * asks the chip itself.
 */
#include "device/Clwinusbchipjm20338.h"

#include <windows.h>

#include <cstring>
#include <new>

#include "device/Cldisk.h"
#include "device/Clusbdevice.h"
#include "device/Jmchipfun.h"

namespace {

const uint16_t kPulseLength = 2;
const DWORD kPulseWait = 100;
const char kButtonPin[] = "GPIO1_HIGH";

}  // namespace

bool clWinUsbChipJm20338::Pulse() {
  clScsi* scsi = GetScsi();
  if (PulseRegister() == 0 || !scsi) return false;
  const uint8_t* data = JmReadRegisters(scsi, PulseRegister(), kPulseLength);
  if (!data) return false;
  uint8_t value[kPulseLength];
  // The bytes read are const and belong to the reader, so the pulse works on its own copy.
  memcpy(value, data, sizeof(value));
  // Only bit 7 changes: a first byte of 0x85 is written as 0x05 here and as 0x85 again after the
  // wait. The second byte goes back as it was read.
  value[0] &= static_cast<uint8_t>(~kJmPulseBit);
  JmWriteRegisters(scsi, PulseRegister(), value, kPulseLength);
  JmReadRegisters(scsi, PulseRegister(), kPulseLength);
  Sleep(kPulseWait);
  value[0] |= kJmPulseBit;
  JmWriteRegisters(scsi, PulseRegister(), value, kPulseLength);
  JmReadRegisters(scsi, PulseRegister(), kPulseLength);
  Sleep(kPulseWait);
  return true;
}

clWinUsbChipJm20338* NewJm20338ChipIo(clDisk* disk) {
  if (!disk) return nullptr;
  switch (JmIdentify(disk->GetScsi())) {
    case kChipJm20335:
    case kChipJm20337:
    case kChipJm20338:
    case kChipJm20339:
      break;
    default:
      return nullptr;
  }
  auto* chip = new (std::nothrow) clWinUsbChipJm20338();
  if (chip) chip->SetOwnerDisk(disk);
  return chip;
}

clWinUsbChipJm20338* CreateBridgeChip(clDisk* disk, clUsbDevice* device) {
  // The ids are compared first, so no identify command goes to a disk behind another bridge.
  if (!disk || !device || device->GetVendorId() != kJMicronVendorId ||
      device->GetProductId() != kJMicronBridgeProductId) {
    return nullptr;
  }
  clWinUsbChipJm20338* chip = NewJm20338ChipIo(disk);
  if (chip) BindButtonKey(chip, kButtonPin);
  return chip;
}
