// A USB host controller (kind 4) with its root hub, which it owns. The controller is
// found under a legacy name "HCDn" (then its number is n + 1 and its path that name) or
// through its device interface (then its path is the interface path).
//
// A controller marked removed takes its root hub and everything below it along.
#pragma once

#include <cstdint>

#include "device/Cldevice.h"

class clUsbHub;

class clUsbHci : public clDevice {
 public:
  clUsbHci() { SetKind(kKindUsbHci); }
  // Deletes the root hub with everything below it.
  ~clUsbHci() override;

  // Removal also marks the root hub and everything below it removed.
  void SetRemoved(uint8_t removed) override;
  // Polls the root hub.
  void Poll() override;
  // This controller, or the device that answers in its root hub's subtree.
  clDevice* FindByName(const char* name) override;
  clDevice* FindByDevNode(DWORD devNode) override;

  // Creates the root hub object; false here.
  virtual bool CreateRootHub() { return false; }
  // The USB version of the controller's root hub; 0 here.
  virtual uint16_t GetUsbVersion() { return 0; }

  clUsbHub* RootHub() const { return rootHub_; }
  // Deletes the root hub with everything below it and forgets it.
  void DeleteRootHub();

 protected:
  // Takes ownership of the root hub (a held one is deleted first).
  void SetRootHub(clUsbHub* hub);

 private:
  clUsbHub* rootHub_ = nullptr;
};
