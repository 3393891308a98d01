// The bridge chip of the product's USB disks on the simulated machine, written from
// the chip's command table: INQUIRY with the chip code in bytes 36-39, the
// identification block (E0 F4 E7), register reads (DF 10 00 LH LL 00 AH AL 00 00 00 FD)
// and writes (DF 00 00 LH LL 00 AH AL 00 00 00 FE), and the input word
// (DF 10 00 00 02 00 00 00 00 00 00 FF), two bytes, low byte first, with the button on
// GPIO1 (bit 1) high while pressed. A command block that does not follow the table to
// the byte ends with CHECK CONDITION, ILLEGAL REQUEST, as a chip refuses it.
#include <windows.h>

#include <algorithm>
#include <climits>

#include "tests/simmachine/Clsimfieldutil.h"
#include "tests/simmachine/Clsimmachine.h"

namespace {

const uint8_t kIllegalRequest = 0x05, kAbortedCommand = 0x0B;
const uint8_t kInvalidOpcode = 0x20, kInvalidFieldInCdb = 0x24;
const uint16_t kButtonBit = 0x0002;  // GPIO1
const uint16_t kRevisionRegister = 0x720B;

std::vector<uint8_t> IdBlock(const char* bytes8to11, bool hash6) {
  std::vector<uint8_t> block(12, 0);
  block[0] = 0xF4;
  block[1] = 0xE7;
  if (hash6) {
    block[4] = '#';
    block[5] = '6';
  }
  if (bytes8to11) std::copy(bytes8to11, bytes8to11 + 4, block.begin() + 8);
  return block;
}

}  // namespace

uint8_t clSimChip::Register(uint16_t address) const {
  auto it = registers_.find(address);
  return it == registers_.end() ? 0 : it->second;
}

void clSimChip::SetRegister(uint16_t address, uint8_t value) { registers_[address] = value; }

void clSimChip::Press(DWORD atTick) { buttonEvents_.push_back({atTick, true}); }

void clSimChip::Release(DWORD atTick) { buttonEvents_.push_back({atTick, false}); }

bool clSimChip::ButtonDown() const {
  bool down = false;
  DWORD latest = 0;
  bool any = false;
  for (const auto& e : buttonEvents_) {
    // An event counts once the clock has reached it; the latest such event wins.
    if (static_cast<int32_t>(machine_.now - e.first) < 0) continue;
    if (!any || static_cast<int32_t>(e.first - latest) >= 0) {
      latest = e.first;
      down = e.second;
      any = true;
    }
  }
  return down;
}

uint16_t clSimChip::InputWord() const {
  return static_cast<uint16_t>(ButtonDown() ? pins | kButtonBit : pins & ~kButtonBit);
}

void clSimChip::Stall() {
  disk->faults.failRequests = INT_MAX;
  disk->faults.error = ERROR_SEM_TIMEOUT;
}

void clSimChip::Resume() {
  disk->faults.failRequests = 0;
  disk->faults.error = ERROR_IO_DEVICE;
}

void clSimChip::Command(const clSimScsiCommand& c, clSimScsiReply& r) {
  const std::vector<uint8_t>& cdb = c.cdb;
  if (cdb[0] == 0x12) {  // INQUIRY, the standard data with the chip code behind it
    if (cdb.size() != 6 || (cdb[1] & 0x01) || cdb[2] != 0)
      return r.CheckCondition(kIllegalRequest, kInvalidFieldInCdb, 0);
    std::vector<uint8_t> data(40, 0);
    data[1] = disk->removable ? 0x80 : 0x00;
    data[2] = 0x02;
    data[3] = 0x02;
    data[4] = 40 - 5;
    PutBlankPadded(&data[8], 8, disk->vendor);
    PutBlankPadded(&data[16], 16, disk->product);
    PutBlankPadded(&data[32], 4, disk->revision);
    for (size_t i = 0; i < 4 && i < inquiryCode.size(); ++i) data[36 + i] = static_cast<uint8_t>(inquiryCode[i]);
    data.resize(std::min<size_t>(data.size(), static_cast<size_t>(cdb[3]) << 8 | cdb[4]));
    r.data = data;
    return;
  }
  if (cdb.size() != 12) return r.CheckCondition(kIllegalRequest, kInvalidFieldInCdb, 0);
  const bool zeros = cdb[2] == 0 && cdb[5] == 0 && cdb[8] == 0 && cdb[9] == 0 && cdb[10] == 0;
  if (cdb[0] == 0xE0) {
    if (idBlock.empty()) return r.CheckCondition(kIllegalRequest, kInvalidOpcode, 0);
    if (cdb[1] != 0xF4 || cdb[2] != 0xE7 || !std::all_of(cdb.begin() + 3, cdb.end(), [](uint8_t b) { return !b; }) ||
        !c.dataIn) {
      return r.CheckCondition(kIllegalRequest, kInvalidFieldInCdb, 0);
    }
    r.data = idBlock;
    return;
  }
  if (cdb[0] != 0xDF || !vendorCommands) return r.CheckCondition(kIllegalRequest, kInvalidOpcode, 0);
  if (!zeros) return r.CheckCondition(kIllegalRequest, kInvalidFieldInCdb, 0);
  const uint16_t length = static_cast<uint16_t>(cdb[3] << 8 | cdb[4]);
  const uint16_t address = static_cast<uint16_t>(cdb[6] << 8 | cdb[7]);
  switch (cdb[11]) {
    case 0xFD:  // register read
      if (cdb[1] != 0x10 || !c.dataIn || length == 0) break;
      r.data.clear();
      for (uint32_t i = 0; i < length; ++i) r.data.push_back(Register(static_cast<uint16_t>(address + i)));
      return;
    case 0xFE:  // register write
      if (cdb[1] != 0x00 || c.dataIn || length == 0 || c.dataOut.size() != length) break;
      for (uint32_t i = 0; i < length; ++i) SetRegister(static_cast<uint16_t>(address + i), c.dataOut[i]);
      writes.push_back({machine_.now, address, c.dataOut});
      return;
    case 0xFF:  // input word
      if (cdb[1] != 0x10 || !c.dataIn || length != 2 || address != 0) break;
      ++inputReads;
      if (failInputReads > 0) {
        --failInputReads;
        return r.CheckCondition(kAbortedCommand, 0, 0);
      }
      r.data = {static_cast<uint8_t>(InputWord() & 0xFF), static_cast<uint8_t>(InputWord() >> 8)};
      return;
    default:
      break;
  }
  r.CheckCondition(kIllegalRequest, kInvalidFieldInCdb, 0);
}

clSimChip* clSimMachine::AddBridgeChip(clSimDisk* disk, clSimChipVariant variant) {
  chips_.push_back(std::make_unique<clSimChip>(*this, disk));
  clSimChip* chip = chips_.back().get();
  uint8_t revision = 0xA2;
  switch (variant) {
    case clSimChipVariant::Jm20335:
      chip->inquiryCode = "j335";
      chip->idBlock = IdBlock("j\x03\x03\x05", false);
      break;
    case clSimChipVariant::Jm20336:
      chip->inquiryCode = "j336";
      chip->idBlock = IdBlock(nullptr, true);
      break;
    case clSimChipVariant::Jm20337:
      chip->inquiryCode = "j337";
      chip->idBlock = IdBlock(nullptr, false);
      break;
    case clSimChipVariant::Jm20338:
      chip->idBlock = IdBlock(nullptr, false);
      revision = 0xB5;
      break;
    case clSimChipVariant::Jm20339:
      chip->inquiryCode = "j339";
      chip->idBlock = IdBlock("339\0", false);
      break;
    case clSimChipVariant::None:
      chip->vendorCommands = false;
      break;
  }
  chip->SetRegister(kRevisionRegister, revision);
  auto handler = [chip](clSimDisk&, const clSimScsiCommand& command, clSimScsiReply& reply) {
    chip->Command(command, reply);
  };
  disk->scsiHandlers[0x12] = handler;
  disk->scsiHandlers[0xE0] = handler;
  disk->scsiHandlers[0xDF] = handler;
  return chip;
}

clSimProductDisk clSimMachine::AddProductDisk(clSimNode* hub, clSimChipVariant variant, const std::string& serial,
                                              const std::string& letters, const clSimDiskProfile& base) {
  clSimProductDisk p;
  p.device = AddUsbDevice(hub, 0x152D, 0x2339, serial);
  p.device->usb.strings = {{1, "JMicron"}, {2, "USB to ATA/ATAPI Bridge"}, {3, serial}};
  clSimDiskProfile profile = base;
  profile.vendor = "Kelvora ";
  profile.product = "One Touch       ";
  profile.serial = serial;
  p.disk = AddDisk(p.device, profile);
  p.chip = AddBridgeChip(p.disk, variant);
  const uint64_t first = 63;
  const uint64_t each = letters.empty() ? 0 : (p.disk->SectorCount() - first) / letters.size();
  for (size_t i = 0; i < letters.size(); ++i) {
    p.volumes.push_back(AddVolume(p.disk, first + i * each, each, 0x0C, letters[i]));
  }
  // Built while unplugged: no broadcast is due for it yet.
  std::vector<clSimNode*> changed;
  SetPresent(p.device, false, changed);
  return p;
}
