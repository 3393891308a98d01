/*
 * Spreads work on a hub over its whole subtree and finds the hub's place by climbing to the root.
 * Downwards, a hub goes through its ports, and a hub attached to one of them repeats the same step
 * for its own ports. Upwards, a hub's owner is a port and that port's owner is a hub, until a hub
 * is reached whose owner is not a port. Removed devices stay in a port's list, so the searches
 * take the present device, while linking and the presence check walk the full list.
 */
#include "device/Clusbhub.h"

#include <cstring>

#include "common/Memutil.h"
#include "device/Cldevicelist.h"
#include "device/Clusbport.h"

clUsbPort* clUsbHub::FirstPort() const { return static_cast<clUsbPort*>(First()); }

clUsbPort* clUsbHub::NextPort(const clUsbPort* port) { return static_cast<clUsbPort*>(port->Next()); }

void clUsbHub::AddPort(clUsbPort* port) {
  if (!port) return;
  Append(port);
  port->SetOwner(this);
}

void clUsbHub::Poll() {
  if (IsRemoved()) return;
  for (clUsbPort* port = FirstPort(); port; port = NextPort(port)) port->PollAll();
  // Closing comes last, so that handles of this hub opened while its ports were polled do not stay
  // open until the next poll.
  CloseHandles();
}

clDevice* clUsbHub::FindByName(const char* name) {
  if (clDevice* found = clDevice::FindByName(name)) return found;
  for (clUsbPort* port = FirstPort(); port; port = NextPort(port)) {
    if (clDevice* attached = port->GetAttached()) {
      if (clDevice* found = attached->FindByName(name)) return found;
    }
  }
  return nullptr;
}

clDevice* clUsbHub::FindByDevNode(DWORD devNode) {
  if (clDevice* found = clDevice::FindByDevNode(devNode)) return found;
  for (clUsbPort* port = FirstPort(); port; port = NextPort(port)) {
    if (clDevice* attached = port->GetAttached()) {
      if (clDevice* found = attached->FindByDevNode(devNode)) return found;
    }
  }
  return nullptr;
}

bool clUsbHub::RefreshPorts() {
  if (IsRemoved()) return false;
  bool changed = false;
  for (clUsbPort* port = FirstPort(); port; port = NextPort(port)) {
    port->RefreshConnection();
    // The flag counts, not the result of RefreshConnection, so a port still marked from earlier,
    // such as a new one, is reported too.
    if (port->IsChanged()) changed = true;
  }
  return changed;
}

clUsbPort* clUsbHub::GetParentPort() { return dynamic_cast<clUsbPort*>(Owner()); }

// Climbs one hub per call. Without a parent port the base gives null, so a controller is found
// only when the hub at the top overrides this.
clUsbHci* clUsbHub::GetHostController() {
  clUsbPort* port = GetParentPort();
  clUsbHub* hub = port ? port->GetHub() : nullptr;
  return hub ? hub->GetHostController() : nullptr;
}

void clUsbHub::LinkTree(clDeviceList* other) {
  LinkDeviceToList(this, other);
  for (clUsbPort* port = FirstPort(); port; port = NextPort(port)) port->LinkTo(other);
}

void clUsbHub::MarkSubtreeRemoved() {
  SetRemoved(1);
  for (clUsbPort* port = FirstPort(); port; port = NextPort(port)) port->MarkItemsRemoved();
}

bool clUsbHub::CheckSubtree() {
  CheckPresence();
  bool removed = IsRemoved();
  for (clUsbPort* port = FirstPort(); port; port = NextPort(port)) {
    // A removed device does not end the loop, because the devices after it still need their
    // presence test.
    for (clDevice* d = port->First(); d; d = d->Next()) {
      if (!d->IsRemoved()) {
        auto* hub = dynamic_cast<clUsbHub*>(d);
        if (!hub) {
          d->CheckPresence();
        } else if (hub->CheckSubtree()) {
          removed = true;
        }
      }
      // Devices found gone earlier count until the device map deletes them.
      if (d->IsRemoved()) removed = true;
    }
  }
  return removed;
}

void clUsbHub::AppendLocation(std::string& text) {
  clUsbPort* port = GetParentPort();
  clUsbHub* hub = port ? port->GetHub() : nullptr;
  if (!hub) return;
  // The parent writes first, so the numbers read from the root outwards: port 1 of the hub at
  // "2-4" gives "2-4-1".
  hub->AppendLocation(text);
  text += "-" + std::to_string(port->Number());
}

const char* clUsbHub::GetLocation() {
  std::string text;
  AppendLocation(text);
  auto* buffer = static_cast<char*>(GetScratchBuffer(text.size() + 1));
  if (buffer) memcpy(buffer, text.c_str(), text.size() + 1);
  return buffer;
}
