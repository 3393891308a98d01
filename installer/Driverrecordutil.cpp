/*
 * Keeps the registry records of each driver under HKEY_LOCAL_MACHINE: a Version number in the
 * driver's key, and a Used subkey with one value per product, named after the product. Installs
 * write these, and the sharing check counts the values to decide whether a driver may be stopped
 * or removed.
 */
#include "installer/Driverrecordutil.h"

#include <memory>

#include "common/Registryutil.h"
#include "installer/Setupregistryutil.h"

namespace {

bool IsEmpty(const char* text) { return !text || !*text; }

std::string UsedKeyPath(const char* driverName) { return OrvuKeyPath(driverName) + "\\Used"; }

}  // namespace

std::string OrvuKeyPath(const char* name) { return std::string(kOrvuKey) + "\\" + (name ? name : ""); }

int ReadInstalledVersion(const char* name) {
  if (IsEmpty(name)) return 0;
  // The result of the read is not checked; the 0 set here stands for no recorded version.
  DWORD version = 0;
  RegReadDwordValue(HKEY_LOCAL_MACHINE, OrvuKeyPath(name).c_str(), "Version", &version);
  return static_cast<int>(version);
}

bool WriteInstalledVersion(const char* name, int version) {
  if (IsEmpty(name)) return false;
  return RegWriteDwordValue(HKEY_LOCAL_MACHINE, OrvuKeyPath(name).c_str(), "Version",
                            static_cast<DWORD>(version), true);
}

bool WriteUsedValue(const char* driverName, const char* productName, const char* text) {
  if (IsEmpty(driverName) || IsEmpty(productName)) return false;
  return RegWriteStringValue(HKEY_LOCAL_MACHINE, UsedKeyPath(driverName).c_str(), productName, text, true);
}

bool IsUsedByOthers(const char* driverName, const char* productName) {
  if (IsEmpty(driverName)) return false;
  std::unique_ptr<TRegistry> reg(RegOpenKeyRO(HKEY_LOCAL_MACHINE, UsedKeyPath(driverName).c_str()));
  if (!reg) return false;
  std::vector<std::string> names = reg->GetValueNames();
  // Value names are unique within a key, so of two names at least one belongs to another product.
  if (names.size() >= 2) return true;
  // Compared without regard to case, as the registry treats value names: a single ABC is the
  // product's own for abc, but another's for XYZ.
  return names.size() == 1 && lstrcmpiA(names[0].c_str(), productName ? productName : "") != 0;
}

void DeleteUsedValue(const char* driverName, const char* productName) {
  if (IsEmpty(driverName) || IsEmpty(productName)) return;
  DeleteRegValue(HKEY_LOCAL_MACHINE, UsedKeyPath(driverName).c_str(), productName);
}

void DeleteProductKey(const char* name) {
  // An empty name would address the parent key, which holds the records of the other drivers too.
  if (IsEmpty(name)) return;
  DeleteRegKey(HKEY_LOCAL_MACHINE, OrvuKeyPath(name).c_str());
}

std::string LocalDateTimeText() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  // Zeroed so that a failed format call leaves an empty text. The user's locale sets the layout,
  // so the result suits display rather than parsing.
  char date[128] = {}, time[128] = {};
  GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &now, nullptr, date, sizeof(date));
  GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &now, nullptr, time, sizeof(time));
  return std::string(date) + " " + time;
}
