#include "device/Aspifun.h"

#include <windows.h>

#include <cstring>

#include "common/Clsystemapi.h"
#include "common/Memutil.h"
#include "device/Cldeviceapi.h"

namespace {

static_assert(sizeof(void*) == 4, "the request block holds 32-bit pointers");

// ASPI status codes, command and flags.
const uint8_t kStatusPending = 0x00;    // SS_PENDING
const uint8_t kStatusComplete = 0x01;   // SS_COMP
const uint8_t kStatusNoAdapters = 0xE8;  // SS_NO_ADAPTERS
const uint8_t kExecScsiCommand = 2;     // SC_EXEC_SCSI_CMD
const uint8_t kAbortRequest = 3;        // SC_ABORT_SRB
const uint8_t kFlagPosting = 0x01;      // SRB_POSTING
const uint8_t kFlagDirIn = 0x08;        // SRB_DIR_IN
const uint8_t kFlagDirOut = 0x10;       // SRB_DIR_OUT
const uint8_t kFlagEventNotify = 0x40;  // SRB_EVENT_NOTIFY
const uint8_t kSenseLength = 14;        // SENSE_LEN
const uint8_t kMaxCdbLength = 16;
const DWORD kUnbound = MAXDWORD;
// How long a pending command is waited for. The device's own commands take far less
// (the pass-through's limit is 10 seconds); past this the adapter counts as hung.
const DWORD kTimeLimitMs = 15000;

// Offsets in SRB_ExecSCSICmd.
enum : size_t {
  kCmd = 0,
  kStatus = 1,
  kHaId = 2,
  kFlags = 3,
  kTarget = 8,
  kLun = 9,
  kBufLen = 12,
  kBufPointer = 16,
  kSenseLen = 20,
  kCdbLen = 21,
  kPostProc = 24,
  kCdb = 48,
  kBlockSize = 80,
  kSharedSize = 1024,
};

struct Binding {
  HMODULE module;
  DWORD(__cdecl* GetSupportInfo)();
  DWORD(__cdecl* SendCommand)(void* srb);
  HANDLE event;
};
Binding aspi = {};

// The request block and, behind it, the shared data area. ASPI may finish a command on
// a thread of its own, so the block and the flag are read through volatile access.
alignas(8) volatile uint8_t request[kBlockSize + kSharedSize];
volatile uint8_t completed = 0;
// The block of a command that was abandoned while ASPI still held it: the block is not
// used again until ASPI has ended that command.
bool abandoned = false;
// SRB_Abort: SRB_Cmd, SRB_Status, SRB_HaId, SRB_Flags, SRB_Hdr_Rsvd, SRB_ToAbort.
alignas(8) volatile uint8_t abortRequest[12];

uint8_t* Block() { return const_cast<uint8_t*>(request); }

// The data of every command passes through this buffer of the module's own. A command
// given up while the adapter still holds it may write its data when it ends at last; it
// must not write into the caller's memory, which may be gone by then. The buffer keeps
// its largest size and is only replaced or released while no such command is out.
uint8_t* transfer = nullptr;
uint32_t transferSize = 0;

// The transfer buffer with room for size bytes, or null; only while the block is free.
uint8_t* TransferBuffer(uint32_t size) {
  if (size > transferSize) {
    void* bigger = MemAllocZero(size);
    if (!bigger) return nullptr;
    MemFree(transfer);
    transfer = static_cast<uint8_t*>(bigger);
    transferSize = size;
  }
  return transfer;
}

void PutU32(size_t at, uint32_t value) { memcpy(Block() + at, &value, 4); }

void PutPointer(size_t at, const void* pointer) { PutU32(at, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer))); }

uint32_t GetU32(size_t at) {
  uint32_t value;
  memcpy(&value, Block() + at, 4);
  return value;
}

void __cdecl Posted(void*) { completed = 1; }

DWORD ApiGetASPI32SupportInfo() { return aspi.GetSupportInfo ? aspi.GetSupportInfo() : kUnbound; }

DWORD ApiSendASPI32Command(void* srb) { return aspi.SendCommand ? aspi.SendCommand(srb) : kUnbound; }

template <class F>
void Bind(F& slot, const char* name) {
  slot = reinterpret_cast<F>(SystemApi.GetProcAddress(aspi.module, name));
}

// Waits for the pending command; false when it is still pending after the time limit.
// The status decides, not the notification alone: the late notice of a command given up
// earlier may arrive while this one is still pending.
bool WaitForCompletion() {
  const DWORD start = SystemApi.GetTickCount();
  auto expired = [start] { return SystemApi.GetTickCount() - start >= kTimeLimitMs; };
  auto pending = [] { return request[kStatus] == kStatusPending; };
  if (aspi.event) {
    while (WaitForSingleObject(aspi.event, 50) != WAIT_OBJECT_0 || pending()) {
      if (expired()) return false;
      Sleep(10);
    }
    Sleep(1);
    ResetEvent(aspi.event);
    completed = 1;
  } else {
    while (!completed || pending()) {
      if (expired()) return false;
      Sleep(10);
    }
  }
  return true;
}

// Gives up the pending command: ASPI is asked to abort it, and the block stays ASPI's
// until that command has ended.
void Abandon(uint8_t adapter) {
  auto* block = const_cast<uint8_t*>(abortRequest);
  memset(block, 0, sizeof(abortRequest));
  block[kCmd] = kAbortRequest;
  block[kHaId] = adapter;
  const uint32_t toAbort = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(Block()));
  memcpy(block + 8, &toAbort, 4);
  ApiSendASPI32Command(block);
  abandoned = true;
}

// False while an abandoned command still holds the block (and the shared data area
// behind it): nothing may be written there until ASPI has ended it.
bool BlockIsFree() {
  if (abandoned && request[kStatus] == kStatusPending) return false;
  abandoned = false;
  return true;
}

// Sends the prepared block (data pointer, length, direction and CDB length are set).
bool AspiExecute(uint8_t adapter, uint8_t target, uint8_t lun, const uint8_t* cdb, uint8_t cdbLength) {
  if (!cdb || !LoadAspi()) return false;
  completed = 0;
  if (!aspi.event) aspi.event = DeviceApi.CreateEventA(nullptr, TRUE, FALSE, nullptr);
  uint8_t* block = Block();
  if (aspi.event) {
    ResetEvent(aspi.event);
    PutPointer(kPostProc, aspi.event);
    block[kFlags] |= kFlagEventNotify;
  } else {
    PutPointer(kPostProc, reinterpret_cast<const void*>(&Posted));
    block[kFlags] |= kFlagPosting;
  }
  block[kCmd] = kExecScsiCommand;
  block[kHaId] = adapter;
  block[kTarget] = target;
  block[kLun] = lun;
  block[kSenseLen] = kSenseLength;
  memcpy(block + kCdb, cdb, cdbLength);
  const DWORD result = ApiSendASPI32Command(block);
  if (result == kUnbound) return false;
  if (result == kStatusPending && !WaitForCompletion()) {
    Abandon(adapter);
    return false;
  }
  return request[kStatus] == kStatusComplete;
}

// Prepares the block for one command and sends it; on success the length becomes the
// transfer length ASPI reports, never more than requested.
bool Execute(uint8_t adapter, uint8_t target, uint8_t lun, const uint8_t* cdb, uint8_t cdbLength, bool dataIn,
             const void* buffer, uint32_t* length) {
  if (cdbLength == 0 || cdbLength > kMaxCdbLength || !BlockIsFree()) return false;
  memset(Block(), 0, kBlockSize);
  Block()[kCdbLen] = cdbLength;
  const uint32_t requested = buffer ? *length : 0;
  uint8_t* data = nullptr;
  if (requested) {
    data = TransferBuffer(requested);
    if (!data) return false;
    if (dataIn) {
      memset(data, 0, requested);
    } else {
      memcpy(data, buffer, requested);
    }
  }
  PutPointer(kBufPointer, data);
  PutU32(kBufLen, requested);
  Block()[kFlags] = dataIn ? kFlagDirIn : kFlagDirOut;
  const bool done = AspiExecute(adapter, target, lun, cdb, cdbLength);
  // What the adapter wrote reaches the caller, unless the command was given up.
  if (dataIn && requested && !abandoned) memcpy(const_cast<void*>(buffer), data, requested);
  if (!done) return false;
  const uint32_t transferred = GetU32(kBufLen);
  *length = transferred < requested ? transferred : requested;
  return true;
}

}  // namespace

bool LoadAspi() {
  if (aspi.module) return true;
  aspi.module = SystemApi.LoadLibraryA("wnaspi32.dll");
  if (!aspi.module) return false;
  Bind(aspi.GetSupportInfo, "GetASPI32SupportInfo");
  Bind(aspi.SendCommand, "SendASPI32Command");
  // Bits 8-15 hold the status, the low byte the number of host adapters.
  const DWORD info = ApiGetASPI32SupportInfo();
  const uint8_t status = static_cast<uint8_t>(info >> 8);
  if (info != kUnbound && (info >> 16) == 0 && (status == kStatusComplete || status == kStatusNoAdapters)) return true;
  FreeAspi();
  return false;
}

void FreeAspi() {
  if (BlockIsFree()) {
    MemFree(transfer);
    transfer = nullptr;
    transferSize = 0;
  }
  if (!aspi.module) return;
  if (aspi.event) DeviceApi.CloseHandle(aspi.event);
  SystemApi.FreeLibrary(aspi.module);
  aspi = Binding();
}

bool AspiExecuteIn(uint8_t adapter, uint8_t target, uint8_t lun, const uint8_t* cdb, uint8_t cdbLength,
                   void* buffer, uint32_t* length) {
  if (!length) return false;
  if (buffer) memset(buffer, 0, *length);
  return Execute(adapter, target, lun, cdb, cdbLength, true, buffer, length);
}

const uint8_t* AspiExecuteInShared(uint8_t adapter, uint8_t target, uint8_t lun, const uint8_t* cdb,
                                   uint8_t cdbLength, uint16_t* length) {
  if (!length || !BlockIsFree()) return nullptr;
  uint8_t* area = Block() + kBlockSize;
  memset(area, 0, kSharedSize);
  uint32_t got = *length < kSharedSize ? *length : static_cast<uint32_t>(kSharedSize);
  if (!Execute(adapter, target, lun, cdb, cdbLength, true, area, &got)) return nullptr;
  *length = static_cast<uint16_t>(got);
  return area;
}

bool AspiExecuteOut(uint8_t adapter, uint8_t target, uint8_t lun, const uint8_t* cdb, uint8_t cdbLength,
                    const void* buffer, uint32_t* length) {
  if (!length) return false;
  return Execute(adapter, target, lun, cdb, cdbLength, false, buffer, length);
}
