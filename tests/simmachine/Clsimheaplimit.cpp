#include "tests/simmachine/Clsimheaplimit.h"

#include <cstdint>
#include <cstring>

clSimHeapLimit* clSimHeapLimit::current_ = nullptr;

namespace {

// The import-address-table slot through which the main program calls kernel32's
// function of that name, or null.
void** FindImportSlot(const char* dll, const char* function) {
  auto* base = reinterpret_cast<uint8_t*>(GetModuleHandleA(nullptr));
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (!dir.VirtualAddress) return nullptr;
  for (auto* imp = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); imp->Name; ++imp) {
    if (_stricmp(reinterpret_cast<char*>(base + imp->Name), dll) != 0 || !imp->OriginalFirstThunk) continue;
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imp->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imp->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (strcmp(reinterpret_cast<char*>(byName->Name), function) == 0) {
        return reinterpret_cast<void**>(&slots->u1.Function);
      }
    }
  }
  return nullptr;
}

void WriteSlot(void** slot, void* value) {
  DWORD old;
  VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &old);
  *slot = value;
  VirtualProtect(slot, sizeof(void*), old, &old);
}

}  // namespace

clSimHeapLimit::clSimHeapLimit(size_t limit) : limit(limit) {
  refused.reserve(256);  // the log itself must not need the heap while it is limited
  slot_ = FindImportSlot("kernel32.dll", "HeapAlloc");
  if (!slot_) return;
  real_ = *slot_;
  current_ = this;
  WriteSlot(slot_, reinterpret_cast<void*>(&LimitedHeapAlloc));
}

clSimHeapLimit::~clSimHeapLimit() {
  if (!slot_) return;
  WriteSlot(slot_, real_);
  current_ = nullptr;
}

LPVOID WINAPI clSimHeapLimit::LimitedHeapAlloc(HANDLE heap, DWORD flags, SIZE_T size) {
  clSimHeapLimit* self = current_;
  if (self && size >= self->limit) {
    if (self->refused.size() < self->refused.capacity()) self->refused.push_back(size);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  using HeapAllocFn = LPVOID(WINAPI*)(HANDLE, DWORD, SIZE_T);
  return reinterpret_cast<HeapAllocFn>(self ? self->real_ : reinterpret_cast<void*>(&::HeapAlloc))(heap, flags, size);
}
