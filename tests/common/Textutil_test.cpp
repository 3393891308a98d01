/*
 * Checks the formatting of text, byte sizes, versions and durations, and the lookup of system
 * error texts. The Format functions write into the caller's buffer and return the characters
 * written, without the terminator. ByteSizeText, VersionText and SecondsText return a pointer into
 * a shared scratch buffer instead, so a result has to be used before the next such call.
 * GetSystemErrorTextW returns memory that the caller releases with MemFree, or null when there is
 * no text; its tests put functions of their own in the remote access entry of SystemApi.
 */
#include "common/Textutil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "common/Clsystemapi.h"
#include "common/Memutil.h"

namespace {

TEST(FormatText, FollowsMicrosoftPrintfRules) {
  wchar_t wide[64];
  // In a UTF-16 format %s is a UTF-16 string, %C an 8-bit character, %S an 8-bit string.
  EXPECT_EQ(FormatTextW(wide, 64, L"%s - (%C:)", L"Disk \u00c4", 'E'), 13u);
  EXPECT_STREQ(wide, L"Disk \u00c4 - (E:)");
  // The reverse of the case above: in a wide format %S takes a narrow string and %c a wide
  // character.
  FormatTextW(wide, 64, L"%S|%c|%i", "narrow", L'\u0102', -7);
  EXPECT_STREQ(wide, L"narrow|\u0102|-7");
  // An empty precision counts as zero and changes nothing for 1023. The last value is too big for
  // a signed 32-bit number but fits the unsigned long of %lu.
  FormatTextW(wide, 64, L"%I64u %.I64u %lu", 5368709120ull, 1023ull, 4000000000ul);
  EXPECT_STREQ(wide, L"5368709120 1023 4000000000");

  char narrow[64];
  EXPECT_EQ(FormatTextA(narrow, 64, "%s=%S %I64u", "a", L"wide", 1099511627776ull), 20u);
  EXPECT_STREQ(narrow, "a=wide 1099511627776");
}

TEST(FormatText, CutsToTheCapacityAndAlwaysTerminates) {
  wchar_t wide[8];
  // The marks show how far a call writes. With capacity 5, four characters and the terminator fill
  // places 0 to 4, and the mark at 5 must survive.
  wmemset(wide, L'#', 8);
  EXPECT_EQ(FormatTextW(wide, 5, L"%s", L"abcdefgh"), 4u);
  EXPECT_STREQ(wide, L"abcd");
  EXPECT_EQ(wide[5], L'#');
  // A text that just fits returns 4, the same as the cut one above, so the result does not tell a
  // caller whether anything was lost.
  EXPECT_EQ(FormatTextW(wide, 5, L"%s", L"abcd"), 4u);  // exactly fits
  EXPECT_STREQ(wide, L"abcd");
  EXPECT_EQ(FormatTextW(wide, 1, L"%s", L"abcd"), 0u);
  EXPECT_STREQ(wide, L"");
  wide[0] = L'#';
  // With no room at all not even the terminator is written, so the buffer must not be read as a
  // string afterwards.
  EXPECT_EQ(FormatTextW(wide, 0, L"x"), 0u);
  EXPECT_EQ(wide[0], L'#');

  char narrow[8];
  EXPECT_EQ(FormatTextA(narrow, 4, "%d", 123456), 3u);
  EXPECT_STREQ(narrow, "123");
}

TEST(FormatByteSize, BinaryUnitsWithTwoDecimals) {
  struct Case {
    uint64_t value;
    const wchar_t* text;
  } cases[] = {
      {0, L"0"},
      {1, L"1"},
      {1023, L"1023"},
      {1024, L"1.00K"},
      {1536, L"1.50K"},
      {1048575, L"1024.00K"},
      {1048576, L"1.00M"},
      {33553920, L"32.00M"},
      {1073741823, L"1024.00M"},
      {1073741824, L"1.00G"},
      {5368709120ull, L"5.00G"},
      {1099511627776ull, L"1024.00G"},
      {UINT64_MAX, L"17179869184.00G"},
  };
  // The unit is chosen from the value before rounding: 1048575 is still below one M, so it is
  // divided by 1024 and 1023.999 rounds up to 1024.00K. G is the largest unit, so larger values
  // just get more digits.
  for (const Case& c : cases) {
    wchar_t text[64];
    size_t written = FormatByteSize(text, 64, c.value);
    EXPECT_STREQ(text, c.text) << c.value;
    EXPECT_EQ(written, wcslen(c.text)) << c.value;
  }
  wchar_t small[4];
  // A short buffer cuts from the end, and the unit goes first: 5.00G becomes 5.0.
  EXPECT_EQ(FormatByteSize(small, 4, 5368709120ull), 3u);
  EXPECT_STREQ(small, L"5.0");
}

TEST(FormatVersion, TwoOrThreeParts) {
  // Below 10000 there are two parts, the number divided by 100 and the rest: 215 gives 2.15. From
  // 10000 on there are three: 20021 gives 2, 00 and 21. The first part is not padded and may grow.
  struct Case {
    unsigned version;
    const char* text;
  } cases[] = {
      {0, "0.00"},          {215, "2.15"},          {9999, "99.99"},       {10000, "1.00.00"},
      {20021, "2.00.21"},   {123456, "12.34.56"},   {4294967295u, "429496.72.95"},
  };
  for (const Case& c : cases) {
    // FormatVersion is passed no size, so the buffer has to be this big. The longest text, for the
    // largest 32-bit number, has 12 characters.
    char text[kVersionTextSize];
    EXPECT_EQ(FormatVersion(text, c.version), strlen(c.text)) << c.version;
    EXPECT_STREQ(text, c.text) << c.version;
    EXPECT_STREQ(VersionText(c.version), c.text) << c.version;
  }
}

TEST(SecondsText, ClampsAndTruncates) {
  struct Case {
    float seconds;
    const char* text;
  } cases[] = {
      {-3.0f, "00:00:00"},  {0.0f, "00:00:00"},     {0.99f, "00:00:00"},   {59.9f, "00:00:59"},
      {60.0f, "00:01:00"},  {3661.0f, "01:01:01"},  {86399.0f, "23:59:59"}, {86400.0f, "24:00:00"},
      {100000.0f, "24:00:00"}, {1e30f, "24:00:00"},
  };
  // Fractions are dropped, not rounded: 59.9 gives 59 seconds. Values are held between zero and
  // 86400, one full day, so 100000 also reads 24:00:00.
  for (const Case& c : cases) EXPECT_STREQ(SecondsText(c.seconds), c.text) << c.seconds;
  // NaN fails every comparison, so it needs a defined result of its own; it counts as zero.
  EXPECT_STREQ(SecondsText(std::numeric_limits<float>::quiet_NaN()), "00:00:00");
}

TEST(ScratchTexts, LiveInBufferAUntilItsNextUse) {
  const wchar_t* size = ByteSizeText(1024);
  ASSERT_NE(size, nullptr);
  EXPECT_STREQ(size, L"1.00K");
  EXPECT_TRUE(IsInScratchBuffer(size));
  const char* time = SecondsText(3661.0f);
  // The narrow text now lies where the wide one was, so size must not be read as a wide string
  // from here on.
  EXPECT_EQ(static_cast<const void*>(time), static_cast<const void*>(size));
  EXPECT_STREQ(time, "01:01:01");
  EXPECT_TRUE(IsInScratchBuffer(VersionText(20021)));
}

// Remote access texts chosen by the test; the real rasapi32 of Wine has none.
DWORD WINAPI RasText(UINT code, LPWSTR buffer, DWORD size) {
  // The buffer size the lookup is expected to offer.
  EXPECT_EQ(size, 512u);
  // Any other code fails, which sends the lookup on to the system's own texts.
  if (code != 650) return ERROR_INVALID_PARAMETER;
  wcscpy(buffer, L"The remote access server is not responding.");
  return 0;
}

// RasCounted notes its calls here and always fails, so the count tells which codes were put to it.
int rasCalls = 0;
DWORD WINAPI RasCounted(UINT code, LPWSTR buffer, DWORD size) {
  ++rasCalls;
  return ERROR_INVALID_PARAMETER;
}

std::wstring SystemText(DWORD code) {
  // With the allocate flag the system makes the buffer itself and stores its address here, hence
  // the cast below and the LocalFree. For an unknown code the pointer stays null and the length 0,
  // which gives an empty string.
  wchar_t* text = nullptr;
  DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS |
                                    FORMAT_MESSAGE_FROM_SYSTEM,
                                nullptr, code, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  std::wstring result(text ? text : L"", length);
  LocalFree(text);
  return result;
}

TEST(GetSystemErrorTextW, AccessDeniedWithItsLineEnd) {
  wchar_t* text = GetSystemErrorTextW(ERROR_ACCESS_DENIED);
  ASSERT_NE(text, nullptr);
  // Copied before the release, as the checks below still need the text.
  std::wstring got(text);
  MemFree(text);
  EXPECT_EQ(got, SystemText(ERROR_ACCESS_DENIED));
  ASSERT_GE(got.size(), 3u);
  EXPECT_EQ(got.substr(got.size() - 2), L"\r\n");
  // The wording follows the user's language, so it is checked only where that is English.
  if (PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_ENGLISH) {
    EXPECT_NE(got.find(L"denied"), std::wstring::npos) << "text: " << std::string(got.begin(), got.end());
  }
}

TEST(GetSystemErrorTextW, RemoteAccessCodesAskRasFirst) {
  // For real under Wine: rasapi32 has no texts and the system has none for 650.
  EXPECT_TRUE(SystemText(650).empty());
  EXPECT_EQ(GetSystemErrorTextW(650), nullptr);

  clScopedOverride<decltype(SystemApi.RasGetErrorStringW)> ras(SystemApi.RasGetErrorStringW, &RasText);
  wchar_t* text = GetSystemErrorTextW(650);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, L"The remote access server is not responding.");
  MemFree(text);
  // RAS fails for 651: the system's text (none here) answers.
  EXPECT_EQ(GetSystemErrorTextW(651), nullptr);
}

TEST(GetSystemErrorTextW, OnlyCodes600To801GoToRas) {
  clScopedOverride<decltype(SystemApi.RasGetErrorStringW)> ras(SystemApi.RasGetErrorStringW, &RasCounted);
  // 599 and 802 lie just outside the range; 600 and 801 below are its two ends, and both belong to
  // it.
  const DWORD outside[] = {5, 599, 802};
  for (DWORD code : outside) MemFree(GetSystemErrorTextW(code));
  EXPECT_EQ(rasCalls, 0);
  MemFree(GetSystemErrorTextW(600));
  MemFree(GetSystemErrorTextW(801));
  EXPECT_EQ(rasCalls, 2);
  // A code without a text gives null, not an empty string.
  EXPECT_EQ(GetSystemErrorTextW(0x2FFFFFFF), nullptr);
}

}  // namespace
