// A USB hub (kind 5): a root hub, owned by its host controller, or a further hub on a
// port of another hub. Its list items are its downstream ports; each port owns the
// devices and hubs attached to it, so a hub owns its whole subtree.
//
// A hub that is removed is polled no more and its ports are not refreshed; marking a
// hub removed with MarkSubtreeRemoved marks everything below it too.
#pragma once

#include <cstdint>
#include <string>

#include "device/Cldevice.h"

class clDeviceList;
class clUsbHci;
class clUsbPort;

class clUsbHub : public clDevice {
 public:
  clUsbHub() { SetKind(kKindUsbHub); }

  // While not removed: polls every port, then closes the hub's handles.
  void Poll() override;
  // This hub, or the present device or hub that answers on one of its ports, searched
  // through the whole subtree.
  clDevice* FindByName(const char* name) override;
  clDevice* FindByDevNode(DWORD devNode) override;

  // A new port of the hub's class; none here.
  virtual clUsbPort* NewPort() { return nullptr; }
  // Nothing for a removed hub; else every port's RefreshConnection. True when a port's
  // changed flag is set afterwards.
  virtual bool RefreshPorts();
  // The hub's USB version (0x200, 0x110, 0x100); 0 here.
  virtual uint16_t GetUsbVersion() { return 0; }
  // The port the hub sits on (its owner), or null.
  virtual clUsbPort* GetParentPort();
  // The controller at the root of the hub's chain, or null.
  virtual clUsbHci* GetHostController();
  // Offers the hub, then the devices of every port and the hubs below them, as parents
  // to the other list.
  virtual void LinkTree(clDeviceList* other);
  // Asks Windows to remove the hub; false here.
  virtual bool Eject() { return false; }

  // The hub's place as "controller-port-port" (controller 1, its root port 2, that
  // hub's port 3: "1-2-3") in the shared scratch buffer, valid until the next use of
  // that buffer; null when the buffer cannot be had.
  const char* GetLocation();

  clUsbPort* FirstPort() const;
  static clUsbPort* NextPort(const clUsbPort* port);
  // Appends the port with the hub as its owner.
  void AddPort(clUsbPort* port);
  // Marks the hub and everything below it removed.
  void MarkSubtreeRemoved();
  // The hub's presence test, then for each port the present hub below (recursively) or
  // the present device's presence test. True when the subtree holds a removed device.
  bool CheckSubtree();

 protected:
  // Appends the hub's location to text; the base takes its parent port's hub's
  // location and adds "-" and the port number.
  virtual void AppendLocation(std::string& text);
};
