/*
 * Turns window callbacks into changes of the device tree, and changes of the tree into reports to
 * the owner. The callbacks only touch the tree; reporting and deleting are left to Sync, which
 * links the lists and passes each device of a changed list to SyncDevice. The changed flag of a
 * list is the work queue: a device whose report nobody took sets it again, so the next Sync
 * retries. Open must have made the tree before device events can be handled.
 */
#include "device/Tclwinmap.h"

#include <new>
#include <vector>

#include "device/Cfgmgrfun.h"
#include "device/Cldevice.h"
#include "device/Cldevicelist.h"
#include "device/Cldevicetree.h"
#include "device/Cldrive.h"
#include "device/Cldrivelist.h"
#include "device/Clusbhci.h"
#include "device/Clusbhub.h"
#include "device/Clusbport.h"
#include "device/Devicefun.h"

namespace {

// Calls f with every device nested below the device (a controller's root hub, a hub's
// port items, recursively), the deepest first; not with the device itself.
template <class F>
void ForEachNested(clDevice* device, F&& f) {
  if (auto* controller = dynamic_cast<clUsbHci*>(device)) {
    if (clUsbHub* root = controller->RootHub()) {
      ForEachNested(root, f);
      // Reported after the recursion, so that whatever hangs below the root hub comes first.
      f(root);
    }
    return;
  }
  auto* hub = dynamic_cast<clUsbHub*>(device);
  if (!hub) return;
  for (clUsbPort* port = hub->FirstPort(); port; port = clUsbHub::NextPort(port)) {
    // The next device is read after f has run, so f must neither delete nor unlink the device it
    // gets; the callers here only report or collect.
    for (clDevice* d = port->First(); d; d = d->Next()) {
      ForEachNested(d, f);
      f(d);
    }
  }
}

// The value is the address of the name inside the broadcast record, so it is good only while that
// message is being handled.
const char* InterfaceName(DWORD_PTR value) { return StripDevicePrefix(reinterpret_cast<const char*>(value)); }

}  // namespace

TclWinMap::TclWinMap() { CfgMgrLoad(); }

TclWinMap::~TclWinMap() {
  // The owner's closures go first, so that nothing in the teardown below can call back into it.
  OnMessage = nullptr;
  OnDeviceArrived = nullptr;
  OnDeviceRemoved = nullptr;
  // The tree goes before the window; a window callback that still comes afterwards finds tree_
  // null and leaves the tree alone.
  FreeTree();
  FreeWindow();
  CfgMgrFree();
}

void TclWinMap::FreeTree() {
  delete tree_;
  tree_ = nullptr;
}

void TclWinMap::FreeWindow() {
  if (!window_) return;
  window_->Close();
  delete window_;
  window_ = nullptr;
}

bool TclWinMap::Open() {
  if (!tree_) tree_ = new (std::nothrow) clDeviceTree();
  if (!tree_) return false;
  if (!window_) window_ = new (std::nothrow) TclWinMessage();
  if (!window_) return false;
  if (!CreateLists()) return false;
  // Callbacks and notifications first: a device that arrives during the first refresh
  // is then seen by the enumeration or by its broadcast, never by neither.
  HookWindow();
  RegisterNotifications();
  tree_->RefreshAll();
  Sync();
  return true;
}

void TclWinMap::HookWindow() {
  window_->Open();  // without a window the map follows only its refreshes
  window_->OnMessage = TMessageEvent(this, &TclWinMap::OnWindowMessage);
  window_->OnTick = TNotifyEvent(this, &TclWinMap::OnWindowIdle);
  window_->OnChanged = TNotifyEvent(this, &TclWinMap::OnWindowChanged);
  window_->OnDeviceEvent = TDeviceEvent(this, &TclWinMap::OnWindowDeviceEvent);
}

bool TclWinMap::CreateLists() { return tree_ != nullptr; }

void TclWinMap::OnWindowChanged(TObject*) {
  if (tree_) tree_->RefreshAll();
}

void TclWinMap::OnWindowIdle(TObject*) {
  if (tree_) tree_->PollAll();
}

void TclWinMap::OnWindowDeviceEvent(TObject*, DWORD_PTR value, int kind, int event) {
  if (!tree_) return;
  switch (event) {
    case kDeviceArrival:
      DeviceArrival(value, kind);
      break;
    case kDeviceRemoveComplete:
      DeviceRemoveComplete(value, kind);
      break;
    case kDeviceQueryRemove:
      DeviceQueryRemove(value, kind);
      break;
    default:
      break;
  }
}

void TclWinMap::OnWindowMessage(TObject*, TMessageRecord& message) {
  if (tree_ && IsPowerSuspendMsg(message.Msg, message.WParam)) tree_->MarkAllRemoved();
  if (tree_ && IsPowerResumeMsg(message.Msg, message.WParam)) tree_->EnumerateAll();
  OnMessage(this, message);
}

// The tree is used unchecked in the three device events, because OnWindowDeviceEvent has tested it
// before calling them. An arrival is not looked up by its name or node; the whole tree is
// enumerated instead.
void TclWinMap::DeviceArrival(DWORD_PTR, int kind) {
  if (kind == kEventInterface || kind == kEventDevNode) tree_->EnumerateAll();
}

void TclWinMap::DeviceRemoveComplete(DWORD_PTR value, int kind) {
  if (kind == kEventInterface) tree_->InterfaceRemoved(InterfaceName(value));
  if (kind == kEventDevNode) tree_->DevNodeRemoved(static_cast<DWORD>(value));
}

void TclWinMap::DeviceQueryRemove(DWORD_PTR value, int kind) {
  if (kind == kEventInterface) tree_->QueryRemoveByName(InterfaceName(value));
  if (kind == kEventDevNode) tree_->QueryRemoveByDevNode(static_cast<DWORD>(value));
}

void TclWinMap::Sync() {
  if (!tree_) return;
  tree_->LinkAll();
  for (clDeviceList* list = tree_->First(); list; list = clDeviceTree::NextList(list)) SyncList(list);
}

void TclWinMap::SyncList(clDeviceList* list) {
  if (!list->IsChanged()) return;
  // Cleared before the walk, not after it, so that a flag set by SyncDevice or by a handler
  // survives until the next Sync.
  list->SetChanged(false);
  clDevice* next;
  for (clDevice* device = list->First(); device; device = next) {
    next = device->Next();
    SyncDevice(list, device);
  }
}

void TclWinMap::SyncDevice(clDeviceList* list, clDevice* device) {
  if (device->IsRemoved()) {
    // Nested devices are reported before the device itself, and it is deleted only when every
    // report was taken. With no OnDeviceRemoved handler it stays in the list, flagged as removed.
    if (ReportNested(device) && DoDeviceRemoved(device)) {
      DeleteDevice(list, device);
    } else {
      list->SetChanged(true);
    }
  } else if (!DoDeviceArrived(device)) {
    list->SetChanged(true);
  }
}

bool TclWinMap::DoDeviceRemoved(clDevice* device) {
  if (!OnDeviceRemoved.Assigned()) return false;
  OnDeviceRemoved(this, device);
  return true;
}

bool TclWinMap::DoDeviceArrived(clDevice* device) {
  if (!device || device->IsRemoved()) return false;
  // A list can be changed because of one device only; the others in it are already announced and
  // pass here without a second report.
  if (device->IsAnnounced()) return true;
  if (!OnDeviceArrived.Assigned()) return false;
  // Set before the call, because the handler may process messages and a nested Sync would
  // otherwise report the device again.
  device->SetAnnounced(true);
  OnDeviceArrived(this, device);
  // Read back from the device: a handler that clears the flag has the device offered again in the
  // next Sync.
  return device->IsAnnounced();
}

bool TclWinMap::ReportNested(clDevice* device) {
  bool taken = true;
  ForEachNested(device, [&](clDevice* d) { taken = taken && DoDeviceRemoved(d); });
  return taken;
}

void TclWinMap::ReleaseLinks(clDevice* device) {
  if (!device) return;
  std::vector<clDevice*> gone;
  // Collected first and flagged afterwards, so that all devices about to go are marked before the
  // first link is cut.
  ForEachNested(device, [&](clDevice* d) { gone.push_back(d); });
  gone.push_back(device);
  for (clDevice* d : gone) d->SetRemoved(1);
  if (!tree_) return;
  for (clDeviceList* list = tree_->First(); list; list = clDeviceTree::NextList(list)) {
    for (clDevice* child = list->First(); child; child = child->Next()) {
      for (clDevice* parent : gone) {
        // Tried against each device that goes, since a child may hang on a nested device and not
        // on the one being deleted.
        if (child != parent && child->DetachFromParent(parent)) list->SetChanged(true);
      }
    }
  }
}

void TclWinMap::DeleteDevice(clDeviceList* list, clDevice* device) {
  // Must come before Delete, while the nested devices can still be reached through the device.
  ReleaseLinks(device);
  list->Delete(device);
}

bool TclWinMap::SafeRemove(clDevice*) { return false; }

clDeviceList* FindMapNode(clDeviceTree* tree, uint16_t kind) { return tree ? tree->FindList(kind) : nullptr; }

clDevice* FirstMapDevice(clDeviceTree* tree, uint16_t kind) {
  clDeviceList* list = FindMapNode(tree, kind);
  return list ? list->First() : nullptr;
}

// The cast relies on the list of kind kKindDrive being a clDriveList.
clDriveList* DriveMapNode(clDeviceTree* tree) { return static_cast<clDriveList*>(FindMapNode(tree, kKindDrive)); }

clDrive* FindDriveByLetter(clDeviceTree* tree, char letter) {
  clDriveList* drives = DriveMapNode(tree);
  return drives ? drives->FindByLetter(letter) : nullptr;
}

clDrive* SystemDriveOfMap(clDeviceTree* tree) {
  clDriveList* drives = DriveMapNode(tree);
  return drives ? drives->SystemDrive() : nullptr;
}

clDisk* SystemDiskOfMap(clDeviceTree* tree) {
  clDrive* drive = SystemDriveOfMap(tree);
  return drive ? drive->GetDisk() : nullptr;
}
