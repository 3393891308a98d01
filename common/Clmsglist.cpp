/*
 * Splits each line of a loaded message file into an id and a pointer into the loaded text, then
 * finds texts by id. SetLine fills one entry through ParseLine and converts its escapes in place;
 * GetMsg later scans those entries and copies nothing.
 */
#include "common/Clmsglist.h"

#include <cstdlib>
#include <cwchar>

namespace {

const unsigned kTab = 9, kBlank = 32;

// The line's leading decimal number; the conversion stops at the separator.
long LeadingNumber(const char* line) { return strtol(line, nullptr, 10); }
long LeadingNumber(const wchar_t* line) { return wcstol(line, nullptr, 10); }

}  // namespace

size_t clMsgList::GetEntrySize() { return sizeof(MsgEntry); }

// With a tab after the id, the 8 characters "12", tab, "Hello" give separator 2, id 12, text at
// offset 3 and length 8 - 2 - 1 = 5.
template <class C>
void clMsgList::ParseLine(MsgEntry* entry, C* line, uint32_t length) {
  uint32_t separator = 0;
  while (separator < length && line[separator] != kTab && line[separator] != kBlank) ++separator;
  if (separator == 0 || separator == length) return;  // leading blank, or no separator
  entry->id = static_cast<int32_t>(LeadingNumber(line));
  entry->text = line + separator + 1;
  entry->length = length - separator - 1;
}

void clMsgList::SetLine(void* text, uint32_t length, uint32_t index) {
  auto* entry = static_cast<MsgEntry*>(Entry(index));
  if (!entry) return;
  // Cleared first, because ParseLine returns without writing when the line carries no message.
  entry->id = 0;
  entry->text = nullptr;
  entry->length = 0;
  if (!IsUtf16()) {
    ParseLine(entry, static_cast<char*>(text), length);  // parsed, never handed out
    return;
  }
  ParseLine(entry, static_cast<wchar_t*>(text), length);
  auto* message = static_cast<wchar_t*>(entry->text);
  // Converted here, once, so that a text handed out never changes afterwards.
  if (message && NeedsUnescape(message)) {
    // The length shrinks with the text: a, backslash, n, b is four characters and becomes three,
    // so the terminator moves forward too.
    entry->length = static_cast<uint32_t>(Unescape(message, message, entry->length));
    message[entry->length] = 0;
  }
}

void* clMsgList::GetLine(uint32_t n) {
  auto* entry = static_cast<MsgEntry*>(Entry(n));
  return entry ? entry->text : nullptr;
}

const wchar_t* clMsgList::GetMsg(int32_t id) {
  if (!IsUtf16() || id == 0) return nullptr;
  for (uint32_t i = 0; i < LineCount(); ++i) {
    auto* entry = static_cast<MsgEntry*>(Entry(i));
    if (entry->id != id) continue;
    // The first match ends the search even when its text is empty; a later line with the same id
    // is not tried.
    return entry->length ? static_cast<const wchar_t*>(entry->text) : nullptr;
  }
  return nullptr;
}

bool clMsgList::NeedsUnescape(const wchar_t* text) {
  for (size_t i = 0; text[i]; ++i) {
    if (text[i] != L'\\' && text[i] != L'%') continue;
    // A mark at the very end is compared with the terminator, which differs, so nothing beyond it
    // is read.
    if (text[i + 1] != text[i]) return true;
    ++i;  // a doubled one
  }
  return false;
}

size_t clMsgList::Unescape(wchar_t* dest, const wchar_t* text, size_t n) {
  size_t written = 0;
  for (size_t i = 0; i < n; ++i) {
    // The bound on i + 1 keeps a final backslash from being paired with a character outside the n
    // given.
    if (text[i] == L'\\' && i + 1 < n && (text[i + 1] == L'n' || text[i + 1] == L'r')) {
      dest[written++] = text[i + 1] == L'n' ? L'\n' : L'\r';
      ++i;
    } else {
      dest[written++] = text[i];
    }
  }
  return written;
}
