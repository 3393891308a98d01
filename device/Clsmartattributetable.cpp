/*
 * Follows chosen SMART attributes by matching ids against the drive's data sector. AddAttribute
 * fills the entries from the front, Poll decides when Refresh runs, and GetAttribute hands out
 * what Refresh last stored.
 */
#include "device/Clsmartattributetable.h"

#include <cstring>

#include "common/Memutil.h"
#include "device/Clata.h"

bool clSmartAttributeTable::AddAttribute(uint8_t id) {
  if (id == 0 || count_ == kMaxAttributes) return false;
  for (int i = 0; i < count_; ++i) {
    if (entries_[i].id == id) return false;
  }
  entries_[count_].id = id;
  entries_[count_].reported = false;
  ++count_;
  return true;
}

const uint8_t* clSmartAttributeTable::GetAttribute(uint8_t id) const {
  for (int i = 0; i < count_; ++i) {
    if (entries_[i].id == id) return entries_[i].reported ? entries_[i].bytes : nullptr;
  }
  return nullptr;
}

void clSmartAttributeTable::Poll(clAta* ata) {
  if (++polls_ < interval_) return;
  // Reset before the read, so a failed refresh also waits a full interval before the next try.
  polls_ = 0;
  Refresh(ata);
}

bool clSmartAttributeTable::Refresh(clAta* ata) {
  uint8_t data[kAtaSectorSize];
  if (!ata || !ata->SmartReadData(data) || ByteSum8(data, sizeof(data)) != 0) return false;
  for (int k = 0; k < kMaxAttributes; ++k) {
    const uint8_t* source = data + 2 + k * kEntrySize;
    // Id 0 marks an unused entry in the drive's data.
    if (source[0] == 0) continue;
    for (int i = 0; i < count_; ++i) {
      Entry& e = entries_[i];
      if (e.id != source[0]) continue;
      // The first report of an attribute counts as a change too.
      if (!e.reported || memcmp(e.bytes, source, kEntrySize) != 0) changed_ = true;
      memcpy(e.bytes, source, kEntrySize);
      e.reported = true;
    }
  }
  const uint16_t status = ata->SmartReturnStatus();
  if (status != status_) changed_ = true;
  status_ = status;
  return true;
}
