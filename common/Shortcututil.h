// Shell link files (".LNK") and the main program's shortcut in the startup folder, so
// that it starts when the user logs on. 8-bit paths; the link path is always built as
// "<folder>\<link name>.LNK".
#pragma once

#include <windows.h>

// Writes <folder>\<link name>.LNK pointing at the target, with the target's folder as
// working folder and the target's first icon, creating the folder when needed (an
// existing link is overwritten). 0 on success; else the folder's creation error, the
// failing shell-link call's error (the Win32 code inside its HRESULT, or the HRESULT),
// never 0 for a link that was not written.
DWORD CreateShortcut(const char* target, const char* linkName, const char* folder);

// CreateShortcut in the startup folder (the all-users one on the NT family when it can
// be found, else the user's), then OpenShortcutToUsers. 3 (path not found) when there is
// no startup folder.
DWORD CreateStartupShortcut(const char* target, const char* linkName);
// Deletes the link of that name in the startup folder, read-only or not; nothing when
// it or the folder is missing.
void DeleteStartupShortcut(const char* linkName);
// True when the link of that name exists in the startup folder.
bool StartupShortcutExists(const char* linkName);

// Opens a link to the Users group so that every user of the PC may change or remove
// it; nothing for a link in a folder of all users. Whoever may change a link there
// decides what every user runs (the startup folder: at the next logon of each user,
// administrators included), so such a link keeps the rights its folder gives it.
void OpenShortcutToUsers(const char* linkPath);
// True when path is, or lies inside, one of the shell folders that all users share
// (their startup, programs, start menu and desktop folders), where they can be found.
bool IsInAllUsersFolderA(const char* path);
