// The SMART attributes of one drive that a caller wants to follow, kept by the drive's
// ATA channel: the 12-byte attribute entries of the ids it holds and the drive's SMART
// status, read again every `interval` polls of the disk.
#pragma once

#include <cstdint>

class clAta;

class clSmartAttributeTable {
 public:
  // Entries in the SMART data: 30 of 12 bytes each from byte 2 on.
  static const int kMaxAttributes = 30;
  static const int kEntrySize = 12;

  explicit clSmartAttributeTable(uint32_t interval) : interval_(interval ? interval : 1) {}

  // Follows the attribute id; false for id 0, an id already held, or a full table.
  bool AddAttribute(uint8_t id);
  // The entry of the id as last read (id, flags, current, worst, raw value, reserved),
  // or null when the id is not held or the drive has not reported it.
  const uint8_t* GetAttribute(uint8_t id) const;
  // The drive's SMART status as last read (clAta::SmartReturnStatus); 0 before.
  uint16_t Status() const { return status_; }
  // Set when a refresh found an entry or the status different from before.
  bool IsChanged() const { return changed_; }
  void ClearChanged() { changed_ = false; }

  // One poll of the disk: every interval-th poll refreshes the table.
  void Poll(clAta* ata);
  // Reads the SMART data, whose 512 bytes must add up to 0 modulo 256, copies the entries
  // of the held ids, and reads the status. False when the data cannot be read or is
  // damaged (nothing changes then).
  bool Refresh(clAta* ata);

 private:
  struct Entry {
    uint8_t id;
    bool reported;
    uint8_t bytes[kEntrySize];
  };
  Entry entries_[kMaxAttributes] = {};
  int count_ = 0;
  uint32_t interval_;
  uint32_t polls_ = 0;
  uint16_t status_ = 0;
  bool changed_ = false;
};
