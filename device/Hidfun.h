// HID.DLL, bound by name at run time and called through wrappers that fail when the
// library or the function is missing. The suite reads only a HID's attributes (vendor
// and product id) and its capabilities (report lengths); it never reads or writes
// reports, so the report functions are not bound.
#pragma once

#include <windows.h>

#include <cstdint>

// The records of hidsdi.h and hidpi.h that the wrappers fill.
#pragma pack(push, 4)
struct HidAttributes {  // HIDD_ATTRIBUTES
  ULONG Size;
  USHORT VendorID;
  USHORT ProductID;
  USHORT VersionNumber;
};
struct HidCaps {  // HIDP_CAPS
  USHORT Usage;
  USHORT UsagePage;
  USHORT InputReportByteLength;
  USHORT OutputReportByteLength;
  USHORT FeatureReportByteLength;
  USHORT Reserved[17];
  USHORT NumberOfCollectionsAndCounts[10];
};
#pragma pack(pop)
static_assert(sizeof(HidAttributes) == 12, "HIDD_ATTRIBUTES is 12 bytes");
static_assert(sizeof(HidCaps) == 64, "HIDP_CAPS is 64 bytes");

// What HidP_GetCaps answers on success.
const LONG kHidStatusSuccess = 0x00110000;

// Loads "HID.DLL" once and binds its functions (a missing one stays unbound); false when
// the library does not load.
bool HidApiLoad();
// Frees the library and forgets every function.
void HidApiFree();

// The HID interface class; false when the function is missing.
bool HidApiGetHidGuid(GUID* guid);
// The attributes (zeroed first, Size 12); false for the invalid handle, a null record or
// a missing function, else the function's answer.
bool HidApiGetAttributes(HANDLE handle, HidAttributes* attributes);
bool HidApiGetPreparsedData(HANDLE handle, void** data);
bool HidApiFreePreparsedData(void* data);
// True only when HidP_GetCaps answers HIDP_STATUS_SUCCESS.
bool HidApiGetCaps(void* data, HidCaps* caps);
