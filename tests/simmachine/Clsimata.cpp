// The ATA drive behind a simulated disk and the three ways Windows lets a program reach
// it: the SMART drive requests of the disk driver (SENDCMDINPARAMS/SENDCMDOUTPARAMS),
// IDE pass-through (ATA_PASS_THROUGH) and the "SCSIDISK" requests of a SCSI miniport
// (SRB_IO_CONTROL followed by SENDCMDINPARAMS). The drive's answers follow the ATA
// command set (ATA8-ACS): IDENTIFY DEVICE word layout, SMART feature register values
// and the LBA mid/high signature of SMART RETURN STATUS.
#include <windows.h>
#include <winioctl.h>
#include <ntddscsi.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "tests/simmachine/Clsimmachine.h"

static_assert(sizeof(IDEREGS) == 8, "IDEREGS");
static_assert(sizeof(SENDCMDINPARAMS) == 33, "SENDCMDINPARAMS");
static_assert(offsetof(SENDCMDINPARAMS, bDriveNumber) == 12, "bDriveNumber");
static_assert(offsetof(SENDCMDOUTPARAMS, bBuffer) == 16, "SENDCMDOUTPARAMS data");
static_assert(sizeof(SRB_IO_CONTROL) == 28, "SRB_IO_CONTROL");

namespace {

// ATA commands, SMART features and status/error register values.
const uint8_t kIdentify = 0xEC, kSmart = 0xB0, kErasePrepare = 0xF3, kFreezeLock = 0xF5;
const uint8_t kReadData = 0xD0, kReadThresholds = 0xD1, kAutosave = 0xD2, kSave = 0xD3, kEnable = 0xD8,
              kDisable = 0xD9, kReturnStatus = 0xDA;
const uint8_t kStatusReady = 0x50, kStatusError = 0x51, kErrorAbort = 0x04;
const uint8_t kMasterDrive = 0xA0;

// "SCSIDISK" control codes and the command each must carry.
struct MiniportCode {
  DWORD code;
  uint8_t command, feature;
};
const MiniportCode kMiniportCodes[] = {
    {0x1B0501, kIdentify, 0},         {0x1B0502, kSmart, kReadData}, {0x1B0503, kSmart, kReadThresholds},
    {0x1B0504, kSmart, kEnable},      {0x1B0505, kSmart, kDisable},  {0x1B0506, kSmart, kReturnStatus},
    {0x1B0507, kSmart, kAutosave},    {0x1B0508, kSmart, kSave},
};

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Commands whose answer is one sector of data.
bool IsDataIn(const IDEREGS& r) {
  return r.bCommandReg == kIdentify ||
         (r.bCommandReg == kSmart && (r.bFeaturesReg == kReadData || r.bFeaturesReg == kReadThresholds));
}

void PutWord(std::vector<uint8_t>& d, int word, uint16_t value) {
  d[2 * word] = static_cast<uint8_t>(value);
  d[2 * word + 1] = static_cast<uint8_t>(value >> 8);
}

void Seal(std::vector<uint8_t>& d) {
  d[510] = 0xA5;
  unsigned sum = 0;
  for (int i = 0; i < 511; ++i) sum += d[i];
  d[511] = static_cast<uint8_t>(-static_cast<int>(sum));
}

}  // namespace

void SimSetIdentifyWord(std::vector<uint8_t>& identify, int word, uint16_t value) { PutWord(identify, word, value); }

void SimSetIdentifyText(std::vector<uint8_t>& identify, int firstWord, int words, const std::string& text) {
  for (int i = 0; i < 2 * words; ++i) {
    const uint8_t c = i < static_cast<int>(text.size()) ? static_cast<uint8_t>(text[i]) : ' ';
    identify[2 * firstWord + (i ^ 1)] = c;  // the first character of a word in its high byte
  }
}

void SimSealIdentify(std::vector<uint8_t>& identify) { Seal(identify); }

std::vector<uint8_t> SimIdentifyData(const std::string& model, const std::string& serial,
                                     const std::string& firmware, uint64_t sectors) {
  std::vector<uint8_t> d(512, 0);
  PutWord(d, 0, 0x0040);  // fixed device
  PutWord(d, 1, 16383);   // default cylinders, heads and sectors of a large drive
  PutWord(d, 3, 16);
  PutWord(d, 6, 63);
  SimSetIdentifyText(d, 10, 10, serial);
  SimSetIdentifyText(d, 23, 4, firmware);
  SimSetIdentifyText(d, 27, 20, model);
  PutWord(d, 47, 0x8010);
  PutWord(d, 49, 0x0300);  // LBA and DMA
  PutWord(d, 53, 0x0007);
  const uint32_t lba28 = static_cast<uint32_t>(std::min<uint64_t>(sectors, 0x0FFFFFFF));
  PutWord(d, 60, static_cast<uint16_t>(lba28));
  PutWord(d, 61, static_cast<uint16_t>(lba28 >> 16));
  PutWord(d, 80, 0x01F0);  // ATA-4 to ATA-8
  PutWord(d, 82, 0x4401);  // SMART, host protected area
  PutWord(d, 83, 0x7400);  // 48-bit addressing, flush cache (ext)
  PutWord(d, 84, 0x4000);
  PutWord(d, 85, 0x4401);
  PutWord(d, 86, 0x3400);
  PutWord(d, 87, 0x4000);
  for (int w = 0; w < 4; ++w) PutWord(d, 100 + w, static_cast<uint16_t>(sectors >> (16 * w)));
  Seal(d);
  return d;
}

std::vector<uint8_t> SimSmartData(const std::vector<clSimSmartAttribute>& attributes) {
  std::vector<uint8_t> d(512, 0);
  PutWord(d, 0, 0x0010);  // data structure revision
  for (size_t k = 0; k < attributes.size() && k < 30; ++k) {
    uint8_t* e = d.data() + 2 + 12 * k;
    const clSimSmartAttribute& a = attributes[k];
    e[0] = a.id;
    e[1] = static_cast<uint8_t>(a.flags);
    e[2] = static_cast<uint8_t>(a.flags >> 8);
    e[3] = a.current;
    e[4] = a.worst;
    for (int i = 0; i < 6; ++i) e[5 + i] = static_cast<uint8_t>(a.raw >> (8 * i));
  }
  unsigned sum = 0;
  for (int i = 0; i < 511; ++i) sum += d[i];
  d[511] = static_cast<uint8_t>(-static_cast<int>(sum));
  return d;
}

bool clSimDisk::AtaCommand(const IDEREGS& in, IDEREGS& out, std::vector<uint8_t>& data) {
  out = in;
  out.bCommandReg = kStatusError;
  out.bFeaturesReg = kErrorAbort;
  data.clear();
  if (!HasAtaDrive() || in.bDriveHeadReg != kMasterDrive) return false;  // no drive answers
  bool done = true;
  switch (in.bCommandReg) {
    case kIdentify:
      data = identify;
      break;
    case kErasePrepare:
      done = !securityFrozen;
      break;
    case kFreezeLock:
      securityFrozen = true;
      break;
    case kSmart:
      if (in.bCylLowReg != 0x4F || in.bCylHighReg != 0xC2) {
        done = false;
      } else if (!smartEnabled && in.bFeaturesReg != kEnable) {
        done = false;
      } else {
        switch (in.bFeaturesReg) {
          case kReadData:
            data = smartData.empty() ? SimSmartData({}) : smartData;
            break;
          case kReadThresholds:
            data = SimSmartData({});
            break;
          case kEnable:
            smartEnabled = true;
            break;
          case kDisable:
            smartEnabled = false;
            break;
          case kReturnStatus:
            out.bCylLowReg = smartThresholdExceeded ? 0xF4 : 0x4F;
            out.bCylHighReg = smartThresholdExceeded ? 0x2C : 0xC2;
            break;
          case kAutosave:
            done = in.bSectorCountReg == 0x00 || in.bSectorCountReg == 0xF1;
            break;
          case kSave:
            break;
          default:
            done = false;
        }
      }
      break;
    default:
      done = false;
  }
  if (done) {
    out.bCommandReg = kStatusReady;
    out.bFeaturesReg = 0;
  } else {
    data.clear();
  }
  return done;
}

void clSimDisk::LogAta(clSimAtaTransport transport, const IDEREGS& registers, uint8_t driveNumber,
                       DWORD controlCode, bool done) {
  clSimAtaRecord r;
  r.device = Name();
  r.transport = transport;
  r.registers = registers;
  r.driveNumber = driveNumber;
  r.controlCode = controlCode;
  r.done = done;
  machine_.ataCommands.push_back(r);
}

// SMART_RCV_DRIVE_DATA and SMART_SEND_DRIVE_COMMAND: SENDCMDINPARAMS in (its data byte
// may be left off), SENDCMDOUTPARAMS out. The receive request carries the data-in
// commands, the send request the others; SMART RETURN STATUS answers with the registers.
BOOL clSimDisk::SmartRequest(DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned) {
  const DWORD inFixed = offsetof(SENDCMDINPARAMS, bBuffer), outFixed = offsetof(SENDCMDOUTPARAMS, bBuffer);
  if (!in || inSize < inFixed || !out) return Fail(ERROR_INVALID_PARAMETER);
  SENDCMDINPARAMS p;
  memcpy(&p, in, inFixed);
  const IDEREGS& regs = p.irDriveRegs;
  const bool receive = code == SMART_RCV_DRIVE_DATA;
  if (IsDataIn(regs) != receive) return Fail(ERROR_INVALID_PARAMETER);
  const bool status = regs.bCommandReg == kSmart && regs.bFeaturesReg == kReturnStatus;
  const DWORD answer = receive ? 512 : status ? sizeof(IDEREGS) : 0;
  if (outSize < outFixed + answer) return Fail(ERROR_INSUFFICIENT_BUFFER);
  IDEREGS result;
  std::vector<uint8_t> data;
  const bool done = AtaCommand(regs, result, data);
  LogAta(receive ? clSimAtaTransport::SmartReceive : clSimAtaTransport::SmartSend, regs, p.bDriveNumber, 0, done);
  auto* o = static_cast<uint8_t*>(out);
  memset(o, 0, outFixed);
  SENDCMDOUTPARAMS header = {};
  header.cBufferSize = answer;
  header.DriverStatus.bDriverError = done ? 0 : SMART_IDE_ERROR;
  header.DriverStatus.bIDEError = result.bFeaturesReg;
  memcpy(o, &header, outFixed);
  if (!done) return Fail(ERROR_IO_DEVICE);
  if (status) memcpy(o + outFixed, &result, sizeof(result));
  if (receive) memcpy(o + outFixed, data.data(), 512);
  *returned = outFixed + answer;
  return TRUE;
}

// IOCTL_IDE_PASS_THROUGH: ATA_PASS_THROUGH (the registers, DataBufferSize, the data) in
// one buffer for both directions; the registers come back with the drive's status.
BOOL clSimDisk::IdePassThrough(const void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned) {
  const DWORD header = sizeof(IDEREGS) + 4;
  if (!in || inSize < header || !out || outSize < header) return Fail(ERROR_INVALID_PARAMETER);
  std::vector<uint8_t> system(std::max(inSize, outSize), 0);
  memcpy(system.data(), in, inSize);
  IDEREGS regs;
  memcpy(&regs, system.data(), sizeof(regs));
  uint32_t size;
  memcpy(&size, system.data() + sizeof(regs), 4);
  if (uint64_t(header) + size > system.size() || regs.bReserved != 0) return Fail(ERROR_INVALID_PARAMETER);
  IDEREGS result;
  std::vector<uint8_t> data;
  const bool done = AtaCommand(regs, result, data);
  LogAta(clSimAtaTransport::IdePassThrough, regs, 0, 0, done);
  if (!done) return Fail(ERROR_IO_DEVICE);
  if (data.size() > size) return Fail(ERROR_INSUFFICIENT_BUFFER);
  memcpy(system.data(), &result, sizeof(result));
  if (!data.empty()) memcpy(system.data() + header, data.data(), data.size());
  const DWORD back = std::min<DWORD>(outSize, header + size);
  memcpy(out, system.data(), back);
  *returned = back;
  return TRUE;
}

// IOCTL_SCSI_MINIPORT with the "SCSIDISK" signature: SRB_IO_CONTROL, then
// SENDCMDINPARAMS; the answer (SENDCMDOUTPARAMS) takes the place of the input behind the
// control block. The control code names the operation and must match the registers.
BOOL clSimDisk::Miniport(const void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned) {
  const DWORD control = sizeof(SRB_IO_CONTROL);
  const DWORD inFixed = offsetof(SENDCMDINPARAMS, bBuffer), outFixed = offsetof(SENDCMDOUTPARAMS, bBuffer);
  if (!in || inSize < control || !out) return Fail(ERROR_INVALID_PARAMETER);
  std::vector<uint8_t> system(std::max(inSize, outSize), 0);
  memcpy(system.data(), in, inSize);
  SRB_IO_CONTROL srb;
  memcpy(&srb, system.data(), control);
  if (srb.HeaderLength != control || uint64_t(srb.HeaderLength) + srb.Length > system.size()) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  if (memcmp(srb.Signature, "SCSIDISK", 8) != 0) return Fail(ERROR_INVALID_FUNCTION);
  const MiniportCode* known = nullptr;
  for (const MiniportCode& m : kMiniportCodes) {
    if (m.code == srb.ControlCode) known = &m;
  }
  if (!known || inSize < control + inFixed || srb.Length < inFixed) return Fail(ERROR_INVALID_PARAMETER);
  SENDCMDINPARAMS p;
  memcpy(&p, system.data() + control, inFixed);
  const IDEREGS& regs = p.irDriveRegs;
  const bool matches = regs.bCommandReg == known->command && (known->feature == 0 || regs.bFeaturesReg == known->feature);
  const bool status = regs.bCommandReg == kSmart && regs.bFeaturesReg == kReturnStatus;
  const DWORD answer = IsDataIn(regs) ? 512 : status ? sizeof(IDEREGS) : 0;
  if (outSize < control + outFixed + answer) return Fail(ERROR_INSUFFICIENT_BUFFER);
  IDEREGS result;
  std::vector<uint8_t> data;
  const bool done = matches && AtaCommand(regs, result, data);
  LogAta(clSimAtaTransport::Miniport, regs, p.bDriveNumber, srb.ControlCode, done);
  SENDCMDOUTPARAMS header = {};
  header.cBufferSize = answer;
  header.DriverStatus.bDriverError = done ? 0 : SMART_IDE_ERROR;
  srb.ReturnCode = done ? 0 : 1;
  memcpy(system.data(), &srb, control);
  memcpy(system.data() + control, &header, outFixed);
  if (!done) return Fail(ERROR_IO_DEVICE);
  if (status) memcpy(system.data() + control + outFixed, &result, sizeof(result));
  if (!data.empty()) memcpy(system.data() + control + outFixed, data.data(), 512);
  const DWORD back = control + outFixed + answer;
  memcpy(out, system.data(), back);
  *returned = back;
  return TRUE;
}
