// Prints which message language the suite picks on the system it runs on, one
// "key=value" line each (texts in UTF-8), for the locale sweep (locale_sweep.sh). It
// carries the message files of the language tests (fixtures/messages.rc).
#include <windows.h>

#include <cstdio>

#include "common/Clmsgobject.h"
#include "common/Clwinmsglanguagelist.h"
#include "common/Languageutil.h"
#include "common/Msgutil.h"
#include "tests/common/programs/Probeprint.h"

int main() {
  printf("lcid=%04x\n", GetSystemLcid());
  char abbreviation[16] = "";
  GetLocaleInfoA(GetSystemLcid(), LOCALE_SABBREVLANGNAME, abbreviation, sizeof(abbreviation));
  printf("abbrev=%s\n", abbreviation);
  printf("syscode=%s\n", GetSystemLanguageCode());
  if (!CreateMsgLanguages()) {
    printf("create=0\n");
    return 1;
  }
  clMsgObject* current = MsgLanguageList->CurrentLanguage();
  printf("current=%s\n", current ? current->LanguageCode() : "(none)");
  printf("code=%s\n", GetMsgLanguageString().c_str());
  printf("charset=%u\n", GetMsgCharset());
  printf("langid=%u\n", GetMsgLangId());
  PrintWide("name", GetMsg(20001));
  PrintWide("yes", GetMsg(20002));
  PrintWide("support", WFormatStrStr(GetMsg(20033), L"Kelvora", L"Windows 98"));
  return 0;
}
