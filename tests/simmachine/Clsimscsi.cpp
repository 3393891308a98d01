// SCSI on the simulated machine: the SCSI pass-through requests in the layouts of the
// Windows headers, and the commands a disk answers itself. Written from the SCSI
// standards (SPC, SBC: INQUIRY, READ CAPACITY(10), fixed-format sense data) and the
// documented contract of IOCTL_SCSI_PASS_THROUGH(_DIRECT).
#include <windows.h>
#include <winioctl.h>
#include <ntddscsi.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "tests/simmachine/Clsimfieldutil.h"
#include "tests/simmachine/Clsimmachine.h"

namespace {

// SCSI_PASS_THROUGH and SCSI_PASS_THROUGH_DIRECT as a 64-bit kernel lays them out: the
// ULONG_PTR DataBufferOffset (a PVOID DataBuffer in the direct form) is 8 bytes there.
struct SimPassThrough64 {
  USHORT Length;
  UCHAR ScsiStatus, PathId, TargetId, Lun, CdbLength, SenseInfoLength, DataIn;
  ULONG DataTransferLength;
  ULONG TimeOutValue;
  ULONGLONG DataBufferOffset;
  ULONG SenseInfoOffset;
  UCHAR Cdb[16];
};
static_assert(sizeof(SimPassThrough64) == 56, "64-bit SCSI_PASS_THROUGH");
static_assert(offsetof(SimPassThrough64, DataBufferOffset) == 24, "64-bit DataBufferOffset");
static_assert(offsetof(SimPassThrough64, SenseInfoOffset) == 32, "64-bit SenseInfoOffset");
static_assert(offsetof(SimPassThrough64, Cdb) == 36, "64-bit Cdb");
static_assert(sizeof(SCSI_PASS_THROUGH) == 44, "32-bit SCSI_PASS_THROUGH");
static_assert(sizeof(SCSI_PASS_THROUGH_DIRECT) == 44, "32-bit SCSI_PASS_THROUGH_DIRECT");
static_assert(offsetof(SCSI_PASS_THROUGH, DataBufferOffset) == 20, "32-bit DataBufferOffset");
static_assert(offsetof(SCSI_PASS_THROUGH, Cdb) == 28, "32-bit Cdb");

// Where the header fields that differ between the layouts lie.
struct Layout {
  DWORD size, dataField, dataFieldWidth, senseField, cdbField;
};
const Layout kLayout32 = {sizeof(SCSI_PASS_THROUGH), offsetof(SCSI_PASS_THROUGH, DataBufferOffset), 4,
                          offsetof(SCSI_PASS_THROUGH, SenseInfoOffset), offsetof(SCSI_PASS_THROUGH, Cdb)};
const Layout kLayout64 = {sizeof(SimPassThrough64), offsetof(SimPassThrough64, DataBufferOffset), 8,
                          offsetof(SimPassThrough64, SenseInfoOffset), offsetof(SimPassThrough64, Cdb)};

const uint8_t kGood = 0x00, kCheckCondition = 0x02;
const uint8_t kNotReady = 0x02, kIllegalRequest = 0x05;
const uint8_t kInvalidOpcode = 0x20, kInvalidFieldInCdb = 0x24, kMediumNotPresent = 0x3A;

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

uint32_t U32(const uint8_t* at) {
  uint32_t v;
  memcpy(&v, at, 4);
  return v;
}

void PutBigEndian32(uint8_t* at, uint32_t v) {
  at[0] = static_cast<uint8_t>(v >> 24);
  at[1] = static_cast<uint8_t>(v >> 16);
  at[2] = static_cast<uint8_t>(v >> 8);
  at[3] = static_cast<uint8_t>(v);
}

}  // namespace

void clSimScsiReply::CheckCondition(uint8_t senseKey, uint8_t asc, uint8_t ascq) {
  status = kCheckCondition;
  data.clear();
  sense.assign(18, 0);
  sense[0] = 0x70;  // current error, fixed format
  sense[2] = senseKey;
  sense[7] = 10;  // additional sense length
  sense[12] = asc;
  sense[13] = ascq;
}

void clSimDisk::ScsiCommand(const clSimScsiCommand& command, clSimScsiReply& reply) {
  if (command.cdb.empty()) {
    reply.CheckCondition(kIllegalRequest, kInvalidOpcode, 0);
  } else {
    auto handler = scsiHandlers.find(command.cdb[0]);
    if (handler != scsiHandlers.end()) {
      handler->second(*this, command, reply);
    } else {
      StandardScsiCommand(command, reply);
    }
  }
  if (reply.status == kCheckCondition) lastSense = reply.sense;
}

void clSimDisk::StandardScsiCommand(const clSimScsiCommand& c, clSimScsiReply& r) {
  const std::vector<uint8_t>& cdb = c.cdb;
  switch (cdb[0]) {
    case 0x00:  // TEST UNIT READY
      if (cdb.size() != 6) return r.CheckCondition(kIllegalRequest, kInvalidFieldInCdb, 0);
      if (!mediaPresent) return r.CheckCondition(kNotReady, kMediumNotPresent, 0);
      return;
    case 0x03: {  // REQUEST SENSE
      if (cdb.size() != 6) return r.CheckCondition(kIllegalRequest, kInvalidFieldInCdb, 0);
      std::vector<uint8_t> sense = lastSense;
      if (sense.empty()) {
        sense.assign(18, 0);
        sense[0] = 0x70;
        sense[7] = 10;
      }
      lastSense.clear();
      sense.resize(std::min<size_t>(sense.size(), cdb[4]));
      r.data = sense;
      return;
    }
    case 0x12: {  // INQUIRY
      if (cdb.size() != 6) return r.CheckCondition(kIllegalRequest, kInvalidFieldInCdb, 0);
      const size_t allocation = static_cast<size_t>(cdb[3]) << 8 | cdb[4];
      std::vector<uint8_t> data;
      if (cdb[1] & 0x01) {  // vital product data
        if (cdb[2] == 0x00) {
          data = {0x00, 0x00, 0x00, 0x02, 0x00, 0x80};
        } else if (cdb[2] == 0x80) {
          data = {0x00, 0x80, 0x00, static_cast<uint8_t>(serial.size())};
          data.insert(data.end(), serial.begin(), serial.end());
        } else {
          return r.CheckCondition(kIllegalRequest, kInvalidFieldInCdb, 0);
        }
      } else {
        if (cdb[2] != 0) return r.CheckCondition(kIllegalRequest, kInvalidFieldInCdb, 0);
        data.assign(36, 0);
        data[0] = 0x00;                     // direct-access block device
        data[1] = removable ? 0x80 : 0x00;  // RMB
        data[2] = 0x05;                     // SPC-3
        data[3] = 0x02;                     // response data format
        data[4] = 36 - 5;                   // additional length
        PutBlankPadded(&data[8], 8, vendor);
        PutBlankPadded(&data[16], 16, product);
        PutBlankPadded(&data[32], 4, revision);
      }
      data.resize(std::min(data.size(), allocation));
      r.data = data;
      return;
    }
    case 0x25: {  // READ CAPACITY(10)
      if (cdb.size() != 10) return r.CheckCondition(kIllegalRequest, kInvalidFieldInCdb, 0);
      if (!mediaPresent) return r.CheckCondition(kNotReady, kMediumNotPresent, 0);
      const uint64_t blocks = blockLength ? sectorCount * 512 / blockLength : 0;
      // A device too large for the 32-bit address answers 0xFFFFFFFF (use READ CAPACITY(16)).
      const uint32_t last = blocks == 0 ? 0 : blocks - 1 > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(blocks - 1);
      r.data.assign(8, 0);
      PutBigEndian32(r.data.data(), last);
      PutBigEndian32(r.data.data() + 4, blockLength);
      return;
    }
    default:
      return r.CheckCondition(kIllegalRequest, kInvalidOpcode, 0);
  }
}

// IOCTL_SCSI_PASS_THROUGH and IOCTL_SCSI_PASS_THROUGH_DIRECT. Buffered I/O: the request
// works in one system buffer of the larger of the two lengths that holds the input, and
// as many bytes as the request returns are copied to the output. A 32-bit program's
// request is read in the 32-bit layout; one that the proxy driver passes on a 64-bit
// system arrives in the 64-bit layout. Malformed requests are refused as the port driver
// refuses them.
BOOL clSimDisk::PassThrough(clSimHandle& handle, bool direct, const void* in, DWORD inSize, void* out,
                            DWORD outSize, DWORD* returned) {
  const bool wide = machine_.Is64Bit() && handle.viaProxy;
  const Layout& layout = wide ? kLayout64 : kLayout32;
  if (!in || inSize < layout.size || !out || outSize < layout.size) return Fail(ERROR_INVALID_PARAMETER);
  std::vector<uint8_t> system(std::max(inSize, outSize), 0);
  memcpy(system.data(), in, inSize);
  uint8_t* h = system.data();
  USHORT length;
  memcpy(&length, h, 2);
  if (length != layout.size) return Fail(ERROR_REVISION_MISMATCH);
  const uint8_t cdbLength = h[6], senseLength = h[7], dataIn = h[8];
  const uint32_t transferLength = U32(h + 12);
  const uint32_t senseOffset = U32(h + layout.senseField);
  uint64_t dataField = U32(h + layout.dataField);
  if (layout.dataFieldWidth == 8) dataField |= static_cast<uint64_t>(U32(h + layout.dataField + 4)) << 32;
  if (cdbLength == 0 || cdbLength > 16 || dataIn > SCSI_IOCTL_DATA_UNSPECIFIED) return Fail(ERROR_INVALID_PARAMETER);
  // The sense area comes back in the output, behind the header.
  if (senseLength && (senseOffset < layout.size || uint64_t(senseOffset) + senseLength > outSize)) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  uint8_t* data = nullptr;
  if (direct) {
    // A 32-bit program's buffer address: the high half of the 64-bit field is 0.
    if (dataField >> 32) return Fail(ERROR_INVALID_PARAMETER);
    data = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(dataField));
    if (transferLength && !data) return Fail(ERROR_INVALID_PARAMETER);
  } else if (transferLength) {
    const uint64_t end = dataField + transferLength;
    const DWORD room = dataIn == SCSI_IOCTL_DATA_IN ? outSize : inSize;
    if (dataField < layout.size || end > room) return Fail(ERROR_INVALID_PARAMETER);
    if (senseLength && senseOffset < end && dataField < uint64_t(senseOffset) + senseLength) {
      return Fail(ERROR_INVALID_PARAMETER);  // sense area and data overlap
    }
    data = h + dataField;
  }

  clSimScsiCommand command;
  command.cdb.assign(h + layout.cdbField, h + layout.cdbField + cdbLength);
  command.dataIn = dataIn != SCSI_IOCTL_DATA_OUT;
  command.length = transferLength;
  if (!command.dataIn && transferLength) command.dataOut.assign(data, data + transferLength);
  clSimScsiReply reply;
  ScsiCommand(command, reply);

  uint32_t transferred = 0;
  if (command.dataIn) {
    transferred = static_cast<uint32_t>(std::min<size_t>(reply.data.size(), transferLength));
    if (transferred) memcpy(data, reply.data.data(), transferred);
  } else if (reply.status == kGood) {
    transferred = transferLength;
  }
  const uint32_t senseReturned = reply.status == kCheckCondition
                                     ? static_cast<uint32_t>(std::min<size_t>(reply.sense.size(), senseLength))
                                     : 0;
  if (senseReturned) memcpy(h + senseOffset, reply.sense.data(), senseReturned);
  h[2] = reply.status;
  h[7] = static_cast<uint8_t>(senseReturned);
  const uint32_t reported = transferred + overReportedBytes;
  memcpy(h + 12, &reported, 4);

  clSimScsiRecord record;
  record.device = Name();
  record.transport = direct ? (wide ? clSimScsiTransport::PassThroughDirect64 : clSimScsiTransport::PassThroughDirect32)
                            : (wide ? clSimScsiTransport::PassThrough64 : clSimScsiTransport::PassThrough32);
  record.pathId = h[3];
  record.targetId = h[4];
  record.lun = h[5];
  record.cdb = command.cdb;
  record.dataIn = command.dataIn;
  record.length = transferLength;
  record.transferred = transferred;
  record.status = reply.status;
  record.senseReturned = senseReturned;
  record.timeout = U32(h + 16);
  machine_.scsiCommands.push_back(record);

  // What comes back: up to the end of the data read, else of the sense data, else the header.
  DWORD back = layout.size;
  if (senseReturned) back = senseOffset + senseReturned;
  if (!direct && command.dataIn && transferred) back = std::max<DWORD>(back, static_cast<DWORD>(dataField) + transferred);
  memcpy(out, system.data(), back);
  *returned = back;
  return TRUE;
}
