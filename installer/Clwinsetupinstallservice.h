// Base of the driver installs: a driver file carried as a BINRES resource, written
// when it is missing or outdated, and the records that tell which of the maker's
// products use the driver (installer/Driverrecordutil.h). An installed driver of a
// higher version stays when its file is there; one of the same version stays when its
// file has the carried file's size; whenever the driver in place stays, this product
// is recorded as one of its users.
#pragma once

#include <cstdint>
#include <string>

#include "installer/Clsetupitem.h"

class clWinSetupInstallService : public clSetupItem {
 public:
  clWinSetupInstallService();

  int Version = 0;           // version of the carried driver file
  uint32_t ResourceId = 0;   // its BINRES id
  std::string ProductName;   // registry name of the installing product; empty records no use
  std::string DriverName;    // service, device and registry name (the key)

  bool IsSame(clSetupItem* other) override;
  // Full path of the driver file; empty here.
  virtual std::string GetDriverPath() { return std::string(); }

  // Records the product as a user of the driver, with the local date and time.
  void RecordUse();
  // True when the driver file is missing or its size is not the resource's; false for
  // an empty path.
  bool FileDiffers();
  // True when the driver file exists; false for an empty path.
  bool DriverFileExists();
  // True when the carried driver must be written (by the installed version and the
  // file in place); when it need not, the product's use is recorded.
  bool NeedsInstall();
  // Writes the carried driver file; 0 for an empty path, else 0 or the error.
  int WriteDriverFile();
  // Writes the installed version and records the use.
  void SaveInstallInfo();
};
