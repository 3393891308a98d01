// The one language list of a program (MsgLanguageList, Msgutil.h): the languages it
// carries, English as the default and the language of the system locale as the
// current one.
#pragma once

#include <cstdint>

#include "common/Clwinmsgobjectlist.h"

class clWinMsgLanguageList : public clWinMsgObjectList {
 public:
  // Wants the language of the system locale (GetSystemLanguageCode).
  clWinMsgLanguageList();
  // Wants the language of the given code (three letters).
  explicit clWinMsgLanguageList(const char* wantedCode);

  // Loads resource id as the language of code (three letters). The first language
  // whose code is "ENG" becomes the default one, the first whose code is the wanted
  // one the current one (exact, case-sensitive comparisons). Null when the resource
  // is missing or cannot be loaded; the language is not added then.
  clMsgObject* AddLanguage(uint16_t id, const char* code);

  const char* WantedCode() const { return wanted_; }

 private:
  char wanted_[4] = {};
};
