/*
 * Checks how the running Windows is classed: a numeric code, an NT flag, a name, the processor
 * architecture and whether it is a server edition. A test builds a FakeSystem, sets the version
 * and architecture it reports, and then asks. The architecture takes part in the code from NT 5.2
 * on. Known answers are kept, so a change made to the fake in mid-test reaches GetWindowsVersion
 * only after ResetWindowsVersionCache, while DetectWindowsVersion asks the system itself. The last
 * test does without the fake.
 */
#include "common/Winverutil.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/common/Fakesystem.h"

namespace {

const WORD kX86 = PROCESSOR_ARCHITECTURE_INTEL;
const WORD kAmd64 = PROCESSOR_ARCHITECTURE_AMD64;
const WORD kIa64 = PROCESSOR_ARCHITECTURE_IA64;
const DWORD k9x = VER_PLATFORM_WIN32_WINDOWS;
const DWORD kNt = VER_PLATFORM_WIN32_NT;
const DWORD kPlatformCe = 3;  // VER_PLATFORM_WIN32_CE

// One simulated system and the answers expected for it. The flag nt is separate from the code: NT
// 4.0 has code 0 and is NT, while an unrecognised system has -1 and is not.
struct VersionCase {
  const char* system;
  DWORD platform, major, minor;
  WORD architecture;
  int code;
  bool nt;
  const wchar_t* name;
};

// The platform is judged before the numbers, so major 5 on 9x is unknown and not Windows 2000. On
// NT 5.2 the architecture picks the code, 5 for x86, 6 for AMD64 and 7 for IA64, but 5.1 on AMD64
// stays 5. Everything from major 6 on shares the Vista codes 8 to 10.
const VersionCase kVersions[] = {
    {"Win32s", VER_PLATFORM_WIN32s, 3, 10, kX86, -1, false, L"This Windows version"},
    {"Windows CE", kPlatformCe, 4, 0, kX86, -1, false, L"This Windows version"},
    {"9x with major 5", k9x, 5, 0, kX86, -1, false, L"This Windows version"},
    {"95", k9x, 4, 0, kX86, 1, false, L"Windows 95"},
    {"98", k9x, 4, 10, kX86, 2, false, L"Windows 98"},
    {"ME", k9x, 4, 90, kX86, 3, false, L"Windows ME"},
    {"9x 4.50", k9x, 4, 50, kX86, 3, false, L"Windows ME"},
    {"NT 3.51", kNt, 3, 51, kX86, 0, true, L"Windows NT"},
    {"NT 4.0", kNt, 4, 0, kX86, 0, true, L"Windows NT"},
    {"2000", kNt, 5, 0, kX86, 4, true, L"Windows 2000"},
    {"XP", kNt, 5, 1, kX86, 5, true, L"Windows XP"},
    {"XP 5.1 on AMD64", kNt, 5, 1, kAmd64, 5, true, L"Windows XP"},
    {"Server 2003 x86", kNt, 5, 2, kX86, 5, true, L"Windows XP"},
    {"XP x64", kNt, 5, 2, kAmd64, 6, true, L"Windows XP (x64)"},
    {"XP ia64", kNt, 5, 2, kIa64, 7, true, L"Windows XP (ia64)"},
    {"5.3 on AMD64", kNt, 5, 3, kAmd64, 6, true, L"Windows XP (x64)"},
    {"Vista", kNt, 6, 0, kX86, 8, true, L"Windows Vista"},
    {"Vista x64", kNt, 6, 0, kAmd64, 9, true, L"Windows Vista (x64)"},
    {"Windows 7 x64", kNt, 6, 1, kAmd64, 9, true, L"Windows Vista (x64)"},
    {"Vista ia64", kNt, 6, 0, kIa64, 10, true, L"Windows Vista (ia64)"},
    {"Windows 10", kNt, 10, 0, kX86, 8, true, L"Windows Vista"},
};

TEST(WindowsVersion, CodeNtFlagAndNameOfEverySystem) {
  for (const VersionCase& c : kVersions) {
    // A new fake for each row also starts without kept answers; otherwise the first known code
    // would be returned for all later rows.
    FakeSystem fake;
    fake.SetVersion(c.platform, c.major, c.minor);
    fake.SetArchitecture(c.architecture);
    EXPECT_EQ(DetectWindowsVersion(), c.code) << c.system;
    EXPECT_EQ(GetWindowsVersion(), c.code) << c.system;
    EXPECT_EQ(IsWindowsNt(), c.nt) << c.system;
    EXPECT_STREQ(GetWindowsVersionName(), c.name) << c.system;
  }
}

TEST(WindowsVersion, AFailedQueryIsNotRecognised) {
  FakeSystem fake;
  // A failed query gives the same -1 as an unknown platform.
  fake.FailVersion();
  EXPECT_EQ(GetWindowsVersion(), -1);
  EXPECT_FALSE(IsWindowsNt());
}

TEST(WindowsVersion, AKnownCodeIsKeptAnUnknownOneAskedAgain) {
  FakeSystem fake;
  fake.SetVersion(kNt, 5, 1);
  EXPECT_EQ(GetWindowsVersion(), 5);
  fake.SetVersion(kNt, 6, 0);
  // Still 5: the code kept from the first question is returned, although the fake now reports 6.0.
  EXPECT_EQ(GetWindowsVersion(), 5);
  EXPECT_EQ(DetectWindowsVersion(), 8);  // the system's own answer is there
  ResetWindowsVersionCache();
  EXPECT_EQ(GetWindowsVersion(), 8);

  fake.SetVersion(kPlatformCe, 4, 0);
  ResetWindowsVersionCache();
  EXPECT_EQ(GetWindowsVersion(), -1);
  // No reset this time. The -1 was not kept, so the next question goes to the system again and
  // finds Windows 98.
  fake.SetVersion(k9x, 4, 10);
  EXPECT_EQ(GetWindowsVersion(), 2);
}

TEST(ProcessorArchitecture, NativeAnswerWinsAndGetSystemInfoStandsIn) {
  {
    // A 32-bit program on XP x64: GetSystemInfo sees x86, GetNativeSystemInfo AMD64.
    FakeSystem fake;
    fake.SetVersion(kNt, 5, 2);
    // The first value is the native architecture, the second the one GetSystemInfo reports.
    fake.SetArchitecture(kAmd64, kX86);
    EXPECT_EQ(GetProcessorArchitecture(), kAmd64);
    EXPECT_TRUE(Is64BitWindows());
    // The native architecture also decides the version code: 5.2 with AMD64 is 6.
    EXPECT_EQ(GetWindowsVersion(), 6);
  }
  {
    // Before XP there is no GetNativeSystemInfo: the architecture of GetSystemInfo.
    FakeSystem fake;
    fake.SetVersion(kNt, 5, 2);
    fake.SetArchitecture(kAmd64, kX86);
    fake.Hide("kernel32.dll", "GetNativeSystemInfo");
    EXPECT_EQ(GetProcessorArchitecture(), kX86);
    EXPECT_FALSE(Is64BitWindows());
    // With only the x86 answer to go by, the same 5.2 is classed as 5 instead of 6.
    EXPECT_EQ(GetWindowsVersion(), 5);
  }
  {
    FakeSystem fake;
    fake.SetArchitecture(kIa64);
    EXPECT_TRUE(Is64BitWindows());
    fake.SetArchitecture(kX86);
    EXPECT_TRUE(Is64BitWindows()) << "the architecture is kept once known";
  }
}

TEST(ServerEdition, OnlyAServerProductCounts) {
  // Only VER_NT_SERVER counts; a domain controller does not. In the last row the product type says
  // server, but without the extended record it cannot be read, so the answer is false.
  struct Case {
    const char* system;
    BYTE productType;
    bool extended, server;
  } cases[] = {
      {"workstation", VER_NT_WORKSTATION, true, false},
      {"domain controller", VER_NT_DOMAIN_CONTROLLER, true, false},
      {"server", VER_NT_SERVER, true, true},
      {"no extended record (98)", VER_NT_SERVER, false, false},
  };
  for (const Case& c : cases) {
    FakeSystem fake;
    fake.SetVersion(kNt, 5, 2, c.productType, c.extended);
    EXPECT_EQ(IsServerEdition(), c.server) << c.system;
  }
}

TEST(WindowsVersion, ForRealUnderWine) {
  // The shared prefix is never switched; the winecfg sweep covers other settings.
  OSVERSIONINFOA info = {};
  // The size must be set before the call: GetVersionExA uses it to tell which form of the record
  // it was given, and fails otherwise.
  info.dwOSVersionInfoSize = sizeof(info);
  ASSERT_TRUE(GetVersionExA(&info));
  // Drops any code kept so far, so that the answer below comes from the real system.
  ResetWindowsVersionCache();
  int code = GetWindowsVersion();
  if (info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion >= 6) {
    EXPECT_EQ(code, 8);  // a 32-bit prefix
  }
  EXPECT_EQ(GetProcessorArchitecture(), PROCESSOR_ARCHITECTURE_INTEL);
  EXPECT_FALSE(Is64BitWindows());
  EXPECT_TRUE(IsWindowsNt());
  EXPECT_FALSE(IsServerEdition());
}

}  // namespace
