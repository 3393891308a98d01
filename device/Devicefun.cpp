/*
 * Opens devices by name, decides from open errors whether they exist, and moves data at byte
 * offsets. Plain opens go through OpenDeviceName, which adds the device prefix. Storage opens
 * start with a plain open and fall back to the proxy driver, where the name is converted to UTF-16
 * and bound to a proxy handle; the first success there sets ProxyDriverInUse, which redirects
 * later storage opens in the whole process.
 */
#include "device/Devicefun.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "common/Memutil.h"
#include "device/Cldeviceapi.h"

uint8_t ProxyDriverInUse = 0;

namespace {

const DWORD kProxyAttachRequest = 0x222040;  // device type 0x22, function 0x810, buffered, any access
const wchar_t kDosDevices[] = L"\\DosDevices\\";
const DWORD kErrorNoSuchDevice = 433;  // ERROR_NO_SUCH_DEVICE

// Opens "\\.\name" with CreateFileA; the invalid handle value for a null name or one
// too long for the path buffer.
HANDLE OpenDeviceName(const char* name, DWORD access, DWORD share, DWORD flags) {
  if (!name) return INVALID_HANDLE_VALUE;
  // A buffer of its own: the name may itself come from the shared scratch buffer.
  char path[1024];
  // snprintf returns the length the full path needs, without the terminator. With the 4 prefix
  // characters, a name of 1019 characters gives 1023 and fits; one of 1020 gives 1024 and is
  // refused.
  if (snprintf(path, sizeof(path), "\\\\.\\%s", name) >= static_cast<int>(sizeof(path))) {
    SetLastError(ERROR_INVALID_NAME);  // a cut name could name another device
    return INVALID_HANDLE_VALUE;
  }
  return DeviceApi.CreateFileA(path, access, share, nullptr, OPEN_EXISTING, flags, nullptr);
}

}  // namespace

HANDLE OpenDevice(const char* name) {
  HANDLE handle = OpenDeviceName(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, 0);
  // The second try asks for less, for devices that refuse writing. When both fail, GetLastError
  // tells about this second open, and IsDevicePresent judges by that error.
  if (handle == INVALID_HANDLE_VALUE) handle = OpenDeviceName(name, GENERIC_READ, FILE_SHARE_READ, 0);
  return handle;
}

HANDLE OpenDeviceOverlapped(const char* name) {
  return OpenDeviceName(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_FLAG_OVERLAPPED);
}

void CloseDevice(HANDLE handle) {
  if (handle != INVALID_HANDLE_VALUE) DeviceApi.CloseHandle(handle);
}

bool IsDeviceGoneError(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_INVALID_NAME:
    case kErrorNoSuchDevice:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEVICE_REMOVED:
      return true;
    default:
      return false;
  }
}

bool IsDevicePresent(const char* name) {
  if (!name) return false;
  HANDLE handle = OpenDevice(name);
  if (handle != INVALID_HANDLE_VALUE) {
    CloseDevice(handle);
    return true;
  }
  // Access denied, a sharing violation or a device that is not ready: it is there.
  return !IsDeviceGoneError(GetLastError());
}

const char* StripDevicePrefix(const char* text) {
  // The length test keeps a bare 4-character prefix as it is, so the result is never an empty
  // string cut from a prefix. "\\.\C:" gives "C:".
  if (!text || strlen(text) < 5) return text;
  if (text[0] == '\\' && text[1] == '\\' && (text[2] == '?' || text[2] == '.') && text[3] == '\\') return text + 4;
  return text;
}

HANDLE OpenProxyDriver() {
  return DeviceApi.CreateFileA("\\\\.\\ORVUURPX", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
}

const wchar_t* MakeDosDevicesName(const char* name) {
  if (!name || !*name) return nullptr;
  // Asking for the scratch buffer zeroes it: a name that lies in it is copied first.
  char* copy = IsInScratchBuffer(name) ? StrDup(name) : nullptr;
  if (copy) name = copy;
  const size_t length = strlen(name);
  // 26 bytes are the 12 prefix characters plus a terminator, 2 bytes each. "c:" asks for 30 bytes
  // and becomes "\DosDevices\C:"; the loop writes no terminator, it is what remains of the zeroed
  // buffer.
  auto* text = static_cast<wchar_t*>(GetScratchBuffer(2 * length + 26));
  if (text) {
    const size_t prefix = wcslen(kDosDevices);
    memcpy(text, kDosDevices, prefix * sizeof(wchar_t));
    for (size_t i = 0; i < length; ++i) {
      text[prefix + i] = static_cast<wchar_t>(toupper(static_cast<unsigned char>(name[i])));
    }
  }
  MemFree(copy);
  return text;
}

HANDLE AttachProxyDevice(const wchar_t* name) {
  if (!name || !*name) return INVALID_HANDLE_VALUE;
  HANDLE proxy = OpenProxyDriver();
  if (proxy == INVALID_HANDLE_VALUE) return INVALID_HANDLE_VALUE;
  // The size is in bytes and includes the terminator: 14 characters give 30.
  const DWORD size = static_cast<DWORD>((wcslen(name) + 1) * sizeof(wchar_t));
  DWORD returned = 0;
  if (DeviceApi.DeviceIoControl(proxy, kProxyAttachRequest, const_cast<wchar_t*>(name), size, nullptr, 0, &returned,
                                nullptr)) {
    return proxy;
  }
  CloseDevice(proxy);
  return INVALID_HANDLE_VALUE;
}

HANDLE OpenThroughProxy(const char* name) {
  if (!name || !*name) return INVALID_HANDLE_VALUE;
  // The converted name lies in the shared scratch buffer, so it is used at once and not kept.
  return AttachProxyDevice(MakeDosDevicesName(name));
}

HANDLE OpenStorageDevice(const char* name) {
  if (ProxyDriverInUse) return OpenThroughProxy(name);
  HANDLE handle = OpenDevice(name);
  if (handle != INVALID_HANDLE_VALUE) return handle;
  handle = OpenThroughProxy(name);
  // Set only after the plain open failed and the proxy worked, so a device that is simply absent
  // does not switch later opens over.
  if (handle != INVALID_HANDLE_VALUE) ProxyDriverInUse = 1;
  return handle;
}

namespace {

OVERLAPPED At(uint64_t offset) {
  OVERLAPPED at;
  memset(&at, 0, sizeof(at));
  // The 64-bit offset is split into two halves: sector 8388609 starts at byte 0x100000200, giving
  // Offset 0x200 and OffsetHigh 1.
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

}  // namespace

bool ReadAtOffset(HANDLE handle, uint64_t offset, void* buffer, uint32_t count) {
  if (handle == INVALID_HANDLE_VALUE) return false;
  OVERLAPPED at = At(offset);
  DWORD done = 0;
  // On a handle opened without overlapped mode, the structure only supplies the position and the
  // call returns when the transfer is done. A short transfer counts as failure, and so does a
  // count of 0.
  return DeviceApi.ReadFile(handle, buffer, count, &done, &at) && done != 0 && done == count;
}

bool WriteAtOffset(HANDLE handle, uint64_t offset, const void* buffer, uint32_t count) {
  if (handle == INVALID_HANDLE_VALUE) return false;
  OVERLAPPED at = At(offset);
  DWORD done = 0;
  return DeviceApi.WriteFile(handle, buffer, count, &done, &at) && done != 0 && done == count;
}
