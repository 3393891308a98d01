// Opening devices by name, the presence test, and the positioned transfers of the NT
// family. A disk or volume that the program may not open itself is reached through the
// maker's proxy driver ORVUURPX: its attach request binds a handle of the driver to the
// named device, and from then on (ProxyDriverInUse) every storage open goes that way.
#pragma once

#include <windows.h>

#include <cstdint>

// Set once a device could only be opened through the proxy driver; never cleared.
extern uint8_t ProxyDriverInUse;

// Opens "\\.\name" for reading and writing, else for reading only; the handle or
// INVALID_HANDLE_VALUE (also for a null name). The caller closes it with CloseDevice.
HANDLE OpenDevice(const char* name);
void CloseDevice(HANDLE handle);
// Opens "\\.\name" for reading and writing, shared for both, for overlapped I/O (HID
// devices); the handle or INVALID_HANDLE_VALUE.
HANDLE OpenDeviceOverlapped(const char* name);
// True when the device opens, or exists but refuses this user or is busy; false only
// when the open says the device is not there.
bool IsDevicePresent(const char* name);
// True for the open errors that mean the named device does not exist (any more).
bool IsDeviceGoneError(DWORD error);
// The text from its fifth character on when it begins with "\\?\" or "\\.\" and has at
// least 5 characters; the text itself otherwise (a pointer into the same text).
const char* StripDevicePrefix(const char* text);

// A handle of the proxy driver, or INVALID_HANDLE_VALUE.
HANDLE OpenProxyDriver();
// "\DosDevices\" followed by the name upper-cased, as UTF-16 in the shared scratch
// buffer; null for a null or empty name.
const wchar_t* MakeDosDevicesName(const char* name);
// Binds a proxy handle to the device of the UTF-16 name; the handle, or
// INVALID_HANDLE_VALUE (no handle stays open then).
HANDLE AttachProxyDevice(const wchar_t* name);
HANDLE OpenThroughProxy(const char* name);
// The open of NT disks and drives: through the proxy while it is in use, else a plain
// open, else the proxy (which sets ProxyDriverInUse when it works).
HANDLE OpenStorageDevice(const char* name);

// Reads or writes count bytes at a byte offset on a handle opened without
// FILE_FLAG_OVERLAPPED; true only when every byte was moved.
bool ReadAtOffset(HANDLE handle, uint64_t offset, void* buffer, uint32_t count);
bool WriteAtOffset(HANDLE handle, uint64_t offset, const void* buffer, uint32_t count);

// The most sectors one read, write or verify request may cover: its byte length is a
// 32-bit value.
const uint32_t kMaxTransferSectors = 0xFFFFFFFFu / 512;

// The retry rule of the NT disks and drives: the transfer runs on the device's handle
// (opened on demand; a transfer on a handle that did not open simply fails), and when it
// fails once more on a freshly opened handle, whose result is the result. The handle
// stays open afterwards. Device gives GetHandle and CloseHandles.
template <class Device, class Transfer>
bool TransferWithRetry(Device& device, Transfer transfer) {
  if (transfer(device.GetHandle())) return true;
  device.CloseHandles();
  return transfer(device.GetHandle());
}

// Reads (writes) count 512-byte sectors from sector first at their byte offset on the
// device's handle, with the retry rule above. A count above kMaxTransferSectors is
// refused without a request.
template <class Device>
bool ReadSectorsWithRetry(Device& device, uint64_t first, void* buffer, uint32_t count) {
  if (count > kMaxTransferSectors) return false;
  return TransferWithRetry(device, [&](HANDLE h) { return ReadAtOffset(h, first * 512, buffer, count * 512); });
}
template <class Device>
bool WriteSectorsWithRetry(Device& device, uint64_t first, const void* buffer, uint32_t count) {
  if (count > kMaxTransferSectors) return false;
  return TransferWithRetry(device, [&](HANDLE h) { return WriteAtOffset(h, first * 512, buffer, count * 512); });
}
