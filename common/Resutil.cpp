/*
 * Finds a resource by number in the running executable and returns its data in place; the size
 * stays 0 on failure.
 */
#include "common/Resutil.h"

const void* LoadBinResource(uint16_t id, DWORD* size) {
  if (size) *size = 0;
  HMODULE module = GetModuleHandleA(nullptr);
  HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(id), "BINRES");
  if (!resource) return nullptr;
  HGLOBAL loaded = LoadResource(module, resource);
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (data && size) *size = SizeofResource(module, resource);
  return data;
}
