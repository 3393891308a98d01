// A HID of the NT family, found through the HID interface class. At set-up it opens its
// interface path for overlapped I/O, reads its attributes and capabilities through
// HID.DLL and closes the handle again. A HID that refuses the open (a keyboard or mouse
// that Windows keeps for itself answers access denied) keeps ids and lengths 0 and
// still counts as present.
#pragma once

#include <windows.h>

#include <cstdint>

#include "device/Clhid.h"

class clWinHid : public clHid {
 public:
  ~clWinHid() override;

  // The device node's description, read once and kept.
  const char* GetFriendlyName() override;
  // The device node's driver key, read once and kept.
  const char* GetDriverKey() override;
  void CloseHandles() override;
  // Reads vendor and product id and the input and output report lengths.
  void Initialize() override;
  // A HID whose path no longer opens is marked removed.
  void CheckPresence() override;
  // A USB device whose device node lies above the HID's, while the HID has none: the
  // HID takes it and is announced again. True when linked.
  bool AttachToParent(clDevice* candidate) override;
  // When the device is this HID's USB device: closes the handles, true.
  bool CloseForParent(clDevice* device) override;

  uint16_t InputReportLength() const { return inputReportLength_; }
  uint16_t OutputReportLength() const { return outputReportLength_; }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  uint16_t inputReportLength_ = 0;
  uint16_t outputReportLength_ = 0;
};
