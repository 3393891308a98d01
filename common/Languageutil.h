// The languages of the message system and the codes that name them: the language
// table (message resource, three-letter code, Windows language id, font charset) and
// the system locale's language. Below the message classes: it includes none of them,
// and they and Msgutil take the table and the code helpers from here.
//
// A language code is three letters ("ENG", "CHT"), stored in four bytes with a zero
// byte after them. The system locale is asked once and kept; tests reset it.
#pragma once

#include <cstdint>

// One language of the table.
struct LanguageEntry {
  uint16_t resourceId;  // its message file, a "BINRES" resource of the program
  const char* code;
  uint16_t langId;
  uint8_t charset;
};

// The thirteen languages, English first, in the order in which a program registers
// them (CreateMsgLanguages, Msgutil.h).
constexpr int kLanguageCount = 13;
extern const LanguageEntry kLanguages[kLanguageCount];

// The system default locale id (GetSystemDefaultLCID), its low 16 bits, cached after the
// first non-zero answer.
uint16_t GetSystemLcid();
// The language code of a locale, by its abbreviated language name: every German,
// Spanish and French variant gives "DEU", "ESN", "FRA"; Brazilian Portuguese "PTG";
// Hong Kong and Macao Chinese "CHT", Singapore Chinese "CHS"; Italian (Swiss too)
// "ITA"; any other locale, and one whose name cannot be read, "ENG". The result is a
// static text.
const char* LanguageCodeFromLcid(uint16_t lcid);
// LanguageCodeFromLcid of GetSystemLcid, computed once and kept.
const char* GetSystemLanguageCode();
// Forgets the cached locale and language code so that the next call asks the system
// again. The programs never call it; tests do between cases with another locale.
void ResetSystemLanguageCache();

// The Windows language id and font charset of a language code (first three letters,
// case-insensitive): the values of the language table; 2057 and 1 for any other code.
uint16_t LanguageCodeToLangId(const char* code);
uint8_t LanguageCodeToCharset(const char* code);
// Puts the first three characters of code (fewer when it is shorter; none for null)
// into dest, zero-filled to four bytes.
void CopyLanguageCode(char dest[4], const char* code);
