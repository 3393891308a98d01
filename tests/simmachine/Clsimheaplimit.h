// Memory pressure for tests: while a clSimHeapLimit exists, HeapAlloc calls made by the
// code of the test program itself (MemAllocZero and everything built on it) fail for
// blocks of at least `limit` bytes, and each refused size is logged. The C and C++
// run-time allocators of the test framework are not affected.
//
// It works by replacing the program's import of kernel32's HeapAlloc for its lifetime.
#pragma once

#include <windows.h>

#include <cstddef>
#include <vector>

class clSimHeapLimit {
 public:
  explicit clSimHeapLimit(size_t limit);
  ~clSimHeapLimit();
  clSimHeapLimit(const clSimHeapLimit&) = delete;
  clSimHeapLimit& operator=(const clSimHeapLimit&) = delete;

  // False when the program's import could not be found (the limit then does nothing).
  bool Active() const { return slot_ != nullptr; }

  size_t limit;
  std::vector<size_t> refused;  // sizes of the refused blocks, in order

 private:
  static LPVOID WINAPI LimitedHeapAlloc(HANDLE heap, DWORD flags, SIZE_T size);
  static clSimHeapLimit* current_;
  void** slot_ = nullptr;
  void* real_ = nullptr;
};
