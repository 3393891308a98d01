/*
 * Stands in for the parts of Windows that code reaches through SystemApi: loading libraries,
 * finding functions, and asking for version and processor. While a FakeSystem lives, its static
 * functions sit in the table and answer from the settings of the current object. Libraries and
 * functions that a test has not set up go to the real system. Loads, lookups and frees are logged
 * so that tests can check they balance.
 */
#include "tests/common/Fakesystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "common/Sysapiutil.h"
#include "common/Winverutil.h"

namespace {

// The table's functions are static and have no object, so they find their settings through this
// pointer.
FakeSystem* current = nullptr;

// The handles of the fake libraries: addresses that no real module has.
char fakeHandles[16];

}  // namespace

std::string Lower(std::string text) {
  // tolower is undefined for negative values, which a plain char can hold, hence the cast to
  // unsigned char.
  for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return text;
}

// Drops bindings and the remembered version left by earlier code, so they are looked up afresh.
StartUnbound::StartUnbound() {
  ShellApiFree();
  ResetWindowsVersionCache();
}

FakeSystem::FakeSystem()
    : load_(SystemApi.LoadLibraryA, &FakeSystem::LoadLibraryA),
      lookup_(SystemApi.GetProcAddress, &FakeSystem::GetProcAddress),
      free_(SystemApi.FreeLibrary, &FakeSystem::FreeLibrary),
      version_(SystemApi.GetVersionExA, &FakeSystem::GetVersionExA),
      info_(SystemApi.GetSystemInfo, &FakeSystem::GetSystemInfo) {
  EXPECT_EQ(current, nullptr) << "one FakeSystem at a time";
  current = this;
  Export("kernel32.dll", "GetNativeSystemInfo", &FakeSystem::GetNativeSystemInfo);
}

FakeSystem::~FakeSystem() {
  // Unbinds while the fakes are still in the table, so that no bound pointer outlives
  // them and every library is freed through the fake that loaded it.
  ShellApiFree();
  ResetWindowsVersionCache();
  // Cleared last, because the frees above still go through the fakes that read it. The table
  // entries are restored afterwards, as the members are destroyed.
  current = nullptr;
}

void FakeSystem::SetVersion(DWORD platform, DWORD major, DWORD minor, BYTE productType, bool extended) {
  platform_ = platform;
  major_ = major;
  minor_ = minor;
  productType_ = productType;
  extended_ = extended;
  versionFails_ = false;
}

void FakeSystem::SetArchitecture(WORD native, WORD seen) {
  native_ = native;
  seen_ = seen;
}

void FakeSystem::AddModule(const std::string& module) {
  // Each fake library takes the address of one byte as its handle, so there is room for 16.
  ASSERT_LT(fakeModules_.size(), sizeof(fakeHandles));
  fakeModules_.push_back(Lower(module));
}
void FakeSystem::Refuse(const std::string& module) { refused_.insert(Lower(module)); }

void FakeSystem::Export(const std::string& module, const std::string& name, FARPROC f) {
  exports_[Lower(module) + "!" + name] = f;
}

void FakeSystem::Hide(const std::string& module, const std::string& name) {
  // A null entry is not the same as no entry: it makes the lookup fail even where the real library
  // has the function.
  exports_[Lower(module) + "!" + name] = nullptr;
}

// Loads minus frees: two loads and one free give 1. The log holds lower-case names, so the name
// must be passed that way.
int FakeSystem::Held(const std::string& module) const {
  return static_cast<int>(std::count(loads.begin(), loads.end(), module) -
                          std::count(frees.begin(), frees.end(), module));
}

bool FakeSystem::IsFake(const std::string& module) const {
  return std::find(fakeModules_.begin(), fakeModules_.end(), module) != fakeModules_.end();
}

std::string FakeSystem::NameOf(HMODULE module) const {
  auto it = handles_.find(module);
  return it == handles_.end() ? std::string() : it->second;
}

HMODULE WINAPI FakeSystem::LoadLibraryA(LPCSTR name) {
  std::string module = Lower(name);
  if (current->refused_.count(module)) return nullptr;
  auto& fakes = current->fakeModules_;
  auto fake = std::find(fakes.begin(), fakes.end(), module);
  HMODULE handle;
  if (fake != fakes.end()) {
    handle = reinterpret_cast<HMODULE>(&fakeHandles[fake - fakes.begin()]);
  } else {
    handle = ::LoadLibraryA(name);
    // A failed load is not logged, as there is nothing to free.
    if (!handle) return nullptr;
  }
  current->loads.push_back(module);
  current->handles_[handle] = module;
  return handle;
}

FARPROC WINAPI FakeSystem::GetProcAddress(HMODULE module, LPCSTR name) {
  std::string key = current->NameOf(module) + "!" + name;
  current->lookups.push_back(key);
  auto it = current->exports_.find(key);
  // Entries set by the test win, null ones included. After that a fake library has nothing more to
  // offer, while a real one is asked.
  if (it != current->exports_.end()) return it->second;
  if (current->IsFake(current->NameOf(module))) return nullptr;
  return ::GetProcAddress(module, name);
}

BOOL WINAPI FakeSystem::FreeLibrary(HMODULE module) {
  std::string name = current->NameOf(module);
  EXPECT_FALSE(name.empty()) << "FreeLibrary of a module that was not loaded";
  current->frees.push_back(name);
  if (current->IsFake(name)) return TRUE;
  return ::FreeLibrary(module);
}

BOOL WINAPI FakeSystem::GetVersionExA(LPOSVERSIONINFOA info) {
  bool extended = info->dwOSVersionInfoSize == sizeof(OSVERSIONINFOEXA);
  // Without extended support only the larger record is refused, so a caller can still succeed with
  // the plain one.
  if (current->versionFails_ || (extended && !current->extended_)) return FALSE;
  if (!extended && info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) return FALSE;
  info->dwPlatformId = current->platform_;
  info->dwMajorVersion = current->major_;
  info->dwMinorVersion = current->minor_;
  if (extended) reinterpret_cast<OSVERSIONINFOEXA*>(info)->wProductType = current->productType_;
  return TRUE;
}

VOID WINAPI FakeSystem::GetSystemInfo(LPSYSTEM_INFO info) {
  memset(info, 0, sizeof(*info));
  info->wProcessorArchitecture = current->seen_;
}

VOID WINAPI FakeSystem::GetNativeSystemInfo(LPSYSTEM_INFO info) {
  memset(info, 0, sizeof(*info));
  // May differ from what GetSystemInfo reports, as for a 32-bit program on 64-bit Windows.
  info->wProcessorArchitecture = current->native_;
}
