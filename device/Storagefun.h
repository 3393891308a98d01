// The common storage requests sent on an open disk or volume handle, and the readers of
// the STORAGE_DEVICE_DESCRIPTOR they return.
#pragma once

#include <windows.h>
#include <winioctl.h>

#include <cstdint>

// Bus kinds of a disk.
enum : uint32_t { kBusNone = 0, kBusScsi = 1, kBusAta = 2, kBusUsb = 3, kBusRaid = 4, kBus1394 = 5 };

// IOCTL_STORAGE_GET_DEVICE_NUMBER; the record is preset to 0, -1, 0 before the call.
bool GetStorageDeviceNumber(HANDLE handle, STORAGE_DEVICE_NUMBER* number);
// IOCTL_DISK_GET_PARTITION_INFO into a 32-byte PARTITION_INFORMATION.
bool GetPartitionInfo(HANDLE handle, PARTITION_INFORMATION* info);
// IOCTL_DISK_SET_PARTITION_INFO with its 1-byte SET_PARTITION_INFORMATION: the partition
// type byte of the volume's partition.
bool SetPartitionInfo(HANDLE handle, uint8_t partitionType);
// IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS into a MemAllocZero block, or null. A volume of
// several extents fails the first request (32 bytes, room for one) with its extent count;
// the one retry is sized from that count. NumberOfDiskExtents never exceeds what the
// block holds.
VOLUME_DISK_EXTENTS* GetVolumeDiskExtents(HANDLE handle);
// IOCTL_STORAGE_QUERY_PROPERTY; the descriptor in a MemAllocZero block, or null. The
// buffer grows at most twice: to the byte count of a failed call, then to the Size the
// descriptor reports.
void* QueryStorageProperty(HANDLE handle, DWORD propertyId, DWORD queryType);
void* QueryStorageDeviceDescriptor(HANDLE handle);

// Texts inside a descriptor; null for a null descriptor, an offset of 0 or an offset at
// or beyond the descriptor's Size.
const char* StorageVendorId(const void* descriptor);
const char* StorageProductId(const void* descriptor);
const char* StorageProductRevision(const void* descriptor);
// "vendor product" in the shared scratch buffer, or the one of them that is there.
const char* StorageDisplayName(const void* descriptor);
uint8_t StorageRemovableMedia(const void* descriptor);
// The bus kind for the descriptor's BusType.
uint32_t StorageBusKind(const void* descriptor);
