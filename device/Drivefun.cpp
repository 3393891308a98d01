/*
 * Asks Windows about drives and turns failed or odd answers into fixed fallbacks, so callers need
 * no error codes. The functions are independent, but a DOS-device target lies in the shared
 * scratch buffer and lasts only until that buffer is requested again.
 */
#include "device/Drivefun.h"

#include <cctype>

#include "common/Memutil.h"
#include "device/Cldeviceapi.h"

uint8_t GetDriveTypeCode(const char* rootPath) {
  if (!rootPath) return kDriveOther;
  const UINT type = DeviceApi.GetDriveTypeA(rootPath);
  if (type < kDriveNoRootDir || type > kDriveRamDisk) return kDriveOther;
  return static_cast<uint8_t>(type);
}

const char* GetDosDeviceTarget(const char* deviceName) {
  if (!deviceName) return nullptr;
  const DWORD kChars = MAX_PATH;
  // Asking for the scratch buffer zeroes it: a name that lies in it is copied first.
  char* copy = IsInScratchBuffer(deviceName) ? StrDup(deviceName) : nullptr;
  if (copy) deviceName = copy;
  // One byte more than the API is told of, so a zero remains behind the longest answer.
  auto* target = static_cast<char*>(GetScratchBuffer(kChars + 1));
  const bool ok = target && DeviceApi.QueryDosDeviceA(deviceName, target, kChars) != 0 && target[0] != 0;
  // Freed only after the query, because deviceName may point to this copy.
  MemFree(copy);
  return ok ? target : nullptr;
}

bool GetDriveSpace(const char* rootPath, uint64_t* totalBytes, uint64_t* freeBytes) {
  ULARGE_INTEGER toCaller, total, free;
  total.QuadPart = free.QuadPart = 0;
  const bool ok = rootPath && DeviceApi.GetDiskFreeSpaceExA(rootPath, &toCaller, &total, &free);
  *totalBytes = ok ? total.QuadPart : 0;
  *freeBytes = ok ? free.QuadPart : 0;
  return ok;
}

bool IsFloppyLetter(char letter) {
  const char upper = static_cast<char>(toupper(static_cast<unsigned char>(letter)));
  return upper == 'A' || upper == 'B';
}
