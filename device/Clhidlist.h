// The HID-class devices present (kind 3, "HID List").
#pragma once

#include "device/Cldevicelist.h"

class clHidList : public clDeviceList {
 public:
  clHidList() { SetKind(kKindHid); }
  const char* GetName() override { return "HID List"; }
};
