// The USB side of the simulated machine: host controllers that open under their
// interface path and as "HCDn", and hubs (root and external) that open under their hub
// interface path, answering the user-mode USB requests of usbioctl.h as Microsoft
// documents them:
//   - on a controller handle: IOCTL_GET_HCD_DRIVERKEY_NAME and IOCTL_USB_GET_ROOT_HUB_NAME
//     (USB_HCD_DRIVERKEY_NAME, USB_ROOT_HUB_NAME);
//   - on a hub handle: IOCTL_USB_GET_NODE_INFORMATION (the same code as the root-hub
//     name; the handle decides), IOCTL_USB_GET_NODE_CONNECTION_INFORMATION,
//     IOCTL_USB_GET_NODE_CONNECTION_DRIVERKEY_NAME and
//     IOCTL_USB_GET_DESCRIPTOR_FROM_NODE_CONNECTION.
// Name replies carry ActualLength, the size of the whole reply; a buffer too small for
// the name still succeeds with the fixed part and as much of the name as fits, and a
// buffer smaller than the fixed part fails with ERROR_INSUFFICIENT_BUFFER. Buffered
// requests copy back only the bytes they return.
//
// A port's state comes from the node tree: the present hub or device below the hub
// whose clSimUsb::port is that port. A port without one reports NoDeviceConnected.
#include <windows.h>
#include <usbioctl.h>
#include <usbspec.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "tests/simmachine/Clsimmachine.h"

static_assert(sizeof(USB_NODE_CONNECTION_INFORMATION) == 35, "fixed part of the connection information");
static_assert(sizeof(USB_PIPE_INFO) == 11, "a pipe of the connection information");
static_assert(sizeof(USB_NODE_INFORMATION) == 76, "USB_NODE_INFORMATION");
static_assert(sizeof(USB_HUB_DESCRIPTOR) == 71, "USB_HUB_DESCRIPTOR");
static_assert(sizeof(USB_DEVICE_DESCRIPTOR) == 18, "USB_DEVICE_DESCRIPTOR");
static_assert(sizeof(USB_DESCRIPTOR_REQUEST) == 12, "USB_DESCRIPTOR_REQUEST");
static_assert(sizeof(USB_NODE_CONNECTION_DRIVERKEY_NAME) == 10, "USB_NODE_CONNECTION_DRIVERKEY_NAME");
static_assert(sizeof(USB_ROOT_HUB_NAME) == 6 && sizeof(USB_HCD_DRIVERKEY_NAME) == 6, "name replies");

namespace {

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// A name reply: the fixed part (lengthAt bytes before ActualLength, then ActualLength)
// followed by the UTF-16 name and its terminator, cut to the output buffer.
BOOL NameReply(const clSimUsb& faults, const std::string& name, DWORD lengthAt, const void* in, DWORD inSize, void* out,
               DWORD outSize, DWORD* returned) {
  const DWORD fixed = lengthAt + 6;  // ActualLength and one WCHAR
  if (!out || outSize < fixed) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::vector<uint8_t> reply(lengthAt + 4);
  if (lengthAt && in && inSize >= lengthAt) memcpy(reply.data(), in, lengthAt);
  const std::wstring text = Wide(name);
  const size_t nameBytes = (text.size() + (faults.unterminatedNames ? 0 : 1)) * sizeof(wchar_t);
  reply.resize(reply.size() + nameBytes);
  memcpy(reply.data() + lengthAt + 4, text.c_str(), nameBytes);
  const ULONG actual = faults.reportedNameLength ? faults.reportedNameLength : static_cast<ULONG>(reply.size());
  memcpy(reply.data() + lengthAt, &actual, 4);
  *returned = std::min<DWORD>(outSize, static_cast<DWORD>(reply.size()));
  memcpy(out, reply.data(), *returned);
  return TRUE;
}

// The present hub or device on a port of the hub node, or null.
clSimNode* NodeOnPort(const clSimNode* hub, ULONG port) {
  for (clSimNode* child : hub->children) {
    if (child->present && child->usb.port == port &&
        (child->kind == clSimKind::Hub || child->kind == clSimKind::UsbDevice)) {
      return child;
    }
  }
  return nullptr;
}

USB_DEVICE_DESCRIPTOR DeviceDescriptor(const clSimNode* node) {
  USB_DEVICE_DESCRIPTOR d = {};
  d.bLength = sizeof(d);
  d.bDescriptorType = USB_DEVICE_DESCRIPTOR_TYPE;
  d.bcdUSB = node->usb.bcdUSB;
  d.bDeviceClass = node->kind == clSimKind::Hub ? USB_DEVICE_CLASS_HUB : 0;
  d.bMaxPacketSize0 = 64;
  d.idVendor = node->usb.vendorId;
  d.idProduct = node->usb.productId;
  d.bcdDevice = node->usb.bcdDevice;
  d.iManufacturer = node->usb.iManufacturer;
  d.iProduct = node->usb.iProduct;
  d.iSerialNumber = node->usb.iSerialNumber;
  d.bNumConfigurations = 1;
  return d;
}

// A host controller: its interface path and "HCDn" open it.
class clSimHostController : public clSimEndpoint {
 public:
  using clSimEndpoint::clSimEndpoint;

  BOOL Request(clSimHandle& handle, DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize,
               DWORD* returned) override {
    switch (code) {
      case IOCTL_GET_HCD_DRIVERKEY_NAME:
        return NameReply(node->usb, node->driverKey, 0, in, inSize, out, outSize, returned);
      case IOCTL_USB_GET_ROOT_HUB_NAME: {
        // A root hub that is stopped or gone: success with an empty name.
        const clSimNode* root = RootHub();
        return NameReply(node->usb, root && root->present ? clSimMachine::RootHubName(root) : "", 0, nullptr, 0, out,
                         outSize, returned);
      }
      default:
        return clSimEndpoint::Request(handle, code, in, inSize, out, outSize, returned);
    }
  }

  const clSimNode* RootHub() const {
    for (const clSimNode* child : node->children) {
      if (child->kind == clSimKind::Hub) return child;
    }
    return nullptr;
  }
};

// A root or external hub: its hub interface path opens it.
class clSimHub : public clSimEndpoint {
 public:
  using clSimEndpoint::clSimEndpoint;

  BOOL Request(clSimHandle& handle, DWORD code, const void* in, DWORD inSize, void* out, DWORD outSize,
               DWORD* returned) override {
    switch (code) {
      case IOCTL_USB_GET_NODE_INFORMATION:
        return NodeInformation(out, outSize, returned);
      case IOCTL_USB_GET_NODE_CONNECTION_INFORMATION:
        return ConnectionInformation(in, inSize, out, outSize, returned);
      case IOCTL_USB_GET_NODE_CONNECTION_DRIVERKEY_NAME: {
        clSimNode* device = Connected(in, inSize, sizeof(ULONG));
        if (!device) return FALSE;
        return NameReply(device->usb, device->driverKey, 4, in, inSize, out, outSize, returned);
      }
      case IOCTL_USB_GET_DESCRIPTOR_FROM_NODE_CONNECTION:
        return Descriptor(in, inSize, out, outSize, returned);
      default:
        return clSimEndpoint::Request(handle, code, in, inSize, out, outSize, returned);
    }
  }

 private:
  // The port number at the start of the input; false (ERROR_INVALID_PARAMETER) for an
  // input shorter than minimum or a port the hub does not have.
  bool PortOf(const void* in, DWORD inSize, DWORD minimum, ULONG* port) const {
    if (!in || inSize < minimum || inSize < sizeof(ULONG)) return Fail(ERROR_INVALID_PARAMETER);
    memcpy(port, in, sizeof(ULONG));
    if (*port == 0 || *port > node->usb.ports) return Fail(ERROR_INVALID_PARAMETER);
    return true;
  }

  // The connected device of the port named in the input, or null (the request fails).
  clSimNode* Connected(const void* in, DWORD inSize, DWORD minimum) const {
    ULONG port = 0;
    if (!PortOf(in, inSize, minimum, &port)) return nullptr;
    clSimNode* device = NodeOnPort(node, port);
    if (!device || device->usb.status != DeviceConnected) {
      SetLastError(ERROR_GEN_FAILURE);  // STATUS_UNSUCCESSFUL: nothing there to ask
      return nullptr;
    }
    return device;
  }

  BOOL NodeInformation(void* out, DWORD outSize, DWORD* returned) const {
    if (!out || outSize < sizeof(USB_NODE_INFORMATION)) return Fail(ERROR_INSUFFICIENT_BUFFER);
    USB_NODE_INFORMATION info = {};
    info.NodeType = UsbHub;
    USB_HUB_DESCRIPTOR& d = info.u.HubInformation.HubDescriptor;
    const UCHAR ports = node->usb.ports;
    const UCHAR maskBytes = static_cast<UCHAR>(ports / 8 + 1);  // bit 0 is reserved
    d.bDescriptorLength = static_cast<UCHAR>(7 + 2 * maskBytes);
    d.bDescriptorType = node->usb.hubDescriptorType;
    d.bNumberOfPorts = ports;
    d.wHubCharacteristics = 0x0009;  // individual power switching and overcurrent protection
    d.bPowerOnToPowerGood = 50;
    d.bHubControlCurrent = node->parent && node->parent->kind == clSimKind::Controller ? 0 : 100;
    memset(d.bRemoveAndPowerMask + maskBytes, 0xFF, maskBytes);  // the power-control mask
    info.u.HubInformation.HubIsBusPowered = FALSE;
    memcpy(out, &info, sizeof(info));
    *returned = sizeof(info);
    return TRUE;
  }

  BOOL ConnectionInformation(const void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned) const {
    ULONG port = 0;
    if (!PortOf(in, inSize, sizeof(USB_NODE_CONNECTION_INFORMATION), &port)) return FALSE;
    if (!out || outSize < sizeof(USB_NODE_CONNECTION_INFORMATION)) return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::vector<uint8_t> reply(sizeof(USB_NODE_CONNECTION_INFORMATION));
    auto* info = reinterpret_cast<USB_NODE_CONNECTION_INFORMATION*>(reply.data());
    info->ConnectionIndex = port;
    info->ConnectionStatus = NoDeviceConnected;
    if (const clSimNode* device = NodeOnPort(node, port)) {
      info->ConnectionStatus = static_cast<USB_CONNECTION_STATUS>(device->usb.status);
      if (device->usb.status == DeviceConnected) {
        info->DeviceDescriptor = DeviceDescriptor(device);
        info->CurrentConfigurationValue = device->usb.address ? 1 : 0;
        info->LowSpeed = device->usb.lowSpeed;
        info->DeviceIsHub = device->kind == clSimKind::Hub;
        info->DeviceAddress = device->usb.address;
        // A configured device has its pipes open: a hub its interrupt pipe, a disk
        // its two bulk pipes.
        const ULONG pipes = device->usb.address ? (device->kind == clSimKind::Hub ? 1 : 2) : 0;
        info->NumberOfOpenPipes = pipes;
        for (ULONG i = 0; i < pipes; ++i) {
          USB_PIPE_INFO pipe = {};
          pipe.EndpointDescriptor.bLength = 7;
          pipe.EndpointDescriptor.bDescriptorType = USB_ENDPOINT_DESCRIPTOR_TYPE;
          pipe.EndpointDescriptor.bEndpointAddress = static_cast<UCHAR>(i == 0 ? 0x81 : 0x02);
          pipe.EndpointDescriptor.bmAttributes = device->kind == clSimKind::Hub ? 3 : 2;
          pipe.EndpointDescriptor.wMaxPacketSize = device->kind == clSimKind::Hub ? 1 : 512;
          const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&pipe);
          reply.insert(reply.end(), bytes, bytes + sizeof(pipe));
        }
      }
    }
    *returned = std::min<DWORD>(outSize, static_cast<DWORD>(reply.size()));
    memcpy(out, reply.data(), *returned);
    return TRUE;
  }

  BOOL Descriptor(const void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned) const {
    clSimNode* device = Connected(in, inSize, sizeof(USB_DESCRIPTOR_REQUEST));
    if (!device) return FALSE;
    if (!out || outSize < sizeof(USB_DESCRIPTOR_REQUEST)) return Fail(ERROR_INSUFFICIENT_BUFFER);
    USB_DESCRIPTOR_REQUEST request;
    memcpy(&request, in, sizeof(request));
    if (device->usb.address == 0) return Fail(ERROR_GEN_FAILURE);  // not addressed yet
    // The stack sends a standard GET_DESCRIPTOR whatever the request type says.
    const UCHAR type = static_cast<UCHAR>(request.SetupPacket.wValue >> 8);
    const UCHAR index = static_cast<UCHAR>(request.SetupPacket.wValue & 0xFF);
    std::vector<uint8_t> data;
    if (type == USB_DEVICE_DESCRIPTOR_TYPE) {
      const USB_DEVICE_DESCRIPTOR d = DeviceDescriptor(device);
      data.assign(reinterpret_cast<const uint8_t*>(&d), reinterpret_cast<const uint8_t*>(&d) + sizeof(d));
    } else if (type == USB_STRING_DESCRIPTOR_TYPE && index == 0) {
      data = {4, USB_STRING_DESCRIPTOR_TYPE, 0x09, 0x04};  // the languages: US English
    } else if (type == USB_STRING_DESCRIPTOR_TYPE && device->usb.rawStrings.count(index)) {
      data = device->usb.rawStrings.at(index);
    } else if (type == USB_STRING_DESCRIPTOR_TYPE && device->usb.strings.count(index) &&
               request.SetupPacket.wIndex == 0x0409) {
      const std::wstring text = Wide(device->usb.strings.at(index));
      data = {static_cast<uint8_t>(2 + 2 * text.size()), USB_STRING_DESCRIPTOR_TYPE};
      for (wchar_t c : text) {
        data.push_back(static_cast<uint8_t>(c & 0xFF));
        data.push_back(static_cast<uint8_t>(c >> 8));
      }
    } else {
      return Fail(ERROR_GEN_FAILURE);  // the device stalls the request
    }
    const size_t length =
        std::min<size_t>({data.size(), request.SetupPacket.wLength, outSize - sizeof(USB_DESCRIPTOR_REQUEST)});
    memcpy(out, &request, sizeof(request));
    memcpy(static_cast<uint8_t*>(out) + sizeof(request), data.data(), length);
    *returned = static_cast<DWORD>(sizeof(request) + length);
    return TRUE;
  }
};

const clSimInterface* InterfaceOf(const clSimNode* node, const GUID& guid) {
  for (const clSimInterface& i : node->interfaces) {
    if (IsEqualGUID(i.guid, guid)) return &i;
  }
  return nullptr;
}

const clSimNode* ControllerAbove(const clSimNode* node) {
  while (node && node->kind != clSimKind::Controller) node = node->parent;
  return node;
}

}  // namespace

std::string clSimMachine::RootHubName(const clSimNode* rootHub) {
  const clSimInterface* hub = InterfaceOf(rootHub, kSimGuidHub);
  if (!hub) return std::string();
  // The instance id as Windows keeps it, with the class GUID of the interface path.
  std::string name = rootHub->instanceId;
  std::replace(name.begin(), name.end(), '\\', '#');
  return name + hub->path.substr(hub->path.rfind('#'));
}

void clSimMachine::SetUpUsb(clSimNode* node, USHORT vendorId, USHORT productId) {
  clSimUsb& usb = node->usb;
  if (node->kind == clSimKind::Controller) {
    node->driverDescription = node->description;
    auto controller = std::make_unique<clSimHostController>(*this);
    controller->node = node;
    controller->names = {node->interfaces[0].path.substr(4)};
    node->endpoint = controller.get();
    endpoints_.push_back(std::move(controller));
    SetHcdNumber(node, controllers_ - 1);
    return;
  }
  if (node->kind == clSimKind::Hub) {
    auto hub = std::make_unique<clSimHub>(*this);
    hub->node = node;
    hub->names = {InterfaceOf(node, kSimGuidHub)->path.substr(4)};
    node->endpoint = hub.get();
    endpoints_.push_back(std::move(hub));
    if (node->parent->kind == clSimKind::Controller) return;  // a root hub sits on no port
  }
  // On the first free port of the parent hub, with the next address of its bus.
  clSimNode* parentHub = node->parent;
  ULONG port = 1;
  while (std::any_of(parentHub->children.begin(), parentHub->children.end(),
                     [&](const clSimNode* c) { return c != node && c->usb.port == port; })) {
    ++port;
  }
  usb.port = port;
  parentHub->usb.ports = std::max<UCHAR>(parentHub->usb.ports, static_cast<UCHAR>(port));
  clSimNode* controller = const_cast<clSimNode*>(ControllerAbove(node));
  usb.address = controller ? ++controller->usb.lastAddress : 1;
  usb.vendorId = vendorId;
  usb.productId = productId;
  const size_t cut = node->instanceId.rfind('\\');
  usb.strings = {{1, "Kelvora Test"}, {2, node->description}, {3, node->instanceId.substr(cut + 1)}};
  if (node->kind == clSimKind::Hub) usb.iManufacturer = usb.iProduct = usb.iSerialNumber = 0;  // a hub has none
}

void clSimMachine::SetHcdNumber(clSimNode* controller, int number) {
  controller->usb.hcdNumber = number;
  std::vector<std::string>& names = controller->endpoint->names;
  names.resize(1);
  if (number >= 0) names.push_back("HCD" + std::to_string(number));
}

clSimNode* clSimMachine::AddUsbInterface(clSimNode* device, int number, const std::string& description) {
  ++usbInterfaces_;
  char id[128];
  snprintf(id, sizeof(id), "USB\\VID_%04X&PID_%04X&MI_%02d\\7&2B3C4D%02X&0&%04d", device->usb.vendorId,
           device->usb.productId, number, usbInterfaces_, number);
  clSimNode* node = AddNode(device, clSimKind::Other, id, description);
  snprintf(id, sizeof(id), "{36FC9E60-C465-11CF-8056-444553540000}\\%04d", 300 + usbInterfaces_);
  node->driverKey = id;
  return node;
}

clSimHid* clSimMachine::AddHid(clSimNode* parent, USHORT vendorId, USHORT productId) {
  ++hids_;
  char id[128];
  snprintf(id, sizeof(id), "HID\\VID_%04X&PID_%04X\\8&1A2B3C%02X&0&0000", vendorId, productId, hids_);
  clSimNode* node = AddNode(parent, clSimKind::Other, id, "HID-compliant device");
  snprintf(id, sizeof(id), "{745A17A0-74D3-11D0-B6FE-00A0C90F57DA}\\%04d", hids_);
  node->driverKey = id;
  AddInterface(node, kSimGuidHid);
  auto hid = std::make_unique<clSimHid>(*this);
  hid->node = node;
  hid->names = {node->interfaces[0].path.substr(4)};
  hid->vendorId = vendorId;
  hid->productId = productId;
  node->endpoint = hid.get();
  endpoints_.push_back(std::move(hid));
  return static_cast<clSimHid*>(node->endpoint);
}
