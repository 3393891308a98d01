// Test helper: heap blocks that end at the edge of memory. While a clHeapFence exists,
// every HeapAlloc of the test program's own code (MemAllocZero and all that is built on
// it) gets a zero-filled block of its own pages, placed so that its last byte is the
// last byte of a page and the page after it allows no access: a read or write one byte
// past the block faults at once instead of landing on the heap's slack, which is often
// zero and hides the fault. Such a fault ends the test program at once with a message
// (exit code 3) rather than waiting for a debugger. Blocks made under the fence must be
// freed before it ends; HeapFree of any other block goes to the heap as usual. One fence
// at a time.
#pragma once

#include <windows.h>

#include <cstdio>
#include <map>

#include "tests/support/Importslot.h"

class clHeapFence {
 public:
  clHeapFence() {
    alloc_ = FindImportSlot("kernel32.dll", "HeapAlloc");
    free_ = FindImportSlot("kernel32.dll", "HeapFree");
    if (!alloc_ || !free_) return;
    realAlloc_ = *alloc_;
    realFree_ = *free_;
    Current() = this;
    handler_ = AddVectoredExceptionHandler(1, &OnFault);
    WriteImportSlot(alloc_, reinterpret_cast<void*>(&FencedAlloc));
    WriteImportSlot(free_, reinterpret_cast<void*>(&FencedFree));
  }
  ~clHeapFence() {
    if (!Active()) return;
    WriteImportSlot(alloc_, realAlloc_);
    WriteImportSlot(free_, realFree_);
    if (handler_) RemoveVectoredExceptionHandler(handler_);
    Current() = nullptr;
  }
  clHeapFence(const clHeapFence&) = delete;
  clHeapFence& operator=(const clHeapFence&) = delete;

  // False when the program's imports could not be found (the fence then does nothing).
  bool Active() const { return Current() == this; }
  // Fenced blocks not yet freed.
  size_t Outstanding() const { return blocks_.size(); }

 private:
  static clHeapFence*& Current() {
    static clHeapFence* current = nullptr;
    return current;
  }
  // An access to the page behind a fenced block: reported, and the program ends.
  static LONG WINAPI OnFault(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD* record = info->ExceptionRecord;
    if (record->ExceptionCode != EXCEPTION_ACCESS_VIOLATION || record->NumberParameters < 2) {
      return EXCEPTION_CONTINUE_SEARCH;
    }
    const auto* address = reinterpret_cast<const BYTE*>(record->ExceptionInformation[1]);
    for (const auto& block : Current()->blocks_) {
      const BYTE* end = static_cast<const BYTE*>(block.first) + block.second.size;
      if (address >= end && address < end + 4096) {
        fprintf(stderr, "heap fence: %s at byte %d past the end of a heap block of %d bytes\n",
                record->ExceptionInformation[0] ? "write" : "read", static_cast<int>(address - end) + 1,
                static_cast<int>(block.second.size));
        fflush(stderr);
        TerminateProcess(GetCurrentProcess(), 3);
      }
    }
    return EXCEPTION_CONTINUE_SEARCH;
  }
  static LPVOID WINAPI FencedAlloc(HANDLE, DWORD, SIZE_T size) {
    const SIZE_T page = 4096;
    const SIZE_T pages = (size + page - 1) / page + 1;
    auto* base = static_cast<BYTE*>(VirtualAlloc(nullptr, pages * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (!base) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    DWORD old;
    BYTE* guard = base + (pages - 1) * page;
    VirtualProtect(guard, page, PAGE_NOACCESS, &old);
    BYTE* block = guard - size;
    Current()->blocks_[block] = {base, size};
    return block;
  }
  static BOOL WINAPI FencedFree(HANDLE heap, DWORD flags, LPVOID block) {
    clHeapFence* self = Current();
    auto it = self->blocks_.find(block);
    if (it == self->blocks_.end()) {
      using HeapFreeFn = BOOL(WINAPI*)(HANDLE, DWORD, LPVOID);
      return reinterpret_cast<HeapFreeFn>(self->realFree_)(heap, flags, block);
    }
    VirtualFree(it->second.pages, 0, MEM_RELEASE);
    self->blocks_.erase(it);
    return TRUE;
  }

  void** alloc_ = nullptr;
  void** free_ = nullptr;
  void* realAlloc_ = nullptr;
  void* realFree_ = nullptr;
  struct Block {
    void* pages;  // the start of its pages
    SIZE_T size;  // the size asked for
  };
  std::map<void*, Block> blocks_;
  PVOID handler_ = nullptr;
};
