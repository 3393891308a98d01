// A disk of Windows 98 and ME, known by the address of its record in the memory of the
// maker's disk driver ORVUDISK (device/Diskvxdfun.h). Its identity comes from that
// record (number, device node, bus, removable flag, texts, SCSI address), its capacity
// and geometry from the driver's geometry request, and its sectors move through the
// driver's read and write requests: in the IDE form (record address) for an ATA disk,
// in the other-bus form (disk number) for every other one. A SCSI disk also gets an ASPI
// channel, unless its port driver is one that ASPI cannot reach.
//
// The disk holds no handle of its own and has no presence test: its list decides from
// the driver's list whether it is still there. A transfer longer than one request can
// carry (65,535 sectors, a 16-bit count) goes out as several requests; a write goes out
// in chunks of at most 64 sectors, each with its own header, and stops at the first
// chunk that fails (the chunks before it stay written).
#pragma once

#include <cstddef>
#include <cstdint>

#include "device/Clwindisk.h"

class clW98Disk : public clWinDisk {
 public:
  // The record's texts in the shared scratch buffer, zero-terminated with their blanks
  // kept: vendor (8 bytes), product (16), revision (4), vendor and product (24). Null
  // without a record or when the record cannot be read.
  const char* GetVendor() override;
  const char* GetProduct() override;
  const char* GetRevision() override;
  const char* GetVendorProduct() override;
  // Only on Windows 95, 98 and ME, and only for a disk with a record.
  bool ReadDiskSectors(uint64_t first, void* buffer, uint32_t count) override;
  bool WriteDiskSectors(uint64_t first, const void* buffer, uint32_t count) override;
  // A disk whose record names no device node finds it among the USB device's children
  // by its device-id prefix (MakeDiskIdPrefix), but only when exactly one device node of
  // the whole tree carries that prefix: two disks of the same vendor, product and
  // revision could not be told apart, and linking the wrong one would let the user stop
  // the other. A disk with a device node links when that node lies below the USB device.
  // Bus kind USB and announced again; a disk links at most once.
  bool LinkToUsbDevice(clUsbDevice* device) override;

  // Fills the disk from its record; false without a record address or when the record
  // cannot be read.
  bool ParseRecord();
  // Capacity and geometry from the driver; false when the disk has no number (-1), the
  // driver cannot be loaded or its reply is refused.
  bool ReadGeometry();

  uint32_t RecordAddress() const { return recordAddress_; }
  void SetRecordAddress(uint32_t address) { recordAddress_ = address; }

 private:
  // Size bytes of the record at the offset, as a text in the scratch buffer.
  const char* RecordText(uint32_t offset, uint32_t size);
  // One read or write request of at most kVxdMaxRequestSectors sectors; a write request
  // is the header followed by its data in one block.
  bool UsesIdeForm() const;
  uint32_t PutHeader(uint8_t* at, uint64_t first, uint16_t count) const;

  uint32_t recordAddress_ = 0;
};

// "DISK&VEN_" + vendor + "&PROD_" + product + "&REV_" + revision, each text cut before
// its trailing blanks and its other blanks turned into '_'; false when it does not fit
// (size bytes with the terminator) or a text is null.
bool MakeDiskIdPrefix(const char* vendor, const char* product, const char* revision, char* prefix, size_t size);
// True when the device id, after its first backslash, begins with the prefix ignoring
// letter case. A device id without a backslash does not match.
bool DeviceIdHasPrefix(const char* deviceId, const char* prefix);
