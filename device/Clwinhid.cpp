/*
 * Reads the ids and report lengths of a HID and links it to its USB device. Initialize opens the
 * path, asks HID.DLL and closes the handle again, so the stored values outlive the handle and the
 * HID is not held open between calls.
 */
#include "device/Clwinhid.h"

#include "device/Cfgmgrfun.h"
#include "device/Clusbdevice.h"
#include "device/Devicefun.h"
#include "device/Hidfun.h"

clWinHid::~clWinHid() { CloseHandles(); }

const char* clWinHid::GetFriendlyName() { return DevNodeDescription(); }

const char* clWinHid::GetDriverKey() { return DevNodeDriverKey(); }

void clWinHid::CloseHandles() {
  CloseDevice(handle_);
  handle_ = INVALID_HANDLE_VALUE;
}

void clWinHid::Initialize() {
  if (handle_ == INVALID_HANDLE_VALUE) handle_ = OpenDeviceOverlapped(GetDevicePath());
  if (handle_ == INVALID_HANDLE_VALUE) return;
  HidAttributes attributes;
  // The two queries are independent: when the attributes fail, the report lengths can still be
  // stored, and the other way round.
  if (HidApiGetAttributes(handle_, &attributes)) SetIds(attributes.VendorID, attributes.ProductID);
  void* preparsed = nullptr;
  if (HidApiGetPreparsedData(handle_, &preparsed)) {
    HidCaps caps = {};
    if (HidApiGetCaps(preparsed, &caps)) {
      inputReportLength_ = caps.InputReportByteLength;
      outputReportLength_ = caps.OutputReportByteLength;
    }
    // HID.DLL allocated this block, so it is released even when the capabilities could not be
    // read.
    HidApiFreePreparsedData(preparsed);
  }
  CloseHandles();
}

void clWinHid::CheckPresence() {
  if (!IsDevicePresent(GetDevicePath())) SetRemoved(1);
}

bool clWinHid::AttachToParent(clDevice* candidate) {
  // An existing link is kept: a second USB device is refused.
  if (!candidate || candidate->Kind() != kKindUsbDevice || GetUsbDevice() ||
      !IsInDevNodeSubtree(candidate->DevNode(), DevNode())) {
    return false;
  }
  auto* device = dynamic_cast<clUsbDevice*>(candidate);
  if (!device) return false;
  SetUsbDevice(device);
  SetAnnounced(false);
  return true;
}

bool clWinHid::CloseForParent(clDevice* device) {
  if (!device || device != GetUsbDevice()) return false;
  CloseHandles();
  return true;
}
