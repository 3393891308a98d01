/*
 * Lists the present interfaces of a device class and turns them into devices. ForEachInterface
 * opens a setupapi set and walks it by index; each interface passes through GetInterfacePath,
 * which uses GetInterfaceDetail for the raw record and the device node. EnumerateInterfaces
 * supplies the visitor that adds unknown paths to a device list. Each path is a separate heap
 * block whose ownership moves to the visitor.
 */
#include "device/Interfacefun.h"

#include <cctype>
#include <cstring>

#include "common/Memutil.h"
#include "device/Cldeviceapi.h"
#include "device/Cldevicelist.h"
#include "device/Devicefun.h"

const GUID kDiskInterfaceGuid = {0x53F56307, 0xB6BF, 0x11D0, {0x94, 0xF2, 0x00, 0xA0, 0xC9, 0x1E, 0xFB, 0x8B}};
const GUID kVolumeInterfaceGuid = {0x53F5630D, 0xB6BF, 0x11D0, {0x94, 0xF2, 0x00, 0xA0, 0xC9, 0x1E, 0xFB, 0x8B}};
const GUID kUsbHostControllerInterfaceGuid = {
    0x3ABF6F2D, 0x71C4, 0x462A, {0x8A, 0x92, 0x1E, 0x68, 0x61, 0xE6, 0xAF, 0x27}};
const GUID kUsbHubInterfaceGuid = {0xF18A0E88, 0xC30C, 0x11D0, {0x88, 0x15, 0x00, 0xA0, 0xC9, 0x06, 0xBE, 0xD8}};
const GUID kUsbDeviceInterfaceGuid = {0xA5DCBF10, 0x6530, 0x11D2, {0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED}};

// The fixed part of the 8-bit detail record of a 32-bit program: cbSize and one character.
static_assert(sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A) == 5, "detail record of a 32-bit program");

SP_DEVICE_INTERFACE_DETAIL_DATA_A* GetInterfaceDetail(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* interfaceData,
                                                      DWORD* devNode) {
  DWORD required = 0;
  // The first call has no buffer and only asks for the size, so it is meant to fail with
  // ERROR_INSUFFICIENT_BUFFER. Any other outcome, or a size below the fixed part, gives no usable
  // record.
  if (DeviceApi.SetupDiGetDeviceInterfaceDetailA(set, interfaceData, nullptr, 0, &required, nullptr) ||
      GetLastError() != ERROR_INSUFFICIENT_BUFFER || required < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)) {
    return nullptr;
  }
  auto* detail = static_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(MemAllocZero(required));
  if (!detail) return nullptr;
  // The size of the fixed part (5), not of the whole block: setupapi checks this value and refuses
  // others.
  detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
  // The device information element comes with the interface itself: a device with no
  // or several interfaces of the class would shift any pairing by index.
  SP_DEVINFO_DATA info;
  memset(&info, 0, sizeof(info));
  info.cbSize = sizeof(info);
  if (!DeviceApi.SetupDiGetDeviceInterfaceDetailA(set, interfaceData, detail, required, nullptr, &info)) {
    MemFree(detail);
    return nullptr;
  }
  if (devNode) *devNode = info.DevInst;
  return detail;
}

char* GetInterfacePath(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* interfaceData, bool presentOnly, DWORD* devNode) {
  SP_DEVICE_INTERFACE_DETAIL_DATA_A* detail = GetInterfaceDetail(set, interfaceData, devNode);
  if (!detail) return nullptr;
  const char* path = StripDevicePrefix(detail->DevicePath);
  char* copy = nullptr;
  // The detail record is freed below, so the path is copied while the record still exists. With
  // presentOnly and an absent device, copy stays null and the record is freed all the same.
  if (!presentOnly || IsDevicePresent(path)) {
    const size_t length = strlen(path);
    copy = static_cast<char*>(MemAllocZero(length + 1));
    if (copy) {
      for (size_t i = 0; i < length; ++i) copy[i] = static_cast<char>(toupper(static_cast<unsigned char>(path[i])));
    }
  }
  MemFree(detail);
  return copy;
}

void ForEachInterface(const GUID& interfaceClass, bool presentOnly,
                      const std::function<void(char* path, DWORD devNode)>& visit) {
  // DIGCF_PRESENT is set whatever presentOnly says; presentOnly only adds the IsDevicePresent
  // check for each path.
  HDEVINFO set =
      DeviceApi.SetupDiGetClassDevsA(&interfaceClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  if (set == INVALID_HANDLE_VALUE) return;
  for (DWORD index = 0;; ++index) {
    SP_DEVICE_INTERFACE_DATA data;
    memset(&data, 0, sizeof(data));
    data.cbSize = sizeof(data);
    // The enumeration has no count: the first index that fails ends the walk. An interface whose
    // path cannot be read is merely skipped.
    if (!DeviceApi.SetupDiEnumDeviceInterfaces(set, nullptr, &interfaceClass, index, &data)) break;
    DWORD devNode = 0;
    if (char* path = GetInterfacePath(set, &data, presentOnly, &devNode)) visit(path, devNode);
  }
  DeviceApi.SetupDiDestroyDeviceInfoList(set);
}

void EnumerateInterfaces(clDeviceList* list, const GUID& interfaceClass) {
  if (!list) return;
  ForEachInterface(interfaceClass, true, [list](char* path, DWORD devNode) {
    // A path already in the list and a failed AddNewDevice both end in a null device, and then the
    // path must be freed here.
    clDevice* device = list->FindByName(path) ? nullptr : list->AddNewDevice();
    if (!device) {
      MemFree(path);
      return;
    }
    // Node and path are set before Initialize, so the device is already identified when it
    // initialises. The path is not freed on this branch, as it goes to the device.
    device->SetDevNode(devNode);
    device->SetDevicePath(path);
    device->Initialize();
  });
}
