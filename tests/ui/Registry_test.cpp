/*
 * Exercises reading, writing, listing and deleting registry values and keys through TRegistry. The
 * fixture gives each test its own key path, and the tests create that key themselves before they
 * use it. One object holds one open key at a time, so opening another key or changing the root
 * ends the use of the previous one. Raw API calls prepare the data that TRegistry's own writing
 * would not produce.
 */
#include "ui/Registry.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A key of its own under HKCU\Software\OrvuTests, removed afterwards.
class RegistryTest : public ::testing::Test {
 protected:
  // The process id and the test's name make the path unique, so values left by one test can't
  // reach another.
  void SetUp() override {
    key_ = "Software\\OrvuTests\\ui_" + std::to_string(GetCurrentProcessId()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }
  void TearDown() override { RegDeleteTreeA(HKEY_CURRENT_USER, key_.c_str()); }

  std::string key_;
};

TEST_F(RegistryTest, WritesAndReadsStringAndIntegerValues) {
  TRegistry reg;
  EXPECT_EQ(reg.RootKey(), HKEY_CURRENT_USER);
  EXPECT_FALSE(reg.OpenKey(key_, false));  // missing and not to be created
  ASSERT_TRUE(reg.OpenKey(key_, true));
  EXPECT_TRUE(reg.WriteString("Name", "Kelvora"));
  // An empty name addresses the key's default value.
  EXPECT_TRUE(reg.WriteString("", "default value"));
  EXPECT_TRUE(reg.WriteInteger("Version", 20021));
  reg.CloseKey();

  TRegistry ro;
  ASSERT_TRUE(ro.OpenKeyReadOnly(key_));
  EXPECT_EQ(ro.ReadString("Name"), "Kelvora");
  EXPECT_EQ(ro.ReadString(""), "default value");
  DWORD v = 0;
  EXPECT_TRUE(ro.ReadInteger("Version", &v));
  EXPECT_EQ(v, 20021u);
  // Wrong types and missing values.
  std::string text = "unchanged";
  // The value is a DWORD, so the text read fails and must leave the caller's string as it was.
  EXPECT_FALSE(ro.ReadString("Version", &text));
  EXPECT_EQ(text, "unchanged");
  EXPECT_FALSE(ro.ReadInteger("Name", &v));
  EXPECT_EQ(ro.ReadString("Missing"), "");
  EXPECT_TRUE(ro.ValueExists("Name"));
  EXPECT_FALSE(ro.ValueExists("Missing"));
  // A read-only key refuses writes.
  EXPECT_FALSE(ro.WriteString("Name", "other"));
  EXPECT_EQ(ro.ReadString("Name"), "Kelvora");
}

TEST_F(RegistryTest, ReadsTextsStoredWithoutTerminatorAndExpandable) {
  HKEY h;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr), 0);
  // Three bytes are stored without a terminator, so the reader must take the length from the
  // value's size.
  RegSetValueExA(h, "Bare", 0, REG_SZ, reinterpret_cast<const BYTE*>("abc"), 3);
  // Nine bytes are eight characters and the terminator; the variable must come back unexpanded.
  RegSetValueExA(h, "Expand", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>("%TEMP%\\x"), 9);
  std::string big(3000, 'q');
  RegSetValueExA(h, "Big", 0, REG_SZ, reinterpret_cast<const BYTE*>(big.c_str()), big.size() + 1);
  RegCloseKey(h);
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly(key_));
  EXPECT_EQ(reg.ReadString("Bare"), "abc");
  EXPECT_EQ(reg.ReadString("Expand"), "%TEMP%\\x");
  EXPECT_EQ(reg.ReadString("Big"), big);
}

TEST_F(RegistryTest, ListsAndDeletesValuesAndWholeTrees) {
  TRegistry reg(KEY_ALL_ACCESS);
  reg.SetRootKey(HKEY_CURRENT_USER);
  ASSERT_TRUE(reg.OpenKey(key_ + "\\Used", true));
  ASSERT_TRUE(reg.WriteString("Kelvora", "x"));
  ASSERT_TRUE(reg.WriteString("Other", "y"));
  EXPECT_EQ(reg.GetValueNames(), (std::vector<std::string>{"Kelvora", "Other"}));
  EXPECT_TRUE(reg.DeleteValue("Other"));
  EXPECT_FALSE(reg.DeleteValue("Other"));
  EXPECT_EQ(reg.GetValueNames(), (std::vector<std::string>{"Kelvora"}));
  // This also creates the key Deeper in between, which the KeyExists check below relies on.
  ASSERT_TRUE(reg.OpenKey(key_ + "\\Used\\Deeper\\Deepest", true));
  reg.CloseKey();
  EXPECT_TRUE(reg.GetValueNames().empty());

  EXPECT_TRUE(reg.KeyExists(key_ + "\\Used\\Deeper"));
  // The key still has subkeys here, so the whole tree has to go.
  EXPECT_TRUE(reg.DeleteKey(key_));
  EXPECT_FALSE(reg.KeyExists(key_));
  EXPECT_TRUE(reg.DeleteKey(key_));  // already gone
}

TEST_F(RegistryTest, OpeningAnotherKeyClosesTheFirst) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(key_ + "\\One", true));
  EXPECT_EQ(reg.CurrentPath(), key_ + "\\One");
  ASSERT_TRUE(reg.OpenKey(key_ + "\\Two", true));
  EXPECT_EQ(reg.CurrentPath(), key_ + "\\Two");
  ASSERT_TRUE(reg.WriteString("v", "2"));
  // A new root drops the open key: the handle becomes null and the next write is refused.
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  EXPECT_EQ(reg.CurrentKey(), nullptr);
  EXPECT_FALSE(reg.WriteString("v", "3"));
}

}  // namespace
