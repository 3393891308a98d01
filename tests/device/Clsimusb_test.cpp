// The simulated machine's USB, HID and registry answers, checked with the structures of
// usbioctl.h, usbspec.h and hidsdi.h and the documented protocols, independently of the
// device layer's own request code.
#include <windows.h>
#include <hidsdi.h>
#include <hidpi.h>
#include <usbioctl.h>
#include <usbspec.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Clsystemapi.h"
#include "tests/device/Usbscene.h"

namespace {

HANDLE Open(const std::string& name, DWORD flags = 0) {
  return DeviceApi.CreateFileA(("\\\\.\\" + name).c_str(), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, flags, nullptr);
}

// Stops at a terminator or after the given number of units, whichever comes first, so it also
// serves string descriptors, which have none. Each unit is cut to one byte, which is enough for
// the ASCII names used here.
std::string Narrow(const WCHAR* text, size_t units) {
  std::string s;
  for (size_t i = 0; i < units && text[i]; ++i) s += static_cast<char>(text[i]);
  return s;
}

TEST(SimUsb, ControllersOpenUnderHcdNamesAndInterfacePaths) {
  UsbScene scene;
  const std::string interfacePath = scene.controller->interfaces[0].path.substr(4);
  // Names are matched without regard to case, and the interface path reaches the same controller
  // as the HCD name.
  for (const std::string& name : {std::string("HCD0"), std::string("hcd0"), interfacePath}) {
    HANDLE h = Open(name);
    EXPECT_NE(h, INVALID_HANDLE_VALUE) << name;
    DeviceApi.CloseHandle(h);
  }
  EXPECT_EQ(Open("HCD1"), INVALID_HANDLE_VALUE) << "an absent controller";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // A number of -1 takes the HCD name away though the controller is still there, and 3 leaves a
  // gap below it. Code that looks for controllers must therefore not stop at the first missing
  // number.
  scene.machine.SetHcdNumber(scene.controller, -1);
  EXPECT_EQ(Open("HCD0"), INVALID_HANDLE_VALUE);
  scene.machine.SetHcdNumber(scene.controller, 3);
  HANDLE h = Open("HCD3");
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  DeviceApi.CloseHandle(h);
  EXPECT_EQ(scene.machine.TotalOpenHandles(), 0);
}

// Both requests have the same numeric code, so the kind of device behind the handle decides what
// is answered. A request sent to the wrong handle is not caught by its code.
TEST(SimUsb, OneCodeIsTheRootHubNameOnAControllerAndNodeInformationOnAHub) {
  UsbScene scene;
  ASSERT_EQ(IOCTL_USB_GET_ROOT_HUB_NAME, IOCTL_USB_GET_NODE_INFORMATION);
  HANDLE controller = Open("HCD0");
  // First call: the fixed part only; ActualLength is the size of the whole reply.
  USB_ROOT_HUB_NAME small = {};
  DWORD returned = 0;
  ASSERT_TRUE(DeviceApi.DeviceIoControl(controller, IOCTL_USB_GET_ROOT_HUB_NAME, nullptr, 0, &small, sizeof(small),
                                        &returned, nullptr));
  EXPECT_EQ(returned, sizeof(small));
  const std::string name = clSimMachine::RootHubName(scene.root);
  // Four bytes for the length field and two for each character including the terminator: a name of
  // 16 characters gives 4 + 2 * 17 = 38.
  EXPECT_EQ(small.ActualLength, 4 + 2 * (name.size() + 1));
  std::vector<BYTE> full(small.ActualLength);
  ASSERT_TRUE(DeviceApi.DeviceIoControl(controller, IOCTL_USB_GET_ROOT_HUB_NAME, nullptr, 0, full.data(),
                                        static_cast<DWORD>(full.size()), &returned, nullptr));
  EXPECT_EQ(returned, full.size());
  // Half the block is an upper bound for the characters, as it counts the length field too. The
  // terminator ends the copy earlier.
  const std::string got = Narrow(reinterpret_cast<USB_ROOT_HUB_NAME*>(full.data())->RootHubName, full.size() / 2);
  EXPECT_EQ(got, name);
  EXPECT_EQ(got.rfind("USB#ROOT_HUB20#", 0), 0u) << got;
  EXPECT_NE(got, scene.root->interfaces[0].path.substr(4)) << "the interface path is lower case";
  EXPECT_EQ(_stricmp(got.c_str(), scene.root->interfaces[0].path.substr(4).c_str()), 0);
  // Four bytes hold the length field but no character of the name, less than the fixed structure,
  // so here the call fails instead of returning a partial reply.
  BYTE tiny[4];
  EXPECT_FALSE(DeviceApi.DeviceIoControl(controller, IOCTL_USB_GET_ROOT_HUB_NAME, nullptr, 0, tiny, sizeof(tiny),
                                         &returned, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

  HANDLE hub = Open(scene.root->interfaces[0].path.substr(4));
  USB_NODE_INFORMATION node = {};
  ASSERT_TRUE(DeviceApi.DeviceIoControl(hub, IOCTL_USB_GET_NODE_INFORMATION, &node, sizeof(node), &node, sizeof(node),
                                        &returned, nullptr));
  // Four bytes for the node type, 71 for the largest hub descriptor and one for the bus-power
  // flag.
  EXPECT_EQ(returned, 76u);
  EXPECT_EQ(node.NodeType, UsbHub);
  EXPECT_EQ(node.u.HubInformation.HubDescriptor.bDescriptorType, 0x29);
  EXPECT_EQ(node.u.HubInformation.HubDescriptor.bNumberOfPorts, 4);
  // The descriptor counts what it really uses, not the space reserved for it. Four ports fit into
  // one byte per mask, hence 7 + 1 + 1.
  EXPECT_EQ(node.u.HubInformation.HubDescriptor.bDescriptorLength, 9) << "7 + two masks of one byte";

  // The controller's driver key.
  USB_HCD_DRIVERKEY_NAME key = {};
  ASSERT_TRUE(DeviceApi.DeviceIoControl(controller, IOCTL_GET_HCD_DRIVERKEY_NAME, &key, sizeof(key), &key, sizeof(key),
                                        &returned, nullptr));
  EXPECT_EQ(key.ActualLength, 4 + 2 * (scene.controller->driverKey.size() + 1));
  DeviceApi.CloseHandle(controller);
  DeviceApi.CloseHandle(hub);
}

// What a port reports must follow the node tree as it changes: a disk, an empty port, a port that
// does not exist, a device without an address and a device that was pulled. The root hub is asked
// last, to show how a hub on a port differs from a disk.
TEST(SimUsb, PortsReportTheirDeviceFromTheNodeTree) {
  UsbScene scene;
  HANDLE hub = Open(scene.hub->interfaces[1].path.substr(4));
  ASSERT_NE(hub, INVALID_HANDLE_VALUE);
  // The fixed part is 35 bytes and each of up to 30 open pipes adds 11, so 35 + 330 = 365.
  std::vector<BYTE> block(sizeof(USB_NODE_CONNECTION_INFORMATION) + 30 * sizeof(USB_PIPE_INFO));
  ASSERT_EQ(block.size(), 365u);
  auto* info = reinterpret_cast<USB_NODE_CONNECTION_INFORMATION*>(block.data());
  // Clears the block before each question, so no field of an earlier answer can pass for a new
  // one. The port number is the one field filled in.
  auto ask = [&](ULONG port, DWORD* returned) {
    std::fill(block.begin(), block.end(), 0);
    info->ConnectionIndex = port;
    return DeviceApi.DeviceIoControl(hub, IOCTL_USB_GET_NODE_CONNECTION_INFORMATION, block.data(),
                                     static_cast<DWORD>(block.size()), block.data(), static_cast<DWORD>(block.size()),
                                     returned, nullptr);
  };
  DWORD returned = 0;
  ASSERT_TRUE(ask(3, &returned));
  EXPECT_EQ(returned, 35u + 2 * 11) << "a disk has two bulk pipes open";
  EXPECT_EQ(info->ConnectionStatus, DeviceConnected);
  EXPECT_EQ(info->DeviceDescriptor.idVendor, 0x152D);
  EXPECT_EQ(info->DeviceDescriptor.idProduct, 0x2339);
  EXPECT_EQ(info->DeviceAddress, scene.device->usb.address);
  EXPECT_NE(info->DeviceAddress, 0);
  EXPECT_FALSE(info->DeviceIsHub);
  ASSERT_TRUE(ask(1, &returned));
  EXPECT_EQ(info->ConnectionStatus, NoDeviceConnected);
  // An empty port is a successful answer with no pipes, so the status field must be read to tell
  // it from a connected one.
  EXPECT_EQ(returned, 35u);
  EXPECT_FALSE(ask(5, &returned)) << "the hub has 4 ports";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  // Address 0 is the state before enumeration. The call still succeeds, so callers must look at
  // the address before relying on the device.
  scene.device->usb.address = 0;
  ASSERT_TRUE(ask(3, &returned));
  EXPECT_EQ(info->DeviceAddress, 0) << "not enumerated yet";
  scene.machine.Unplug(scene.device);
  ASSERT_TRUE(ask(3, &returned));
  EXPECT_EQ(info->ConnectionStatus, NoDeviceConnected) << "its device is gone";

  HANDLE root = Open(scene.root->interfaces[0].path.substr(4));
  // The block still holds the last reply, so the port number is set anew. The external hub sits on
  // port 2 of the root hub.
  info->ConnectionIndex = 2;
  ASSERT_TRUE(DeviceApi.DeviceIoControl(root, IOCTL_USB_GET_NODE_CONNECTION_INFORMATION, block.data(), 365,
                                        block.data(), 365, &returned, nullptr));
  EXPECT_TRUE(info->DeviceIsHub);
  EXPECT_EQ(info->DeviceAddress, scene.hub->usb.address);
  DeviceApi.CloseHandle(root);
  DeviceApi.CloseHandle(hub);
}

TEST(SimUsb, DriverKeyAndStringDescriptorsOfAConnection) {
  UsbScene scene;
  HANDLE hub = Open(scene.hub->interfaces[1].path.substr(4));
  USB_NODE_CONNECTION_DRIVERKEY_NAME first = {};
  first.ConnectionIndex = 3;
  DWORD returned = 0;
  ASSERT_TRUE(DeviceApi.DeviceIoControl(hub, IOCTL_USB_GET_NODE_CONNECTION_DRIVERKEY_NAME, &first, sizeof(first),
                                        &first, sizeof(first), &returned, nullptr));
  EXPECT_EQ(returned, sizeof(first));
  EXPECT_EQ(first.ConnectionIndex, 3u);
  // Here the fixed part is 8 bytes, the port number and the length, before the two bytes per
  // character and the terminator.
  EXPECT_EQ(first.ActualLength, 8 + 2 * (scene.device->driverKey.size() + 1));
  std::vector<BYTE> whole(first.ActualLength);
  // Copies the port number alone, the first four bytes. It must be present in the second request
  // too, since the block is input as well as output.
  memcpy(whole.data(), &first, 4);
  ASSERT_TRUE(DeviceApi.DeviceIoControl(hub, IOCTL_USB_GET_NODE_CONNECTION_DRIVERKEY_NAME, whole.data(),
                                        static_cast<DWORD>(whole.size()), whole.data(),
                                        static_cast<DWORD>(whole.size()), &returned, nullptr));
  EXPECT_EQ(Narrow(reinterpret_cast<USB_NODE_CONNECTION_DRIVERKEY_NAME*>(whole.data())->DriverKeyName,
                   (whole.size() - 8) / 2),
            scene.device->driverKey);
  // An empty port makes this request fail, whereas the connection information request succeeds and
  // reports that nothing is connected.
  first.ConnectionIndex = 1;
  EXPECT_FALSE(DeviceApi.DeviceIoControl(hub, IOCTL_USB_GET_NODE_CONNECTION_DRIVERKEY_NAME, &first, sizeof(first),
                                         &first, sizeof(first), &returned, nullptr))
      << "nothing on port 1";

  // Twelve bytes of request come before the descriptor, and 255 is the longest descriptor a
  // one-byte length can state.
  std::vector<BYTE> request(sizeof(USB_DESCRIPTOR_REQUEST) + 255);
  auto* r = reinterpret_cast<USB_DESCRIPTOR_REQUEST*>(request.data());
  r->ConnectionIndex = 3;
  r->SetupPacket.bmRequest = 0x80;
  r->SetupPacket.bRequest = USB_REQUEST_GET_DESCRIPTOR;
  // The high byte is the descriptor type and the low byte the string's index, so this is 0x0302.
  // The index field carries the language, 0x0409 for US English.
  r->SetupPacket.wValue = (USB_STRING_DESCRIPTOR_TYPE << 8) | 2;
  r->SetupPacket.wIndex = 0x0409;
  r->SetupPacket.wLength = 255;
  ASSERT_TRUE(DeviceApi.DeviceIoControl(hub, IOCTL_USB_GET_DESCRIPTOR_FROM_NODE_CONNECTION, request.data(),
                                        static_cast<DWORD>(request.size()), request.data(),
                                        static_cast<DWORD>(request.size()), &returned, nullptr));
  auto* s = reinterpret_cast<USB_STRING_DESCRIPTOR*>(r->Data);
  // The string has 23 characters, so its descriptor is 2 + 46 = 48 bytes long and the whole reply
  // 60.
  EXPECT_EQ(returned, 12u + s->bLength);
  EXPECT_EQ(s->bDescriptorType, USB_STRING_DESCRIPTOR_TYPE);
  EXPECT_EQ(Narrow(s->bString, (s->bLength - 2) / 2), "USB to ATA/ATAPI Bridge");
  // Just the length changes, the rest of the request staying as it was in the block. The reply is
  // cut to 12 + 4 bytes.
  r->SetupPacket.wLength = 4;
  ASSERT_TRUE(DeviceApi.DeviceIoControl(hub, IOCTL_USB_GET_DESCRIPTOR_FROM_NODE_CONNECTION, request.data(),
                                        static_cast<DWORD>(request.size()), request.data(),
                                        static_cast<DWORD>(request.size()), &returned, nullptr));
  EXPECT_EQ(returned, 16u) << "no more than wLength bytes";
  r->SetupPacket.wValue = (USB_STRING_DESCRIPTOR_TYPE << 8) | 9;
  EXPECT_FALSE(DeviceApi.DeviceIoControl(hub, IOCTL_USB_GET_DESCRIPTOR_FROM_NODE_CONNECTION, request.data(),
                                         static_cast<DWORD>(request.size()), request.data(),
                                         static_cast<DWORD>(request.size()), &returned, nullptr))
      << "an index the device does not have stalls";
  DeviceApi.CloseHandle(hub);
}

// The functions are reached by name through the loaded module, as a program without an import of
// the library does. Every handle, data block and module taken is given back, and the machine's
// counters must return to zero.
TEST(SimUsb, HidDllAnswersFromTheMachinesHidsAndWinesOwnIsNeverLoaded) {
  UsbScene scene;
  HMODULE module = SystemApi.LoadLibraryA("HID.DLL");
  ASSERT_NE(module, nullptr);
  auto getGuid = reinterpret_cast<void(WINAPI*)(LPGUID)>(SystemApi.GetProcAddress(module, "HidD_GetHidGuid"));
  auto getAttributes = reinterpret_cast<BOOLEAN(WINAPI*)(HANDLE, PHIDD_ATTRIBUTES)>(
      SystemApi.GetProcAddress(module, "HidD_GetAttributes"));
  auto getPreparsed = reinterpret_cast<BOOLEAN(WINAPI*)(HANDLE, PHIDP_PREPARSED_DATA*)>(
      SystemApi.GetProcAddress(module, "HidD_GetPreparsedData"));
  auto freePreparsed = reinterpret_cast<BOOLEAN(WINAPI*)(PHIDP_PREPARSED_DATA)>(
      SystemApi.GetProcAddress(module, "HidD_FreePreparsedData"));
  auto getCaps = reinterpret_cast<NTSTATUS(WINAPI*)(PHIDP_PREPARSED_DATA, PHIDP_CAPS)>(
      SystemApi.GetProcAddress(module, "HidP_GetCaps"));
  ASSERT_TRUE(getGuid && getAttributes && getPreparsed && freePreparsed && getCaps);
  GUID guid = {};
  getGuid(&guid);
  EXPECT_TRUE(IsEqualGUID(guid, kSimGuidHid));

  HANDLE h = Open(scene.hid->Name(), FILE_FLAG_OVERLAPPED);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  HIDD_ATTRIBUTES attributes = {};
  attributes.Size = sizeof(attributes);
  ASSERT_TRUE(getAttributes(h, &attributes));
  EXPECT_EQ(attributes.VendorID, 0x152D);
  EXPECT_EQ(attributes.ProductID, 0x2339);
  // The block belongs to the caller until it is freed. The machine counts the blocks handed out,
  // which lets a test find a leak.
  PHIDP_PREPARSED_DATA data = nullptr;
  ASSERT_TRUE(getPreparsed(h, &data));
  HIDP_CAPS caps = {};
  EXPECT_EQ(getCaps(data, &caps), HIDP_STATUS_SUCCESS);
  // The length includes the report ID byte, so nine bytes carry eight of data.
  EXPECT_EQ(caps.InputReportByteLength, 9);
  EXPECT_EQ(scene.machine.OutstandingPreparsedData(), 1);
  EXPECT_TRUE(freePreparsed(data));
  EXPECT_EQ(scene.machine.OutstandingPreparsedData(), 0);
  // The old pointer is passed on purpose: the machine must recognise it as freed, both here and
  // when it is freed a second time.
  EXPECT_NE(getCaps(data, &caps), HIDP_STATUS_SUCCESS) << "freed data is no longer valid";
  EXPECT_FALSE(freePreparsed(data));
  DeviceApi.CloseHandle(h);

  scene.machine.SetOpenError(scene.hid->Name(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(Open(scene.hid->Name(), FILE_FLAG_OVERLAPPED), INVALID_HANDLE_VALUE) << "kept by Windows, as keyboards";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  SystemApi.FreeLibrary(module);
  EXPECT_EQ(scene.machine.LoadedLibraries("HID.DLL"), 0);
  // This asks Windows itself and not the seam, so a null result shows that no real library of that
  // name was mapped into the process.
  EXPECT_EQ(GetModuleHandleA("hid.dll"), nullptr);

  scene.machine.hidMissing = true;
  EXPECT_EQ(SystemApi.LoadLibraryA("HID.DLL"), nullptr);
  EXPECT_EQ(GetModuleHandleA("hid.dll"), nullptr);
}

// The class key is simulated and other keys reach the real registry. The checks cover the size
// query, a buffer that is too small, a missing value, a missing key and the branch of the other
// Windows family.
TEST(SimUsb, RegistryClassBranchHoldsTheDriverDescriptions) {
  UsbScene scene;
  scene.controller->driverDescription = "Standard Enhanced PCI to USB Host Controller";
  const std::string key = "System\\CurrentControlSet\\Control\\Class\\" + scene.controller->driverKey;
  HKEY opened = nullptr;
  ASSERT_EQ(SystemApi.RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &opened), ERROR_SUCCESS);
  DWORD type = 0, size = 0;
  // Without a data buffer the call succeeds and reports the size, which counts the terminator: 44
  // characters give 45.
  ASSERT_EQ(SystemApi.RegQueryValueExA(opened, "DriverDesc", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(size, scene.controller->driverDescription.size() + 1);
  char small[4];
  // The size goes in as the buffer's length and comes back as the length needed, 4 before the call
  // and 45 after it.
  DWORD smallSize = sizeof(small);
  EXPECT_EQ(
      SystemApi.RegQueryValueExA(opened, "DriverDesc", nullptr, &type, reinterpret_cast<BYTE*>(small), &smallSize),
      ERROR_MORE_DATA);
  EXPECT_EQ(smallSize, size);
  EXPECT_EQ(SystemApi.RegQueryValueExA(opened, "Other", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  // The failed queries opened nothing, so the one key counted is the one opened above.
  EXPECT_EQ(scene.machine.OpenRegistryKeys(), 1);
  EXPECT_EQ(SystemApi.RegCloseKey(opened), ERROR_SUCCESS);
  EXPECT_EQ(scene.machine.OpenRegistryKeys(), 0);
  EXPECT_EQ(SystemApi.RegOpenKeyExA(HKEY_LOCAL_MACHINE, (key + "9").c_str(), 0, KEY_READ, &opened),
            ERROR_FILE_NOT_FOUND);
  const std::string nineX = "System\\CurrentControlSet\\Services\\Class\\" + scene.controller->driverKey;
  EXPECT_EQ(SystemApi.RegOpenKeyExA(HKEY_LOCAL_MACHINE, nineX.c_str(), 0, KEY_READ, &opened), ERROR_FILE_NOT_FOUND)
      << "the branch of the other Windows family";
  // Keys outside the branch are the real registry's.
  ASSERT_EQ(SystemApi.RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_READ, &opened), ERROR_SUCCESS);
  EXPECT_EQ(SystemApi.RegCloseKey(opened), ERROR_SUCCESS);
}

}  // namespace
