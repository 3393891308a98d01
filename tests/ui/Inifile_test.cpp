/*
 * Checks the ini reader and writer on real files, and the text-to-integer conversion on a table of
 * cases. WriteRaw and ReadRaw go around TIniFile, so the tests see what other programs would store
 * or find, not just that the class understands itself. The fixture tests share path_, which names
 * no existing file until a test writes one.
 */
#include "ui/Inifile.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/Rawfiletest.h"
#include "ui/Pathutil.h"

namespace {

// An ini file in a folder of its own under the temp folder, removed afterwards.
class IniFileTest : public guitest::RawFileTest {
 protected:
  IniFileTest() : RawFileTest("test.ini") {}
};

TEST_F(IniFileTest, ReadsWhatAnotherWriterStored) {
  WriteRaw("[General]\r\nName=Kelvora backup\r\nCount=42\r\nEmpty=\r\n[Other]\r\nName=second\r\n");
  TIniFile ini(path_);
  EXPECT_EQ(ini.ReadString("General", "Name", "x"), "Kelvora backup");
  EXPECT_EQ(ini.ReadString("general", "NAME", "x"), "Kelvora backup");  // names ignore case
  EXPECT_EQ(ini.ReadString("Other", "Name", "x"), "second");
  EXPECT_EQ(ini.ReadString("General", "Empty", "x"), "");
  EXPECT_EQ(ini.ReadString("General", "Missing", "dflt"), "dflt");
  EXPECT_EQ(ini.ReadString("Nowhere", "Name", "dflt"), "dflt");
  EXPECT_EQ(ini.ReadInteger("General", "Count", 7), 42);
  // Text that is no number gives the default, just as a missing key does.
  EXPECT_EQ(ini.ReadInteger("General", "Name", 7), 7);
  EXPECT_EQ(ini.ReadInteger("General", "Missing", -3), -3);
}

TEST_F(IniFileTest, ReadingAMissingFileGivesDefaultsAndCreatesNothing) {
  TIniFile ini(path_);
  EXPECT_EQ(ini.ReadString("S", "K", "dflt"), "dflt");
  EXPECT_EQ(ini.ReadInteger("S", "K", 5), 5);
  EXPECT_TRUE(ini.ReadSection("S").empty());
  // Checked last, after each kind of read has had its chance to create the file.
  EXPECT_FALSE(FileExists(path_));
}

TEST_F(IniFileTest, WritesCreateTheFileAndReadBack) {
  TIniFile ini(path_);
  ASSERT_TRUE(ini.WriteString("FilesBackup", "Hotkey", "Ctrl+Alt+F"));
  ASSERT_TRUE(ini.WriteInteger("FilesBackup", "AfterBackup", -2));
  ASSERT_TRUE(ini.WriteString("FilesBackup", "Hotkey", "Ctrl+Alt+G"));  // replaces
  EXPECT_TRUE(FileExists(path_));
  EXPECT_EQ(ini.ReadString("FilesBackup", "Hotkey", ""), "Ctrl+Alt+G");
  EXPECT_EQ(ini.ReadInteger("FilesBackup", "AfterBackup", 0), -2);
  std::string raw = ReadRaw();
  EXPECT_NE(raw.find("[FilesBackup]"), std::string::npos) << raw;
  EXPECT_NE(raw.find("AfterBackup=-2"), std::string::npos) << raw;
  // Replacing must leave no trace of the old value, which a second Hotkey line would.
  EXPECT_EQ(raw.find("Ctrl+Alt+F"), std::string::npos) << raw;
}

TEST_F(IniFileTest, LongValuesAndLongKeyListsAreReadWhole) {
  TIniFile ini(path_);
  // The value is 5003 characters long, and its different ending shows up a read that stops early.
  std::string value(5000, 'v');
  value += "end";
  ASSERT_TRUE(ini.WriteString("S", "Long", value));
  EXPECT_EQ(ini.ReadString("S", "Long", ""), value);
  // The names add up to about 4,900 characters, again too many for a small buffer. They hold
  // colons and backslashes, have empty values and must come back in the order written.
  for (int i = 0; i < 200; ++i) ASSERT_TRUE(ini.WriteString("Keys", "C:\\Some\\Folder\\number" + std::to_string(i), ""));
  std::vector<std::string> keys = ini.ReadSection("Keys");
  ASSERT_EQ(keys.size(), 200u);
  EXPECT_EQ(keys.front(), "C:\\Some\\Folder\\number0");
  EXPECT_EQ(keys.back(), "C:\\Some\\Folder\\number199");
}

TEST_F(IniFileTest, SectionsAndKeysAreRemoved) {
  WriteRaw("[A]\r\none=1\r\ntwo=2\r\nthree=3\r\n[B]\r\nx=y\r\n");
  TIniFile ini(path_);
  EXPECT_EQ(ini.ReadSection("A"), (std::vector<std::string>{"one", "two", "three"}));
  ASSERT_TRUE(ini.DeleteKey("A", "two"));
  EXPECT_EQ(ini.ReadSection("A"), (std::vector<std::string>{"one", "three"}));
  ASSERT_TRUE(ini.EraseSection("A"));
  EXPECT_TRUE(ini.ReadSection("A").empty());
  EXPECT_EQ(ini.ReadString("B", "x", ""), "y");
}

TEST(StrToInt, AcceptsDecimalAndHexAndRejectsTheRest) {
  // A leading zero does not mean octal: "010" is 10. Blanks may lead but not trail. Decimals must
  // fit an int, while hex may fill all 32 bits, so $FFFFFFFF is -1.
  struct Case {
    const char* text;
    bool ok;
    int value;
  } cases[] = {
      {"0", true, 0},           {"42", true, 42},           {"-17", true, -17},
      {"+5", true, 5},          {"  12", true, 12},         {"010", true, 10},
      {"$1F", true, 31},        {"0x10", true, 16},         {"-$10", true, -16},
      {"2147483647", true, 2147483647}, {"-2147483648", true, -2147483647 - 1},
      {"$FFFFFFFF", true, -1},  {"2147483648", false, 0},   {"99999999999", false, 0},
      {"", false, 0},           {"-", false, 0},            {"12a", false, 0},
      {"1 ", false, 0},         {"TRUE", false, 0},         {"0x", false, 0},
  };
  for (const Case& c : cases) {
    // No case expects 12345, so a conversion that reports success without storing a value is
    // caught. After a failure v is not checked.
    int v = 12345;
    EXPECT_EQ(TryStrToInt(c.text, &v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

}  // namespace
