// The counting stand-ins of the seam's slots: each slot of DeviceApi, and the loader and
// registry slots of SystemApi, are taken over once the machine has filled them; the
// stand-in counts the call and calls what the slot held. The machine's destructor puts
// the real tables back, stand-ins included.
#include "tests/simmachine/Clsimcount.h"

namespace {

// A slot of a table (a member function pointer of clDeviceApi or clSystemApi).
template <auto Slot>
struct CountedSlot;

template <class Table, class R, class... A, R (WINAPI* Table::*Slot)(A...)>
struct CountedSlot<Slot> {
  static inline R(WINAPI* held)(A...) = nullptr;
  static R WINAPI Call(A... args) {
    if (clSimMachine* machine = clSimMachine::Current()) ++machine->seamCalls;
    return held(args...);
  }
  static void Take(Table& table) {
    held = table.*Slot;
    table.*Slot = &Call;
  }
};

template <auto... Slots, class Table>
void TakeAll(Table& table) {
  (CountedSlot<Slots>::Take(table), ...);
}

}  // namespace

void clSimMachine::CountSeamCalls() {
  TakeAll<&clDeviceApi::CreateFileA, &clDeviceApi::CloseHandle, &clDeviceApi::DeviceIoControl, &clDeviceApi::ReadFile,
          &clDeviceApi::WriteFile, &clDeviceApi::DeleteFileA, &clDeviceApi::CreateEventA,
          &clDeviceApi::SetupDiGetClassDevsA, &clDeviceApi::SetupDiEnumDeviceInfo,
          &clDeviceApi::SetupDiEnumDeviceInterfaces, &clDeviceApi::SetupDiGetDeviceInterfaceDetailA,
          &clDeviceApi::SetupDiDestroyDeviceInfoList, &clDeviceApi::GetLogicalDrives, &clDeviceApi::GetDriveTypeA,
          &clDeviceApi::QueryDosDeviceA, &clDeviceApi::GetDiskFreeSpaceExA, &clDeviceApi::RegisterDeviceNotificationA,
          &clDeviceApi::UnregisterDeviceNotification, &clDeviceApi::ReadDriverMemory>(DeviceApi);
  TakeAll<&clSystemApi::LoadLibraryA, &clSystemApi::GetProcAddress, &clSystemApi::FreeLibrary,
          &clSystemApi::RegOpenKeyExA, &clSystemApi::RegQueryValueExA, &clSystemApi::RegCloseKey>(SystemApi);
}
