#include "common/Cltextbuffer.h"

#include <cstring>

#include "common/Memutil.h"

namespace {

// Line entry of the base class.
struct LineEntry {
  void* text;
  uint32_t length;
};

const unsigned kLineFeed = 10, kCarriageReturn = 13, kCtrlZ = 26;

}  // namespace

size_t clTextBuffer::GetEntrySize() { return sizeof(LineEntry); }

void clTextBuffer::SetLine(void* text, uint32_t length, uint32_t index) {
  auto* entry = static_cast<LineEntry*>(Entry(index));
  if (!entry) return;
  entry->text = text;
  entry->length = length;
}

clTextBuffer::~clTextBuffer() {
  MemFree(table_);
  MemFree(text_);
}

void* clTextBuffer::GetLine(uint32_t n) {
  auto* entry = static_cast<LineEntry*>(Entry(n));
  return entry ? entry->text : nullptr;
}

void* clTextBuffer::Entry(uint32_t index) {
  if (index >= lineCount_) return nullptr;
  return table_ + index * GetEntrySize();
}

bool clTextBuffer::Reserve(uint8_t** block, size_t* capacity, size_t size) {
  if (*capacity >= size) return true;
  MemFree(*block);
  *block = static_cast<uint8_t*>(MemAllocZero(size));
  *capacity = *block ? size : 0;
  return *block != nullptr;
}

bool clTextBuffer::LoadFromMemory(const void* data, size_t size) {
  // The old lines point into the copy that is about to be overwritten or freed.
  lineCount_ = 0;
  if (size > kMaxTextSize || (size && !data)) return false;
  if (size == 0 && !text_) return false;  // nothing to hold and no copy to reuse
  // Two zero bytes beyond the text: room for the zero character that ends a last line
  // without a line end, in either encoding.
  if (!Reserve(&text_, &textCapacity_, size + 2)) return false;
  if (size) memcpy(text_, data, size);
  memset(text_ + size, 0, textCapacity_ - size);  // no rest of an earlier, longer text
  textSize_ = size;
  return Parse();
}

bool clTextBuffer::Parse() {
  lineCount_ = 0;
  encoding_ = textSize_ >= 2 && text_[0] == 0xFF && text_[1] == 0xFE ? 1 : 0;
  if (encoding_ == 1) {
    // The characters after the byte-order mark; a trailing odd byte is ignored.
    return Split(reinterpret_cast<uint16_t*>(text_ + 2), (textSize_ - 2) / 2);
  }
  return Split(text_, textSize_);
}

template <class C>
bool clTextBuffer::Split(C* chars, size_t n) {
  // Ends the last line; in a UTF-16 text of odd size this covers the ignored byte.
  chars[n] = 0;
  for (size_t i = 0; i < n; ++i) {
    if (chars[i] == kLineFeed || chars[i] == kCarriageReturn || chars[i] == kCtrlZ) chars[i] = 0;
  }

  // A line is a maximal run of non-zero characters.
  uint32_t count = 0;
  for (size_t i = 0; i < n; ++i) {
    if (chars[i] && (i == 0 || !chars[i - 1])) ++count;
  }

  size_t tableSize = count * GetEntrySize();
  bool reused = tableCapacity_ >= tableSize;
  if (!Reserve(&table_, &tableCapacity_, tableSize)) return false;
  if (reused && table_) memset(table_, 0, tableCapacity_);

  lineCount_ = count;
  uint32_t index = 0;
  for (size_t i = 0; i < n;) {
    if (!chars[i]) {
      ++i;
      continue;
    }
    size_t start = i;
    while (i < n && chars[i]) ++i;
    SetLine(chars + start, static_cast<uint32_t>(i - start), index++);
  }
  return true;
}
