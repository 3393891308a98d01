#include "common/Msgutil.h"

#include <cstdarg>
#include <cstring>
#include <new>

#include "common/Clmsgobject.h"
#include "common/Clsystemapi.h"
#include "common/Clwinmsglanguagelist.h"
#include "common/Memutil.h"
#include "common/Textutil.h"

clWinMsgLanguageList* MsgLanguageList = nullptr;

namespace {

// The languages, in the order in which CreateMsgLanguages registers them.
struct Language {
  uint16_t resourceId;
  const char* code;
  uint16_t langId;
  uint8_t charset;
};
const Language kLanguages[] = {
    {21000, "ENG", 1033, DEFAULT_CHARSET},    {21001, "CHT", 1028, CHINESEBIG5_CHARSET},
    {21002, "CHS", 2052, GB2312_CHARSET},     {21006, "DEU", 1031, DEFAULT_CHARSET},
    {21007, "ESN", 3082, DEFAULT_CHARSET},    {21005, "FRA", 1036, DEFAULT_CHARSET},
    {21008, "ITA", 1040, DEFAULT_CHARSET},    {21009, "PTG", 2070, DEFAULT_CHARSET},
    {21010, "TRK", 1055, TURKISH_CHARSET},    {21011, "PLK", 1045, EASTEUROPE_CHARSET},
    {21003, "JPN", 1041, SHIFTJIS_CHARSET},   {21004, "KOR", 1042, HANGUL_CHARSET},
    {21012, "THA", 1054, THAI_CHARSET},
};
// Language id of any other code (English, United Kingdom).
const uint16_t kOtherLangId = 2057;

const Language* FindLanguage(const char* code) {
  if (!code) return nullptr;
  for (const Language& language : kLanguages) {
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

uint16_t systemLcid = 0;
char systemCode[4] = {};

// The maximum characters of a formatted text, terminator included.
const size_t kFormatChars = 1024;

// A text argument of a WFormat function. Asking for scratch buffer W zeroes it, so an
// argument that lies in it (an earlier result handed back) is copied out first.
class clFormatArg {
 public:
  explicit clFormatArg(const wchar_t* text) : text_(text) {
    if (text && IsInScratchBufferW(text)) {
      copy_ = WStrDup(text);
      text_ = copy_;
      lost_ = !copy_;
    }
  }
  ~clFormatArg() { MemFree(copy_); }
  clFormatArg(const clFormatArg&) = delete;
  clFormatArg& operator=(const clFormatArg&) = delete;

  const wchar_t* Text() const { return text_; }
  // True when the argument had to be copied and memory was short.
  bool Lost() const { return lost_; }

 private:
  const wchar_t* text_;
  wchar_t* copy_ = nullptr;
  bool lost_ = false;
};

const wchar_t* FormatScratchW(const wchar_t* format, ...) {
  auto* text = static_cast<wchar_t*>(GetScratchBufferW(kFormatChars * sizeof(wchar_t)));
  if (!text) return nullptr;
  va_list args;
  va_start(args, format);
  VFormatTextW(text, kFormatChars, format, args);
  va_end(args);
  return text;
}

}  // namespace

bool CreateMsgLanguages() {
  if (MsgLanguageList) return true;
  MsgLanguageList = new (std::nothrow) clWinMsgLanguageList;
  if (!MsgLanguageList) return false;
  for (const Language& language : kLanguages) MsgLanguageList->AddLanguage(language.resourceId, language.code);
  return true;
}

const wchar_t* GetMsg(int32_t id) { return MsgLanguageList ? MsgLanguageList->GetMsg(id) : nullptr; }

uint8_t GetMsgCharset() { return MsgLanguageList ? MsgLanguageList->GetCharset() : DEFAULT_CHARSET; }

uint32_t GetMsgLanguageCode() { return MsgLanguageList ? MsgLanguageList->GetLanguageCode() : 0; }

std::string GetMsgLanguageString() {
  clMsgObject* language = MsgLanguageList ? MsgLanguageList->ActiveLanguage() : nullptr;
  return language ? language->LanguageCode() : "";
}

uint16_t GetMsgLangId() { return LanguageCodeToLangId(GetMsgLanguageString().c_str()); }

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
  const Language* language = FindLanguage(code);
  return language ? language->langId : kOtherLangId;
}

uint8_t LanguageCodeToCharset(const char* code) {
  const Language* language = FindLanguage(code);
  return language ? language->charset : DEFAULT_CHARSET;
}

void CopyLanguageCode(char dest[4], const char* code) {
  memset(dest, 0, 4);
  for (int i = 0; i < 3 && code && code[i]; ++i) dest[i] = code[i];
}

const wchar_t* WFormatStr(const wchar_t* format, const wchar_t* text) {
  clFormatArg f(format), a(text);
  if (!format || f.Lost() || a.Lost()) return nullptr;
  return FormatScratchW(f.Text(), a.Text());
}

const wchar_t* WFormatStrStr(const wchar_t* format, const wchar_t* text1, const wchar_t* text2) {
  clFormatArg f(format), a(text1), b(text2);
  if (!format || f.Lost() || a.Lost() || b.Lost()) return nullptr;
  return FormatScratchW(f.Text(), a.Text(), b.Text());
}

const wchar_t* WFormatInt(const wchar_t* format, int32_t value) {
  clFormatArg f(format);
  if (!format || f.Lost()) return nullptr;
  return FormatScratchW(f.Text(), static_cast<int>(value));
}

const wchar_t* WFormatStrByte(const wchar_t* format, const wchar_t* text, int8_t value) {
  clFormatArg f(format), a(text);
  if (!format || f.Lost() || a.Lost()) return nullptr;
  return FormatScratchW(f.Text(), a.Text(), static_cast<int>(value));
}
