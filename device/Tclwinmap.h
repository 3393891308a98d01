// The device map: keeps the device model current and tells its owner what arrived and
// what left. A map owns a device tree and the device-change window (TclWinMessage); each
// descendant adds one device list (TclWinUsbMap the USB controllers with their hubs and
// devices, TclWinUsbHidMap the HIDs, TclWinDiskMap the disks, TclWinDiskDriveMap the
// drive letters), in that order, which is the order of linking and of synchronisation.
//
// Device-change messages update the lists at once where Windows says what happened, and
// by a full refresh one second after the last message; idle ticks poll the present
// devices. The owner's 100 ms timer calls Sync, which links the lists pairwise, reports
// every new device once (OnDeviceArrived; again after it was linked to its parent) and
// every vanished one once (OnDeviceRemoved) and only then deletes it. Nothing is deleted
// elsewhere, and before a device is deleted every device of the tree that hangs on it
// (or on anything below it) is detached, so no object keeps a pointer to a deleted one.
//
// The window's callbacks are hooked and the notifications registered before the first
// refresh, so a device that arrives while the map opens is not missed. A sync in which
// no list changed costs no more than flag tests. GUI thread only; the handlers may
// process messages, and only the device handed over may be deleted, by the map.
#pragma once

#include <windows.h>

#include <cstdint>

#include "device/Tclwinmessage.h"
#include "ui/Closure.h"
#include "ui/Component.h"

class clDevice;
class clDeviceList;
class clDeviceTree;
class clDisk;
class clDrive;
class clDriveList;
class clUsbPort;

using TMapDeviceEvent = Closure<void(TObject* sender, clDevice* device)>;

class TclWinMap : public TObject {
 public:
  // Binds the configuration manager.
  TclWinMap();
  // Clears the closures, deletes the tree, closes the window, releases the
  // configuration manager.
  ~TclWinMap() override;
  TclWinMap(const TclWinMap&) = delete;
  TclWinMap& operator=(const TclWinMap&) = delete;

  // Device events of the window (kind 3 interface name, kind 4 device node; the volume
  // kinds 1 and 2 are for the drive map).
  virtual void DeviceArrival(DWORD_PTR value, int kind);
  virtual void DeviceRemoveComplete(DWORD_PTR value, int kind);
  virtual void DeviceQueryRemove(DWORD_PTR value, int kind);
  // Creates the device lists in the tree; true on success.
  virtual bool CreateLists();
  // Registers the device-interface notifications of the lists on the window.
  virtual void RegisterNotifications() {}
  // Reports a removal; true when a handler took it.
  virtual bool DoDeviceRemoved(clDevice* device);
  // Reports an arrival; true when the device counts as announced.
  virtual bool DoDeviceArrived(clDevice* device);
  // Handles one device of a changed list.
  virtual void SyncDevice(clDeviceList* list, clDevice* device);
  // Asks Windows to remove the USB device behind the device; true on success (the
  // removal itself shows in the events that follow).
  virtual bool SafeRemove(clDevice* device);

  // Tree, window, lists, window callbacks and notifications, first refresh and sync.
  // False when the tree, the window object or a list cannot be made.
  bool Open();
  // Links all lists, then handles every changed list in order.
  void Sync();

  clDeviceTree* Tree() const { return tree_; }
  TclWinMessage* Window() const { return window_; }

  // Called with every message of the window, after the map's own handling.
  TMessageEvent OnMessage;
  TMapDeviceEvent OnDeviceArrived;
  // Called right before the map deletes the device.
  TMapDeviceEvent OnDeviceRemoved;

 protected:
  // A changed list: its flag is cleared, then SyncDevice for each device (the next one
  // taken before each call).
  void SyncList(clDeviceList* list);
  // Reports, for a device about to be deleted, every device nested below it (deepest
  // first); false at the first report no handler took.
  bool ReportNested(clDevice* device);
  // Marks the device and everything nested below it removed and detaches every device of
  // the tree from them, removed ones included; a list whose device let go is marked
  // changed, so that the device is reported in this synchronisation or the next.
  void ReleaseLinks(clDevice* device);
  // ReleaseLinks, then the list's Delete.
  void DeleteDevice(clDeviceList* list, clDevice* device);
  void HookWindow();
  void FreeTree();
  void FreeWindow();

 private:
  void OnWindowMessage(TObject* sender, TMessageRecord& message);
  void OnWindowIdle(TObject* sender);
  void OnWindowChanged(TObject* sender);
  void OnWindowDeviceEvent(TObject* sender, DWORD_PTR value, int kind, int event);

  clDeviceTree* tree_ = nullptr;
  TclWinMessage* window_ = nullptr;
};

// Look-ups on a map's tree; each gives null for a null tree.
// The list of that kind.
clDeviceList* FindMapNode(clDeviceTree* tree, uint16_t kind);
// The first device of the list of that kind, removed or not.
clDevice* FirstMapDevice(clDeviceTree* tree, uint16_t kind);
// The drive list.
clDriveList* DriveMapNode(clDeviceTree* tree);
// The present drive of the letter.
clDrive* FindDriveByLetter(clDeviceTree* tree, char letter);
// The drive of the Windows folder.
clDrive* SystemDriveOfMap(clDeviceTree* tree);
// The disk of the system drive, or null (also when the drive's disk is not known).
clDisk* SystemDiskOfMap(clDeviceTree* tree);
