/*
 * Stands in for a real disk by forwarding names, handles, channels and the USB device to it on
 * each call. Initialize copies the remaining values once, so SetRealDisk must come first, and
 * later changes of the real disk do not show until it runs again.
 */
#include "device/Clfunctiondisk.h"

clFunctionDisk::~clFunctionDisk() {
  // The real disk must still exist at this point, so it has to outlive this object.
  if (realDisk_) realDisk_->CloseHandles();
}

const char* clFunctionDisk::GetDevicePath() { return realDisk_ ? realDisk_->GetDevicePath() : nullptr; }

const char* clFunctionDisk::GetFriendlyName() { return realDisk_ ? realDisk_->GetFriendlyName() : nullptr; }

void clFunctionDisk::CloseHandles() {
  if (realDisk_) realDisk_->CloseHandles();
}

void clFunctionDisk::Initialize() {
  if (!realDisk_) return;
  SetNumber(realDisk_->Number());
  SetBusKind(realDisk_->BusKind());
  SetDevNode(realDisk_->DevNode());
  SetRemovable(realDisk_->IsRemovable());
  SetSectorCount(realDisk_->SectorCount());
}

clUsbDevice* clFunctionDisk::GetUsbDevice() { return realDisk_ ? realDisk_->GetUsbDevice() : nullptr; }

clScsi* clFunctionDisk::GetScsi() {
  // The qualified call reads this object's own channel; an unqualified one would recurse without
  // end.
  if (clScsi* own = clDisk::GetScsi()) return own;
  return realDisk_ ? realDisk_->GetScsi() : nullptr;
}

clAta* clFunctionDisk::GetAta() {
  if (clAta* own = clDisk::GetAta()) return own;
  return realDisk_ ? realDisk_->GetAta() : nullptr;
}
