#include "device/Cldisklist.h"

#include <new>

#include "common/Winverutil.h"
#include "device/Clntdisklist.h"

clDiskList* NewDiskList() {
  if (IsWindowsNt()) return new (std::nothrow) clNtDiskList();
  return nullptr;
}
