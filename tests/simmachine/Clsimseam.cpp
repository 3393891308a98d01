// The functions that stand in the seam's slots while a simulated machine exists: device
// opens and requests, setupapi, the configuration manager (handed out through the loader
// as "SETUPAPI.DLL" and "CFGMGR32.DLL"), ASPI ("WNASPI32.DLL", Clsimaspi.cpp), HID.DLL
// (Clsimhid.cpp), drive letters, the Windows folder, notifications, events, the
// registry's device class branch (Clsimregistry.cpp), version, processor and clock.
// Each follows the documented contract of the Windows function of the same name,
// including its checks of record sizes and its error codes.
#include <windows.h>
#include <dbt.h>
#include <winioctl.h>

#include <algorithm>
#include <cstring>

#include "tests/simmachine/Clsim9x.h"
#include "tests/simmachine/Clsimaspi.h"
#include "tests/simmachine/Clsimcount.h"
#include "tests/simmachine/Clsimhid.h"
#include "tests/simmachine/Clsimmachine.h"
#include "tests/simmachine/Clsimregistry.h"

// Gives the code under test a Windows made of tables: calls arrive through the DeviceApi and
// SystemApi slots, find the current clSimMachine and act on its endpoints and device tree.
// clSimMachine::Install saves both tables and points their slots at the static functions of
// clSimSeam, and Uninstall puts the saved tables back. An open or a set query creates an entry in
// a map of the machine, the handle is the key to it, and later calls must present that key until
// the matching close erases it. Unknown handles are counted in badHandleCalls, so a double close
// leaves a trace. Planned failures are counters on the machine or on an endpoint, each used up by
// one call.
static_assert(sizeof(SP_DEVINFO_DATA) == 28, "SP_DEVINFO_DATA");
// These sizes hold for the 32-bit record layout, so a 64-bit build stops here. The functions below
// compare a caller's cbSize with them; the detail record is 5 bytes because it is packed, a 4-byte
// cbSize and one path character.
static_assert(sizeof(SP_DEVICE_INTERFACE_DATA) == 28, "SP_DEVICE_INTERFACE_DATA");
static_assert(sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A) == 5, "SP_DEVICE_INTERFACE_DETAIL_DATA_A");
// Three DWORDs (12 bytes) and the class GUID (16 bytes) come before the name.
static_assert(offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name) == 28, "dbcc_name");

namespace {

// FALSE is 0, so functions that return a DWORD length can also end with this. Call it last,
// because a later Windows call may overwrite the error.
BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// The pointer is not checked, so functions that use it may run only while there is a current
// machine.
clSimMachine& M() { return *clSimMachine::Current(); }

// The libraries that exist only in the machine, with fake module handles: the two that
// export the configuration manager, ASPI and HID.DLL.
enum class FakeGroup { CfgMgr, Aspi, Hid };
// Each file has its own load count, kept under the file name, even where two files share a group
// and therefore the same exports.
struct FakeModule {
  const char* file;
  HMODULE handle;
  FakeGroup group;
};
// The handles are made-up constants, not loaded images. FreeLibrary and GetProcAddress look for
// them here before turning to the real loader, which must not be given one.
const FakeModule kFakeModules[] = {
    {"SETUPAPI.DLL", reinterpret_cast<HMODULE>(0x53000000), FakeGroup::CfgMgr},
    {"CFGMGR32.DLL", reinterpret_cast<HMODULE>(0x53010000), FakeGroup::CfgMgr},
    {"WNASPI32.DLL", reinterpret_cast<HMODULE>(0x53020000), FakeGroup::Aspi},
    {"HID.DLL", reinterpret_cast<HMODULE>(0x53030000), FakeGroup::Hid},
};

// The fake module of a file name given with or without ".DLL", or null.
const FakeModule* FakeModuleNamed(const char* name) {
  if (!name) return nullptr;
  for (const FakeModule& m : kFakeModules) {
    const std::string file = m.file;
    // The short form is made by cutting four characters, so each name in the table must end in a
    // four-character extension. "hid" and "Hid.dll" both match HID.DLL; a name with a folder in
    // front does not match and goes to the real loader.
    if (_stricmp(name, file.c_str()) == 0 || _stricmp(name, file.substr(0, file.size() - 4).c_str()) == 0) return &m;
  }
  return nullptr;
}

const FakeModule* FakeModuleOf(HMODULE module) {
  for (const FakeModule& m : kFakeModules) {
    if (m.handle == module) return &m;
  }
  return nullptr;
}

// Null equals nothing here, not even another null.
bool SameText(const char* a, const char* b) { return a && b && _stricmp(a, b) == 0; }

// Strips "\\.\" or "\\?\"; null when the name is not a device name.
const char* DeviceName(const char* name) {
  // The tests run left to right and stop at the first mismatch, so a name shorter than four
  // characters is not read past its terminator. "\\.\C:" gives "C:".
  if (name && name[0] == '\\' && name[1] == '\\' && (name[2] == '.' || name[2] == '?') && name[3] == '\\') {
    return name + 4;
  }
  return nullptr;
}

// The access a request code needs (bits 14-15 of the code) against the handle's access.
bool AccessAllows(DWORD code, DWORD access) {
  // Code bits 0x4000 give need 1 (read), 0x8000 give 2 (write) and 0xC000 give 3, which needs
  // both. A need of 0 passes even on a handle opened with access 0.
  const DWORD need = (code >> 14) & 3;
  if ((need & FILE_READ_ACCESS) && !(access & (GENERIC_READ | GENERIC_ALL))) return false;
  if ((need & FILE_WRITE_ACCESS) && !(access & (GENERIC_WRITE | GENERIC_ALL))) return false;
  return true;
}

}  // namespace

// Holds no data of its own; what the functions remember lives in the machine. Many members carry
// the names of Windows functions, so inside the struct a plain CloseHandle means the member, and
// the real one has to be written ::CloseHandle.
struct clSimSeam {
  // ---- Handles ----

  static clSimHandle* Lookup(HANDLE handle) {
    // The returned pointer leads into the handles_ entry and must not be used once CloseHandle has
    // erased it.
    auto it = M().handles_.find(handle);
    if (it == M().handles_.end()) {
      ++M().badHandleCalls;
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    return &it->second;
  }

  // The checks run from the name to the device to the planned failures, and the first that fails
  // sets the error. Only an open that passes them all gets a handle and changes the endpoint's
  // open count.
  static HANDLE WINAPI CreateFileA(LPCSTR name, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD disposition,
                                   DWORD, HANDLE) {
    clSimMachine& m = M();
    // Logged before any check, so failed opens appear too, a null name as an empty string.
    m.opens.push_back(name ? name : "");
    const char* device = DeviceName(name);
    if (!name) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_HANDLE_VALUE;
    }
    if (!device) {
      SetLastError(ERROR_FILE_NOT_FOUND);  // the machine has no files, only devices
      return INVALID_HANDLE_VALUE;
    }
    if (disposition != OPEN_EXISTING) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_HANDLE_VALUE;
    }
    clSimEndpoint* target = m.FindEndpointByName(device, true);
    if (!target) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return INVALID_HANDLE_VALUE;
    }
    std::string key(device);
    // Keys of openErrors_ have to be upper case, or this lookup misses them. The cast to unsigned
    // char matters because toupper is undefined for negative values.
    for (char& c : key) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    auto outcome = m.openErrors_.find(key);
    if (outcome != m.openErrors_.end()) {
      // The pair holds the error for opens that ask for GENERIC_WRITE, then the one for other
      // opens. A zero lets that kind of open go on, so a device can refuse writers and still admit
      // readers.
      const DWORD error = (access & GENERIC_WRITE) ? outcome->second.first : outcome->second.second;
      if (error) {
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
      }
    }
    if (DWORD refusal = target->OpenRefusal()) {
      SetLastError(refusal);
      return INVALID_HANDLE_VALUE;
    }
    // Comes after the other refusals, so a planned failure is used up only by an open that would
    // otherwise have succeeded.
    if (target->faults.failOpens > 0) {
      --target->faults.failOpens;
      SetLastError(target->faults.error);
      return INVALID_HANDLE_VALUE;
    }
    // The counter only moves forward here, so a closed handle's value is not given to a later open
    // and its further use is caught by Lookup.
    HANDLE handle = reinterpret_cast<HANDLE>(m.nextHandle_);
    m.nextHandle_ += 4;
    clSimHandle h;
    h.target = target;
    h.access = access;
    m.handles_[handle] = h;
    // The count is raised before Opened runs, so the endpoint already sees the new handle in it.
    ++target->openHandles;
    target->Opened();
    SetLastError(ERROR_SUCCESS);
    return handle;
  }

  static BOOL WINAPI CloseHandle(HANDLE handle) {
    // Events are real Windows handles, not entries of handles_. They are looked for first, since
    // Lookup would count them as bad; once erased, a second close of the same event ends in Lookup
    // and is counted.
    auto event = std::find(M().events_.begin(), M().events_.end(), handle);
    if (event != M().events_.end()) {
      M().events_.erase(event);
      return ::CloseHandle(handle);
    }
    clSimHandle* h = Lookup(handle);
    if (!h) return FALSE;
    // Closing runs while the handle is still in the table and still counted, the mirror of the
    // order in CreateFileA. The erase must come last because h points into the erased entry.
    h->target->Closing(*h);
    --h->target->openHandles;
    M().handles_.erase(handle);
    return TRUE;
  }

  static BOOL WINAPI DeviceIoControl(HANDLE handle, DWORD code, LPVOID in, DWORD inSize, LPVOID out,
                                     DWORD outSize, LPDWORD returned, LPOVERLAPPED overlapped) {
    clSimHandle* h = Lookup(handle);
    if (!h) return FALSE;
    // Recorded before the checks that follow, so a request that is then refused is still in the
    // log. The input bytes are copied, since the caller may reuse its buffer.
    if (M().keepRequests) {
      clSimRequest r;
      r.device = h->target->Name();
      r.code = code;
      if (in && inSize) r.input.assign(static_cast<uint8_t*>(in), static_cast<uint8_t*>(in) + inSize);
      r.outputSize = outSize;
      M().requests.push_back(r);
    }
    // An overlapped record only makes the returned count optional. It is not handed on to the
    // endpoint, so the request is answered within this call.
    if (!returned && !overlapped) return Fail(ERROR_INVALID_PARAMETER);
    DWORD ignored = 0;
    if (!returned) returned = &ignored;
    *returned = 0;
    // A missing device is reported before missing access, and both come before the planned
    // failures, so a refused request does not use one up.
    if (!h->target->IsPresent()) return Fail(ERROR_DEVICE_NOT_CONNECTED);
    if (!AccessAllows(code, h->access)) return Fail(ERROR_ACCESS_DENIED);
    if (h->target->faults.failRequests > 0) {
      --h->target->faults.failRequests;
      return Fail(h->target->faults.error);
    }
    // The hook runs only for a request that has passed every check above, and just before the
    // endpoint answers it.
    if (h->target->duringRequest) h->target->duringRequest(code);
    return h->target->Request(*h, code, in, inSize, out, outSize, returned);
  }

  // Shared part of ReadFile and WriteFile: checks, faults, offset and short transfers.
  // Every call with a valid handle is logged in `transfers`, failed ones too.
  static BOOL Transfer(HANDLE handle, void* buffer, DWORD count, LPDWORD done, LPOVERLAPPED overlapped, bool write) {
    clSimHandle* h = Lookup(handle);
    if (!h) return FALSE;
    // With an overlapped record the offset comes from its two halves: OffsetHigh 1 and Offset
    // 0x200 give 0x100000200. Without one the transfer starts at the handle's own position.
    const uint64_t offset =
        overlapped ? (static_cast<uint64_t>(overlapped->OffsetHigh) << 32) | overlapped->Offset : h->position;
    // The count is logged as the caller asked for it, before any shortening, and the entry stays
    // marked as not done unless the endpoint reports success.
    M().transfers.push_back({h->target->Name(), write, offset, count, false});
    clSimTransfer& logged = M().transfers.back();
    if (!done && !overlapped) return Fail(ERROR_INVALID_PARAMETER);
    DWORD ignored = 0;
    if (!done) done = &ignored;
    *done = 0;
    if (!(h->access & (write ? GENERIC_WRITE : GENERIC_READ))) return Fail(ERROR_ACCESS_DENIED);
    if (!h->target->IsPresent()) return Fail(ERROR_DEVICE_NOT_CONNECTED);
    clSimFaults& f = h->target->faults;
    // A reference, so that the decrement reaches the endpoint's own counter; the same holds for
    // the short transfers below.
    int& failures = write ? f.failWrites : f.failReads;
    if (failures > 0) {
      --failures;
      return Fail(f.error);
    }
    int& shorts = write ? f.shortWrites : f.shortReads;
    if (shorts > 0) {
      --shorts;
      // Half the count, rounded down to whole 512-byte units: 4096 becomes 2048, 1536 becomes 768
      // and then 512, and 512 becomes 0.
      count = (count / 2) & ~511u;
    }
    const BOOL ok = write ? h->target->Write(offset, buffer, count, done) : h->target->Read(offset, buffer, count, done);
    // The position follows the bytes really moved, also when the offset came from an overlapped
    // record. A failed transfer leaves it where it was.
    if (ok) h->position = offset + *done;
    logged.done = ok != FALSE;
    return ok;
  }

  static BOOL WINAPI ReadFile(HANDLE handle, LPVOID buffer, DWORD count, LPDWORD done, LPOVERLAPPED overlapped) {
    return Transfer(handle, buffer, count, done, overlapped, false);
  }

  static BOOL WINAPI WriteFile(HANDLE handle, LPCVOID buffer, DWORD count, LPDWORD done, LPOVERLAPPED overlapped) {
    // The const is dropped only to fit the signature shared with reads; with write set, the buffer
    // goes to the endpoint's Write.
    return Transfer(handle, const_cast<void*>(buffer), count, done, overlapped, true);
  }

  // "\\.\NAME" unloads a dynamically loaded driver of that name (NAME or NAME.VXD).
  static BOOL WINAPI DeleteFileA(LPCSTR name) {
    const char* device = DeviceName(name);
    if (!device) return Fail(ERROR_FILE_NOT_FOUND);
    for (const auto& e : M().endpoints_) {
      // Endpoints that belong to a node of the device tree are skipped, so only those without a
      // node can be unloaded by name.
      if (e->node) continue;
      for (const std::string& n : e->names) {
        if (SameText(n.c_str(), device) || SameText(n.c_str(), (std::string(device) + ".VXD").c_str())) {
          // The first match settles the call: if Unload refuses, no further endpoint is tried and
          // the caller sees the same error as for an unknown name.
          return e->Unload() ? TRUE : Fail(ERROR_FILE_NOT_FOUND);
        }
      }
    }
    return Fail(ERROR_FILE_NOT_FOUND);
  }

  // ---- setupapi ----

  static clSimMachine::DevInfoSet* LookupSet(HDEVINFO set) {
    // The machine keeps ownership of the set; the pointer is good until
    // SetupDiDestroyDeviceInfoList erases the entry.
    auto it = M().sets_.find(set);
    if (it == M().sets_.end()) {
      ++M().badHandleCalls;
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    return it->second.get();
  }

  // A snapshot of the devices that expose an interface of the class; with DIGCF_PRESENT
  // only present devices and their active interfaces.
  static HDEVINFO WINAPI SetupDiGetClassDevsA(const GUID* guid, PCSTR enumerator, HWND, DWORD flags) {
    clSimMachine& m = M();
    // The planned failure comes before the argument checks, so even a malformed call uses one up.
    if (m.failClassDevs > 0) {
      --m.failClassDevs;
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return INVALID_HANDLE_VALUE;
    }
    // Only queries for one interface class are supported: a GUID, no enumerator and
    // DIGCF_DEVICEINTERFACE.
    if (!guid || enumerator || !(flags & DIGCF_DEVICEINTERFACE)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_HANDLE_VALUE;
    }
    const bool presentOnly = flags & DIGCF_PRESENT;
    auto set = std::make_unique<clSimMachine::DevInfoSet>();
    set->guid = *guid;
    std::vector<clSimNode*> all;
    // Windows 98 and ME reach disks, volumes and CD-ROM drives through their own disk
    // layer, not through WDM storage drivers: those classes have no interfaces there, and
    // the set comes back empty. The WDM USB stack registers its classes as on the NT family.
    const bool storageOn9x = m.Is9x() && (IsEqualGUID(*guid, kSimGuidDisk) || IsEqualGUID(*guid, kSimGuidVolume) ||
                                          IsEqualGUID(*guid, kSimGuidCdrom));
    if (!storageOn9x) m.CollectPreorder(m.root_, all);
    for (clSimNode* node : all) {
      if (presentOnly && !node->present) continue;
      bool listed = false;
      for (size_t i = 0; i < node->interfaces.size(); ++i) {
        const clSimInterface& itf = node->interfaces[i];
        if (!IsEqualGUID(itf.guid, *guid) || (presentOnly && !itf.active)) continue;
        // A device is listed once however many matching interfaces it has, while each interface
        // gets its own entry. A node with two of them adds one device and two interfaces.
        if (!listed) set->devices.push_back(node);
        listed = true;
        // Stores the node and an index, not a copy. Which interfaces are in the set is fixed now,
        // but their state and path are read from the node later, so nodes and their interfaces
        // must not be removed while a set refers to them.
        set->interfaces.push_back({node, i});
      }
    }
    // The set's own address serves as the handle. It has to be taken before the move, which leaves
    // the local pointer empty.
    HDEVINFO handle = reinterpret_cast<HDEVINFO>(set.get());
    m.sets_[handle] = std::move(set);
    return handle;
  }

  static BOOL WINAPI SetupDiEnumDeviceInfo(HDEVINFO set, DWORD index, PSP_DEVINFO_DATA info) {
    clSimMachine::DevInfoSet* s = LookupSet(set);
    if (!s) return FALSE;
    if (!info) return Fail(ERROR_INVALID_PARAMETER);
    // The caller must fill in cbSize before the call, as with the real function; a record left at
    // zero is refused.
    if (info->cbSize != sizeof(SP_DEVINFO_DATA)) return Fail(ERROR_INVALID_USER_BUFFER);
    // This error is the normal end of an enumeration that counts the index up from 0.
    if (index >= s->devices.size()) return Fail(ERROR_NO_MORE_ITEMS);
    info->ClassGuid = GUID_NULL;
    info->DevInst = s->devices[index]->devInst;
    info->Reserved = index + 1;
    return TRUE;
  }

  static BOOL WINAPI SetupDiEnumDeviceInterfaces(HDEVINFO set, PSP_DEVINFO_DATA info, const GUID* guid, DWORD index,
                                                 PSP_DEVICE_INTERFACE_DATA data) {
    clSimMachine::DevInfoSet* s = LookupSet(set);
    if (!s) return FALSE;
    if (!guid || !data) return Fail(ERROR_INVALID_PARAMETER);
    if (data->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA)) return Fail(ERROR_INVALID_USER_BUFFER);
    if (info && info->cbSize != sizeof(SP_DEVINFO_DATA)) return Fail(ERROR_INVALID_USER_BUFFER);
    // The set holds interfaces of a single class, so another class simply has no items.
    if (!IsEqualGUID(*guid, s->guid)) return Fail(ERROR_NO_MORE_ITEMS);
    DWORD seen = 0;
    for (size_t k = 0; k < s->interfaces.size(); ++k) {
      clSimNode* node = s->interfaces[k].first;
      if (info && node->devInst != info->DevInst) continue;
      // The index counts only the interfaces that pass the device filter. With entries of devices
      // A, A, B, asking for B with index 0 skips two entries and returns the third.
      if (seen++ != index) continue;
      const clSimInterface& itf = node->interfaces[s->interfaces[k].second];
      data->InterfaceClassGuid = itf.guid;
      data->Flags = itf.active ? SPINT_ACTIVE : 0;
      // The entry's place in the set plus one, so that 0 can mean a record never filled in.
      // SetupDiGetDeviceInterfaceDetailA finds the interface by this number, so a caller must pass
      // the record on unchanged and with the same set.
      data->Reserved = k + 1;
      return TRUE;
    }
    return Fail(ERROR_NO_MORE_ITEMS);
  }

  // The two-call protocol: without a buffer the required size comes back with
  // ERROR_INSUFFICIENT_BUFFER; the record's cbSize must be the size of its fixed part.
  // The device information element is filled on success only.
  static BOOL WINAPI SetupDiGetDeviceInterfaceDetailA(HDEVINFO set, PSP_DEVICE_INTERFACE_DATA data,
                                                      PSP_DEVICE_INTERFACE_DETAIL_DATA_A detail, DWORD size,
                                                      PDWORD required, PSP_DEVINFO_DATA info) {
    clSimMachine::DevInfoSet* s = LookupSet(set);
    if (!s) return FALSE;
    if (!data) return Fail(ERROR_INVALID_PARAMETER);
    if (data->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA)) return Fail(ERROR_INVALID_USER_BUFFER);
    if (data->Reserved == 0 || data->Reserved > s->interfaces.size()) return Fail(ERROR_INVALID_PARAMETER);
    // The fixed part before the path is 4 bytes, so a buffer must have at least 5. A null buffer
    // is accepted only with size 0.
    if ((!detail && size != 0) || (detail && size < offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath) + 1)) {
      return Fail(ERROR_INVALID_USER_BUFFER);
    }
    if (detail && detail->cbSize != sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)) return Fail(ERROR_INVALID_USER_BUFFER);
    if (info && info->cbSize != sizeof(SP_DEVINFO_DATA)) return Fail(ERROR_INVALID_USER_BUFFER);
    const auto& entry = s->interfaces[data->Reserved - 1];
    const std::string& path = entry.first->interfaces[entry.second].path;
    // A path of 30 characters needs 4 + 30 + 1 = 35 bytes.
    const DWORD needed = static_cast<DWORD>(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath) + path.size() + 1);
    // Written before the size test, so the caller learns the size from the call that fails as well
    // as from the one that succeeds.
    if (required) *required = needed;
    // This also catches the null buffer: its size is 0 and therefore below needed, so the copy
    // that follows always has a destination.
    if (size < needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
    memcpy(detail->DevicePath, path.c_str(), path.size() + 1);
    if (info) {
      info->ClassGuid = GUID_NULL;
      info->DevInst = entry.first->devInst;
      info->Reserved = 0;
    }
    return TRUE;
  }

  static BOOL WINAPI SetupDiDestroyDeviceInfoList(HDEVINFO set) {
    // A second destroy of the same set fails here and is counted. Erasing the entry frees the set
    // but not the nodes it refers to.
    if (!LookupSet(set)) return FALSE;
    M().sets_.erase(set);
    return TRUE;
  }

  // ---- Drive letters (what each letter stands for: clSimMachine::DescribeLetter) ----

  // The letter of a root path "X:\"; 0 for anything else.
  static char RootLetter(LPCSTR root) {
    // Reading stops at the first character that does not fit, so short strings are not overrun.
    // "c:\" gives 'C', while "C:" and "C:\X" give 0.
    if (!root || !isalpha(static_cast<unsigned char>(root[0])) || root[1] != ':' || root[2] != '\\' || root[3]) {
      return 0;
    }
    return static_cast<char>(toupper(static_cast<unsigned char>(root[0])));
  }

  static DWORD WINAPI GetLogicalDrives() {
    DWORD mask = 0;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      // Passing null only asks whether the letter is in use. Bit 0 is A, so C alone gives a mask
      // of 4.
      if (M().DescribeLetter(letter, nullptr)) mask |= 1u << (letter - 'A');
    }
    // A zero mask is also how the real function reports failure, so the error is cleared to tell a
    // machine without letters from a failed call.
    SetLastError(ERROR_SUCCESS);
    return mask;
  }

  static UINT WINAPI GetDriveTypeA(LPCSTR root) {
    const char letter = RootLetter(root);
    clSimLetter l;
    // A malformed root and an unused letter get the same answer.
    if (!letter || !M().DescribeLetter(letter, &l)) return DRIVE_NO_ROOT_DIR;
    return l.driveType;
  }

  static DWORD WINAPI QueryDosDeviceA(LPCSTR name, LPSTR target, DWORD size) {
    if (!name) return Fail(ERROR_INVALID_PARAMETER);
    std::string answer;
    // Only a bare "C:" counts as a letter; "C:\" has a third character and is looked up as a link
    // name instead.
    if (isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':' && !name[2]) {
      clSimLetter l;
      if (M().DescribeLetter(name[0], &l)) answer = l.ntDeviceName;  // in either case
    } else {
      answer = M().DosTargetOf(name);  // a volume's interface link
    }
    if (answer.empty()) return Fail(ERROR_FILE_NOT_FOUND);
    // An answer of 23 characters needs 25 bytes, and the return value counts both zeros.
    const DWORD needed = static_cast<DWORD>(answer.size() + 2);  // a list ended by two zeros
    if (!target || size < needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
    memcpy(target, answer.c_str(), answer.size() + 1);
    target[answer.size() + 1] = 0;
    return needed;
  }

  static BOOL WINAPI GetDiskFreeSpaceExA(LPCSTR root, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER total,
                                         PULARGE_INTEGER free) {
    const char letter = RootLetter(root);
    clSimLetter l;
    // An unused letter and a drive without a medium give different errors, so a caller can tell
    // them apart. In both cases the output values stay untouched.
    if (!letter || !M().DescribeLetter(letter, &l)) return Fail(ERROR_PATH_NOT_FOUND);
    if (!l.mediaPresent) return Fail(ERROR_NOT_READY);
    if (freeToCaller) freeToCaller->QuadPart = l.freeBytes;
    if (total) total->QuadPart = l.totalBytes;
    // Both free values are the same number, because the machine models no quotas.
    if (free) free->QuadPart = l.freeBytes;
    return TRUE;
  }

  // ---- Windows folder ----

  // The length without the terminator; a buffer too small gets nothing and the length
  // the folder needs with its terminator.
  static UINT WINAPI GetWindowsDirectoryA(LPSTR buffer, UINT size) {
    const std::string& folder = M().windowsFolder;
    // For "C:\WINDOWS", 10 characters, a size of 10 is too small and returns 11, while a size of
    // 11 is enough and returns 10. A result not below the size passed in therefore means nothing
    // was copied.
    if (!buffer || size <= folder.size()) return static_cast<UINT>(folder.size() + 1);
    memcpy(buffer, folder.c_str(), folder.size() + 1);
    return static_cast<UINT>(folder.size());
  }

  static UINT WINAPI GetWindowsDirectoryW(LPWSTR buffer, UINT size) {
    const std::string& folder = M().windowsFolder;
    if (!buffer || size <= folder.size()) return static_cast<UINT>(folder.size() + 1);
    // The loop includes the terminator. The cast keeps a byte above 127 from being sign-extended:
    // 0xE9 becomes 0x00E9, not 0xFFE9.
    for (size_t i = 0; i <= folder.size(); ++i) buffer[i] = static_cast<unsigned char>(folder.c_str()[i]);
    return static_cast<UINT>(folder.size());
  }

  // ---- Notifications ----

  static HDEVNOTIFY WINAPI RegisterDeviceNotificationA(HANDLE recipient, LPVOID filter, DWORD flags) {
    auto* header = static_cast<DEV_BROADCAST_HDR*>(filter);
    // Only window recipients are supported. The mask takes out the one optional flag that is
    // allowed, so any other flag makes the comparison fail.
    if (!header || (flags & ~DEVICE_NOTIFY_ALL_INTERFACE_CLASSES) != DEVICE_NOTIFY_WINDOW_HANDLE ||
        !IsWindow(static_cast<HWND>(recipient))) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    // The type and size must be verified before the header is cast to the longer interface record,
    // because the class GUID lies beyond the header.
    if (header->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE ||
        header->dbch_size < sizeof(DEV_BROADCAST_DEVICEINTERFACE_A)) {
      SetLastError(ERROR_INVALID_DATA);
      return nullptr;
    }
    clSimMachine& m = M();
    HDEVNOTIFY handle = reinterpret_cast<HDEVNOTIFY>(m.nextNotification_);
    m.nextNotification_ += 4;
    m.notifications_[handle] = {static_cast<HWND>(recipient),
                                reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_A*>(header)->dbcc_classguid};
    return handle;
  }

  static BOOL WINAPI UnregisterDeviceNotification(HDEVNOTIFY handle) {
    // erase returns how many entries it removed, so 0 means the handle is unknown or was already
    // unregistered.
    if (!M().notifications_.erase(handle)) {
      ++M().badHandleCalls;
      return Fail(ERROR_INVALID_HANDLE);
    }
    return TRUE;
  }

  // ---- Events ----

  static HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES security, BOOL manualReset, BOOL initialState,
                                    LPCSTR name) {
    clSimMachine& m = M();
    if (m.failCreateEvents > 0) {
      --m.failCreateEvents;
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    // The event is a real one, so the system's wait functions work on it. Its handle is remembered
    // so that CloseHandle can tell it from a simulated device handle.
    HANDLE event = ::CreateEventA(security, manualReset, initialState, name);
    if (event) m.events_.push_back(event);
    return event;
  }

  // ---- Loader: the configuration manager, ASPI, the processor ----

  static bool Missing(const FakeModule& module) {
    switch (module.group) {
      case FakeGroup::CfgMgr:
        return M().cfgMgrMissing;
      case FakeGroup::Aspi:
        return M().aspiMissing;
      default:
        return M().hidMissing;
    }
  }

  static const std::vector<std::string>& MissingNames(const FakeModule& module) {
    switch (module.group) {
      case FakeGroup::CfgMgr:
        return M().missingCfgMgrFunctions;
      case FakeGroup::Aspi:
        return M().missingAspiFunctions;
      default:
        return M().missingHidFunctions;
    }
  }

  static HMODULE WINAPI LoadLibraryA(LPCSTR name) {
    clSimMachine& m = M();
    const FakeModule* module = FakeModuleNamed(name);
    // Goes through the saved table, because the slot in SystemApi now points at this very function
    // and calling it would recurse without end.
    if (!module) return m.savedSystemApi_.LoadLibraryA(name);
    if (Missing(*module)) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return nullptr;
    }
    // A first load creates the count at zero and raises it to 1. Every load returns the same
    // handle, so loads and frees must balance, as with the real loader.
    ++m.libraryLoads_[module->file];
    return module->handle;
  }

  static BOOL WINAPI FreeLibrary(HMODULE handle) {
    clSimMachine& m = M();
    const FakeModule* module = FakeModuleOf(handle);
    if (!module) return m.savedSystemApi_.FreeLibrary(handle);
    int& loads = m.libraryLoads_[module->file];
    // More frees than loads is reported like a bad handle and does not push the count below zero.
    if (loads <= 0) {
      ++m.badHandleCalls;
      return Fail(ERROR_INVALID_HANDLE);
    }
    --loads;
    return TRUE;
  }

  // The processor the machine reports; everything else as the real system says.
  static VOID WINAPI GetNativeSystemInfo(LPSYSTEM_INFO info) {
    ::GetSystemInfo(info);
    // Must follow the real call, which fills the whole record and would overwrite this field.
    info->wProcessorArchitecture = M().processorArchitecture;
  }

  static FARPROC WINAPI GetProcAddress(HMODULE handle, LPCSTR name) {
    clSimMachine& m = M();
    // A value below 0x10000 is an ordinal, not a pointer, so this has to be known before the name
    // is read as text.
    const bool byName = reinterpret_cast<uintptr_t>(name) >= 0x10000;
    const FakeModule* module = FakeModuleOf(handle);
    if (!module) {
      // The one function replaced in a real library, and only when asked for through kernel32.
      // Other names go to the saved loader.
      if (byName && strcmp(name, "GetNativeSystemInfo") == 0 && handle == GetModuleHandleA("kernel32.dll")) {
        return reinterpret_cast<FARPROC>(&GetNativeSystemInfo);
      }
      return m.savedSystemApi_.GetProcAddress(handle, name);
    }
    // A fake library answers only while its load count is above zero, so a lookup after the last
    // FreeLibrary fails. Its functions have no ordinals.
    if (m.libraryLoads_[module->file] <= 0 || !byName) {
      SetLastError(ERROR_PROC_NOT_FOUND);
      return nullptr;
    }
    for (const std::string& missing : MissingNames(*module)) {
      if (missing == name) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
      }
    }
    FARPROC proc = module->group == FakeGroup::Aspi  ? clSimAspi::Export(name)
                   : module->group == FakeGroup::Hid ? clSimHidDll::Export(name)
                                                     : CfgMgrExport(name);
    if (!proc) SetLastError(ERROR_PROC_NOT_FOUND);
    return proc;
  }

  static FARPROC CfgMgrExport(const char* name) {
    struct Export {
      const char* name;
      FARPROC proc;
    };
    // GetProcAddress finds only what this table lists, by exact case, and each entry goes through
    // clSimCounted. The cast drops the signature, so it must match what callers cast back to,
    // WINAPI included.
    static const Export exports[] = {
        {"CM_Get_Child", reinterpret_cast<FARPROC>(&clSimCounted<&CM_Get_Child>::Call)},
        {"CM_Get_Sibling", reinterpret_cast<FARPROC>(&clSimCounted<&CM_Get_Sibling>::Call)},
        {"CM_Get_Parent", reinterpret_cast<FARPROC>(&clSimCounted<&CM_Get_Parent>::Call)},
        {"CM_Get_Device_IDA", reinterpret_cast<FARPROC>(&clSimCounted<&CM_Get_Device_IDA>::Call)},
        {"CM_Get_Device_ID_Size", reinterpret_cast<FARPROC>(&clSimCounted<&CM_Get_Device_ID_Size>::Call)},
        {"CM_Request_Device_EjectA", reinterpret_cast<FARPROC>(&clSimCounted<&CM_Request_Device_EjectA>::Call)},
        {"CM_Query_Remove_SubTree", reinterpret_cast<FARPROC>(&clSimCounted<&CM_Query_Remove_SubTree>::Call)},
        {"CM_Remove_SubTree", reinterpret_cast<FARPROC>(&clSimCounted<&CM_Remove_SubTree>::Call)},
        {"CM_Get_DevNode_Registry_PropertyA",
         reinterpret_cast<FARPROC>(&clSimCounted<&CM_Get_DevNode_Registry_PropertyA>::Call)},
        {"CM_Get_DevNode_Registry_PropertyW",
         reinterpret_cast<FARPROC>(&clSimCounted<&CM_Get_DevNode_Registry_PropertyW>::Call)},
    };
    for (const Export& e : exports) {
      if (strcmp(e.name, name) == 0) return e.proc;
    }
    return nullptr;
  }

  // ---- Configuration manager ----

  // The node of a device instance handle, or the error the functions give for it.
  static CONFIGRET NodeOf(DEVINST devInst, clSimNode** node) {
    *node = M().FindNode(devInst);
    // An unknown handle and a known device that is gone give different codes. The node pointer is
    // set in the second case too, so callers must go by the code.
    if (!*node) return CR_INVALID_DEVNODE;
    if (!(*node)->present) return CR_NO_SUCH_DEVINST;
    return CR_SUCCESS;
  }

  // The shared part of the three tree walks: checks, then the relative that pick finds.
  static CONFIGRET Relative(PDEVINST out, DEVINST devInst, ULONG flags, clSimNode* (*pick)(clSimNode*)) {
    // The output is zeroed once its pointer is known to be good, so the failures after that leave
    // 0 and not a stale handle.
    if (!out) return CR_INVALID_POINTER;
    *out = 0;
    if (flags) return CR_INVALID_FLAG;
    clSimNode* node;
    // CR_SUCCESS is 0, so the condition is true only for an error, which is passed on as it is.
    if (CONFIGRET r = NodeOf(devInst, &node)) return r;
    clSimNode* relative = pick(node);
    // The normal end of a walk: no present child, no further sibling, or the root's missing
    // parent.
    if (!relative) return CR_NO_SUCH_DEVNODE;
    *out = relative->devInst;
    return CR_SUCCESS;
  }

  static clSimNode* FirstChild(clSimNode* node) {
    for (clSimNode* child : node->children) {
      if (child->present) return child;
    }
    return nullptr;
  }

  static clSimNode* NextSibling(clSimNode* node) {
    if (!node->parent) return nullptr;
    bool after = false;
    for (clSimNode* s : node->parent->children) {
      // The test comes before the flag is set, so a node is not returned as its own sibling. With
      // children A, B (absent) and C, the sibling of A is C.
      if (after && s->present) return s;
      if (s == node) after = true;
    }
    return nullptr;
  }

  static clSimNode* Parent(clSimNode* node) { return node->parent; }

  static CONFIGRET WINAPI CM_Get_Child(PDEVINST out, DEVINST devInst, ULONG flags) {
    return Relative(out, devInst, flags, &FirstChild);
  }

  static CONFIGRET WINAPI CM_Get_Sibling(PDEVINST out, DEVINST devInst, ULONG flags) {
    return Relative(out, devInst, flags, &NextSibling);
  }

  static CONFIGRET WINAPI CM_Get_Parent(PDEVINST out, DEVINST devInst, ULONG flags) {
    return Relative(out, devInst, flags, &Parent);
  }

  // The result leaves out the terminator, so a caller that wants a terminated id from
  // CM_Get_Device_IDA must pass a buffer at least one character longer.
  static CONFIGRET WINAPI CM_Get_Device_ID_Size(PULONG length, DEVINST devInst, ULONG flags) {
    if (!length) return CR_INVALID_POINTER;
    *length = 0;
    if (flags) return CR_INVALID_FLAG;
    clSimNode* node;
    if (CONFIGRET r = NodeOf(devInst, &node)) return r;
    *length = static_cast<ULONG>(node->instanceId.size());  // characters, without the terminator
    return CR_SUCCESS;
  }

  // The id is copied when it fits; the terminator only when there is room for it.
  static CONFIGRET WINAPI CM_Get_Device_IDA(DEVINST devInst, PSTR buffer, ULONG length, ULONG flags) {
    if (!buffer || length == 0) return CR_INVALID_POINTER;
    if (flags) return CR_INVALID_FLAG;
    clSimNode* node;
    if (CONFIGRET r = NodeOf(devInst, &node)) return r;
    const std::string& id = node->instanceId;
    // For an id of 20 characters, a length of 19 is refused, 20 copies the id without a terminator
    // and 21 adds it.
    if (length < id.size()) return CR_BUFFER_SMALL;
    memcpy(buffer, id.c_str(), id.size());
    if (length > id.size()) buffer[id.size()] = 0;
    return CR_SUCCESS;
  }

  static CONFIGRET WINAPI CM_Request_Device_EjectA(DEVINST devInst, PPNP_VETO_TYPE vetoType, LPSTR vetoName,
                                                   ULONG nameLength, ULONG flags) {
    if (vetoName && nameLength == 0) return CR_INVALID_POINTER;
    if (flags) return CR_INVALID_FLAG;
    if (vetoName) vetoName[0] = 0;
    // This call, the query and the removal all end in clSimMachine::Eject. Its last argument is
    // true only for the query, and only this call can pass on a place for the veto type.
    return M().Eject(M().FindNode(devInst), vetoType, false);
  }

  static CONFIGRET WINAPI CM_Query_Remove_SubTree(DEVINST devInst, ULONG flags) {
    return M().Eject(M().FindNode(devInst), nullptr, true);
  }

  static CONFIGRET WINAPI CM_Remove_SubTree(DEVINST devInst, ULONG flags) {
    return M().Eject(M().FindNode(devInst), nullptr, false);
  }

  // Null means a property the machine does not model; GetProperty answers it just like an empty
  // text.
  static const std::string* Property(clSimNode* node, ULONG property) {
    switch (property) {
      case CM_DRP_DEVICEDESC:
        return &node->description;
      case CM_DRP_DRIVER:
        return &node->driverKey;
      case CM_DRP_FRIENDLYNAME:
        return &node->friendlyName;
      default:
        return nullptr;
    }
  }

  // Shared part of the A and W forms: the value as bytes, terminator included.
  static CONFIGRET GetProperty(DEVINST devInst, ULONG property, PULONG type, PVOID buffer, PULONG length,
                               ULONG flags, bool wide) {
    // A null buffer is allowed only together with a length of 0, which is how a caller asks for
    // the size.
    if (!length || (!buffer && *length != 0)) return CR_INVALID_POINTER;
    if (flags) return CR_INVALID_FLAG;
    clSimNode* node;
    if (CONFIGRET r = NodeOf(devInst, &node)) return r;
    const std::string* value = Property(node, property);
    if (!value || value->empty()) {
      *length = 0;
      return CR_NO_SUCH_VALUE;
    }
    std::vector<uint8_t> bytes;
    // Each character becomes two bytes, low byte first, with a two-byte terminator. "Disk" takes
    // 10 bytes in the wide form and 5 in the narrow one.
    if (wide) {
      for (char c : *value) {
        bytes.push_back(static_cast<uint8_t>(c));
        bytes.push_back(0);
      }
      bytes.push_back(0);
      bytes.push_back(0);
    } else {
      bytes.assign(value->begin(), value->end());
      bytes.push_back(0);
    }
    const ULONG needed = static_cast<ULONG>(bytes.size());
    if (type) *type = REG_SZ;
    // The type has already been set and the needed size goes out in length, so a caller can
    // allocate and call again.
    if (!buffer || *length < needed) {
      *length = needed;
      return CR_BUFFER_SMALL;
    }
    memcpy(buffer, bytes.data(), needed);
    *length = needed;
    return CR_SUCCESS;
  }

  static CONFIGRET WINAPI CM_Get_DevNode_Registry_PropertyA(DEVINST devInst, ULONG property, PULONG type,
                                                            PVOID buffer, PULONG length, ULONG flags) {
    return GetProperty(devInst, property, type, buffer, length, flags, false);
  }

  static CONFIGRET WINAPI CM_Get_DevNode_Registry_PropertyW(DEVINST devInst, ULONG property, PULONG type,
                                                            PVOID buffer, PULONG length, ULONG flags) {
    return GetProperty(devInst, property, type, buffer, length, flags, true);
  }

  // ---- Version and clock ----

  static BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA info) {
    if (!info) return Fail(ERROR_INVALID_PARAMETER);
    // Kept in a local because the memset below wipes the field it came from. Only the two known
    // record sizes are accepted, so the memset stays within the caller's record.
    const DWORD size = info->dwOSVersionInfoSize;
    if (size != sizeof(OSVERSIONINFOA) && size != sizeof(OSVERSIONINFOEXA)) return Fail(ERROR_INSUFFICIENT_BUFFER);
    memset(info, 0, size);
    info->dwOSVersionInfoSize = size;
    if (M().system() == clSimMachine::System::Windows98) {
      info->dwMajorVersion = 4;
      info->dwMinorVersion = 10;
      // The high word is 4.10 again and the low word 0x08AE is 2222, so a caller that wants the
      // plain build number has to mask off the high word.
      info->dwBuildNumber = 0x040A08AE;
      info->dwPlatformId = VER_PLATFORM_WIN32_WINDOWS;
      strcpy(info->szCSDVersion, " A ");
    } else if (M().system() == clSimMachine::System::WindowsMe) {
      // 4.90.3000; the build number's high word repeats the version, as on 98.
      info->dwMajorVersion = 4;
      info->dwMinorVersion = 90;
      info->dwBuildNumber = 0x045A0BB8;
      info->dwPlatformId = VER_PLATFORM_WIN32_WINDOWS;
      strcpy(info->szCSDVersion, " ");
    } else {
      // XP Service Pack 3, or on a 64-bit processor XP x64 Edition (5.2) with Service Pack 2.
      const bool x64 = M().Is64Bit();
      info->dwMajorVersion = 5;
      info->dwMinorVersion = x64 ? 2 : 1;
      info->dwBuildNumber = x64 ? 3790 : 2600;
      info->dwPlatformId = VER_PLATFORM_WIN32_NT;
      strcpy(info->szCSDVersion, x64 ? "Service Pack 2" : "Service Pack 3");
      // These fields exist only in the longer record; writing them for the short one would run
      // past the caller's memory.
      if (size == sizeof(OSVERSIONINFOEXA)) {
        auto* ex = reinterpret_cast<OSVERSIONINFOEXA*>(info);
        ex->wServicePackMajor = x64 ? 2 : 3;
        ex->wSuiteMask = VER_SUITE_SINGLEUSERTS;
        ex->wProductType = VER_NT_WORKSTATION;
      }
    }
    return TRUE;
  }

  static DWORD WINAPI GetTickCount() {
    // Time moves only by being read here: with now at 1000 and a step of 10, two calls return 1000
    // and 1010. A loop that polls until a timeout ends without real waiting, provided the step is
    // not 0.
    const DWORD now = M().now;
    M().now += M().tickStep;
    return now;
  }
};

// The tables must be saved before any slot is changed. A second Install without Uninstall between
// them would save the simulated functions as the originals, and the loader fallbacks would then
// call themselves.
void clSimMachine::Install() {
  savedDeviceApi_ = DeviceApi;
  savedSystemApi_ = SystemApi;
  DeviceApi.CreateFileA = &clSimSeam::CreateFileA;
  DeviceApi.CloseHandle = &clSimSeam::CloseHandle;
  DeviceApi.DeviceIoControl = &clSimSeam::DeviceIoControl;
  DeviceApi.ReadFile = &clSimSeam::ReadFile;
  DeviceApi.WriteFile = &clSimSeam::WriteFile;
  DeviceApi.DeleteFileA = &clSimSeam::DeleteFileA;
  DeviceApi.CreateEventA = &clSimSeam::CreateEventA;
  DeviceApi.SetupDiGetClassDevsA = &clSimSeam::SetupDiGetClassDevsA;
  DeviceApi.SetupDiEnumDeviceInfo = &clSimSeam::SetupDiEnumDeviceInfo;
  DeviceApi.SetupDiEnumDeviceInterfaces = &clSimSeam::SetupDiEnumDeviceInterfaces;
  DeviceApi.SetupDiGetDeviceInterfaceDetailA = &clSimSeam::SetupDiGetDeviceInterfaceDetailA;
  DeviceApi.SetupDiDestroyDeviceInfoList = &clSimSeam::SetupDiDestroyDeviceInfoList;
  DeviceApi.GetLogicalDrives = &clSimSeam::GetLogicalDrives;
  DeviceApi.GetDriveTypeA = &clSimSeam::GetDriveTypeA;
  DeviceApi.QueryDosDeviceA = &clSimSeam::QueryDosDeviceA;
  DeviceApi.GetDiskFreeSpaceExA = &clSimSeam::GetDiskFreeSpaceExA;
  DeviceApi.RegisterDeviceNotificationA = &clSimSeam::RegisterDeviceNotificationA;
  DeviceApi.UnregisterDeviceNotification = &clSimSeam::UnregisterDeviceNotification;
  DeviceApi.ReadDriverMemory = &SimReadDriverMemory;
  SystemApi.LoadLibraryA = &clSimSeam::LoadLibraryA;
  SystemApi.GetProcAddress = &clSimSeam::GetProcAddress;
  SystemApi.FreeLibrary = &clSimSeam::FreeLibrary;
  SystemApi.GetVersionExA = &clSimSeam::GetVersionExA;
  SystemApi.GetTickCount = &clSimSeam::GetTickCount;
  SystemApi.GetWindowsDirectoryA = &clSimSeam::GetWindowsDirectoryA;
  SystemApi.GetWindowsDirectoryW = &clSimSeam::GetWindowsDirectoryW;
  SystemApi.RegOpenKeyExA = &clSimRegistry::RegOpenKeyExA;
  SystemApi.RegQueryValueExA = &clSimRegistry::RegQueryValueExA;
  SystemApi.RegCloseKey = &clSimRegistry::RegCloseKey;
}

// Copies both tables back whole, so a slot changed by other code since Install is reset as well.
// It relies on Install having filled the saved copies.
void clSimMachine::Uninstall() {
  DeviceApi = savedDeviceApi_;
  SystemApi = savedSystemApi_;
}
