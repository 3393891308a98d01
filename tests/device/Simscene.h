// A simulated PC that most device tests start from: a USB host controller with two USB
// devices, each carrying a USB disk (A and B, A with drive G:), and an internal disk on
// a SCSI miniport, an ATA drive, with drive C:.
#pragma once

#include <cctype>
#include <string>

#include "tests/simmachine/Clsimmachine.h"

struct SimScene {
  explicit SimScene(clSimMachine::System system = clSimMachine::System::WindowsXp) : machine(system) {
    hub = machine.AddHostController("Intel(R) 82801DB/DBM USB 2.0 Enhanced Host Controller");
    usbA = machine.AddUsbDevice(hub, 0x152D, 0x2339, "A0001");
    diskA = machine.AddDisk(usbA);
    volumeA = machine.AddVolume(diskA, 63, 4000000, 0x0C, 'G');
    usbB = machine.AddUsbDevice(hub, 0x152D, 0x2339, "B0002");
    diskB = machine.AddDisk(usbB);
    clSimDiskProfile internalProfile;
    internalProfile.vendor = "ATA     ";
    internalProfile.product = "ST3250823AS     ";
    internalProfile.revision = "3.03";
    internalProfile.busType = 1;  // SCSI
    internalProfile.ata = true;
    internal = machine.AddDisk(nullptr, internalProfile);
    volumeC = machine.AddVolume(internal, 63, 8000000, 0x07, 'C');
  }

  // The device path the model keeps for a node's first interface: upper case, no prefix.
  static std::string DevicePath(const clSimNode* node, size_t interfaceIndex = 0) {
    std::string path = node->interfaces[interfaceIndex].path.substr(4);
    for (char& c : path) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return path;
  }
  static std::string DevicePath(const clSimEndpoint* device) { return DevicePath(device->node); }

  clSimMachine machine;
  clSimNode* hub;
  clSimNode* usbA;
  clSimNode* usbB;
  clSimDisk* diskA;
  clSimDisk* diskB;
  clSimDisk* internal;
  clSimVolume* volumeA;
  clSimVolume* volumeC;
};
