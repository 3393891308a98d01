// The message files of one program as that program carries and loads them: the
// program's "BINRES" resources are linked into this test program, and the texts come
// out through the same loader and lookups (FindResource/LoadResource in the running
// module, the language list, GetMsg). The build makes one such test program per
// program; the expected texts are a table generated from the same source files
// (Expectedmessages.inc), with "\r" and "\n" already turned into line breaks.
//
// DrivenSystemLocale runs only when ORVU_EXPECT_LANG names the language that the system
// locale of the run should select (the locale runs of CMakeLists.txt set LC_ALL for
// Wine and this variable).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "common/Clmsgobject.h"
#include "common/Clwinmsgobjectlist.h"
#include "common/Msgutil.h"
#include "common/Resutil.h"

namespace {

struct clExpectedMsg {
  int id;
  const wchar_t* text;  // empty: the file leaves the text empty
};

struct clExpectedLanguage {
  const char* code;
  uint16_t resourceId;
  const clExpectedMsg* msgs;
  int count;
};

#include "Expectedmessages.inc"

// Every message id of the programs lies in this range.
const int kFirstProbedId = 20000;
const int kLastProbedId = 20999;

const clExpectedLanguage* FindLanguage(const char* code) {
  for (const clExpectedLanguage& language : kExpectedLanguages) {
    if (std::strcmp(language.code, code) == 0) return &language;
  }
  return nullptr;
}

const clExpectedLanguage& English() {
  const clExpectedLanguage* english = FindLanguage("ENG");
  if (english == nullptr) std::abort();  // every program carries English
  return *english;
}

// The text of id in the table of a language: null when the language has no such id,
// the empty text when its file leaves it empty.
const wchar_t* ExpectedText(const clExpectedLanguage& language, int id) {
  for (int i = 0; i < language.count; ++i) {
    if (language.msgs[i].id == id) return language.msgs[i].text;
  }
  return nullptr;
}

std::string Narrow(const wchar_t* text) {
  if (text == nullptr) return "(null)";
  int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], n, nullptr, nullptr);
  return out;
}

// The language table's resource ids and the font charsets that go with the codes.
struct clLanguageRow {
  const char* code;
  uint16_t resourceId;
  uint8_t charset;
};
const clLanguageRow kLanguageTable[] = {
    {"ENG", 21000, 1},   {"CHT", 21001, 136}, {"CHS", 21002, 134}, {"JPN", 21003, 128},
    {"KOR", 21004, 129}, {"FRA", 21005, 1},   {"DEU", 21006, 1},   {"ESN", 21007, 1},
    {"ITA", 21008, 1},   {"PTG", 21009, 1},   {"TRK", 21010, 162}, {"PLK", 21011, 238},
    {"THA", 21012, 222},
};

TEST(MessageFiles, EveryCarriedLanguageHoldsTheEnglishIds) {
  const clExpectedLanguage& english = English();
  for (const clExpectedLanguage& language : kExpectedLanguages) {
    SCOPED_TRACE(language.code);
    // The source files hold exactly the English ids (the build refuses others).
    ASSERT_EQ(language.count, english.count);
    for (int i = 0; i < english.count; ++i) {
      EXPECT_EQ(language.msgs[i].id, english.msgs[i].id);
    }

    clWinMsgObjectList list;
    clMsgObject* loaded = list.AddFromResource(language.resourceId);
    ASSERT_NE(loaded, nullptr);
    // Every id of the range: a text exactly where the file has a non-empty one.
    for (int id = kFirstProbedId; id <= kLastProbedId; ++id) {
      const wchar_t* expected = ExpectedText(language, id);
      const wchar_t* text = loaded->GetMsg(id);
      if (expected == nullptr || expected[0] == L'\0') {
        EXPECT_EQ(text, nullptr) << "message " << id << ": " << Narrow(text);
      } else {
        ASSERT_NE(text, nullptr) << "message " << id;
        EXPECT_STREQ(text, expected) << "message " << id << ": " << Narrow(text);
      }
    }
  }
}

// A few English texts written out here rather than taken from the generated table.
TEST(MessageFiles, EnglishTextsAsTheProgramShowsThem) {
  const clExpectedLanguage& english = English();
  clWinMsgObjectList list;
  clMsgObject* loaded = list.AddFromResource(english.resourceId);
  ASSERT_NE(loaded, nullptr);
  EXPECT_STREQ(loaded->GetMsg(20004), L"OK");
  EXPECT_STREQ(loaded->GetMsg(20031), L"Allocated memory fail !");
  EXPECT_STREQ(loaded->GetMsg(20033), L"%s does not support %s !");
  // The language's own name, in every program but the uninstaller, which shows none.
  if (ExpectedText(english, 20001) != nullptr) {
    EXPECT_STREQ(loaded->GetMsg(20001), L"English");
  } else {
    EXPECT_EQ(loaded->GetMsg(20001), nullptr);
  }
  // The warning's two lines, joined by "\r\n" in the file.
  if (ExpectedText(english, 20110) != nullptr) {
    EXPECT_STREQ(loaded->GetMsg(20110),
                 L"Warning !\r\nAll data in the drive will be destoryed !");
  }
}

TEST(MessageFiles, LanguagesNotCarriedAreNotInTheProgram) {
  for (const clLanguageRow& row : kLanguageTable) {
    SCOPED_TRACE(row.code);
    DWORD size = 1234;
    const void* data = LoadBinResource(row.resourceId, &size);
    if (FindLanguage(row.code) != nullptr) {
      ASSERT_NE(data, nullptr);
      // A UTF-16 file with its byte-order mark, within the loader's 16-bit size.
      ASSERT_GE(size, 2u);
      EXPECT_LE(size, 65535u);
      EXPECT_EQ(static_cast<const unsigned char*>(data)[0], 0xFF);
      EXPECT_EQ(static_cast<const unsigned char*>(data)[1], 0xFE);
    } else {
      EXPECT_EQ(data, nullptr);
      EXPECT_EQ(size, 0u);
    }
  }
  // No program carries Italian.
  EXPECT_EQ(FindLanguage("ITA"), nullptr);
}

// Under the system locale of the run: the language it selects, that language's font
// charset, and every text of the program in that language or, where the language
// leaves it empty, in English.
TEST(DrivenSystemLocale, SelectsTheLanguageAndFallsBackToEnglish) {
  const char* wanted = std::getenv("ORVU_EXPECT_LANG");
  if (wanted == nullptr || wanted[0] == '\0') {
    GTEST_SKIP() << "runs under a chosen system locale only (ORVU_EXPECT_LANG)";
  }
  const clExpectedLanguage* language = FindLanguage(wanted);
  ASSERT_NE(language, nullptr) << wanted << " is not carried by this program";
  ASSERT_TRUE(CreateMsgLanguages());

  EXPECT_EQ(GetMsgLanguageString(), wanted);
  uint8_t charset = 0;
  for (const clLanguageRow& row : kLanguageTable) {
    if (std::strcmp(row.code, wanted) == 0) charset = row.charset;
  }
  EXPECT_EQ(GetMsgCharset(), charset);

  const clExpectedLanguage& english = English();
  for (int i = 0; i < english.count; ++i) {
    int id = english.msgs[i].id;
    const wchar_t* expected = ExpectedText(*language, id);
    if (expected == nullptr || expected[0] == L'\0') expected = english.msgs[i].text;
    EXPECT_STREQ(GetMsg(id), expected) << "message " << id << ": " << Narrow(GetMsg(id));
  }
  // The French file of the main program leaves "Yes" to English.
  if (std::strcmp(wanted, "FRA") == 0 && ExpectedText(*language, 20002) != nullptr &&
      ExpectedText(*language, 20002)[0] == L'\0') {
    EXPECT_STREQ(GetMsg(20002), L"Yes");
    EXPECT_STREQ(GetMsg(20003), L"Non");
  }
}

}  // namespace
