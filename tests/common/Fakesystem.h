// A Windows of the test's choosing, given to the program through the SystemApi table:
// version and edition, processor, the libraries that load, and the functions that
// GetProcAddress hands out (fakes, or none where the system would lack the name). One
// instance at a time; it forgets the binding and the cached version code on both ends,
// so that every test starts unbound.
#pragma once

#include <windows.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/Clsystemapi.h"

// Forgets the binding made before the fakes go in, so that the libraries it holds are
// freed by the functions that loaded them.
struct StartUnbound {
  StartUnbound();
};

class FakeSystem : private StartUnbound {
 public:
  FakeSystem();
  ~FakeSystem();
  FakeSystem(const FakeSystem&) = delete;
  FakeSystem& operator=(const FakeSystem&) = delete;

  // GetVersionExA answers with these (platform 1 = 9x, 2 = NT). The extended record
  // (OSVERSIONINFOEXA) is refused unless extended is set, as on Windows 95 and 98.
  void SetVersion(DWORD platform, DWORD major, DWORD minor, BYTE productType = VER_NT_WORKSTATION,
                  bool extended = true);
  // GetVersionExA fails and fills nothing.
  void FailVersion() { versionFails_ = true; }
  // GetNativeSystemInfo reports native; GetSystemInfo reports the architecture that a
  // 32-bit program sees (x86 under WOW64).
  void SetArchitecture(WORD native, WORD seen = PROCESSOR_ARCHITECTURE_INTEL);

  // A library that exists only in the fake ("unicows.dll"); LoadLibraryA hands out a
  // handle of its own for it.
  void AddModule(const std::string& module);
  // LoadLibraryA fails for the module.
  void Refuse(const std::string& module);
  // GetProcAddress of module/name gives f; Hide makes it give null.
  void Export(const std::string& module, const std::string& name, FARPROC f);
  void Hide(const std::string& module, const std::string& name);
  template <class F>
  void Export(const std::string& module, const std::string& name, F f) {
    Export(module, name, reinterpret_cast<FARPROC>(f));
  }

  // Library names asked of LoadLibraryA and FreeLibrary, lower case, in order; the
  // "module!name" lookups of GetProcAddress.
  std::vector<std::string> loads, frees, lookups;
  // How many of the loads of module (lower case) have not been freed.
  int Held(const std::string& module) const;

 private:
  static HMODULE WINAPI LoadLibraryA(LPCSTR name);
  static FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name);
  static BOOL WINAPI FreeLibrary(HMODULE module);
  static BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA info);
  static VOID WINAPI GetSystemInfo(LPSYSTEM_INFO info);
  static VOID WINAPI GetNativeSystemInfo(LPSYSTEM_INFO info);

  std::string NameOf(HMODULE module) const;
  bool IsFake(const std::string& module) const;

  DWORD platform_ = VER_PLATFORM_WIN32_NT, major_ = 5, minor_ = 1;
  BYTE productType_ = VER_NT_WORKSTATION;
  bool extended_ = true, versionFails_ = false;
  WORD native_ = PROCESSOR_ARCHITECTURE_INTEL, seen_ = PROCESSOR_ARCHITECTURE_INTEL;
  std::vector<std::string> fakeModules_;
  std::set<std::string> refused_;
  std::map<std::string, FARPROC> exports_;  // "module!name"; null = hidden
  std::map<HMODULE, std::string> handles_;

  clScopedOverride<decltype(SystemApi.LoadLibraryA)> load_;
  clScopedOverride<decltype(SystemApi.GetProcAddress)> lookup_;
  clScopedOverride<decltype(SystemApi.FreeLibrary)> free_;
  clScopedOverride<decltype(SystemApi.GetVersionExA)> version_;
  clScopedOverride<decltype(SystemApi.GetSystemInfo)> info_;
};

// Lower-case copy of an ASCII text.
std::string Lower(std::string text);
