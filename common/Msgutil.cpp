/*
 * Owns the program's message list and formats its texts with values. CreateMsgLanguages fills the
 * list from the language table; the getters then query it, each with a fallback for the time
 * before the list exists. The WFormat functions wrap their text arguments in clFormatArg objects
 * before FormatScratchW requests buffer W, since that request wipes what lies there. The wrappers
 * live until the function returns, so their copies outlast the formatting.
 */
#include "common/Msgutil.h"

#include <cstdarg>
#include <new>

#include "common/Clmsgobject.h"
#include "common/Clwinmsglanguagelist.h"
#include "common/Languageutil.h"
#include "common/Memutil.h"
#include "common/Textutil.h"

clWinMsgLanguageList* MsgLanguageList = nullptr;

namespace {

// The maximum characters of a formatted text, terminator included.
const size_t kFormatChars = 1024;

// A text argument of a WFormat function. Asking for scratch buffer W zeroes it, so an
// argument that lies in it (an earlier result handed back) is copied out first.
class clFormatArg {
 public:
  // text_ ends up pointing at the caller's text or at the private copy, which the destructor
  // frees. A null argument stays null and does not count as lost.
  explicit clFormatArg(const wchar_t* text) : text_(text) {
    if (text && IsInScratchBufferW(text)) {
      copy_ = WStrDup(text);
      text_ = copy_;
      lost_ = !copy_;
    }
  }
  ~clFormatArg() { MemFree(copy_); }
  // Two objects sharing one copy_ would free the same block twice.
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

// Neither the format nor a text argument may lie in buffer W here, because the first statement
// clears or moves it.
const wchar_t* FormatScratchW(const wchar_t* format, ...) {
  // The request is in bytes: 1024 characters of two bytes each make 2048.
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
  // The nothrow form gives null when memory is short, which the next line turns into the false
  // result.
  MsgLanguageList = new (std::nothrow) clWinMsgLanguageList;
  if (!MsgLanguageList) return false;
  for (const LanguageEntry& language : kLanguages) MsgLanguageList->AddLanguage(language.resourceId, language.code);
  return true;
}

const wchar_t* GetMsg(int32_t id) { return MsgLanguageList ? MsgLanguageList->GetMsg(id) : nullptr; }

uint8_t GetMsgCharset() { return MsgLanguageList ? MsgLanguageList->GetCharset() : DEFAULT_CHARSET; }

uint32_t GetMsgLanguageCode() { return MsgLanguageList ? MsgLanguageList->GetLanguageCode() : 0; }

std::string GetMsgLanguageString() {
  // Null without a list and also without an active language. Both give an empty code, for which
  // GetMsgLangId finds no table entry and returns 2057.
  clMsgObject* language = MsgLanguageList ? MsgLanguageList->ActiveLanguage() : nullptr;
  return language ? language->LanguageCode() : "";
}

uint16_t GetMsgLangId() { return LanguageCodeToLangId(GetMsgLanguageString().c_str()); }

const wchar_t* WFormatStr(const wchar_t* format, const wchar_t* text) {
  // The format is wrapped as well, since it may itself be the result of an earlier WFormat call.
  clFormatArg f(format), a(text);
  // The text pointer of a lost argument is null, so formatting must not go on with it.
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

const wchar_t* WFormatStrIntInt(const wchar_t* format, const wchar_t* text, uint32_t value1, uint32_t value2) {
  clFormatArg f(format), a(text);
  if (!format || f.Lost() || a.Lost()) return nullptr;
  // "%lu" reads an unsigned long, and a variable argument list does not convert to the type the
  // format expects, hence the casts.
  return FormatScratchW(f.Text(), a.Text(), static_cast<unsigned long>(value1), static_cast<unsigned long>(value2));
}
