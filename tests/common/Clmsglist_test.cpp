#include "common/Clmsglist.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

#include "tests/common/Msgfixture.h"

namespace {

// A message file as the programs carry it, with one line of each kind; the last line
// has no line end.
const wchar_t kFile[] =
    L"20001\tEnglish\r\n"
    L"20002 Yes please\r\n"            // a blank as separator; the next blank is text
    L"20003\tA\tB C\r\n"               // further tabs belong to the text
    L" 20004\tLeading blank\r\n"       // carries no message
    L"\t20005\tLeading tab\r\n"        // carries no message
    L"20006NoSeparator\r\n"            // carries no message
    L"20007\tFirst\r\n"
    L"20007\tSecond\r\n"               // a repeated id: the first line counts
    L"20008\t\r\n"                     // empty text
    L"20008\tNot reached\r\n"
    L"20009\tWarning !\\r\\nAll data\r\n"
    L"20010\t100%% sure\r\n"           // only doubled percent signs: no conversion
    L"20011\tShow %s\r\n"
    L"20012\tC:\\\\path\\x\r\n"        // other backslash sequences stay as they are
    L"abc\tNot a number\r\n"           // id 0
    L"20013\t\\n\r\n"
    L"20014\tDeutsch \u00fc\u00df \u65e5\u672c\r\n"
    L"00020015\tLeading zeros\r\n"
    L"\r\n\r\n"
    L"20016\tLast line";

TEST(MsgList, LooksUpTextsById) {
  std::string data = Utf16Bytes(kFile);
  clMsgList list;
  ASSERT_TRUE(list.LoadFromMemory(data.data(), data.size()));
  ASSERT_TRUE(list.IsUtf16());

  struct Case {
    int32_t id;
    const wchar_t* text;  // null: nothing
  } cases[] = {
      {20001, L"English"},
      {20002, L"Yes please"},
      {20003, L"A\tB C"},
      {20004, nullptr},
      {20005, nullptr},
      {20006, nullptr},
      {20007, L"First"},
      {20008, nullptr},
      {20009, L"Warning !\r\nAll data"},
      {20010, L"100%% sure"},
      {20011, L"Show %s"},
      {20012, L"C:\\\\path\\x"},
      {0, nullptr},
      {20013, L"\n"},
      {20014, L"Deutsch \u00fc\u00df \u65e5\u672c"},
      {20015, L"Leading zeros"},
      {20016, L"Last line"},
      {29999, nullptr},
      {-1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const wchar_t* text = list.GetMsg(c.id);
    if (!c.text) {
      EXPECT_EQ(text, nullptr);
      continue;
    }
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::wstring(text), c.text);  // zero-terminated where the text ends
  }
}

TEST(MsgList, ConvertedTextsStayValidSideBySide) {
  std::string data = Utf16Bytes(L"1\tOne\\nA\r\n2\tTwo\\rB %s\r\n3\tThree\\n\\n\r\n");
  clMsgList list;
  ASSERT_TRUE(list.LoadFromMemory(data.data(), data.size()));
  const wchar_t* one = list.GetMsg(1);
  const wchar_t* two = list.GetMsg(2);
  const wchar_t* three = list.GetMsg(3);
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  ASSERT_NE(three, nullptr);
  EXPECT_STREQ(one, L"One\nA");
  EXPECT_STREQ(two, L"Two\rB %s");
  EXPECT_STREQ(three, L"Three\n\n");
  EXPECT_EQ(list.GetMsg(1), one);  // the same text every time
  EXPECT_STREQ(one, L"One\nA");
}

TEST(MsgList, EightBitFileGivesNothing) {
  std::string data = "20001\tEnglish\r\n20002 Yes\r\n";
  clMsgList list;
  ASSERT_TRUE(list.LoadFromMemory(data.data(), data.size()));
  EXPECT_FALSE(list.IsUtf16());
  EXPECT_EQ(list.LineCount(), 2u);
  EXPECT_EQ(list.GetMsg(20001), nullptr);
  EXPECT_EQ(list.GetMsg(20002), nullptr);
  // The lines are parsed all the same.
  EXPECT_STREQ(static_cast<const char*>(list.GetLine(0)), "English");
  EXPECT_STREQ(static_cast<const char*>(list.GetLine(1)), "Yes");
}

TEST(MsgList, GetLineGivesTheTextOfEachEntry) {
  std::string data = Utf16Bytes(L"20001\tEnglish\r\n 20002\tNone\r\n20003\tA\\nB\r\n");
  clMsgList list;
  ASSERT_TRUE(list.LoadFromMemory(data.data(), data.size()));
  ASSERT_EQ(list.LineCount(), 3u);
  EXPECT_STREQ(static_cast<const wchar_t*>(list.GetLine(0)), L"English");
  EXPECT_EQ(list.GetLine(1), nullptr);
  EXPECT_STREQ(static_cast<const wchar_t*>(list.GetLine(2)), L"A\nB");
  EXPECT_EQ(list.GetLine(3), nullptr);
}

TEST(MsgList, NeedsUnescapeOnlyForSingleBackslashesAndPercentSigns) {
  struct Case {
    const wchar_t* text;
    bool needs;
  } cases[] = {
      {L"", false},
      {L"plain text", false},
      {L"100%% sure", false},
      {L"a\\\\b", false},
      {L"%%\\\\%%", false},
      {L"Show %s", true},
      {L"a\\nb", true},
      {L"a\\x", true},
      {L"ends in %", true},
      {L"ends in \\", true},
      {L"%%%", true},
      {L"\\%", true},
  };
  for (const Case& c : cases) EXPECT_EQ(clMsgList::NeedsUnescape(c.text), c.needs) << c.text;
}

TEST(MsgList, UnescapeTurnsBackslashNAndRIntoLineEnds) {
  struct Case {
    const wchar_t* text;
    const wchar_t* result;
  } cases[] = {
      {L"a\\nb", L"a\nb"},
      {L"\\r\\n", L"\r\n"},
      {L"Show %s", L"Show %s"},
      {L"\\t \\x \\N", L"\\t \\x \\N"},
      {L"end\\", L"end\\"},
      // Backslashes are not taken in pairs here: the second one starts "\n".
      {L"\\\\n", L"\\\n"},
  };
  for (const Case& c : cases) {
    wchar_t out[64] = {};
    size_t n = clMsgList::Unescape(out, c.text, wcslen(c.text));
    EXPECT_EQ(std::wstring(out, n), c.result) << c.text;
    // In place, as the loader does it.
    std::wstring same = c.text;
    n = clMsgList::Unescape(&same[0], same.c_str(), same.size());
    EXPECT_EQ(same.substr(0, n), c.result) << c.text;
  }
}

}  // namespace
