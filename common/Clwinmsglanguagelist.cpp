/*
 * Loads languages from resources and fills the default and current places while they are still
 * empty, so the order of the AddLanguage calls decides between equal codes.
 */
#include "common/Clwinmsglanguagelist.h"

#include <cstring>

#include "common/Clmsgobject.h"
#include "common/Languageutil.h"

clWinMsgLanguageList::clWinMsgLanguageList() : clWinMsgLanguageList(GetSystemLanguageCode()) {}

clWinMsgLanguageList::clWinMsgLanguageList(const char* wantedCode) { CopyLanguageCode(wanted_, wantedCode); }

clMsgObject* clWinMsgLanguageList::AddLanguage(uint16_t id, const char* code) {
  clMsgObject* language = AddFromResource(id);
  if (!language) return nullptr;
  language->SetLanguageCode(code);
  // Read back, so the comparisons use the code as the object reports it.
  const char* taken = language->LanguageCode();
  if (!DefaultLanguage() && memcmp(taken, "ENG", 3) == 0) SetDefaultLanguage(language);
  if (!CurrentLanguage() && memcmp(taken, wanted_, 3) == 0) SetCurrentLanguage(language);
  return language;
}
