/*
 * Checks how the program picks its language and how it formats message texts. The default locale
 * id of the system becomes a three-letter code, CreateMsgLanguages makes that the wanted code of
 * the list, and GetMsg and its relatives answer from the list's current language. FakeLocale
 * stands in for the two locale calls and clears the cached answers when it comes and goes, while
 * ScopedLanguages swaps the list. The format tests deal with results that share one scratch
 * buffer, including results passed back in as arguments.
 */
#include "common/Msgutil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "common/Clmsgobject.h"
#include "common/Clsystemapi.h"
#include "common/Clwinmsglanguagelist.h"
#include "common/Languageutil.h"
#include "common/Memutil.h"
#include "tests/common/Msgfixture.h"

namespace {

// A locale of the test's choosing: GetSystemDefaultLCID answers lcid (counting the
// calls); GetLocaleInfoA stays the system's own unless an abbreviation is given.
struct FakeLocale {
  // Static because the replaced system functions get no object pointer. Two FakeLocale objects
  // alive at once would therefore share these values.
  static LCID lcid;
  static int calls;
  static const char* abbreviation;  // null: the system's own answer
  static bool fail;                 // GetLocaleInfoA writes "XY" and fails

  static LCID WINAPI SystemLcid() {
    ++calls;
    return lcid;
  }
  static int WINAPI LocaleInfo(LCID locale, LCTYPE type, LPSTR data, int size) {
    if (fail) {
      // Leaves two letters without a terminator, so a caller that ignored the return value would
      // work on leftovers.
      if (size >= 2) memcpy(data, "XY", 2);
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    // Calls the system function directly. Going through SystemApi would lead back here without
    // end.
    if (!abbreviation) return GetLocaleInfoA(locale, type, data, size);
    // Counts the terminator, as the system function does: "Thai" needs 5 bytes and is refused by a
    // smaller buffer.
    int needed = static_cast<int>(strlen(abbreviation)) + 1;
    if (needed > size) return 0;
    memcpy(data, abbreviation, needed);
    return needed;
  }

  explicit FakeLocale(LCID value) {
    lcid = value;
    calls = 0;
    abbreviation = nullptr;
    fail = false;
    // The overrides are members and already in place here. Without the reset, an answer cached by
    // an earlier test would hide the fake.
    ResetSystemLanguageCache();
  }
  // Drops the answers that came from the fake, so that later callers ask the system again.
  ~FakeLocale() { ResetSystemLanguageCache(); }

  clScopedOverride<decltype(SystemApi.GetSystemDefaultLCID)> lcid_{SystemApi.GetSystemDefaultLCID, &SystemLcid};
  clScopedOverride<decltype(SystemApi.GetLocaleInfoA)> info_{SystemApi.GetLocaleInfoA, &LocaleInfo};
};
LCID FakeLocale::lcid = 0;
int FakeLocale::calls = 0;
const char* FakeLocale::abbreviation = nullptr;
bool FakeLocale::fail = false;

TEST(Msg, WithoutALanguageListEverythingIsEmpty) {
  ScopedLanguages none(nullptr);
  EXPECT_EQ(GetMsg(20001), nullptr);
  EXPECT_EQ(GetMsgCharset(), 1);
  EXPECT_EQ(GetMsgLanguageCode(), 0u);
  EXPECT_EQ(GetMsgLanguageString(), "");
  EXPECT_EQ(GetMsgLangId(), 2057);

  // A list that wants German but holds no language must answer just like no list at all.
  clWinMsgLanguageList empty("DEU");
  ScopedLanguages noLanguage(&empty);
  EXPECT_EQ(GetMsg(20001), nullptr);
  EXPECT_EQ(GetMsgCharset(), 1);
  EXPECT_EQ(GetMsgLanguageCode(), 0u);
  EXPECT_EQ(GetMsgLanguageString(), "");
  EXPECT_EQ(GetMsgLangId(), 2057);
}

TEST(Msg, AnswersFromTheCurrentLanguageOfTheList) {
  clWinMsgLanguageList list("CHS");
  ASSERT_NE(list.AddLanguage(21000, "ENG"), nullptr);
  ASSERT_NE(list.AddLanguage(21002, "CHS"), nullptr);
  ScopedLanguages languages(&list);
  EXPECT_STREQ(GetMsg(20001), L"\u7b80\u4f53\u4e2d\u6587");
  // The fallback to English works message by message; the language stays Chinese for the other
  // answers.
  EXPECT_STREQ(GetMsg(20003), L"No");  // missing in the Chinese file
  EXPECT_EQ(GetMsg(0), nullptr);
  EXPECT_EQ(GetMsgCharset(), GB2312_CHARSET);
  EXPECT_EQ(GetMsgLanguageCode(), CodeValue("CHS"));
  EXPECT_EQ(GetMsgLanguageString(), "CHS");
  EXPECT_EQ(GetMsgLangId(), 2052);
}

TEST(CreateMsgLanguages, RegistersTheCarriedLanguagesInTableOrder) {
  FakeLocale brazil(0x0416);  // the system's own abbreviation: "PTB"
  // Starts from a null list, so that CreateMsgLanguages has to build one, and puts the program's
  // own pointer back at the end.
  ScopedLanguages restore(nullptr);
  ASSERT_TRUE(CreateMsgLanguages());
  ASSERT_NE(MsgLanguageList, nullptr);
  clWinMsgLanguageList* created = MsgLanguageList;
  // No Italian and no Polish file; the oversized resource 30002 is not a language.
  EXPECT_EQ(Codes(*MsgLanguageList), (std::vector<std::string>{"ENG", "CHT", "CHS", "DEU", "ESN", "FRA", "PTG", "TRK", "JPN",
                                             "KOR", "THA"}));
  EXPECT_STREQ(MsgLanguageList->WantedCode(), "PTG");
  EXPECT_EQ(GetMsgLanguageString(), "PTG");
  EXPECT_STREQ(GetMsg(20001), L"Portugu\u00eas");
  EXPECT_STREQ(GetMsg(20033), L"%s does not support %s !");
  EXPECT_EQ(GetMsgLangId(), 2070);

  // A second call keeps the list and its texts.
  const wchar_t* name = GetMsg(20001);
  EXPECT_TRUE(CreateMsgLanguages());
  EXPECT_EQ(MsgLanguageList, created);
  EXPECT_EQ(GetMsg(20001), name);
  // The test owns the list it had created. MsgLanguageList points to freed memory only until
  // restore goes out of scope.
  delete created;
}

TEST(SystemLcid, KeepsTheLanguagePartOfTheFirstNonZeroAnswer) {
  FakeLocale locale(0);
  EXPECT_EQ(GetSystemLcid(), 0);
  EXPECT_EQ(GetSystemLcid(), 0);
  EXPECT_EQ(FakeLocale::calls, 2);  // no answer yet: asked again
  FakeLocale::lcid = 0x00010407;    // German with phone-book sorting
  // Only the low word is kept: 0x00010407 becomes 0x0407, without the sorting part.
  EXPECT_EQ(GetSystemLcid(), 0x0407);
  FakeLocale::lcid = 0x0409;
  EXPECT_EQ(GetSystemLcid(), 0x0407);
  // Two zero answers and the German one make three calls; the last request was answered from the
  // cache.
  EXPECT_EQ(FakeLocale::calls, 3);
  ResetSystemLanguageCache();
  EXPECT_EQ(GetSystemLcid(), 0x0409);
}

// Swiss German counts as DEU. The later switch to Japanese goes unnoticed because the code is
// cached, and a list made without a code wants the cached one too.
TEST(SystemLanguageCode, IsComputedOnceFromTheSystemLocale) {
  FakeLocale swiss(0x0807);
  EXPECT_STREQ(GetSystemLanguageCode(), "DEU");
  FakeLocale::lcid = 0x0411;
  EXPECT_STREQ(GetSystemLanguageCode(), "DEU");
  EXPECT_EQ(FakeLocale::calls, 1);
  clWinMsgLanguageList list;
  EXPECT_STREQ(list.WantedCode(), "DEU");
}

// Locale ids with the abbreviation that Wine's locale data gives them and the language
// that the suite takes for them.
TEST(LanguageCodeFromLcid, MapsWhatTheSystemAnswers) {
  // Regional variants fold into one language: Hong Kong and Macau take CHT, Singapore takes CHS,
  // Brazil takes PTG. Languages not carried in the table, such as Russian, become ENG.
  struct Case {
    uint16_t lcid;
    const char* abbreviation;
    const char* code;
  } cases[] = {
      {0x0404, "CHT", "CHT"}, {0x0804, "CHS", "CHS"}, {0x0c04, "ZHH", "CHT"}, {0x1004, "ZHI", "CHS"},
      {0x1404, "ZHM", "CHT"}, {0x0407, "DEU", "DEU"}, {0x0807, "DES", "DEU"}, {0x0c07, "DEA", "DEU"},
      {0x1007, "DEL", "DEU"}, {0x1407, "DEC", "DEU"}, {0x0409, "ENU", "ENG"}, {0x0809, "ENG", "ENG"},
      {0x0c09, "ENA", "ENG"}, {0x1009, "ENC", "ENG"}, {0x0c0a, "ESN", "ESN"}, {0x080a, "ESM", "ESN"},
      {0x2c0a, "ESS", "ESN"}, {0x040c, "FRA", "FRA"}, {0x080c, "FRB", "FRA"}, {0x0c0c, "FRC", "FRA"},
      {0x100c, "FRS", "FRA"}, {0x0410, "ITA", "ITA"}, {0x0810, "ITS", "ITA"}, {0x0411, "JPN", "JPN"},
      {0x0412, "KOR", "KOR"}, {0x0415, "PLK", "PLK"}, {0x0416, "PTB", "PTG"}, {0x0816, "PTG", "PTG"},
      {0x041e, "THA", "THA"}, {0x041f, "TRK", "TRK"}, {0x0419, "RUS", "ENG"}, {0x0413, "NLD", "ENG"},
      {0x0405, "CSY", "ENG"}, {0x0408, "ELL", "ENG"}, {0x040d, "HEB", "ENG"}, {0x0401, "ARA", "ENG"},
      {0x0422, "UKR", "ENG"},
  };
  for (const Case& c : cases) {
    char abbreviation[16] = "";
    GetLocaleInfoA(c.lcid, LOCALE_SABBREVLANGNAME, abbreviation, sizeof(abbreviation));
    // Checks the locale data first, so that a different abbreviation on this system is not
    // mistaken for a mapping error.
    EXPECT_STREQ(abbreviation, c.abbreviation) << std::hex << c.lcid;
    EXPECT_STREQ(LanguageCodeFromLcid(c.lcid), c.code) << std::hex << c.lcid << " " << abbreviation;
  }
}

TEST(LanguageCodeFromLcid, ComparesLeadingLettersCaseInsensitively) {
  FakeLocale locale(0x0409);
  // How many letters must match depends on the language: two are enough for "De", "DEX" or "frz",
  // but "ITX" and "CH" fall to ENG. The id passed below plays no part, because the fake ignores
  // it.
  struct Case {
    const char* abbreviation;
    const char* code;
  } cases[] = {
      {"deu", "DEU"}, {"De", "DEU"}, {"DEX", "DEU"}, {"D", "ENG"},   {"es", "ESN"},  {"frz", "FRA"},
      {"ptb", "PTG"}, {"zhm", "CHT"}, {"zhi", "CHS"}, {"ITX", "ENG"}, {"", "ENG"},    {"JPN", "JPN"},
      {"CH", "ENG"},  {"ENU", "ENG"}, {"XYZ", "ENG"}, {"kor", "KOR"}, {"Thai", "ENG"}, // too long: no answer
  };
  for (const Case& c : cases) {
    FakeLocale::abbreviation = c.abbreviation;
    EXPECT_STREQ(LanguageCodeFromLcid(0x0409), c.code) << c.abbreviation;
  }
  // A failed query counts as no name, whatever it left in the buffer.
  FakeLocale::fail = true;
  // 0x0407 would give DEU if the query worked, so ENG shows that the failure was noticed.
  EXPECT_STREQ(LanguageCodeFromLcid(0x0407), "ENG");
  // An id that the system does not know.
  FakeLocale::fail = false;
  FakeLocale::abbreviation = nullptr;
  EXPECT_STREQ(LanguageCodeFromLcid(0x7fff), "ENG");
}

TEST(LanguageCode, LanguageIdsAndCharsetsOfTheTable) {
  // The first three letters decide, in either case: "ENGLISH" counts as ENG, while "EN" is too
  // short. Unknown codes get 2057, not the 1033 of ENG. "PTB" is unknown here because
  // LanguageCodeFromLcid has already turned it into PTG.
  struct Case {
    const char* code;
    uint16_t langId;
    uint8_t charset;
  } cases[] = {
      {"ENG", 1033, 1},   {"CHT", 1028, 136}, {"CHS", 2052, 134}, {"DEU", 1031, 1},   {"ESN", 3082, 1},
      {"FRA", 1036, 1},   {"ITA", 1040, 1},   {"PTG", 2070, 1},   {"TRK", 1055, 162}, {"PLK", 1045, 238},
      {"JPN", 1041, 128}, {"KOR", 1042, 129}, {"THA", 1054, 222}, {"tha", 1054, 222}, {"Chs", 2052, 134},
      {"ENGLISH", 1033, 1}, {"EN", 2057, 1},  {"", 2057, 1},      {"RUS", 2057, 1},   {"PTB", 2057, 1},
      {nullptr, 2057, 1},
  };
  for (const Case& c : cases) {
    const char* name = c.code ? c.code : "(null)";
    EXPECT_EQ(LanguageCodeToLangId(c.code), c.langId) << name;
    EXPECT_EQ(LanguageCodeToCharset(c.code), c.charset) << name;
  }
}

TEST(WFormat, CombinesTextsAndValuesInScratchBufferW) {
  const wchar_t* text = WFormatStr(L"Show %s", L"Kelvora");
  EXPECT_STREQ(text, L"Show Kelvora");
  EXPECT_TRUE(IsInScratchBufferW(text));
  EXPECT_STREQ(WFormatStrStr(L"%s does not support %s !", L"Kelvora", L"Windows 98"),
               L"Kelvora does not support Windows 98 !");
  EXPECT_STREQ(WFormatInt(L"%i%% done", -42), L"-42% done");
  EXPECT_STREQ(WFormatStrByte(L"%s - (%C:)", L"Disk \u00c4", 'E'), L"Disk \u00c4 - (E:)");
  EXPECT_STREQ(WFormatStrByte(L"%s (%i)", L"Power off", 5), L"Power off (5)");
  EXPECT_STREQ(WFormatStrByte(L"%s (%i)", L"Signed", -3), L"Signed (-3)");
  // The byte is signed: 0xF0 is 240 - 256 = -16.
  EXPECT_STREQ(WFormatStrByte(L"%s (%i)", L"High", static_cast<int8_t>(0xF0)), L"High (-16)");
}

TEST(WFormat, NullFormatGivesNull) {
  EXPECT_EQ(WFormatStr(nullptr, L"a"), nullptr);
  EXPECT_EQ(WFormatStrStr(nullptr, L"a", L"b"), nullptr);
  EXPECT_EQ(WFormatInt(nullptr, 1), nullptr);
  EXPECT_EQ(WFormatStrByte(nullptr, L"a", 'E'), nullptr);
  ScopedLanguages none(nullptr);
  // GetMsg gives null without a list, and the null format passes straight through, so callers can
  // nest the two calls without a check between them.
  EXPECT_EQ(WFormatStrStr(GetMsg(20033), L"Kelvora", L"Windows 98"), nullptr);
}

// The opening bracket and 1022 of the x characters make up the 1023; the closing bracket is cut
// off.
TEST(WFormat, CutsTo1023Characters) {
  std::wstring longText(3000, L'x');
  const wchar_t* text = WFormatStr(L"<%s>", longText.c_str());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(wcslen(text), 1023u);
  EXPECT_EQ(text[0], L'<');
  EXPECT_EQ(text[1022], L'x');
}

// The arguments may lie in the very buffer that takes the result, so they must be read completely
// before it is overwritten. Each new result may also replace the text behind inner, which is why
// inner is made afresh for each case.
TEST(WFormat, TakesAnEarlierResultAsArgumentOrFormat) {
  const wchar_t* inner = WFormatStr(L"<%s>", L"a");
  ASSERT_TRUE(IsInScratchBufferW(inner));
  EXPECT_STREQ(WFormatStr(L"[%s]", inner), L"[<a>]");

  inner = WFormatStr(L"<%s>", L"b");
  EXPECT_STREQ(WFormatStrStr(L"%s|%s", inner, inner), L"<b>|<b>");

  inner = WFormatInt(L"%i", 7);
  EXPECT_STREQ(WFormatStrByte(L"%s:%i", inner, 8), L"7:8");

  // An earlier result as the format, its arguments in the buffer as well.
  const wchar_t* format = WFormatStr(L"%s (%%i)", L"Count");
  EXPECT_STREQ(format, L"Count (%i)");
  EXPECT_STREQ(WFormatInt(format, 3), L"Count (3)");
  format = WFormatStr(L"%s=%%s", L"key");
  // format + 1 is "ey=%s", a tail of the format itself. The %s that comes in with the argument is
  // copied as text and not expanded again.
  EXPECT_STREQ(WFormatStr(format, format + 1), L"key=ey=%s");
}

TEST(WFormat, MessageTextsOfTheCurrentLanguage) {
  clWinMsgLanguageList list("DEU");
  ASSERT_NE(list.AddLanguage(21000, "ENG"), nullptr);
  ASSERT_NE(list.AddLanguage(21006, "DEU"), nullptr);
  ScopedLanguages languages(&list);
  // The German sentence takes its two arguments in the same order as the English one.
  EXPECT_STREQ(WFormatStrStr(GetMsg(20033), L"Kelvora", L"Windows 98"),
               L"Kelvora unterst\u00fctzt Windows 98 nicht !");
  EXPECT_STREQ(WFormatStr(GetMsg(20010), L"Kelvora"), L"Show Kelvora");  // English fallback
  // A converted text stays as it is while other converted texts are asked for.
  const wchar_t* warning = GetMsg(20110);
  ASSERT_NE(warning, nullptr);
  EXPECT_NE(GetMsg(20010), nullptr);
  EXPECT_STREQ(warning, L"Warnung !\r\nAlle Daten auf dem Laufwerk werden gel\u00f6scht !");
}

}  // namespace
