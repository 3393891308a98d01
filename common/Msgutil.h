// The user interface texts of the windowed programs, looked up by message id (20001
// up) in the message files that each program carries as "BINRES" resources 21000 to
// 21012, one per language. The language follows the system default locale; a text
// missing or empty in it is taken from English.
//
// Texts from GetMsg point into the loaded files and stay valid for the life of the
// process; they must not be freed. The results of the WFormat functions live in
// scratch buffer W (common/Memutil.h) until its next use.
#pragma once

#include <cstdint>
#include <string>

class clWinMsgLanguageList;

// The program's language list, made by CreateMsgLanguages at start-up and kept until
// the process ends; null before.
extern clWinMsgLanguageList* MsgLanguageList;

// Makes MsgLanguageList and registers the thirteen languages in the order of the
// language table (kLanguages, Languageutil.h; English first); languages whose resource
// the program does not carry are skipped. False only when the list cannot be allocated.
// A second call keeps the list that exists.
bool CreateMsgLanguages();

// The text of id in the current language, else in English; null when neither has a
// non-empty text, for id 0, and before CreateMsgLanguages.
const wchar_t* GetMsg(int32_t id);
// The same text, or an empty one where GetMsg gives null: for captions, which take no null.
inline const wchar_t* GetMsgOrEmpty(int32_t id) {
  const wchar_t* text = GetMsg(id);
  return text ? text : L"";
}
// Font charset of the current language (DEFAULT_CHARSET = 1 without a language).
uint8_t GetMsgCharset();
// The current language's code (the default language's when there is no current one)
// as a four-byte value: three letters and a zero byte in memory order. 0 without a
// language.
uint32_t GetMsgLanguageCode();
// The same code as a text ("CHT"); empty without a language.
std::string GetMsgLanguageString();
// The Windows language id of that code (2057 for none).
uint16_t GetMsgLangId();

// A message text combined with values, formatted with Microsoft's printf rules ("%s"
// a UTF-16 text, "%C" an 8-bit character) into scratch buffer W and cut to 1024
// characters, terminator included. Null for a null format (a text missing in every
// language) and when the buffer cannot be had. An argument that lies in buffer W (an
// earlier result) is copied out of it first.
const wchar_t* WFormatStr(const wchar_t* format, const wchar_t* text);
const wchar_t* WFormatStrStr(const wchar_t* format, const wchar_t* text1, const wchar_t* text2);
const wchar_t* WFormatInt(const wchar_t* format, int32_t value);
// value is passed as a sign-extended integer: "%s (%i)" count-downs, "%s - (%C:)"
// drive letters.
const wchar_t* WFormatStrByte(const wchar_t* format, const wchar_t* text, int8_t value);
// A text and two unsigned 32-bit values ("%s %lu / %lu": the verify's cluster count).
const wchar_t* WFormatStrIntInt(const wchar_t* format, const wchar_t* text, uint32_t value1, uint32_t value2);
