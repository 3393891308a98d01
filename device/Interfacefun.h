// Finding the present devices of a device-interface class through setupapi, and turning
// an interface path into the device path that the device model stores (upper case,
// without "\\?\" or "\\.\").
#pragma once

#include <windows.h>
#include <setupapi.h>

#include <functional>

class clDeviceList;

// Device-interface classes of the suite.
extern const GUID kDiskInterfaceGuid;            // {53F56307-B6BF-11D0-94F2-00A0C91EFB8B}
extern const GUID kVolumeInterfaceGuid;          // {53F5630D-B6BF-11D0-94F2-00A0C91EFB8B}
extern const GUID kUsbHostControllerInterfaceGuid;  // {3ABF6F2D-71C4-462A-8A92-1E6861E6AF27}
extern const GUID kUsbHubInterfaceGuid;          // {F18A0E88-C30C-11D0-8815-00A0C906BED8}
extern const GUID kUsbDeviceInterfaceGuid;       // {A5DCBF10-6530-11D2-901F-00C04FB951ED}

// The interface's detail record in a MemAllocZero block, or null. When devNode is given
// it receives the device node of the device that owns this interface, taken from the
// same call.
SP_DEVICE_INTERFACE_DETAIL_DATA_A* GetInterfaceDetail(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* interfaceData,
                                                      DWORD* devNode = nullptr);
// The device path of the interface as a new MemAllocZero text, or null; with
// presentOnly, null also when the device is not there (IsDevicePresent).
char* GetInterfacePath(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* interfaceData, bool presentOnly,
                       DWORD* devNode = nullptr);
// Calls visit with the device path and device node of every present interface of the
// class whose path can be read; the visitor owns the path (MemFree).
void ForEachInterface(const GUID& interfaceClass, bool presentOnly,
                      const std::function<void(char* path, DWORD devNode)>& visit);
// Adds to the list every present interface of the class that no present device of the
// list has under the same path (ignoring case), and initialises the new devices.
void EnumerateInterfaces(clDeviceList* list, const GUID& interfaceClass);
