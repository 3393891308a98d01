#include "common/Securityutil.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <sddl.h>

#include <string>
#include <vector>

#include "common/Clsystemapi.h"
#include "common/Memutil.h"
#include "tests/common/Fakesystem.h"
#include "tests/support/Grantrecorder.h"

namespace {

// The descriptor that a grant for the Users group with modify rights makes of a
// descriptor given in the system's own text form, back in that form (DACL only).
std::string GrantedSddl(const char* oldSddl, BYTE aceFlags = 0) {
  PSECURITY_DESCRIPTOR old = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(oldSddl, SDDL_REVISION_1, &old, nullptr)) {
    return "bad input " + std::to_string(GetLastError());
  }
  SECURITY_DESCRIPTOR sd;
  PACL acl = nullptr;
  DWORD rc = BuildGrantDescriptor(old, UsersGroupSid(), kUsersModifyAccess, &sd, &acl, aceFlags);
  LocalFree(old);
  if (rc != 0) return "build failed " + std::to_string(rc);
  char* text = nullptr;
  std::string out;
  if (ConvertSecurityDescriptorToStringSecurityDescriptorA(&sd, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text,
                                                           nullptr)) {
    out = text;
    LocalFree(text);
  } else {
    out = "no text " + std::to_string(GetLastError());
  }
  MemFree(acl);
  return out;
}

// The new entry as the system writes it: modify rights (0x1301bf) for BU, the Users group.
#define NEW_ENTRY "(A;;0x1301bf;;;BU)"

TEST(GrantDescriptor, PlacesTheNewEntryAfterTheExplicitAndBeforeTheInheritedOnes) {
  struct Case {
    const char* what;
    const char* before;
    const char* after;
  } cases[] = {
      {"deny kept, own allow replaced, inherited behind",
       "D:(A;;FA;;;WD)(D;;FA;;;BU)(A;;FR;;;BU)(A;ID;FA;;;SY)(A;ID;FR;;;BU)",
       "D:(A;;FA;;;WD)(D;;FA;;;BU)" NEW_ENTRY "(A;ID;FA;;;SY)(A;ID;FR;;;BU)"},
      {"own inheritable allow replaced too", "D:(A;OICI;FA;;;BU)(A;;FA;;;BA)", "D:(A;;FA;;;BA)" NEW_ENTRY},
      {"explicit entry after an inherited one stays where it was", "D:(A;ID;FA;;;SY)(A;;FR;;;BU)",
       "D:" NEW_ENTRY "(A;ID;FA;;;SY)(A;;FR;;;BU)"},
      {"auto-inherited list asks for inheritance", "D:AI(A;;FA;;;WD)(A;ID;FA;;;SY)",
       "D:ARAI(A;;FA;;;WD)" NEW_ENTRY "(A;ID;FA;;;SY)"},
      {"protected list stays protected", "D:P(A;;FA;;;SY)", "D:P(A;;FA;;;SY)" NEW_ENTRY},
      {"null list gives the new entry alone", "D:NO_ACCESS_CONTROL", "D:" NEW_ENTRY},
      {"no list at all gives the new entry alone", "O:SY", "D:" NEW_ENTRY},
      {"empty list", "D:", "D:" NEW_ENTRY},
  };
  for (const Case& c : cases) EXPECT_EQ(GrantedSddl(c.before), c.after) << c.what;
}

FARPROC WINAPI NoSetControl(HMODULE module, LPCSTR name) {
  if (HIWORD(name) && lstrcmpA(name, "SetSecurityDescriptorControl") == 0) return nullptr;
  return GetProcAddress(module, name);
}

TEST(GrantDescriptor, WithoutSetSecurityDescriptorControlTheInheritanceStateIsDropped) {
  clScopedOverride<FARPROC(WINAPI*)(HMODULE, LPCSTR)> lookup(SystemApi.GetProcAddress, &NoSetControl);
  EXPECT_EQ(GrantedSddl("D:AI(A;ID;FA;;;SY)"), "D:" NEW_ENTRY "(A;ID;FA;;;SY)");
}

// The grant on a backup root: the same place in the list, inherited by files and folders.
TEST(GrantDescriptor, AnInheritedGrantCarriesTheInheritanceFlags) {
  EXPECT_EQ(GrantedSddl("D:AI(A;;FA;;;WD)(A;;FR;;;BU)(A;ID;FA;;;SY)", OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE),
            "D:ARAI(A;;FA;;;WD)(A;OICI;0x1301bf;;;BU)(A;ID;FA;;;SY)");
}

TEST(GrantDescriptor, AnInheritedGrantIsRecognisedOnlyWhenItReachesFilesAndFolders) {
  struct Case {
    const char* sddl;
    bool holds;
  } cases[] = {
      {"D:(A;OICI;0x1301bf;;;BU)", true},        {"D:(A;ID;FA;;;SY)(A;OICIID;FA;;;BU)", true},
      {"D:(A;OICI;FR;;;BU)", false},             {"D:(A;;0x1301bf;;;BU)", false},
      {"D:(A;CI;0x1301bf;;;BU)", false},         {"D:(A;OICIIO;0x1301bf;;;BU)", false},
      {"D:(D;OICI;0x1301bf;;;BU)", false},       {"D:(A;OICI;0x1301bf;;;WD)", false},
      {"D:", false},
  };
  for (const Case& c : cases) {
    PSECURITY_DESCRIPTOR sd = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(c.sddl, SDDL_REVISION_1, &sd, nullptr));
    BOOL present = FALSE, defaulted = FALSE;
    PACL acl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(sd, &present, &acl, &defaulted));
    EXPECT_EQ(HoldsInheritedGrant(acl, UsersGroupSid(), kUsersModifyAccess), c.holds) << c.sddl;
    LocalFree(sd);
  }
  EXPECT_FALSE(HoldsInheritedGrant(nullptr, UsersGroupSid(), kUsersModifyAccess));
}

TEST(UsersGroup, IsTheBuiltInGroupWhateverItsName) {
  char* text = nullptr;
  ASSERT_TRUE(ConvertSidToStringSidA(UsersGroupSid(), &text));
  EXPECT_STREQ(text, "S-1-5-32-545");
  LocalFree(text);
  // The system names it, and finds it by its English name here.
  char name[64], domain[64];
  DWORD nameLen = sizeof(name), domainLen = sizeof(domain);
  SID_NAME_USE use;
  ASSERT_TRUE(LookupAccountSidA(nullptr, UsersGroupSid(), name, &nameLen, domain, &domainLen, &use));
  EXPECT_EQ(use, SidTypeAlias);
  BYTE sid[SECURITY_MAX_SID_SIZE];
  DWORD sidLen = sizeof(sid);
  domainLen = sizeof(domain);
  ASSERT_TRUE(LookupAccountNameA(nullptr, "users", sid, &sidLen, domain, &domainLen, &use));
  EXPECT_TRUE(EqualSid(sid, UsersGroupSid()));
}

class GrantOnFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    path_ = std::string(temp) + "orvu_grant_" + std::to_string(GetCurrentProcessId()) + ".txt";
    HANDLE h = CreateFileA(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
  }
  void TearDown() override { DeleteFileA(path_.c_str()); }
  std::string path_;
};

TEST_F(GrantOnFile, GrantsByGroupAndByNameAndReportsLookupAndPathErrors) {
  EXPECT_EQ(GrantUsersFullAccessA(path_.c_str()), 0u);
  std::wstring wide(path_.begin(), path_.end());
  EXPECT_EQ(GrantUsersFullAccessW(wide.c_str()), 0u);
  EXPECT_EQ(GrantFileAccessA(path_.c_str(), "users", kUsersModifyAccess), 0u);
  // No account of that name (as "users" on a system that names the group otherwise).
  EXPECT_EQ(GrantFileAccessA(path_.c_str(), "Orvu No Such Account", GENERIC_ALL),
            static_cast<DWORD>(ERROR_NONE_MAPPED));
  std::string missing = path_ + ".missing";
  EXPECT_EQ(GrantUsersFullAccessA(missing.c_str()), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // Folders are given with a trailing backslash.
  std::string folder = path_.substr(0, path_.find_last_of('\\') + 1);
  EXPECT_EQ(GrantUsersFullAccessA(folder.c_str()), 0u) << folder;
  // The inherited grant on a folder, asked twice; a missing folder gives its error.
  EXPECT_EQ(GrantUsersInheritedAccessA(folder.c_str()), 0u);
  EXPECT_EQ(GrantUsersInheritedAccessA(folder.c_str()), 0u);
  EXPECT_EQ(GrantUsersInheritedAccessA(missing.c_str()), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// A system whose Users group has another name (German "Benutzer", French
// "Utilisateurs"): no account is found by any name, as the lookup reports there.
std::vector<std::string> lookedUp;
BOOL WINAPI NoAccountByName(LPCSTR, LPCSTR account, PSID, LPDWORD, LPSTR, LPDWORD, PSID_NAME_USE) {
  lookedUp.push_back(account ? account : "(null)");
  SetLastError(ERROR_NONE_MAPPED);
  return FALSE;
}

TEST_F(GrantOnFile, UsersGrantFindsTheGroupWithoutItsName) {
  lookedUp.clear();
  clScopedOverride<decltype(SystemApi.LookupAccountNameA)> lookup(SystemApi.LookupAccountNameA, &NoAccountByName);
  clGrantRecorder grants;
  EXPECT_EQ(GrantUsersFullAccessA(path_.c_str()), 0u);
  std::wstring wide(path_.begin(), path_.end());
  EXPECT_EQ(GrantUsersFullAccessW(wide.c_str()), 0u);
  EXPECT_TRUE(lookedUp.empty()) << "the Users grant looked the group up by the name " << lookedUp.front();
  EXPECT_EQ(grants.Paths(), (std::vector<std::string>{path_, path_}));
  // A grant by name goes through the lookup, and reports what it says.
  EXPECT_EQ(GrantFileAccessA(path_.c_str(), "users", kUsersModifyAccess), static_cast<DWORD>(ERROR_NONE_MAPPED));
  EXPECT_EQ(lookedUp, std::vector<std::string>{"users"});
  EXPECT_EQ(grants.Paths().size(), 2u) << "nothing written after a failed lookup";
}

TEST_F(GrantOnFile, DoesNothingOnWindows9x) {
  FakeSystem fake;
  fake.SetVersion(VER_PLATFORM_WIN32_WINDOWS, 4, 10, VER_NT_WORKSTATION, false);
  // Not even the path is looked at: a missing file and an unknown account give 0.
  std::string missing = path_ + ".missing";
  EXPECT_EQ(GrantUsersFullAccessA(missing.c_str()), 0u);
  EXPECT_EQ(GrantUsersFullAccessW(L"C:\\orvu missing"), 0u);
  EXPECT_EQ(GrantFileAccessA(missing.c_str(), "Orvu No Such Account", GENERIC_ALL), 0u);
  EXPECT_EQ(GrantUsersInheritedAccessA(missing.c_str()), 0u);
}

// The token's attributes for a privilege, or -1 when the token lacks it.
long PrivilegeAttributes(const char* name) {
  LUID luid;
  if (!LookupPrivilegeValueA(nullptr, name, &luid)) return -1;
  HANDLE token;
  OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
  DWORD size = 0;
  GetTokenInformation(token, TokenPrivileges, nullptr, 0, &size);
  std::string buf(size, '\0');
  long result = -1;
  if (GetTokenInformation(token, TokenPrivileges, &buf[0], size, &size)) {
    auto* tp = reinterpret_cast<TOKEN_PRIVILEGES*>(&buf[0]);
    for (DWORD i = 0; i < tp->PrivilegeCount; ++i) {
      if (tp->Privileges[i].Luid.LowPart == luid.LowPart && tp->Privileges[i].Luid.HighPart == luid.HighPart) {
        result = static_cast<long>(tp->Privileges[i].Attributes);
      }
    }
  }
  CloseHandle(token);
  return result;
}

TEST(Privileges, AreSwitchedOnAndOffInTheProcessToken) {
  const char* names[] = {"SeBackupPrivilege", "SeRestorePrivilege", "SeShutdownPrivilege", "SeDebugPrivilege"};
  int held = 0;
  ASSERT_TRUE(EnableAllPrivileges());
  for (const char* n : names) {
    long a = PrivilegeAttributes(n);
    if (a < 0) continue;  // the account does not hold it
    ++held;
    EXPECT_TRUE(a & SE_PRIVILEGE_ENABLED) << n;
  }
  EXPECT_GT(held, 0);
  ASSERT_TRUE(DisableAllPrivileges());
  for (const char* n : names) {
    long a = PrivilegeAttributes(n);
    if (a >= 0) {
      EXPECT_FALSE(a & SE_PRIVILEGE_ENABLED) << n;
    }
  }
}

}  // namespace
