/*
 * Lends the owner disk's handle to the pass-through code of the base class. ReadAddress stores the
 * port, path, target and unit numbers that later commands carry, so it belongs before the first
 * command.
 */
#include "device/Clntdiskscsi.h"

#include <winioctl.h>
#include <ntddscsi.h>

#include "device/Cldeviceapi.h"
#include "device/Clntdisk.h"

static_assert(sizeof(SCSI_ADDRESS) == 8, "SCSI_ADDRESS is 8 bytes");

HANDLE clNtDiskScsi::GetHandle() {
  // An owner of another type counts as none.
  auto* disk = dynamic_cast<clNtDisk*>(Owner());
  return disk ? disk->GetHandle() : INVALID_HANDLE_VALUE;
}

bool clNtDiskScsi::ReadAddress() {
  HANDLE handle = GetHandle();
  if (handle == INVALID_HANDLE_VALUE) return false;
  SCSI_ADDRESS address;
  DWORD returned = 0;
  if (!DeviceApi.DeviceIoControl(handle, IOCTL_SCSI_GET_ADDRESS, nullptr, 0, &address, sizeof(address), &returned,
                                 nullptr)) {
    return false;
  }
  SetAddress(address.PortNumber, address.PathId, address.TargetId, address.Lun);
  return true;
}
