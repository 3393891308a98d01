/*
 * Builds input bytes and expected values for the message tests.
 */
#include "tests/common/Msgfixture.h"

#include <cstring>

#include "common/Clmsgobject.h"
#include "common/Clmsgobjectlist.h"

std::string Utf16Bytes(const std::wstring& text) {
  std::string bytes = "\xFF\xFE";
  for (wchar_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

uint32_t CodeValue(const char* code) {
  uint32_t value = 0;
  // The terminator is copied too, so a three-letter code fills the four bytes exactly; a longer
  // one would write past value.
  memcpy(&value, code, strlen(code) + 1);
  return value;
}

std::vector<std::string> Codes(const clMsgObjectList& list) {
  std::vector<std::string> codes;
  for (clOrvuObject* item = list.First(); item; item = item->Next())
    codes.push_back(static_cast<clMsgObject*>(item)->LanguageCode());
  return codes;
}
