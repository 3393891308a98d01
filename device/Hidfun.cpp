/*
 * Loads HID.DLL at run time and keeps its module handle and function pointers in one record that
 * all wrappers share. HidApiLoad must come first: until then the pointers are null and the
 * wrappers return false. HidApiFree brings that state back, so a later load can bind again.
 */
#include "device/Hidfun.h"

#include <cstring>

#include "common/Clsystemapi.h"

namespace {

struct Binding {
  HMODULE module;
  void(WINAPI* GetHidGuid)(GUID*);
  BOOLEAN(WINAPI* GetAttributes)(HANDLE, HidAttributes*);
  BOOLEAN(WINAPI* GetPreparsedData)(HANDLE, void**);
  BOOLEAN(WINAPI* FreePreparsedData)(void*);
  LONG(WINAPI* GetCaps)(void*, HidCaps*);
};

Binding hid = {};

template <class F>
void Bind(F& slot, const char* name) {
  // A name that is not found stores null here, which the wrappers test before calling.
  slot = reinterpret_cast<F>(SystemApi.GetProcAddress(hid.module, name));
}

}  // namespace

bool HidApiLoad() {
  if (hid.module) return true;
  hid.module = SystemApi.LoadLibraryA("HID.DLL");
  if (!hid.module) return false;
  Bind(hid.GetHidGuid, "HidD_GetHidGuid");
  Bind(hid.GetAttributes, "HidD_GetAttributes");
  Bind(hid.GetPreparsedData, "HidD_GetPreparsedData");
  Bind(hid.FreePreparsedData, "HidD_FreePreparsedData");
  Bind(hid.GetCaps, "HidP_GetCaps");
  return true;
}

void HidApiFree() {
  if (!hid.module) return;
  SystemApi.FreeLibrary(hid.module);
  // Clears handle and pointers together, so no wrapper can jump into the unloaded library.
  hid = Binding();
}

bool HidApiGetHidGuid(GUID* guid) {
  if (!hid.GetHidGuid || !guid) return false;
  hid.GetHidGuid(guid);
  return true;
}

bool HidApiGetAttributes(HANDLE handle, HidAttributes* attributes) {
  if (!attributes) return false;
  memset(attributes, 0, sizeof(*attributes));
  // HID.DLL expects the record's size to be filled in before the call.
  attributes->Size = sizeof(*attributes);
  if (handle == INVALID_HANDLE_VALUE || !hid.GetAttributes) return false;
  return hid.GetAttributes(handle, attributes) != FALSE;
}

bool HidApiGetPreparsedData(HANDLE handle, void** data) {
  return hid.GetPreparsedData && hid.GetPreparsedData(handle, data) != FALSE;
}

bool HidApiFreePreparsedData(void* data) { return hid.FreePreparsedData && hid.FreePreparsedData(data) != FALSE; }

// This function answers with a status code, not a BOOLEAN, so a non-zero test would also accept
// errors.
bool HidApiGetCaps(void* data, HidCaps* caps) { return hid.GetCaps && hid.GetCaps(data, caps) == kHidStatusSuccess; }
