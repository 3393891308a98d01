// Access grants on files and folders, and the privilege switch of the process token.
//
// The grant rebuilds a file's or folder's access list so that one account gets an
// allow entry of its own: the explicit entries of other accounts stay in their order,
// the account's own explicit allow entries are replaced by the new one, its deny
// entries stay, and inherited entries follow the new entry unchanged. The new entry
// has no inheritance flags: it applies to that file or folder only, so callers grant
// each file and folder they make. On Windows 9x (no access lists) every grant returns 0
// at once.
//
// Results: 0, a Win32 error code, 122 when a heap block could not be had, or
// kGrantFailed when a step failed without an error code.
#pragma once

#include <windows.h>

constexpr DWORD kGrantFailed = static_cast<DWORD>(-1);

// Modify rights: read, write, execute and delete, without changing the permissions or
// the owner. This is what the files and folders made for every user of the PC get.
constexpr DWORD kUsersModifyAccess = FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE | DELETE;

// Gives the account (looked up by name on the local system) an allow entry with the mask.
DWORD GrantFileAccessA(const char* path, const char* account, DWORD mask);
DWORD GrantFileAccessW(const wchar_t* path, const char* account, DWORD mask);

// Opens the file or folder to the local Users group (the built-in group S-1-5-32-545,
// whatever its name in the system's language) with kUsersModifyAccess. Only for what
// is made for every user of the PC: the settings file and its folders, the backup
// folders and files on a target drive, the startup shortcut.
DWORD GrantUsersFullAccessA(const char* path);
DWORD GrantUsersFullAccessW(const wchar_t* path);

// Opens a folder and everything in it, now and later, to the local Users group: an
// allow entry with kUsersModifyAccess that files and folders below inherit. It is
// written with SetNamedSecurityInfo, so the system also passes it on to what the folder
// already holds (SetFileSecurity where that function is missing). Nothing is written
// when the folder's list already holds such an entry, so a caller may ask on every
// run. For the backup folder on a target drive, in place of a grant on every file.
DWORD GrantUsersInheritedAccessA(const char* path);

// The local Users group's SID, in a static block.
PSID UsersGroupSid();

// True when the list holds an allow entry of the SID with at least the mask that
// applies to the object itself and is inherited by files and folders below it.
bool HoldsInheritedGrant(PACL acl, PSID sid, DWORD mask);

// Builds the descriptor that the grant writes: an absolute descriptor in *newSd whose
// access list is made from oldSd's (absent or null counts as empty) as described
// above, with oldSd's inheritance state carried over (auto-inherited, else protected).
// The list comes from MemAllocZero and is handed back in *newAcl for the caller to
// release with MemFree once the descriptor is no longer used; null on failure. The new
// entry carries aceFlags (0: no inheritance).
DWORD BuildGrantDescriptor(PSECURITY_DESCRIPTOR oldSd, PSID sid, DWORD mask, SECURITY_DESCRIPTOR* newSd,
                           PACL* newAcl, BYTE aceFlags = 0);

// Enables or disables, in the process token, each privilege of a fixed list that the
// system knows (privileges the account does not hold stay absent). False only when
// the token cannot be opened.
bool EnableAllPrivileges();
bool DisableAllPrivileges();
