#include "device/Storagefun.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "common/Memutil.h"
#include "device/Cldeviceapi.h"

static_assert(sizeof(STORAGE_DEVICE_NUMBER) == 12, "STORAGE_DEVICE_NUMBER is 12 bytes");
static_assert(sizeof(PARTITION_INFORMATION) == 32, "PARTITION_INFORMATION is 32 bytes");
static_assert(sizeof(STORAGE_PROPERTY_QUERY) == 12, "STORAGE_PROPERTY_QUERY is 12 bytes");

namespace {

DWORD ReadU32(const void* block, size_t at) {
  DWORD value;
  memcpy(&value, static_cast<const uint8_t*>(block) + at, 4);
  return value;
}

const char* TextAt(const void* descriptor, size_t field) {
  if (!descriptor) return nullptr;
  const DWORD offset = ReadU32(descriptor, field);
  if (offset == 0 || offset >= ReadU32(descriptor, 4)) return nullptr;
  return static_cast<const char*>(descriptor) + offset;
}

// One property request into a new zeroed block of the given size; null when the call
// fails (the byte count it reported in *returned) or memory is short.
void* AskProperty(HANDLE handle, STORAGE_PROPERTY_QUERY& query, DWORD size, DWORD* returned) {
  *returned = 0;
  void* block = MemAllocZero(size);
  if (!block) return nullptr;
  if (DeviceApi.DeviceIoControl(handle, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof(query), block, size, returned,
                                nullptr)) {
    return block;
  }
  MemFree(block);
  return nullptr;
}

}  // namespace

bool GetStorageDeviceNumber(HANDLE handle, STORAGE_DEVICE_NUMBER* number) {
  if (handle == INVALID_HANDLE_VALUE || !number) return false;
  number->DeviceType = 0;
  number->DeviceNumber = static_cast<DWORD>(-1);
  number->PartitionNumber = 0;
  DWORD returned = 0;
  return DeviceApi.DeviceIoControl(handle, IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, number, sizeof(*number),
                                   &returned, nullptr) != FALSE;
}

bool GetPartitionInfo(HANDLE handle, PARTITION_INFORMATION* info) {
  if (handle == INVALID_HANDLE_VALUE || !info) return false;
  DWORD returned = 0;
  return DeviceApi.DeviceIoControl(handle, IOCTL_DISK_GET_PARTITION_INFO, nullptr, 0, info, sizeof(*info),
                                   &returned, nullptr) != FALSE;
}

bool SetPartitionInfo(HANDLE handle, uint8_t partitionType) {
  if (handle == INVALID_HANDLE_VALUE) return false;
  SET_PARTITION_INFORMATION set;
  static_assert(sizeof(set) == 1, "SET_PARTITION_INFORMATION is 1 byte");
  set.PartitionType = partitionType;
  DWORD returned = 0;
  return DeviceApi.DeviceIoControl(handle, IOCTL_DISK_SET_PARTITION_INFO, &set, sizeof(set), nullptr, 0, &returned,
                                   nullptr) != FALSE;
}

namespace {

const DWORD kExtentsHeader = offsetof(VOLUME_DISK_EXTENTS, Extents);
// More extents than this would not fit any block the process can have.
const DWORD kMaxExtents = (0x7FFFFFFFu - kExtentsHeader) / sizeof(DISK_EXTENT);

// One extents request into a new zeroed block of the given size. The block comes back
// when the call succeeds; on failure it is freed and *count holds the number of extents
// the partial reply named (0 when it named none).
VOLUME_DISK_EXTENTS* AskExtents(HANDLE handle, DWORD size, DWORD* count) {
  *count = 0;
  auto* block = static_cast<VOLUME_DISK_EXTENTS*>(MemAllocZero(size));
  if (!block) return nullptr;
  DWORD returned = 0;
  if (DeviceApi.DeviceIoControl(handle, IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS, nullptr, 0, block, size, &returned,
                                nullptr)) {
    const DWORD fits = (size - kExtentsHeader) / sizeof(DISK_EXTENT);
    if (block->NumberOfDiskExtents > fits) block->NumberOfDiskExtents = fits;
    return block;
  }
  if (returned >= sizeof(DWORD)) *count = block->NumberOfDiskExtents;
  MemFree(block);
  return nullptr;
}

}  // namespace

VOLUME_DISK_EXTENTS* GetVolumeDiskExtents(HANDLE handle) {
  static_assert(sizeof(VOLUME_DISK_EXTENTS) == 32 && sizeof(DISK_EXTENT) == 24, "VOLUME_DISK_EXTENTS layout");
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  DWORD count = 0;
  if (VOLUME_DISK_EXTENTS* block = AskExtents(handle, sizeof(VOLUME_DISK_EXTENTS), &count)) return block;
  // The partial reply reports only the 32 bytes it filled (ERROR_MORE_DATA); its extent
  // count tells the size that holds them all.
  if (count <= 1 || count > kMaxExtents) return nullptr;
  return AskExtents(handle, kExtentsHeader + count * sizeof(DISK_EXTENT), &count);
}

void* QueryStorageProperty(HANDLE handle, DWORD propertyId, DWORD queryType) {
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  STORAGE_PROPERTY_QUERY query;
  memset(&query, 0, sizeof(query));
  query.PropertyId = static_cast<STORAGE_PROPERTY_ID>(propertyId);
  query.QueryType = static_cast<STORAGE_QUERY_TYPE>(queryType);
  DWORD size = sizeof(STORAGE_DEVICE_DESCRIPTOR), returned;
  void* block = AskProperty(handle, query, size, &returned);
  if (!block) {
    // A failed call that names a larger byte count is asked again with that many bytes.
    if (returned <= size) return nullptr;
    size = returned;
    block = AskProperty(handle, query, size, &returned);
    if (!block) return nullptr;
  }
  const DWORD whole = ReadU32(block, 4);  // the Size of the descriptor header
  if (whole > size) {
    MemFree(block);
    block = AskProperty(handle, query, whole, &returned);
  }
  return block;
}

void* QueryStorageDeviceDescriptor(HANDLE handle) {
  return QueryStorageProperty(handle, StorageDeviceProperty, PropertyStandardQuery);
}

const char* StorageVendorId(const void* descriptor) { return TextAt(descriptor, 12); }

const char* StorageProductId(const void* descriptor) { return TextAt(descriptor, 16); }

const char* StorageProductRevision(const void* descriptor) { return TextAt(descriptor, 20); }

const char* StorageDisplayName(const void* descriptor) {
  const char* vendor = StorageVendorId(descriptor);
  const char* product = StorageProductId(descriptor);
  if (vendor && product) {
    const size_t size = strlen(vendor) + strlen(product) + 2;
    auto* text = static_cast<char*>(GetScratchBuffer(size));
    if (!text) return vendor;
    snprintf(text, size, "%s %s", vendor, product);
    return text;
  }
  return vendor ? vendor : product;
}

uint8_t StorageRemovableMedia(const void* descriptor) {
  return descriptor ? static_cast<const uint8_t*>(descriptor)[10] : 0;
}

uint32_t StorageBusKind(const void* descriptor) {
  if (!descriptor) return kBusNone;
  switch (ReadU32(descriptor, 28)) {
    case 1:  // BusTypeScsi
      return kBusScsi;
    case 2:  // BusTypeAtapi
    case 3:  // BusTypeAta
      return kBusAta;
    case 7:  // BusTypeUsb
      return kBusUsb;
    case 8:  // BusTypeRAID
      return kBusRaid;
    case 4:  // BusType1394
      return kBus1394;
    default:
      return kBusNone;
  }
}
