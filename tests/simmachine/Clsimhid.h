// HID.DLL on the simulated machine: the exports of the fake "HID.DLL", answered from the
// machine's HID devices (clSimHid), so that no test loads Wine's own hid.dll.
#pragma once

#include <windows.h>

struct clSimHidDll {
  // The export of that name, or null.
  static FARPROC Export(const char* name);
};
