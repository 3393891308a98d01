// A simulated PC for the USB tree and HID tests: a USB 2.0 host controller (HCD0) whose
// root port 2 holds an external hub, with a composite product device on the hub's port 3
// (interface 0 a USB disk, interface 1 a HID), and a second device with a HID of its
// own on root port 4. The configuration manager is bound for the scene's life.
#pragma once

#include <cctype>
#include <string>

#include "device/Cfgmgrfun.h"
#include "tests/simmachine/Clsimmachine.h"

struct UsbScene {
  explicit UsbScene(clSimMachine::System system = clSimMachine::System::WindowsXp) : machine(system) {
    root = machine.AddHostController("Intel(R) 82801DB/DBM USB2 Enhanced Host Controller - 24CD");
    controller = root->parent;
    hub = machine.AddHub(root, "Generic USB Hub");
    hub->usb.port = 2;
    device = machine.AddUsbDevice(hub, 0x152D, 0x2339, "DB9876543210");
    device->usb.port = 3;
    device->usb.strings = {{1, "JMicron"}, {2, "USB to ATA/ATAPI Bridge"}, {3, "DB9876543210"}};
    storage = machine.AddUsbInterface(device, 0, "USB Mass Storage Device");
    disk = machine.AddDisk(storage);
    hidInterface = machine.AddUsbInterface(device, 1, "USB Human Interface Device");
    hid = machine.AddHid(hidInterface, 0x152D, 0x2339);
    other = machine.AddUsbDevice(root, 0x046D, 0xC016, "M0001");
    other->usb.port = 4;
    mouse = machine.AddHid(other, 0x046D, 0xC016);
    CfgMgrLoad();
  }
  ~UsbScene() { CfgMgrFree(); }

  // The device path the model keeps for an interface of a node: upper case, no prefix.
  static std::string PathOf(const clSimNode* node, const GUID& guid) {
    for (const clSimInterface& i : node->interfaces) {
      if (!IsEqualGUID(i.guid, guid)) continue;
      std::string path = i.path.substr(4);
      for (char& c : path) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
      return path;
    }
    return std::string();
  }

  clSimMachine machine;
  clSimNode* root;  // root hub of HCD0
  clSimNode* controller;
  clSimNode* hub;      // on root port 2
  clSimNode* device;   // on the hub's port 3
  clSimNode* storage;  // its interface 0
  clSimDisk* disk;
  clSimNode* hidInterface;  // its interface 1
  clSimHid* hid;
  clSimNode* other;  // on root port 4
  clSimHid* mouse;
};
