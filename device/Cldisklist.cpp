/*
 * Picks the disk list class for the running Windows family; callers must check for null.
 */
#include "device/Cldisklist.h"

#include <new>

#include "common/Winverutil.h"
#include "device/Clntdisklist.h"
#include "device/Clw98disklist.h"

clDiskList* NewDiskList() {
  if (IsWindowsNt()) return new (std::nothrow) clNtDiskList();
  return new (std::nothrow) clW98DiskList();
}
