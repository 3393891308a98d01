// ASPI for Win32 as Adaptec documents it for programs: GetASPI32SupportInfo (status in
// bits 8-15, host adapter count in the low byte) and SendASPI32Command with the
// SC_HA_INQUIRY, SC_EXEC_SCSI_CMD and SC_ABORT_SRB request blocks (packed, 32-bit
// pointers). An execute request reaches the disk whose SCSI address (path id as host
// adapter, target, lun) it names; it completes before the call returns, or later on a
// thread of its own, signalled by event, posting routine or the status byte alone, or
// (a hung adapter) only when it is aborted or the test ends it.
#include "tests/simmachine/Clsimaspi.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "tests/simmachine/Clsimcount.h"
#include "tests/simmachine/Clsimmachine.h"

namespace {

// Request block layout (SRB_ExecSCSICmd) and codes.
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
  kHaStat = 22,
  kTargStat = 23,
  kPostProc = 24,
  kCdb = 48,
  kSenseArea = 64,
  kSenseAreaSize = 16,
  kHaCount = 8,  // SRB_HAInquiry
  kHaScsiId = 9,
  kHaManagerId = 10,
};
const BYTE kHaInquiry = 0x00, kExecScsiCmd = 0x02, kAbortSrb = 0x03;
const BYTE kPending = 0x00, kComplete = 0x01, kAborted = 0x02, kAbortFail = 0x03, kError = 0x04, kInvalidCommand = 0x80, kInvalidHa = 0x81,
           kNoDevice = 0x82, kInvalidSrb = 0xE0, kNoAdapters = 0xE8;
const BYTE kPosting = 0x01, kDirIn = 0x08, kDirOut = 0x10, kEventNotify = 0x40;
const BYTE kSelectionTimeout = 0x11;  // HASTAT_SEL_TO

clSimMachine& M() { return *clSimMachine::Current(); }

uint32_t U32(const BYTE* at) {
  uint32_t v;
  memcpy(&v, at, 4);
  return v;
}

bool AllZero(const BYTE* from, const BYTE* to) {
  return std::all_of(from, to, [](BYTE b) { return b == 0; });
}

// What completing an execute request writes into its block and data buffer.
struct Completion {
  BYTE* srb;
  BYTE* buffer;
  std::vector<BYTE> data;
  std::vector<BYTE> sense;
  BYTE status, targetStatus, flags;
  uint32_t postProc;
  DWORD delay;
  uint32_t reportedLength;  // written to SRB_BufLen when not 0 (an over-reporting device)
};

// Commands of a hung adapter, waiting for an abort or for FinishHungAspi.
std::vector<std::unique_ptr<Completion>> hung;
// Commands that ended with their notification still to come, when the next command
// has gone out.
std::vector<std::unique_ptr<Completion>> noticesDue;

void Apply(const Completion& c) {
  if (!c.data.empty()) memcpy(c.buffer, c.data.data(), c.data.size());
  if (c.reportedLength) memcpy(c.srb + kBufLen, &c.reportedLength, 4);
  if (!c.sense.empty()) memcpy(c.srb + kSenseArea, c.sense.data(), c.sense.size());
  c.srb[kHaStat] = 0;
  c.srb[kTargStat] = c.targetStatus;
  MemoryBarrier();
  *reinterpret_cast<volatile BYTE*>(c.srb + kStatus) = c.status;  // the status last
}

// Tells the program as its request block asked.
void Notify(const Completion& c) {
  if (c.flags & kEventNotify) {
    SetEvent(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(c.postProc)));
  } else if (c.flags & kPosting) {
    reinterpret_cast<void(__cdecl*)(void*)>(static_cast<uintptr_t>(c.postProc))(c.srb);
  }
}

// Applies the completion and tells the program.
void CompleteAndNotify(const Completion& c) {
  Apply(c);
  Notify(c);
}

// The notifications of commands that ended earlier, late: the next command is out.
BYTE PendingAfterLateNotices() {
  for (auto& c : noticesDue) Notify(*c);
  noticesDue.clear();
  return kPending;
}

DWORD WINAPI CompleteLater(void* parameter) {
  std::unique_ptr<Completion> c(static_cast<Completion*>(parameter));
  Sleep(c->delay);
  CompleteAndNotify(*c);
  return 0;
}

BYTE Finish(BYTE* srb, BYTE status) {
  srb[kStatus] = status;
  return status;
}

}  // namespace

FARPROC clSimAspi::Export(const char* name) {
  if (strcmp(name, "GetASPI32SupportInfo") == 0)
    return reinterpret_cast<FARPROC>(&clSimCountedC<&GetASPI32SupportInfo>::Call);
  if (strcmp(name, "SendASPI32Command") == 0)
    return reinterpret_cast<FARPROC>(&clSimCountedC<&SendASPI32Command>::Call);
  return nullptr;
}

std::vector<clSimDisk*> clSimAspi::PresentDisks() {
  std::vector<clSimDisk*> disks;
  for (const auto& e : M().endpoints_) {
    auto* disk = dynamic_cast<clSimDisk*>(e.get());
    if (disk && disk->IsPresent()) disks.push_back(disk);
  }
  return disks;
}

int clSimAspi::Adapters() {
  int adapters = 0;
  for (clSimDisk* d : PresentDisks()) adapters = std::max(adapters, d->pathId + 1);
  return adapters;
}

DWORD __cdecl clSimAspi::GetASPI32SupportInfo() {
  if (M().aspiSupportInfo) return *M().aspiSupportInfo;
  const int adapters = Adapters();
  return adapters ? static_cast<DWORD>(kComplete << 8 | adapters) : static_cast<DWORD>(kNoAdapters << 8);
}

DWORD __cdecl clSimAspi::SendASPI32Command(void* request) {
  auto* srb = static_cast<BYTE*>(request);
  if (!srb) return kInvalidSrb;
  if (!AllZero(srb + 4, srb + 8)) return Finish(srb, kInvalidSrb);  // SRB_Hdr_Rsvd
  if (srb[kCmd] == kHaInquiry) {
    if (srb[kHaId] >= Adapters()) return Finish(srb, kInvalidHa);
    srb[kHaCount] = static_cast<BYTE>(Adapters());
    srb[kHaScsiId] = 7;
    memcpy(srb + kHaManagerId, "ASPI for WIN32  ", 16);
    return Finish(srb, kComplete);
  }
  if (srb[kCmd] == kAbortSrb) {
    // SRB_Abort: the block to abort at offset 8. The abort itself always completes.
    const uint32_t toAbort = U32(srb + 8);
    M().aspiAborts.push_back(toAbort);
    for (auto it = hung.begin(); it != hung.end(); ++it) {
      if (reinterpret_cast<uintptr_t>((*it)->srb) != toAbort) continue;
      if (M().aspiAbortIgnored) return Finish(srb, kComplete);
      (*it)->status = kAborted;
      (*it)->data.clear();
      CompleteAndNotify(**it);
      hung.erase(it);
      return Finish(srb, kComplete);
    }
    return Finish(srb, kAbortFail);
  }
  if (srb[kCmd] != kExecScsiCmd) return Finish(srb, kInvalidCommand);
  return Execute(srb);
}

void clSimAspi::FinishHung(BYTE status, bool noticeLater) {
  for (auto& c : hung) {
    c->status = status;
    if (noticeLater) {
      Apply(*c);
      noticesDue.push_back(std::move(c));
    } else {
      CompleteAndNotify(*c);
    }
  }
  hung.clear();
}

BYTE clSimAspi::Execute(BYTE* srb) {
  clSimMachine& m = M();
  const BYTE flags = srb[kFlags];
  const uint32_t bufLen = U32(srb + kBufLen);
  BYTE* buffer = reinterpret_cast<BYTE*>(static_cast<uintptr_t>(U32(srb + kBufPointer)));
  const BYTE cdbLength = srb[kCdbLen];
  // Reserved fields must be 0; the directions and the two notifications exclude each other.
  if (!AllZero(srb + 10, srb + 12) || !AllZero(srb + 28, srb + kCdb) || ((flags & kDirIn) && (flags & kDirOut)) ||
      ((flags & kPosting) && (flags & kEventNotify)) || cdbLength == 0 || cdbLength > 16 || (bufLen && !buffer) ||
      srb[kSenseLen] > kSenseAreaSize) {
    return Finish(srb, kInvalidSrb);
  }
  if (srb[kHaId] >= Adapters()) return Finish(srb, kInvalidHa);
  clSimDisk* disk = nullptr;
  for (clSimDisk* d : PresentDisks()) {
    if (d->pathId == srb[kHaId] && d->targetId == srb[kTarget] && d->lun == srb[kLun]) disk = d;
  }
  if (!disk) {
    srb[kHaStat] = kSelectionTimeout;
    return Finish(srb, kNoDevice);
  }

  clSimScsiCommand command;
  command.cdb.assign(srb + kCdb, srb + kCdb + cdbLength);
  command.dataIn = !(flags & kDirOut);
  command.length = bufLen;
  if (!command.dataIn && bufLen) command.dataOut.assign(buffer, buffer + bufLen);
  clSimScsiReply reply;
  disk->ScsiCommand(command, reply);

  auto* c = new Completion();
  c->srb = srb;
  c->buffer = buffer;
  if (command.dataIn) c->data.assign(reply.data.begin(), reply.data.begin() + std::min<size_t>(reply.data.size(), bufLen));
  if (reply.status != 0) c->sense.assign(reply.sense.begin(), reply.sense.begin() + std::min<size_t>(reply.sense.size(), srb[kSenseLen]));
  c->status = reply.status == 0 ? kComplete : kError;
  c->targetStatus = reply.status;
  c->flags = flags;
  c->postProc = U32(srb + kPostProc);
  c->delay = m.aspiDelay;
  c->reportedLength = disk->overReportedBytes ? bufLen + disk->overReportedBytes : 0;

  clSimScsiRecord record;
  record.device = disk->Name();
  record.transport = clSimScsiTransport::Aspi;
  record.pathId = srb[kHaId];
  record.targetId = srb[kTarget];
  record.lun = srb[kLun];
  record.cdb = command.cdb;
  record.dataIn = command.dataIn;
  record.length = bufLen;
  record.transferred = command.dataIn ? static_cast<uint32_t>(c->data.size()) : (reply.status == 0 ? bufLen : 0);
  record.status = reply.status;
  record.senseReturned = static_cast<uint32_t>(c->sense.size());
  record.aspiFlags = flags;
  m.scsiCommands.push_back(record);

  if (m.aspiCompletion == clSimMachine::AspiCompletion::Immediate) {
    const BYTE status = c->status;
    Apply(*c);
    delete c;
    return status;
  }
  srb[kStatus] = kPending;
  if (m.aspiCompletion == clSimMachine::AspiCompletion::Hung) {
    hung.emplace_back(c);
    return PendingAfterLateNotices();
  }
  HANDLE thread = CreateThread(nullptr, 0, &CompleteLater, c, 0, nullptr);
  if (!thread) {
    delete c;
    return Finish(srb, kError);
  }
  m.aspiThreads_.push_back(thread);
  return PendingAfterLateNotices();
}

void clSimAspi::JoinThreads() {
  for (HANDLE thread : M().aspiThreads_) {
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
  }
  M().aspiThreads_.clear();
  // What a hung adapter still holds ends, aborted, with the machine (without a
  // notification: the program's event may be gone by now).
  for (auto& c : hung) {
    c->status = kAborted;
    c->data.clear();
    Apply(*c);
  }
  hung.clear();
  noticesDue.clear();
}
