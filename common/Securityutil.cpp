/*
 * Adds rights for one account to the access list of a file or folder, and switches the privileges
 * of the process on or off. A grant reads the current list, lets BuildGrantDescriptor make a new
 * one with the added entry, and writes that back. The SID comes from an account name or from
 * UsersGroupSid. Steps return a Windows error code with 0 for success, and a failed step must call
 * StepError before any cleanup that could change the last error. Where the system is not Windows
 * NT, the grants do nothing and return 0.
 */
#include "common/Securityutil.h"

#include <aclapi.h>

#include "common/Clsystemapi.h"
#include "common/Fileutil.h"
#include "common/Memutil.h"
#include "common/Winverutil.h"

namespace {

// A name that the running system does not know may stand here, since AdjustAllPrivileges skips it.
const char* const kPrivileges[] = {
    "SeShutdownPrivilege",          "SeBackupPrivilege",
    "SeRestorePrivilege",           "SeSystemtimePrivilege",
    "SeAssignPrimaryTokenPrivilege", "SeAuditPrivilege",
    "SeChangeNotifyPrivilege",      "SeCreatePagefilePrivilege",
    "SeCreatePermanentPrivilege",   "SeCreateTokenPrivilege",
    "SeDebugPrivilege",             "SeEnableDelegationPrivilege",
    "SeImpersonatePrivilege",       "SeIncreaseBasePriorityPrivilege",
    "SeIncreaseQuotaPrivilege",     "SeLoadDriverPrivilege",
    "SeLockMemoryPrivilege",        "SeMachineAccountPrivilege",
    "SeManageVolumePrivilege",      "SeProfileSingleProcessPrivilege",
    "SeRemoteShutdownPrivilege",    "SeSecurityPrivilege",
    "SeSyncAgentPrivilege",         "SeSystemEnvironmentPrivilege",
    "SeSystemProfilePrivilege",     "SeTakeOwnershipPrivilege",
    "SeTcbPrivilege",               "SeUndockPrivilege",
    "SeUnsolicitedInputPrivilege",
};

// The error of the step that has just failed; kGrantFailed when it left none.
DWORD StepError() { return ErrorOr(kGrantFailed); }

// These overloads let the templates below pick the 8-bit or the UTF-16 call by the type of the
// path. They ask for the access list alone, so owner, group and audit list are neither read nor
// written.
BOOL GetFileSecurityT(const char* path, PSECURITY_DESCRIPTOR sd, DWORD size, DWORD* needed) {
  return GetFileSecurityA(path, DACL_SECURITY_INFORMATION, sd, size, needed);
}
BOOL GetFileSecurityT(const wchar_t* path, PSECURITY_DESCRIPTOR sd, DWORD size, DWORD* needed) {
  return GetFileSecurityW(path, DACL_SECURITY_INFORMATION, sd, size, needed);
}
BOOL SetFileSecurityT(const char* path, PSECURITY_DESCRIPTOR sd) {
  return SystemApi.SetFileSecurityA(path, DACL_SECURITY_INFORMATION, sd);
}
BOOL SetFileSecurityT(const wchar_t* path, PSECURITY_DESCRIPTOR sd) {
  return SystemApi.SetFileSecurityW(path, DACL_SECURITY_INFORMATION, sd);
}

// The path's descriptor with its access list, in a MemAllocZero block in *sd; 0 or the
// error (*sd null).
template <class Ch>
DWORD ReadFileDacl(const Ch* path, PSECURITY_DESCRIPTOR* sd) {
  *sd = nullptr;
  DWORD needed = 0;
  // Cleared first, so that an error left by earlier code is not taken for the outcome of this
  // call.
  SetLastError(0);
  // This call is expected to fail: without a buffer, ERROR_INSUFFICIENT_BUFFER is the good outcome
  // and needed receives the size. Success or another error ends the read.
  if (GetFileSecurityT(path, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
    return StepError();
  }
  PSECURITY_DESCRIPTOR block = MemAllocZero(needed);
  if (!block) return ERROR_INSUFFICIENT_BUFFER;
  if (!GetFileSecurityT(path, block, needed, &needed)) {
    // Saved before MemFree, whose heap call could replace the last error.
    DWORD rc = StepError();
    MemFree(block);
    return rc;
  }
  *sd = block;
  return 0;
}

// Reads the path's descriptor, builds the granted one and writes it back. The file's
// security stays as it was when any step fails.
template <class Ch>
DWORD GrantSidAccess(const Ch* path, PSID sid, DWORD mask) {
  PSECURITY_DESCRIPTOR oldSd;
  DWORD rc = ReadFileDacl(path, &oldSd);
  if (rc != 0) return rc;
  SECURITY_DESCRIPTOR newSd;
  PACL newAcl = nullptr;
  rc = BuildGrantDescriptor(oldSd, sid, mask, &newSd, &newAcl);
  if (rc == 0 && !SetFileSecurityT(path, &newSd)) rc = StepError();
  // newSd only points at newAcl, so the list has to live until the write is over. After a failed
  // build newAcl is null, which MemFree accepts.
  MemFree(newAcl);
  MemFree(oldSd);
  return rc;
}

// The account's SID from the local system, in a MemAllocZero block; null with *rc set
// when it cannot be had (1332 when no account has that name).
PSID LookupAccountSid(const char* account, DWORD* rc) {
  DWORD sidSize = 0, domainSize = 0;
  SID_NAME_USE use;
  SetLastError(0);
  // As in ReadFileDacl, the sizing call has to fail with ERROR_INSUFFICIENT_BUFFER to count as
  // good.
  if (SystemApi.LookupAccountNameA(nullptr, account, nullptr, &sidSize, nullptr, &domainSize, &use) ||
      GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
    *rc = StepError();
    return nullptr;
  }
  PSID sid = MemAllocZero(sidSize);
  // The domain name is not used, but the lookup delivers it together with the SID and needs room
  // for it.
  char* domain = static_cast<char*>(MemAllocZero(domainSize + 1));
  if (!sid || !domain) {
    *rc = ERROR_INSUFFICIENT_BUFFER;
  } else if (!SystemApi.LookupAccountNameA(nullptr, account, sid, &sidSize, domain, &domainSize, &use)) {
    *rc = StepError();
  } else {
    *rc = 0;
  }
  // Runs on success too, as only the SID goes to the caller. If just one of the two allocations
  // worked, the null one is harmless to free.
  MemFree(domain);
  if (*rc != 0) {
    MemFree(sid);
    return nullptr;
  }
  return sid;
}

template <class Ch>
DWORD GrantAccountAccess(const Ch* path, const char* account, DWORD mask) {
  if (!IsWindowsNt()) return 0;
  DWORD rc;
  PSID sid = LookupAccountSid(account, &rc);
  if (!sid) return rc;
  rc = GrantSidAccess(path, sid, mask);
  // The new access entry held its own copy of the SID, so this block is no longer needed.
  MemFree(sid);
  return rc;
}

template <class Ch>
DWORD GrantUsersAccess(const Ch* path) {
  if (!IsWindowsNt()) return 0;
  // The SID lies in static storage, so unlike in GrantAccountAccess nothing is freed here.
  return GrantSidAccess(path, UsersGroupSid(), kUsersModifyAccess);
}

// An entry that the new one replaces: an explicit allow entry of the same account.
bool IsReplacedEntry(const ACE_HEADER* ace, PSID sid) {
  // Deny entries stay in the list. The test must also come before the cast, because other types,
  // such as object entries, can hold their SID at another offset.
  if (ace->AceType != ACCESS_ALLOWED_ACE_TYPE) return false;
  const ACCESS_ALLOWED_ACE* allow = reinterpret_cast<const ACCESS_ALLOWED_ACE*>(ace);
  // SidStart is the first DWORD of a SID stored inside the entry, so its address is that of the
  // whole SID.
  return EqualSid(const_cast<DWORD*>(&allow->SidStart), sid) != FALSE;
}

// Carries the old descriptor's inheritance state over to the new one. Skipped when the
// system lacks SetSecurityDescriptorControl (before Windows 2000).
void CarryInheritance(PSECURITY_DESCRIPTOR oldSd, SECURITY_DESCRIPTOR* newSd) {
  using SetControlFn = BOOL(WINAPI*)(PSECURITY_DESCRIPTOR, SECURITY_DESCRIPTOR_CONTROL, SECURITY_DESCRIPTOR_CONTROL);
  HMODULE advapi = GetModuleHandleA("advapi32.dll");
  // Fetched at run time because a direct import would keep the program from starting on a system
  // without this function.
  SetControlFn setControl =
      advapi ? reinterpret_cast<SetControlFn>(SystemApi.GetProcAddress(advapi, "SetSecurityDescriptorControl"))
             : nullptr;
  if (!setControl) return;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (!GetSecurityDescriptorControl(oldSd, &control, &revision)) return;
  if (control & SE_DACL_AUTO_INHERITED) {
    // The request bit goes along because the system keeps the auto-inherited mark on a write only
    // when both are set.
    const SECURITY_DESCRIPTOR_CONTROL bits = SE_DACL_AUTO_INHERIT_REQ | SE_DACL_AUTO_INHERITED;
    setControl(newSd, bits, bits);
  } else if (control & SE_DACL_PROTECTED) {
    setControl(newSd, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
  }
}

// Sets every privilege of the list to the attributes (enabled or 0).
bool AdjustAllPrivileges(DWORD attributes) {
  HANDLE token;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return false;
  // Each privilege gets its own call, so one that the account does not hold leaves the others
  // unaffected. Adjusting cannot add a privilege to the token; a true result means that the token
  // was opened and the list worked through, not that each privilege changed.
  for (const char* name : kPrivileges) {
    TOKEN_PRIVILEGES tp = {};
    if (!LookupPrivilegeValueA(nullptr, name, &tp.Privileges[0].Luid)) continue;
    tp.PrivilegeCount = 1;
    tp.Privileges[0].Attributes = attributes;
    AdjustTokenPrivileges(token, FALSE, &tp, 0, nullptr, nullptr);
  }
  CloseHandle(token);
  return true;
}

}  // namespace

// Builds S-1-5-32-545, the built-in Users group, from its fixed numbers. No name lookup is needed,
// which matters because the group's name is translated on some systems. The static block is filled
// with the same values on each call and must not be freed by callers.
PSID UsersGroupSid() {
  static DWORD block[SECURITY_MAX_SID_SIZE / sizeof(DWORD)];
  PSID sid = block;
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  InitializeSid(sid, &nt, 2);
  *GetSidSubAuthority(sid, 0) = SECURITY_BUILTIN_DOMAIN_RID;
  *GetSidSubAuthority(sid, 1) = DOMAIN_ALIAS_RID_USERS;
  return sid;
}

// Keeps explicit entries ahead of inherited ones, the order Windows expects. The index i is shared
// by both loops: the first copies the explicit entries, the new entry follows, and the second goes
// on where the first stopped. Granting to Users on a list of deny A, allow Users, inherited allow
// B gives deny A, the new allow Users, inherited allow B. On success the caller owns *newAcl and
// must keep it as long as newSd is in use; on failure it is null.
DWORD BuildGrantDescriptor(PSECURITY_DESCRIPTOR oldSd, PSID sid, DWORD mask, SECURITY_DESCRIPTOR* newSd,
                           PACL* newAcl, BYTE aceFlags) {
  *newAcl = nullptr;
  SetLastError(0);
  if (!InitializeSecurityDescriptor(newSd, SECURITY_DESCRIPTOR_REVISION)) return StepError();
  BOOL present = FALSE, defaulted = FALSE;
  PACL oldAcl = nullptr;
  if (!GetSecurityDescriptorDacl(oldSd, &present, &oldAcl, &defaulted)) return StepError();
  if (!present) oldAcl = nullptr;

  DWORD oldBytes = sizeof(ACL);
  if (oldAcl) {
    ACL_SIZE_INFORMATION info = {};
    if (!GetAclInformation(oldAcl, &info, sizeof(info), AclSizeInformation)) return StepError();
    oldBytes = info.AclBytesInUse;
  }
  // Room for the old entries plus one allow entry of header, mask and SID. For the 16-byte Users
  // SID that adds 4 + 4 + 16 = 24 bytes. Replaced entries merely leave some of it unused.
  DWORD size = oldBytes + sizeof(ACE_HEADER) + sizeof(DWORD) + GetLengthSid(sid);
  PACL acl = static_cast<PACL>(MemAllocZero(size));
  if (!acl) return ERROR_INSUFFICIENT_BUFFER;
  DWORD rc = 0;
  WORD count = oldAcl ? oldAcl->AceCount : 0;
  WORD i = 0;
  if (!InitializeAcl(acl, size, ACL_REVISION)) rc = StepError();
  // The explicit entries first, in their order, without the ones the new entry replaces.
  for (; rc == 0 && i < count; ++i) {
    ACE_HEADER* ace;
    if (!GetAce(oldAcl, i, reinterpret_cast<void**>(&ace))) {
      rc = StepError();
    } else if (ace->AceFlags & INHERITED_ACE) {
      // Leaving by break skips the increment, so i still names this inherited entry when the last
      // loop begins.
      break;
    } else if (!IsReplacedEntry(ace, sid) && !AddAce(acl, ACL_REVISION, MAXDWORD, ace, ace->AceSize)) {
      rc = StepError();
    }
  }
  if (rc == 0 && !AddAccessAllowedAce(acl, ACL_REVISION, mask, sid)) rc = StepError();
  // The flags go into the entry just added (AddAccessAllowedAceEx is missing before 2000).
  if (rc == 0 && aceFlags) {
    ACE_HEADER* added;
    // The last entry is the new one only until the inherited entries are appended, so the flags
    // have to be set before the next loop.
    if (GetAce(acl, acl->AceCount - 1, reinterpret_cast<void**>(&added))) {
      added->AceFlags = aceFlags;
    } else {
      rc = StepError();
    }
  }
  // Then everything from the first inherited entry on, unchanged.
  for (; rc == 0 && i < count; ++i) {
    ACE_HEADER* ace;
    // MAXDWORD as the position appends to the end, which preserves the old order.
    if (!GetAce(oldAcl, i, reinterpret_cast<void**>(&ace)) || !AddAce(acl, ACL_REVISION, MAXDWORD, ace, ace->AceSize)) {
      rc = StepError();
    }
  }
  // The descriptor stores the pointer and makes no copy, which is why the list is handed to the
  // caller and not freed here.
  if (rc == 0 && !SetSecurityDescriptorDacl(newSd, TRUE, acl, FALSE)) rc = StepError();
  if (rc != 0) {
    MemFree(acl);
    return rc;
  }
  CarryInheritance(oldSd, newSd);
  *newAcl = acl;
  return 0;
}

DWORD GrantFileAccessA(const char* path, const char* account, DWORD mask) {
  return GrantAccountAccess(path, account, mask);
}

DWORD GrantFileAccessW(const wchar_t* path, const char* account, DWORD mask) {
  return GrantAccountAccess(path, account, mask);
}

// The rights given are those of kUsersModifyAccess, whatever the name suggests.
DWORD GrantUsersFullAccessA(const char* path) { return GrantUsersAccess(path); }

DWORD GrantUsersFullAccessW(const wchar_t* path) { return GrantUsersAccess(path); }

// Looks for a single allow entry that gives sid all of mask on the folder itself and passes it on
// to files and subfolders. Rights spread over several entries are not added up. An entry that
// cannot be read ends the search with false, and the caller then builds a new list.
bool HoldsInheritedGrant(PACL acl, PSID sid, DWORD mask) {
  if (!acl) return false;
  constexpr BYTE kInherited = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
  for (WORD i = 0; i < acl->AceCount; ++i) {
    ACE_HEADER* ace;
    if (!GetAce(acl, i, reinterpret_cast<void**>(&ace))) return false;
    // Both inheritance bits are required. An inherit-only entry is passed over because it does not
    // apply to the folder itself.
    if (ace->AceType != ACCESS_ALLOWED_ACE_TYPE || (ace->AceFlags & kInherited) != kInherited ||
        (ace->AceFlags & INHERIT_ONLY_ACE)) {
      continue;
    }
    auto* allow = reinterpret_cast<ACCESS_ALLOWED_ACE*>(ace);
    // Each bit of mask must be there: for a mask of 6, an entry with 7 passes and one with 4 does
    // not.
    if ((allow->Mask & mask) == mask && EqualSid(&allow->SidStart, sid)) return true;
  }
  return false;
}

// Gives the Users group rights on a folder that its files and subfolders inherit. When
// HoldsInheritedGrant finds them in place, newAcl stays null and nothing is written, so repeated
// calls do not rewrite the list.
DWORD GrantUsersInheritedAccessA(const char* path) {
  if (!IsWindowsNt()) return 0;
  PSECURITY_DESCRIPTOR oldSd;
  DWORD rc = ReadFileDacl(path, &oldSd);
  if (rc != 0) return rc;
  PSID sid = UsersGroupSid();
  BOOL present = FALSE, defaulted = FALSE;
  PACL oldAcl = nullptr;
  SECURITY_DESCRIPTOR newSd;
  PACL newAcl = nullptr;
  if (!GetSecurityDescriptorDacl(oldSd, &present, &oldAcl, &defaulted)) {
    rc = StepError();
  } else if (!(present && HoldsInheritedGrant(oldAcl, sid, kUsersModifyAccess))) {
    rc = BuildGrantDescriptor(oldSd, sid, kUsersModifyAccess, &newSd, &newAcl,
                              OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
  }
  if (rc == 0 && newAcl) {
    using SetNamedFn = DWORD(WINAPI*)(LPSTR, SE_OBJECT_TYPE, SECURITY_INFORMATION, PSID, PSID, PACL, PACL);
    HMODULE advapi = GetModuleHandleA("advapi32.dll");
    auto setNamed =
        advapi ? reinterpret_cast<SetNamedFn>(SystemApi.GetProcAddress(advapi, "SetNamedSecurityInfoA")) : nullptr;
    // SetNamedSecurityInfoA is preferred because it also carries the inheritable entry to existing
    // files and subfolders; SetFileSecurity changes only the folder's own descriptor.
    if (setNamed) {
      SECURITY_DESCRIPTOR_CONTROL control = 0;
      DWORD revision = 0;
      GetSecurityDescriptorControl(oldSd, &control, &revision);
      // The request states the protection explicitly: a protected list stays cut off from its
      // parent, and another goes on inheriting.
      SECURITY_INFORMATION what = DACL_SECURITY_INFORMATION | ((control & SE_DACL_PROTECTED)
                                                                   ? PROTECTED_DACL_SECURITY_INFORMATION
                                                                   : UNPROTECTED_DACL_SECURITY_INFORMATION);
      // This function returns its error code directly, so StepError has no part here.
      rc = setNamed(const_cast<LPSTR>(path), SE_FILE_OBJECT, what, nullptr, nullptr, newAcl, nullptr);
    } else if (!SetFileSecurityT(path, &newSd)) {
      rc = StepError();
    }
  }
  MemFree(newAcl);
  // oldAcl points into this block, so it is released only after the last use of the old list.
  MemFree(oldSd);
  return rc;
}

bool EnableAllPrivileges() { return AdjustAllPrivileges(SE_PRIVILEGE_ENABLED); }

// Attribute 0 disables a privilege without removing it from the token, so EnableAllPrivileges can
// turn it on again.
bool DisableAllPrivileges() { return AdjustAllPrivileges(0); }
