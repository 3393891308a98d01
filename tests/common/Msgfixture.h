// Helpers of the message and language tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/Clsystemapi.h"
#include "common/Msgutil.h"

class clMsgObjectList;

// The bytes of a UTF-16 little-endian text with byte-order mark, as a message file
// holds it.
std::string Utf16Bytes(const std::wstring& text);
// A language code ("FRA") as the four-byte value of GetMsgLanguageCode.
uint32_t CodeValue(const char* code);
// The codes of a list's languages, in list order.
std::vector<std::string> Codes(const clMsgObjectList& list);

// Puts a language list in place of the program's (MsgLanguageList) for the length of
// a test.
struct ScopedLanguages {
  explicit ScopedLanguages(clWinMsgLanguageList* list) : swap(MsgLanguageList, list) {}
  clScopedOverride<clWinMsgLanguageList*> swap;
};
