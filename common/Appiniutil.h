// The settings file: one Windows ini file, Kelvora.ini, in <data folder>\ORVU\Kelvora,
// where the data folder is the all-users application-data folder on the NT family and
// the user's own on Windows 9x, so that every account of the PC reads the same
// settings. Every read and write opens the file, does its one operation and closes it.
// Booleans are stored as "TRUE" and "FALSE". The writers create the folders when needed
// and open the folders and the file to the Users group. When the data folder cannot be
// had, the readers give their defaults and the writers write nothing.
#pragma once

#include <string>

#include "common/Product.h"

// The product's folder and settings name in the maker's folder (kMakerFolderName).
constexpr const char* kAppIniName = kProductName;

// <data folder>\ORVU\<name>; empty when the data folder cannot be had.
std::string GetAppDataPath(const char* name);
// <data folder>\ORVU\Kelvora\Kelvora.ini; empty when the data folder cannot be had.
std::string GetAppIniPath();
// Creates <data folder>\ORVU\Kelvora with its parents and, on the NT family, opens the
// ORVU folder and the Kelvora folder to the Users group. Results are not reported.
void CreateAppDataFolder();

// The stored value, or the default when the file or the key is missing.
std::string AppIniReadString(const char* section, const char* key, const char* def);
// True exactly when the stored text (the default written as "TRUE" or "FALSE" when it is
// missing) is "TRUE" without regard to case; any other text reads as false.
bool AppIniReadBool(const char* section, const char* key, bool def);
// The stored number; the default when the file or the key is missing or not a number.
int AppIniReadInteger(const char* section, const char* key, int def);
// Write one value: the folder is made first, the file created when missing, and the
// file opened to the Users group afterwards. A failed write leaves the old value.
void AppIniWriteString(const char* section, const char* key, const char* value);
void AppIniWriteBool(const char* section, const char* key, bool value);
void AppIniWriteInteger(const char* section, const char* key, int value);
