// The languages of a program: a list of clMsgObject items, each owned by the list,
// with the default language (English) and the current one (the system's) picked out.
// A text missing or empty in the current language is taken from the default one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/Clorvuobjectlist.h"

class clMsgObject;

class clMsgObjectList : public clOrvuObjectList {
 public:
  // Loads a message file from size bytes of data (at most 65535) into a new language,
  // appended to the list and owned by it. Null for null data and when the file
  // cannot be allocated or loaded; nothing is added then.
  clMsgObject* AddFromMemory(const void* data, size_t size);

  // The text of the id in the current language, else in the default one; null when
  // neither has a non-empty text.
  const wchar_t* GetMsg(int32_t id);
  // The current language's code as a four-byte value (three letters and a zero byte),
  // the default language's when there is no current one; 0 without either.
  uint32_t GetLanguageCode();
  // The font charset of that code (LanguageCodeToCharset, Languageutil.h): 1 without a
  // language.
  uint8_t GetCharset();

  // Neither is owned through these fields: the languages are the list's items.
  clMsgObject* DefaultLanguage() const { return default_; }
  clMsgObject* CurrentLanguage() const { return current_; }
  // The current language, else the default one, else null.
  clMsgObject* ActiveLanguage() const { return current_ ? current_ : default_; }

 protected:
  void SetDefaultLanguage(clMsgObject* language) { default_ = language; }
  void SetCurrentLanguage(clMsgObject* language) { current_ = language; }

 private:
  clMsgObject* default_ = nullptr;
  clMsgObject* current_ = nullptr;
};
