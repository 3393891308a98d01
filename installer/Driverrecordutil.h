// The registry records that the maker's products share under HKLM "Software\ORVU":
// one key per driver and per product, named after it, with the DWORD "Version" of what
// is installed; under a driver's key the subkey "Used" holds one string value per
// product that uses the driver (named by the product's registry name, holding the
// local date and time of its last install). A driver goes only with the last product
// that uses it. Empty names address no key: they read as nothing and change nothing.
#pragma once

#include <windows.h>

#include <string>

#include "common/Product.h"

constexpr const char* kOrvuKey = "Software\\" MAKER_FOLDER_NAME;

// HKLM Software\ORVU\{name}.
std::string OrvuKeyPath(const char* name);
// The "Version" value of that key; 0 when the key or the value is missing.
int ReadInstalledVersion(const char* name);
// Writes "Version", creating the key; false when it cannot be written.
bool WriteInstalledVersion(const char* name, int version);
// Writes the product's value under {driver}\Used, creating the key; false when it
// cannot be written.
bool WriteUsedValue(const char* driverName, const char* productName, const char* text);
// True when the driver's Used key holds a value of another product (two or more
// values, or one not named after this product; value names compare without regard to
// case, as the registry does). False when the key is missing or unreadable.
bool IsUsedByOthers(const char* driverName, const char* productName);
// Deletes the product's value from the driver's Used key when both exist.
void DeleteUsedValue(const char* driverName, const char* productName);
// Deletes the key Software\ORVU\{name} with all its subkeys and values.
void DeleteProductKey(const char* name);
// The local date and time as the system's short date and long time ("5/4/2024 3:07:09 PM").
std::string LocalDateTimeText();
