// Languages and their lists, loaded from memory and from the message files of the
// language tests that this program carries as resources (fixtures/messages.rc).
#include "common/Clmsgobjectlist.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/Clmsglist.h"
#include "common/Clmsgobject.h"
#include "common/Clwinmsglanguagelist.h"
#include "common/Clwinmsgobjectlist.h"
#include "common/Resutil.h"
#include "tests/common/Msgfixture.h"

namespace {

// A file converted by the build, read from the Linux side through Wine's drive Z:.
std::string FixtureFile(const char* name) {
  std::string path = std::string("Z:") + ORVU_MSG_FIXTURES + "/" + name;
  std::string data;
  // Binary mode keeps each CR LF pair as two bytes. Text mode would shorten it to one and break
  // the byte comparison. A file that cannot be opened gives an empty string, which the caller has
  // to check for.
  if (FILE* f = fopen(path.c_str(), "rb")) {
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0) data.append(chunk, n);
    fclose(f);
  }
  return data;
}

TEST(BinResource, GivesTheCarriedFileByteForByte) {
  // Only the first pair spells out its type. The loop takes its element type from there, and the
  // other braces convert to it.
  for (auto [id, name] : {std::pair<uint16_t, const char*>{21000, "ENG.msg"}, {21006, "DEU.msg"},
                          {21004, "KOR.msg"}, {30002, "BIG.msg"}}) {
    SCOPED_TRACE(name);
    std::string file = FixtureFile(name);
    ASSERT_FALSE(file.empty());
    DWORD size = 12345;
    auto* data = static_cast<const char*>(LoadBinResource(id, &size));
    ASSERT_NE(data, nullptr);
    // Must stop the test on a mismatch, because the next line reads that many bytes from the
    // resource.
    ASSERT_EQ(size, file.size());
    EXPECT_EQ(std::string(data, size), file);
    // The size pointer is optional, and a second load gives the same address, not a new copy.
    EXPECT_EQ(LoadBinResource(id, nullptr), data);
  }
}

TEST(BinResource, MissingGivesNullAndSizeZero) {
  for (uint16_t id : {0, 21008, 21011, 1, 65535}) {
    // A nonzero start value, so that the zero below can only come from the call itself.
    DWORD size = 12345;
    EXPECT_EQ(LoadBinResource(id, &size), nullptr) << id;
    EXPECT_EQ(size, 0u) << id;
  }
}

TEST(MsgObjectList, AddFromMemoryAppendsOwnedLanguages) {
  clMsgObjectList list;
  EXPECT_EQ(list.AddFromMemory(nullptr, 10), nullptr);
  EXPECT_EQ(list.AddFromMemory("", 0), nullptr);  // nothing to load
  // 70000 does not fit in 16 bits. Cut to them it would be 4464, which looks like a usable length,
  // so the refusal has to look at the full size.
  std::string big(70000, 'a');
  EXPECT_EQ(list.AddFromMemory(big.data(), big.size()), nullptr);
  // A refused load leaves no half-made language linked in the list.
  EXPECT_EQ(list.Count(), 0);

  std::string data = Utf16Bytes(L"20001\tEnglish\r\n");
  clMsgObject* language = list.AddFromMemory(data.data(), data.size());
  ASSERT_NE(language, nullptr);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.First(), language);
  EXPECT_EQ(language->Owner(), &list);
  EXPECT_STREQ(language->GetMsg(20001), L"English");
  EXPECT_STREQ(language->LanguageCode(), "");
  // Neither default nor current: AddFromMemory picks no language.
  EXPECT_EQ(list.GetMsg(20001), nullptr);
  EXPECT_EQ(list.GetLanguageCode(), 0u);
  EXPECT_EQ(list.GetCharset(), 1);
}

TEST(MsgObject, TakesThreeLettersOfItsCode) {
  clMsgObject language(nullptr);
  // No message list is loaded yet, so the lookup has to cope with that and give null.
  EXPECT_EQ(language.GetMsg(20001), nullptr);
  language.SetLanguageCode("ENGLISH");
  EXPECT_STREQ(language.LanguageCode(), "ENG");
  EXPECT_EQ(language.LanguageCodeValue(), CodeValue("ENG"));
  // A shorter code replaces the old one whole: nothing of "ENG" may remain behind the "D".
  language.SetLanguageCode("D");
  EXPECT_STREQ(language.LanguageCode(), "D");
  // Null clears the code, and its value goes back to 0.
  language.SetLanguageCode(nullptr);
  EXPECT_EQ(language.LanguageCodeValue(), 0u);
}

TEST(WinMsgObjectList, AddFromResourceRefusesMissingAndOversizedFiles) {
  clWinMsgObjectList list;
  EXPECT_EQ(list.AddFromResource(0), nullptr);
  EXPECT_EQ(list.AddFromResource(21008), nullptr);  // not carried
  // Over 65535 bytes: refused whole. Cut to its low 16 bits, the file would still
  // give its first lines.
  DWORD size = 0;
  // A missing resource gives null from AddFromResource too, so the test first proves that this one
  // is carried and really is too large.
  ASSERT_NE(LoadBinResource(30002, &size), nullptr);
  ASSERT_GT(size, 65535u);
  EXPECT_EQ(list.AddFromResource(30002), nullptr);
  EXPECT_EQ(list.Count(), 0);
  ASSERT_NE(list.AddFromResource(21000), nullptr);
  EXPECT_EQ(list.Count(), 1);
}

TEST(WinMsgLanguageList, EmptyFrenchTextFallsBackToEnglish) {
  // The wanted code is fixed before any language is added, since AddLanguage compares each new
  // code with it.
  clWinMsgLanguageList list("FRA");
  EXPECT_STREQ(list.WantedCode(), "FRA");
  // Current first: the fallback does not depend on the order of registration.
  clMsgObject* french = list.AddLanguage(21005, "FRA");
  clMsgObject* english = list.AddLanguage(21000, "ENG");
  ASSERT_NE(french, nullptr);
  ASSERT_NE(english, nullptr);
  EXPECT_EQ(list.CurrentLanguage(), french);
  EXPECT_EQ(list.DefaultLanguage(), english);

  EXPECT_STREQ(list.GetMsg(20001), L"Fran\u00e7ais");
  EXPECT_STREQ(list.GetMsg(20002), L"Yes");  // empty in French
  EXPECT_STREQ(list.GetMsg(20005), L"Annuler");
  EXPECT_STREQ(list.GetMsg(20010), L"Show %s");  // missing in French
  EXPECT_STREQ(list.GetMsg(20110), L"Warning !\r\nAll data in the drive will be destroyed !");
  EXPECT_EQ(list.GetMsg(29999), nullptr);
  EXPECT_EQ(list.GetMsg(0), nullptr);
  // Code and charset follow the current language, even though some of the texts above came from
  // English.
  EXPECT_EQ(list.GetLanguageCode(), CodeValue("FRA"));
  EXPECT_EQ(list.GetCharset(), 1);
}

TEST(WinMsgLanguageList, PicksTheFirstEnglishAndTheFirstWantedLanguage) {
  clWinMsgLanguageList list("JPN");
  EXPECT_EQ(list.AddLanguage(21008, "ITA"), nullptr);  // not carried: not added
  clMsgObject* first = list.AddLanguage(21000, "ENG");
  clMsgObject* japanese = list.AddLanguage(21003, "JPN");
  // The repeated codes carry other files than the first ones, so picking the wrong entry would
  // also show in the texts. The later entries stay in the list but replace neither choice.
  clMsgObject* second = list.AddLanguage(21006, "ENG");
  clMsgObject* again = list.AddLanguage(21001, "JPN");
  ASSERT_NE(second, nullptr);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(list.DefaultLanguage(), first);
  EXPECT_EQ(list.CurrentLanguage(), japanese);
  EXPECT_EQ(Codes(list), (std::vector<std::string>{"ENG", "JPN", "ENG", "JPN"}));
  EXPECT_STREQ(list.GetMsg(20001), L"\u65e5\u672c\u8a9e");
  EXPECT_EQ(list.GetCharset(), SHIFTJIS_CHARSET);
  for (clOrvuObject* item = list.First(); item; item = item->Next()) EXPECT_EQ(item->Owner(), &list);
}

TEST(WinMsgLanguageList, CodesCompareExactly) {
  clWinMsgLanguageList list("deu");
  ASSERT_NE(list.AddLanguage(21006, "DEU"), nullptr);
  ASSERT_NE(list.AddLanguage(21000, "eng"), nullptr);
  // Both files were added, but "DEU" is not "deu" and "eng" is not "ENG". With neither a current
  // nor a default language, lookups give null and the code is 0.
  EXPECT_EQ(list.CurrentLanguage(), nullptr);
  EXPECT_EQ(list.DefaultLanguage(), nullptr);
  EXPECT_EQ(list.GetMsg(20001), nullptr);
  EXPECT_EQ(list.GetLanguageCode(), 0u);
}

TEST(WinMsgLanguageList, WithoutTheWantedFileEnglishIsUsed) {
  clWinMsgLanguageList list("ITA");
  ASSERT_NE(list.AddLanguage(21000, "ENG"), nullptr);
  EXPECT_EQ(list.AddLanguage(21008, "ITA"), nullptr);
  EXPECT_EQ(list.CurrentLanguage(), nullptr);
  EXPECT_STREQ(list.GetMsg(20002), L"Yes");
  // With no current language, the code comes from the default one as well as the texts.
  EXPECT_EQ(list.GetLanguageCode(), CodeValue("ENG"));
  EXPECT_EQ(list.GetCharset(), 1);
}

TEST(WinMsgLanguageList, EightBitFileIsCurrentButGivesEnglishTexts) {
  clWinMsgLanguageList list("KOR");
  ASSERT_NE(list.AddLanguage(21000, "ENG"), nullptr);
  clMsgObject* korean = list.AddLanguage(21004, "KOR");
  ASSERT_NE(korean, nullptr);
  EXPECT_EQ(list.CurrentLanguage(), korean);
  EXPECT_FALSE(korean->MsgList()->IsUtf16());
  // The Korean list gives null for its 8-bit lines, so the lookup goes on to English, while the
  // charset still comes from Korean.
  EXPECT_STREQ(list.GetMsg(20001), L"English");
  EXPECT_EQ(list.GetCharset(), HANGUL_CHARSET);
}

TEST(WinMsgLanguageList, LastLineWithoutLineEndIsWhole) {
  // The Spanish fixture ends without a line end after "20002<tab>Sí".
  DWORD size = 0;
  auto* data = static_cast<const char*>(LoadBinResource(21007, &size));
  ASSERT_NE(data, nullptr);
  ASSERT_GE(size, 2u);
  // In UTF-16 with the low byte first, the last character starts two bytes before the end. This
  // proves that the fixture still lacks its line end.
  EXPECT_NE(data[size - 2], '\n');

  // No English is added here, so the text can only come from the Spanish file.
  clWinMsgLanguageList list("ESN");
  ASSERT_NE(list.AddLanguage(21007, "ESN"), nullptr);
  const wchar_t* yes = list.GetMsg(20002);
  ASSERT_NE(yes, nullptr);
  // The copy runs up to the terminating zero, so a text not ended right after its last letter
  // would fail here.
  EXPECT_EQ(std::wstring(yes), L"S\u00ed");
}

}  // namespace
