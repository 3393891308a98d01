/*
 * Runs the registry helpers against the registry itself, under keys named after the process and
 * the test so that runs do not meet. The string helpers are taken through missing keys, creation,
 * read-only access and a value of another type. The fixture stores driver descriptions in the
 * class branches of both Windows platforms, and the faked version decides which one is read. Its
 * tests write below HKEY_LOCAL_MACHINE and need the rights for that.
 */
#include "common/Registryutil.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/Memutil.h"
#include "common/Winverutil.h"
#include "tests/common/Fakesystem.h"

namespace {

std::string UniqueName(const char* prefix) {
  return std::string(prefix) + std::to_string(GetCurrentProcessId()) + "_" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

TEST(RegistryFunctions, OpenWriteAndReadStringValues) {
  const std::string key = "Software\\OrvuTests\\" + UniqueName("reg_");
  EXPECT_EQ(RegOpenKeyRW(HKEY_CURRENT_USER, nullptr, true), nullptr);
  EXPECT_EQ(RegOpenKeyRW(HKEY_CURRENT_USER, key.c_str(), false), nullptr);  // missing, not created
  EXPECT_EQ(RegOpenKeyRO(HKEY_CURRENT_USER, key.c_str()), nullptr);
  // The last argument allows the key to be created. Without it, a write to a missing key fails and
  // leaves nothing behind.
  EXPECT_FALSE(RegWriteStringValue(HKEY_CURRENT_USER, key.c_str(), "Name", "x", false));
  EXPECT_EQ(RegReadStringValue(HKEY_CURRENT_USER, key.c_str(), "Name"), "");

  EXPECT_TRUE(RegWriteStringValue(HKEY_CURRENT_USER, key.c_str(), "Name", "Kelvora", true));
  EXPECT_TRUE(RegWriteStringValue(HKEY_CURRENT_USER, key.c_str(), "Name", "Kelvora 2", false));
  EXPECT_EQ(RegReadStringValue(HKEY_CURRENT_USER, key.c_str(), "Name"), "Kelvora 2");
  EXPECT_EQ(RegReadStringValue(HKEY_CURRENT_USER, key.c_str(), "Missing"), "");

  std::unique_ptr<TRegistry> rw(RegOpenKeyRW(HKEY_CURRENT_USER, key.c_str(), false));
  ASSERT_NE(rw, nullptr);
  EXPECT_EQ(rw->RootKey(), HKEY_CURRENT_USER);
  EXPECT_TRUE(rw->WriteInteger("Version", 20021));
  std::unique_ptr<TRegistry> ro(RegOpenKeyRO(HKEY_CURRENT_USER, key.c_str()));
  ASSERT_NE(ro, nullptr);
  EXPECT_FALSE(ro->WriteString("Name", "refused"));
  EXPECT_EQ(RegReadStringValue(HKEY_CURRENT_USER, key.c_str(), "Version"), "");  // not a string
  // Both objects go before their key is deleted, since Windows keeps a deleted key until its last
  // handle is closed.
  rw.reset();
  ro.reset();
  RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str());
}

// A driver key of its own under the device class branch of each platform.
class DriverDescription : public ::testing::Test {
 protected:
  void SetUp() override { driver_ = "{0rv0-7e57}\\" + UniqueName(""); }
  void TearDown() override {
    for (const char* branch : {kNt, k9x}) RegDeleteTreeA(HKEY_LOCAL_MACHINE, (std::string(branch) + driver_).c_str());
  }
  // ASSERT_TRUE leaves only Store on failure; the calling test goes on.
  void Store(const char* branch, const char* text) {
    ASSERT_TRUE(RegWriteStringValue(HKEY_LOCAL_MACHINE, (std::string(branch) + driver_).c_str(), "DriverDesc", text,
                                    true));
  }
  // Turns null into a text that the tests can compare, and frees the description, which belongs to
  // the caller.
  std::string Description() {
    char* text = GetDriverDescription(driver_.c_str());
    std::string out = text ? text : "<null>";
    MemFree(text);
    return out;
  }

  static constexpr const char* kNt = "System\\CurrentControlSet\\Control\\Class\\";
  static constexpr const char* k9x = "System\\CurrentControlSet\\Services\\Class\\";
  std::string driver_;
};

TEST_F(DriverDescription, ComesFromThePlatformsClassBranch) {
  FakeSystem fake;
  Store(kNt, "NT Host Controller");
  Store(k9x, "9x Host Controller");
  EXPECT_EQ(Description(), "NT Host Controller");
  fake.SetVersion(VER_PLATFORM_WIN32_WINDOWS, 4, 10, VER_NT_WORKSTATION, false);
  // The version is cached, so without this reset the NT branch would still be read.
  ResetWindowsVersionCache();
  EXPECT_EQ(Description(), "9x Host Controller");
  EXPECT_EQ(GetDriverDescription(nullptr), nullptr);
}

TEST_F(DriverDescription, NullForAnEmptyOrMissingValue) {
  FakeSystem fake;
  EXPECT_EQ(Description(), "<null>");
  Store(kNt, "");
  EXPECT_EQ(Description(), "<null>");
}

}  // namespace
