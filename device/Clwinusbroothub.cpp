/*
 * Adapts the hub code to a hub that hangs on a controller instead of a port: version from the
 * path, controller from the owner.
 */
#include "device/Clwinusbroothub.h"

#include <cstring>

#include "device/Clusbhci.h"

uint16_t RootHubUsbVersion(const char* name) {
  if (!name) return 0;
  return strstr(name, "#ROOT_HUB20#") ? 0x200 : 0x100;
}

uint16_t clWinUsbRootHub::GetUsbVersion() { return RootHubUsbVersion(GetDevicePath()); }

clUsbHci* clWinUsbRootHub::GetHostController() { return dynamic_cast<clUsbHci*>(Owner()); }

// A descriptor with any type byte is kept here.
bool clWinUsbRootHub::ReadHubDescriptor() { return ReadNodeDescriptor(false); }

void clWinUsbRootHub::AppendLocation(std::string& text) {
  clUsbHci* controller = GetHostController();
  if (controller) text += std::to_string(controller->Number());
}
