/*
 * Turns Windows locales into the three-letter codes of the message system, and those codes into
 * language ids and font charsets. A locale is matched by the start of its abbreviated name against
 * kLocaleNames, while ids and charsets come from kLanguages through FindLanguage. The system's
 * locale id and code are kept in two variables that are filled on first use and must be cleared
 * together, because the code is derived from the id.
 */
#include "common/Languageutil.h"

#include <windows.h>

#include <cstring>

#include "common/Clsystemapi.h"

const LanguageEntry kLanguages[kLanguageCount] = {
    {21000, "ENG", 1033, DEFAULT_CHARSET},    {21001, "CHT", 1028, CHINESEBIG5_CHARSET},
    {21002, "CHS", 2052, GB2312_CHARSET},     {21006, "DEU", 1031, DEFAULT_CHARSET},
    {21007, "ESN", 3082, DEFAULT_CHARSET},    {21005, "FRA", 1036, DEFAULT_CHARSET},
    {21008, "ITA", 1040, DEFAULT_CHARSET},    {21009, "PTG", 2070, DEFAULT_CHARSET},
    {21010, "TRK", 1055, TURKISH_CHARSET},    {21011, "PLK", 1045, EASTEUROPE_CHARSET},
    {21003, "JPN", 1041, SHIFTJIS_CHARSET},   {21004, "KOR", 1042, HANGUL_CHARSET},
    {21012, "THA", 1054, THAI_CHARSET},
};

namespace {

// Language id of any other code (English, United Kingdom).
const uint16_t kOtherLangId = 2057;

const LanguageEntry* FindLanguage(const char* code) {
  if (!code) return nullptr;
  for (const LanguageEntry& language : kLanguages) {
    // "deu" and "DEUTSCH" both find DEU. "DE" finds nothing, since its terminator is compared with
    // the third letter.
    if (_strnicmp(code, language.code, 3) == 0) return &language;
  }
  return nullptr;
}

// Abbreviated language names of locales (their leading letters) and the language code
// each gets, tried in this order.
struct LocaleName {
  const char* name;
  const char* code;
};
const LocaleName kLocaleNames[] = {
    {"CHT", "CHT"}, {"CHS", "CHS"}, {"DE", "DEU"},  {"ENG", "ENG"}, {"ES", "ESN"},  {"FR", "FRA"},
    {"ITA", "ITA"}, {"ITS", "ITA"}, {"JPN", "JPN"}, {"KOR", "KOR"}, {"PLK", "PLK"}, {"PTB", "PTG"},
    {"PTG", "PTG"}, {"THA", "THA"}, {"TRK", "TRK"}, {"ZHH", "CHT"}, {"ZHI", "CHS"}, {"ZHM", "CHT"},
};

// Zero here, and a zero first byte in systemCode, mean that the value is not known yet.
uint16_t systemLcid = 0;
char systemCode[4] = {};

}  // namespace

uint16_t GetSystemLcid() {
  if (!systemLcid) systemLcid = LOWORD(SystemApi.GetSystemDefaultLCID());
  return systemLcid;
}

const char* LanguageCodeFromLcid(uint16_t lcid) {
  char name[4] = {};
  if (!SystemApi.GetLocaleInfoA(lcid, LOCALE_SABBREVLANGNAME, name, sizeof(name))) {
    memset(name, 0, sizeof(name));  // nothing half-written counts
  }
  for (const LocaleName& entry : kLocaleNames) {
    // Only the entry's own length is compared, so "DE" also takes DES, the Swiss German name. An
    // empty name matches no entry and ends at the default below.
    if (_strnicmp(name, entry.name, strlen(entry.name)) == 0) return entry.code;
  }
  return "ENG";
}

const char* GetSystemLanguageCode() {
  if (!systemCode[0]) CopyLanguageCode(systemCode, LanguageCodeFromLcid(GetSystemLcid()));
  return systemCode;
}

void ResetSystemLanguageCache() {
  systemLcid = 0;
  memset(systemCode, 0, sizeof(systemCode));
}

uint16_t LanguageCodeToLangId(const char* code) {
  const LanguageEntry* language = FindLanguage(code);
  return language ? language->langId : kOtherLangId;
}

uint8_t LanguageCodeToCharset(const char* code) {
  const LanguageEntry* language = FindLanguage(code);
  return language ? language->charset : DEFAULT_CHARSET;
}

void CopyLanguageCode(char dest[4], const char* code) {
  memset(dest, 0, 4);
  // The loop stops at index 2, so dest[3] keeps its zero: "ENGLISH" is stored as "ENG" and is
  // terminated.
  for (int i = 0; i < 3 && code && code[i]; ++i) dest[i] = code[i];
}
