// HID.DLL as hidsdi.h and hidpi.h document it for programs: HidD_GetHidGuid,
// HidD_GetAttributes (HIDD_ATTRIBUTES), HidD_GetPreparsedData and HidD_FreePreparsedData
// (an opaque block the caller must give back), and HidP_GetCaps (HIDP_CAPS, answering
// HIDP_STATUS_SUCCESS or HIDP_STATUS_INVALID_PREPARSED_DATA). The functions work on a
// handle of the machine opened on a HID's interface path.
#include "tests/simmachine/Clsimhid.h"

#include <hidsdi.h>
#include <hidpi.h>

#include <cstring>

#include "tests/simmachine/Clsimcount.h"
#include "tests/simmachine/Clsimmachine.h"

static_assert(sizeof(HIDD_ATTRIBUTES) == 12, "HIDD_ATTRIBUTES");
static_assert(sizeof(HIDP_CAPS) == 64, "HIDP_CAPS");

namespace {

// Dereferences the current machine unchecked, so one must exist whenever an export runs.
clSimMachine& M() { return *clSimMachine::Current(); }

const NTSTATUS kInvalidPreparsedData = static_cast<NTSTATUS>(0xC0110001);

}  // namespace

// The bodies of the exports. Calls that take a device handle resolve it through HidOf; the
// preparsed calls are tied together by the machine's preparsed_ map, from block address to HID.
struct clSimHidCalls {
  // The present HID a handle was opened on, or null.
  static clSimHid* HidOf(HANDLE handle, const char* function) {
    clSimEndpoint* e = M().EndpointOfHandle(handle);
    // Logged before any check, so refused calls show up in hidCalls too.
    M().hidCalls.push_back(std::string(function) + " " + (e ? e->Name() : "<bad handle>"));
    auto* hid = dynamic_cast<clSimHid*>(e);
    if (!hid || !hid->IsPresent()) {
      // An unplugged HID gives ERROR_DEVICE_NOT_CONNECTED; a bad handle or an endpoint of another
      // kind gives ERROR_INVALID_FUNCTION.
      SetLastError(hid ? ERROR_DEVICE_NOT_CONNECTED : ERROR_INVALID_FUNCTION);
      return nullptr;
    }
    return hid;
  }

  static void WINAPI GetHidGuid(LPGUID guid) {
    M().hidCalls.push_back("HidD_GetHidGuid");
    if (guid) *guid = kSimGuidHid;
  }

  static BOOLEAN WINAPI GetAttributes(HANDLE handle, PHIDD_ATTRIBUTES attributes) {
    clSimHid* hid = HidOf(handle, "HidD_GetAttributes");
    // Only HidOf sets a last error; a null pointer or failAttributes just returns FALSE.
    if (!hid || !attributes || hid->failAttributes) return FALSE;
    // Size is written, not checked, so a caller that left it unset still succeeds.
    attributes->Size = sizeof(*attributes);
    attributes->VendorID = hid->vendorId;
    attributes->ProductID = hid->productId;
    attributes->VersionNumber = hid->versionNumber;
    return TRUE;
  }

  static BOOLEAN WINAPI GetPreparsedData(HANDLE handle, PHIDP_PREPARSED_DATA* data) {
    clSimHid* hid = HidOf(handle, "HidD_GetPreparsedData");
    if (!hid || !data || hid->failPreparsedData) return FALSE;
    // The block's content stays zero and is not read back; its address is the key by which GetCaps
    // and FreePreparsedData find it.
    void* block = new char[64]();
    M().preparsed_[block] = hid;
    *data = static_cast<PHIDP_PREPARSED_DATA>(block);
    return TRUE;
  }

  static BOOLEAN WINAPI FreePreparsedData(PHIDP_PREPARSED_DATA data) {
    M().hidCalls.push_back("HidD_FreePreparsedData");
    auto it = M().preparsed_.find(data);
    // A block already given back has left the map, so a second free is counted in badHandleCalls
    // instead of deleting twice.
    if (it == M().preparsed_.end()) {
      ++M().badHandleCalls;
      return FALSE;
    }
    // Deleted as the char array it was allocated as, and before the erase, which destroys the
    // entry holding the pointer.
    delete[] static_cast<char*>(it->first);
    M().preparsed_.erase(it);
    return TRUE;
  }

  static NTSTATUS WINAPI GetCaps(PHIDP_PREPARSED_DATA data, PHIDP_CAPS caps) {
    M().hidCalls.push_back("HidP_GetCaps");
    auto it = M().preparsed_.find(data);
    // Presence is not tested here: a block obtained earlier still answers after its HID is
    // unplugged.
    if (it == M().preparsed_.end() || !caps || it->second->failCaps) return kInvalidPreparsedData;
    const clSimHid* hid = it->second;
    memset(caps, 0, sizeof(*caps));
    caps->Usage = hid->usage;
    caps->UsagePage = hid->usagePage;
    caps->InputReportByteLength = hid->inputReportLength;
    caps->OutputReportByteLength = hid->outputReportLength;
    caps->FeatureReportByteLength = hid->featureReportLength;
    caps->NumberLinkCollectionNodes = 1;
    return HIDP_STATUS_SUCCESS;
  }
};

// Hands out the counting wrappers, so a call through the result adds to seamCalls before reaching
// clSimHidCalls. Names match case-sensitively and must not be null; an unknown name gives null.
FARPROC clSimHidDll::Export(const char* name) {
  struct Entry {
    const char* name;
    FARPROC proc;
  };
  static const Entry exports[] = {
      {"HidD_GetHidGuid", reinterpret_cast<FARPROC>(&clSimCounted<&clSimHidCalls::GetHidGuid>::Call)},
      {"HidD_GetAttributes", reinterpret_cast<FARPROC>(&clSimCounted<&clSimHidCalls::GetAttributes>::Call)},
      {"HidD_GetPreparsedData", reinterpret_cast<FARPROC>(&clSimCounted<&clSimHidCalls::GetPreparsedData>::Call)},
      {"HidD_FreePreparsedData", reinterpret_cast<FARPROC>(&clSimCounted<&clSimHidCalls::FreePreparsedData>::Call)},
      {"HidP_GetCaps", reinterpret_cast<FARPROC>(&clSimCounted<&clSimHidCalls::GetCaps>::Call)},
  };
  for (const Entry& e : exports) {
    if (strcmp(e.name, name) == 0) return e.proc;
  }
  return nullptr;
}
