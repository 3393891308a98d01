// Helpers of the simulated machine's replies: a text put into a fixed field of a reply
// record, blank padded and cut to the field's width, as SCSI INQUIRY data and the disk
// driver's records carry their names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline void PutBlankPadded(uint8_t* at, size_t width, const std::string& text) {
  for (size_t i = 0; i < width; ++i) at[i] = i < text.size() ? static_cast<uint8_t>(text[i]) : ' ';
}
