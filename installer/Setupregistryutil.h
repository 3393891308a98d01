// Registry functions of the setup items: DWORD values, value and key deletes, the
// Windows Uninstall entry of a product and the Run values that start a program at
// logon. Key paths are 8-bit texts relative to the root, without a leading backslash.
// Nothing here shows anything.
#pragma once

#include <windows.h>

constexpr const char* kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Writes a DWORD value, the key opened read-write (created when asked and missing);
// false when the key cannot be opened or the write is refused.
bool RegWriteDwordValue(HKEY root, const char* key, const char* valueName, DWORD number, bool create);
// Reads a DWORD value from the key opened read-only; false (and *number 0) when the
// key cannot be opened or the value is missing or of another type.
bool RegReadDwordValue(HKEY root, const char* key, const char* valueName, DWORD* number);
// Deletes the value when it exists, the key opened without creating it; false when the
// key cannot be opened or the value stays.
bool DeleteRegValue(HKEY root, const char* key, const char* valueName);
// Deletes the key with all its subkeys and values when it exists; true. A null or
// empty key names the root itself, and nothing is deleted then.
bool DeleteRegKey(HKEY root, const char* key);

// Writes the product's entry {key name} under HKLM's Uninstall key, creating it:
// "DisplayName" (the key name), "UninstallString" (the command) and "DisplayIcon"
// (the icon path), each only when it differs from the text already there. 0, or the
// Win32 error of the create, read or write that failed.
DWORD WriteUninstallKey(const char* keyName, const char* uninstallCommand, const char* displayIcon);
// Deletes the value from the root's Run key, which is never created; true when the
// value is not there afterwards (also when the key is missing).
bool RemoveRunValue(HKEY root, const char* valueName);
