/*
 * Swaps the program's HeapAlloc import for a size check and puts the saved pointer back on
 * destruction; current_ leads the static replacement to the live object.
 */
#include "tests/simmachine/Clsimheaplimit.h"

#include "tests/support/Importslot.h"

clSimHeapLimit* clSimHeapLimit::current_ = nullptr;

clSimHeapLimit::clSimHeapLimit(size_t limit) : limit(limit) {
  refused.reserve(256);  // the log itself must not need the heap while it is limited
  slot_ = FindImportSlot("kernel32.dll", "HeapAlloc");
  if (!slot_) return;
  real_ = *slot_;
  // Set before the slot is written, as calls may arrive through it at once.
  current_ = this;
  WriteImportSlot(slot_, reinterpret_cast<void*>(&LimitedHeapAlloc));
}

clSimHeapLimit::~clSimHeapLimit() {
  if (!slot_) return;
  WriteImportSlot(slot_, real_);
  current_ = nullptr;
}

LPVOID WINAPI clSimHeapLimit::LimitedHeapAlloc(HANDLE heap, DWORD flags, SIZE_T size) {
  clSimHeapLimit* self = current_;
  if (self && size >= self->limit) {
    // Once the reserved capacity is full, further sizes go unlogged, so push_back never
    // reallocates here.
    if (self->refused.size() < self->refused.capacity()) self->refused.push_back(size);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  using HeapAllocFn = LPVOID(WINAPI*)(HANDLE, DWORD, SIZE_T);
  return reinterpret_cast<HeapAllocFn>(self ? self->real_ : reinterpret_cast<void*>(&::HeapAlloc))(heap, flags, size);
}
