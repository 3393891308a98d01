/*
 * Decides whether the carried driver must replace the one in place, and keeps the version and use
 * records that this decision reads or leaves behind. A derived class supplies the path through
 * GetDriverPath; with the empty path of this class nothing is written.
 */
#include "installer/Clwinsetupinstallservice.h"

#include "common/Fileutil.h"
#include "common/Resutil.h"
#include "installer/Driverrecordutil.h"
#include "installer/Setupfileutil.h"
#include "ui/Pathutil.h"

// Total steps stay 0 here, which counts as finished, so a derived class must set them.
clWinSetupInstallService::clWinSetupInstallService() { SetTypeCode(kSetupInstallDriver); }

bool clWinSetupInstallService::IsSame(clSetupItem* other) {
  auto* same = SameType<clWinSetupInstallService>(other);
  return same && same->DriverName == DriverName;
}

void clWinSetupInstallService::RecordUse() {
  if (ProductName.empty()) return;
  WriteUsedValue(DriverName.c_str(), ProductName.c_str(), LocalDateTimeText().c_str());
}

bool clWinSetupInstallService::FileDiffers() {
  std::string path = GetDriverPath();
  if (path.empty()) return false;
  if (!FileExists(path)) return true;
  HANDLE file = OpenFileForReadA(path.c_str());
  uint64_t size = GetFileSize64(file);  // 0 for a file that cannot be opened
  CloseFileHandle(file);
  DWORD resourceSize = 0;
  LoadBinResource(static_cast<uint16_t>(ResourceId), &resourceSize);
  // Only sizes are compared, so a changed file of equal length counts as the same.
  return size != resourceSize;
}

bool clWinSetupInstallService::DriverFileExists() {
  std::string path = GetDriverPath();
  return !path.empty() && FileExists(path);
}

bool clWinSetupInstallService::NeedsInstall() {
  // With a carried Version of 3, an installed 2 is replaced, a 3 only if the file is missing or
  // differs in size, and a 4 only if its file is missing.
  int installed = ReadInstalledVersion(DriverName.c_str());
  bool needed;
  if (installed < Version) {
    needed = true;
  } else if (installed == Version) {
    needed = FileDiffers();
  } else {
    needed = !DriverFileExists();
  }
  if (!needed) RecordUse();
  return needed;
}

int clWinSetupInstallService::WriteDriverFile() {
  std::string path = GetDriverPath();
  if (path.empty()) return 0;
  return static_cast<int>(WriteResourceToFile(path.c_str(), static_cast<uint16_t>(ResourceId)));
}

void clWinSetupInstallService::SaveInstallInfo() {
  WriteInstalledVersion(DriverName.c_str(), Version);
  RecordUse();
}
