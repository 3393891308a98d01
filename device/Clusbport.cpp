/*
 * Keeps the devices attached to one hub port and reads USB descriptors through that port.
 * Attaching a device retires what was there before and then signals the change upwards, from the
 * port through its hub and controller to the controller list. The free functions at the end build
 * a setup packet, send it through the port's GetDescriptor and check the reply before using its
 * length. The base GetDescriptor fails, so they give results only for a port class that supplies
 * its own.
 */
#include "device/Clusbport.h"

#include <cstring>

#include "common/Memutil.h"
#include "device/Clusbhci.h"
#include "device/Clusbhub.h"

namespace {

const uint16_t kLanguageUsEnglish = 0x0409;

}  // namespace

bool clUsbPort::GetDescriptor(const UsbSetupPacket* setup, void* buffer, uint32_t* length) {
  if (length) *length = 0;
  return false;
}

clUsbHub* clUsbPort::GetHub() const { return dynamic_cast<clUsbHub*>(Owner()); }

clDevice* clUsbPort::GetAttached() const {
  for (clDevice* d = First(); d; d = d->Next()) {
    if (!d->IsRemoved()) return d;
  }
  return nullptr;
}

void clUsbPort::LinkTo(clDeviceList* other) {
  for (clDevice* d = First(); d; d = d->Next()) {
    if (auto* hub = dynamic_cast<clUsbHub*>(d)) {
      hub->LinkTree(other);
    } else {
      LinkDeviceToList(d, other);
    }
  }
}

void clUsbPort::MarkItemsRemoved() {
  for (clDevice* d = First(); d; d = d->Next()) {
    if (auto* hub = dynamic_cast<clUsbHub*>(d)) {
      hub->MarkSubtreeRemoved();
    } else {
      d->SetRemoved(1);
    }
  }
}

void clUsbPort::AttachDevice(clDevice* device) {
  if (!device) return;
  // The old devices are marked before the new one is appended; the other way round the new one
  // would be marked removed with them.
  MarkItemsRemoved();
  Append(device);
  device->SetOwner(this);
  device->SetRemoved(0);
  MarkChanged();
}

void clUsbPort::MarkChanged() {
  SetChanged(true);
  clUsbHub* hub = GetHub();
  clUsbHci* controller = hub ? hub->GetHostController() : nullptr;
  // When the chain has no controller, or the controller is in no list, just the port's own flag is
  // set.
  if (auto* list = controller ? dynamic_cast<clDeviceList*>(controller->Owner()) : nullptr) list->SetChanged(true);
}

bool GetStringDescriptor(clUsbPort* port, uint8_t index, uint16_t language,
                         uint8_t (&descriptor)[kStringDescriptorSize]) {
  memset(descriptor, 0, sizeof(descriptor));
  if (!port || index == 0) return false;
  const UsbSetupPacket setup = MakeStringDescriptorRequest(index, language, sizeof(descriptor));
  uint32_t length = 0;
  if (!port->GetDescriptor(&setup, descriptor, &length)) return false;
  // A short, odd or overlong bLength would make the text reach outside the answer.
  const uint8_t bLength = descriptor[0];
  return descriptor[1] == kStringDescriptorType && bLength >= 2 && bLength <= length && bLength % 2 == 0;
}

char* GetUsbString(clUsbPort* port, uint8_t index) {
  uint8_t descriptor[kStringDescriptorSize];
  if (!GetStringDescriptor(port, index, kLanguageUsEnglish, descriptor)) return nullptr;
  // The two header bytes are taken off and two bytes make one character: a bLength of 10 gives 4
  // characters. The check in GetStringDescriptor guarantees at least 2, so the subtraction cannot
  // go below zero.
  const size_t count = (descriptor[0] - 2) / 2;
  auto* text = static_cast<char*>(MemAllocZero(count + 1));
  if (!text) return nullptr;
  // The high byte is dropped, so a unit of 0x20AC becomes the byte 0xAC. The terminator is the
  // extra zeroed byte of the allocation.
  for (size_t i = 0; i < count; ++i) text[i] = static_cast<char>(descriptor[2 + 2 * i]);
  return text;
}

uint8_t* GetHubDescriptor(clUsbPort* port) {
  if (!port) return nullptr;
  uint8_t descriptor[kHubDescriptorSize] = {};
  const UsbSetupPacket setup = MakeHubDescriptorRequest(sizeof(descriptor));
  uint32_t length = 0;
  // The answer is checked on the stack, so a refused one allocates nothing. A shorter descriptor
  // is accepted when its own length agrees, and the caller still gets the full fixed-size block,
  // which it must free.
  if (!port->GetDescriptor(&setup, descriptor, &length) || descriptor[1] != kHubDescriptorType ||
      descriptor[0] != length) {
    return nullptr;
  }
  auto* copy = static_cast<uint8_t*>(MemAllocZero(kHubDescriptorSize));
  if (copy) memcpy(copy, descriptor, kHubDescriptorSize);
  return copy;
}
