// The SCSI channels against the simulated machine: the pass-through request in both
// header layouts, the shared buffer and its busy flag, the standard commands, and ASPI
// with its three ways of completion.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/Winverutil.h"
#include "device/Aspifun.h"
#include "device/Clntscsi.h"
#include "device/Clw98scsi.h"
#include "device/Devicefun.h"
#include "device/Scsifun.h"
#include "tests/device/Simscene.h"
#include "tests/device/Testcasename.h"
#include "tests/simmachine/Clsimheaplimit.h"

namespace {

// The Windows control code of the buffered SCSI pass-through request, in which header, sense area
// and data share one buffer.
const DWORD kPassThroughCode = 0x4D004;

// A channel on a handle of the test's choosing.
class HandleScsi : public clNtScsi {
 public:
  // The channel does not close this handle; the test that opened it does. Left at its default, it
  // gives a channel without a device.
  HANDLE handle = INVALID_HANDLE_VALUE;
  HANDLE GetHandle() override { return handle; }
};

// Reads a little-endian word: the bytes 0x2C 0x00 give 44. There is no range check, so the size of
// the vector must be checked first.
uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  // Copying avoids a misaligned read, since the offset is arbitrary. The result has the host's
  // byte order, which agrees with U16 on a little-endian machine.
  uint32_t v;
  memcpy(&v, b.data() + at, 4);
  return v;
}

// Requests with other codes are recorded in the same list, so its size alone would not tell how
// many SCSI commands went out.
int PassThroughRequests(const clSimMachine& m) {
  int n = 0;
  for (const clSimRequest& r : m.requests) n += r.code == kPassThroughCode;
  return n;
}

// A vendor command that answers `size` bytes of a counting pattern, or takes what it is given.
const uint8_t kVendorIn = 0xC8, kVendorOut = 0xCA;

void AddPatternCommand(clSimDisk* disk, size_t size) {
  // The size is captured by value because the handler runs long after this function has returned.
  // It ignores the length asked for, so cutting or accepting a short answer is left to the code
  // under test.
  disk->scsiHandlers[kVendorIn] = [size](clSimDisk&, const clSimScsiCommand&, clSimScsiReply& r) {
    r.data.resize(size);
    // The bytes run 1, 8, 15 and so on. As 7 is odd, all 256 values occur before the pattern
    // repeats, so shifted data shows up.
    for (size_t i = 0; i < size; ++i) r.data[i] = static_cast<uint8_t>(i * 7 + 1);
  };
}

// Offsets count from the start of the request. The 32-bit header has its CDB at 28 and ends after
// 16 CDB bytes at 44; the 64-bit one has it at 36, ends at 52 and is padded to 56. The sense area
// begins at 48 or 56 and the data 32 bytes later, at 80 or 88.
struct LayoutCase {
  const char* what;
  WORD architecture;
  bool proxy;
  uint16_t length;
  uint32_t dataOffset, senseOffset, cdbAt;
  clSimScsiTransport transport;
};

// The 64-bit header needs both a 64-bit architecture and the proxy. The two x86 rows and the AMD64
// row without the proxy show that one of the two is not enough.
const LayoutCase kLayoutCases[] = {
    {"x86", PROCESSOR_ARCHITECTURE_INTEL, false, 44, 80, 48, 28, clSimScsiTransport::PassThrough32},
    {"x86 through the proxy", PROCESSOR_ARCHITECTURE_INTEL, true, 44, 80, 48, 28, clSimScsiTransport::PassThrough32},
    {"AMD64 without the proxy", PROCESSOR_ARCHITECTURE_AMD64, false, 44, 80, 48, 28,
     clSimScsiTransport::PassThrough32},
    {"AMD64 through the proxy", PROCESSOR_ARCHITECTURE_AMD64, true, 56, 88, 56, 36,
     clSimScsiTransport::PassThrough64},
    {"IA64 through the proxy", PROCESSOR_ARCHITECTURE_IA64, true, 56, 88, 56, 36, clSimScsiTransport::PassThrough64},
};

class PassThroughLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(PassThroughLayout, HeaderFieldsLieWhereTheSystemReadsThem) {
  const LayoutCase& c = GetParam();
  SimScene scene;
  scene.machine.processorArchitecture = c.architecture;
  // The architecture was changed after the scene was built, so answers cached until now must be
  // dropped before the channel picks its layout.
  ResetWindowsVersionCache();
  clScopedOverride<uint8_t> proxyInUse(ProxyDriverInUse, c.proxy ? 1 : 0);
  HandleScsi channel;
  // The handle has to come from the same route as the flag says, because the layout sent must be
  // the one that the receiving side reads.
  channel.handle = c.proxy ? OpenThroughProxy(scene.diskA->Name().c_str()) : OpenDevice(scene.diskA->Name().c_str());
  ASSERT_NE(channel.handle, INVALID_HANDLE_VALUE);
  // Four different numbers, so that two swapped address fields can't go unnoticed in bytes 3 to 5
  // of the header.
  channel.SetAddress(1, 2, 3, 4);

  uint16_t length = 36;
  const uint8_t* data = ScsiInquiry(&channel, &length);
  ASSERT_NE(data, nullptr) << "the machine understood the request";
  EXPECT_EQ(length, 36);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data) + 8, 24), "ACME    USB DISK        ");

  // This refers into the machine's record of requests, so no further request may be made while it
  // is in use.
  const std::vector<uint8_t>& sent = scene.machine.requests.back().input;
  // The fatal check makes the fixed offsets below readable. The request is 80 + 36 = 116 bytes
  // with the 32-bit header and 88 + 36 = 124 with the 64-bit one.
  ASSERT_EQ(sent.size(), c.dataOffset + 36);
  EXPECT_EQ(scene.machine.requests.back().outputSize, c.dataOffset + 36);
  EXPECT_EQ(U16(sent, 0), c.length);
  EXPECT_EQ(sent[3], 2) << "path id";
  EXPECT_EQ(sent[4], 3) << "target id";
  EXPECT_EQ(sent[5], 4) << "lun";
  EXPECT_EQ(sent[6], 6) << "CDB length";
  EXPECT_EQ(sent[7], 24) << "sense length";
  EXPECT_EQ(sent[8], 1) << "data in";
  EXPECT_EQ(U32(sent, 12), 36u);
  EXPECT_EQ(U32(sent, 16), 10u) << "time-out in seconds";
  // The 64-bit data offset is aligned to 8, which leaves bytes 20 to 23 as padding and moves the
  // sense offset from 24 to 32.
  if (c.length == 56) {
    EXPECT_EQ(U32(sent, 24), c.dataOffset);
    EXPECT_EQ(U32(sent, 28), 0u) << "high word of the 64-bit offset";
    EXPECT_EQ(U32(sent, 32), c.senseOffset);
  } else {
    EXPECT_EQ(U32(sent, 20), c.dataOffset);
    EXPECT_EQ(U32(sent, 24), c.senseOffset);
  }
  // Byte 4 of INQUIRY is the allocation length and must agree with the transfer length of 36 in
  // the header.
  const std::vector<uint8_t> cdb = {0x12, 0, 0, 0, 36, 0};
  EXPECT_EQ(std::vector<uint8_t>(sent.begin() + c.cdbAt, sent.begin() + c.cdbAt + 6), cdb);

  ASSERT_EQ(scene.machine.scsiCommands.size(), 1u);
  EXPECT_EQ(scene.machine.scsiCommands[0].transport, c.transport);
  EXPECT_EQ(scene.machine.scsiCommands[0].cdb, cdb);
  CloseDevice(channel.handle);
}

INSTANTIATE_TEST_SUITE_P(Layouts, PassThroughLayout, ::testing::ValuesIn(kLayoutCases), CaseName<LayoutCase>);

class NtScsiChannel : public ::testing::Test {
 protected:
  void SetUp() override {
    channel.handle = OpenDevice(scene.diskA->Name().c_str());
    ASSERT_NE(channel.handle, INVALID_HANDLE_VALUE);
  }
  // TearDown runs before the members are destroyed, so the simulated machine still exists when the
  // handle is closed.
  void TearDown() override { CloseDevice(channel.handle); }
  SimScene scene;
  HandleScsi channel;
};

TEST_F(NtScsiChannel, CheckConditionFailsTheCommandAlthoughTheRequestSucceeded) {
  const uint8_t cdb[6] = {0x00};  // TEST UNIT READY
  uint32_t length = 0;
  // A command without data takes a null buffer with a length of 0.
  EXPECT_TRUE(channel.ExecuteIn(cdb, 6, nullptr, &length));
  scene.diskA->mediaPresent = false;
  // The system call itself works here; the failure must be read from the SCSI status in the
  // returned header.
  EXPECT_FALSE(channel.ExecuteIn(cdb, 6, nullptr, &length));
  const clSimScsiRecord& r = scene.machine.scsiCommands.back();
  EXPECT_EQ(r.status, 2) << "CHECK CONDITION";
  // The disk gives 18 bytes of sense data, which fit into the 24 that the header offers.
  EXPECT_EQ(r.senseReturned, 18u) << "the sense data went into the request's sense area";
  EXPECT_EQ(scene.diskA->lastSense[2], 0x02) << "NOT READY";
  EXPECT_EQ(scene.diskA->lastSense[12], 0x3A) << "medium not present";

  const uint8_t unknown[6] = {0x1D};  // SEND DIAGNOSTIC: not a command of this disk
  EXPECT_FALSE(channel.ExecuteIn(unknown, 6, nullptr, &length));
  EXPECT_EQ(scene.diskA->lastSense[2], 0x05) << "ILLEGAL REQUEST";
}

TEST_F(NtScsiChannel, DataInOutAndTheLengthThatCameBack) {
  uint8_t buffer[96];
  // The fill value marks the bytes that the channel has not written.
  memset(buffer, 0xEE, sizeof(buffer));
  const uint8_t inquiry[6] = {0x12, 0, 0, 0, 96, 0};
  uint32_t length = sizeof(buffer);
  ASSERT_TRUE(channel.ExecuteIn(inquiry, 6, buffer, &length));
  EXPECT_EQ(length, 36u) << "the device answered 36 of the 96 bytes";
  EXPECT_EQ(memcmp(buffer + 16, "USB DISK        ", 16), 0);
  EXPECT_EQ(buffer[36], 0xEE) << "nothing is copied beyond what came back";

  std::vector<uint8_t> taken;
  // The handler keeps a reference to this local vector, so no such command may be sent after the
  // test body ends.
  scene.diskA->scsiHandlers[kVendorOut] = [&taken](clSimDisk&, const clSimScsiCommand& c, clSimScsiReply&) {
    taken = c.dataOut;
  };
  std::vector<uint8_t> offered(600);
  for (size_t i = 0; i < offered.size(); ++i) offered[i] = static_cast<uint8_t>(i ^ 0x5A);
  const uint8_t out[10] = {kVendorOut};
  length = static_cast<uint32_t>(offered.size());
  ASSERT_TRUE(channel.ExecuteOut(out, 10, offered.data(), &length));
  EXPECT_EQ(length, 600u);
  EXPECT_EQ(taken, offered);
  EXPECT_FALSE(scene.machine.scsiCommands.back().dataIn);
  EXPECT_EQ(scene.machine.requests.back().input[8], 0) << "DataIn 0 for data out";
}

// A device (or driver) that reports more bytes than were asked for: the length stays
// the one asked for, and nothing is copied beyond the caller's buffer.
TEST_F(NtScsiChannel, OverReportedLengthIsCutToTheRequest) {
  scene.diskA->overReportedBytes = 100;
  // Room behind the 36 bytes asked for, so that a copy of what was reported shows there.
  std::vector<uint8_t> buffer(36 + 200, 0xEE);
  const uint8_t inquiry[6] = {0x12, 0, 0, 0, 36, 0};
  uint32_t length = 36;
  ASSERT_TRUE(channel.ExecuteIn(inquiry, 6, buffer.data(), &length));
  EXPECT_EQ(length, 36u);
  EXPECT_EQ(memcmp(buffer.data() + 8, "ACME    ", 8), 0);
  // The 200 spare bytes exceed the 100 over-reported ones, so a copy that is too long stays inside
  // the vector and is found here instead of damaging the heap.
  for (size_t i = 36; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xEE) << "byte " << i;
  // The shared buffer is a separate way out of the channel and must cut the length as well.
  uint16_t shared = 36;
  ASSERT_NE(ScsiInquiry(&channel, &shared), nullptr);
  EXPECT_EQ(shared, 36);
  std::vector<uint8_t> offered(64, 0x5A);
  const uint8_t out[10] = {kVendorOut};
  // The handler returns nothing; for data out the length tells what was sent, and it must also
  // stay at 64 despite the report.
  scene.diskA->scsiHandlers[kVendorOut] = [](clSimDisk&, const clSimScsiCommand&, clSimScsiReply&) {};
  length = 64;
  ASSERT_TRUE(channel.ExecuteOut(out, 10, offered.data(), &length));
  EXPECT_EQ(length, 64u);
}

TEST_F(NtScsiChannel, BytesOfAnEarlierAnswerNeverBecomePartOfTheNextOne) {
  uint16_t length = 36;
  // This fills the shared buffer with 36 known bytes, so leftovers would be visible in the short
  // answers that follow.
  ASSERT_NE(ScsiInquiry(&channel, &length), nullptr);
  // A device that answers READ CAPACITY with 4 bytes only, and a command with 2 bytes.
  scene.diskA->scsiHandlers[0x25] = [](clSimDisk&, const clSimScsiCommand&, clSimScsiReply& r) {
    r.data = {0x00, 0x10, 0x00, 0x00};
  };
  // Both start at 1, so the zeros below prove that a failed call clears its results. Were the 4
  // bytes accepted, the last address would come out as 0x00100000.
  uint32_t lastLba = 1, blockLength = 1;
  EXPECT_FALSE(ScsiReadCapacity(&channel, &lastLba, &blockLength)) << "an answer shorter than 8 bytes";
  EXPECT_EQ(lastLba, 0u);
  EXPECT_EQ(blockLength, 0u);
  EXPECT_EQ(ScsiReadLastLba(&channel), 0u);

  AddPatternCommand(scene.diskA, 2);
  // INQUIRY is repeated because READ CAPACITY has used the buffer since; the 2-byte answer must
  // again follow a longer one.
  ASSERT_NE(ScsiInquiry(&channel, &length), nullptr);
  const uint8_t cdb[10] = {kVendorIn};
  length = 36;
  const uint8_t* data = channel.ExecuteInShared(cdb, 10, &length);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(length, 2);
  EXPECT_EQ(data[0], 1);
  EXPECT_EQ(data[1], 8);
  // The caller may look at all 36 bytes it asked for, so those behind the 2 received must be zero
  // and not old data.
  for (int i = 2; i < 36; ++i) EXPECT_EQ(data[i], 0) << "byte " << i << " of the earlier INQUIRY";
}

TEST_F(NtScsiChannel, BufferGrowsToTheRequestAndAFailedGrowthLeavesNoDanglingBuffer) {
  const uint32_t large = 3 * 1024 * 1024;
  AddPatternCommand(scene.diskA, large);
  const uint8_t cdb[10] = {kVendorIn};
  std::vector<uint8_t> buffer(large);
  uint32_t length = large;
  {
    // Half of 3 MiB refuses the large buffer but still lets the small one of the INQUIRY below
    // through.
    clSimHeapLimit limit(large / 2);
    ASSERT_TRUE(limit.Active());
    EXPECT_FALSE(channel.ExecuteIn(cdb, 10, buffer.data(), &length));
    EXPECT_EQ(length, large) << "a failure leaves the length";
    ASSERT_EQ(limit.refused.size(), 1u);
    // The buffer is sized for the 88 bytes before the data in the 64-bit layout, even where 80
    // would do: 3145728 + 88 = 3145816.
    EXPECT_EQ(limit.refused[0], large + 88) << "room for the larger header, always";
    // The buffer is obtained before anything is sent, so a refused allocation never reaches the
    // device.
    EXPECT_EQ(PassThroughRequests(scene.machine), 0);
    // The next command makes a buffer of its own instead of using the freed one.
    uint16_t small = 36;
    EXPECT_NE(ScsiInquiry(&channel, &small), nullptr);
  }
  // With the limit gone, the same channel grows its buffer, so the earlier failure has left no
  // lasting state.
  ASSERT_TRUE(channel.ExecuteIn(cdb, 10, buffer.data(), &length));
  EXPECT_EQ(length, large);
  // The last index is 255 modulo 256, so the expected byte is 255 * 7 + 1 cut to 8 bits, which is
  // 250.
  EXPECT_EQ(buffer[large - 1], static_cast<uint8_t>((large - 1) * 7 + 1));
}

TEST_F(NtScsiChannel, NothingIsSentWithoutHandleOrCdbOrWhileACommandIsInProgress) {
  uint16_t length = 36;
  HandleScsi closed;
  EXPECT_EQ(ScsiInquiry(&closed, &length), nullptr);
  EXPECT_EQ(ScsiInquiry(nullptr, &length), nullptr);
  uint32_t lastLba, blockLength;
  EXPECT_FALSE(ScsiReadCapacity(nullptr, &lastLba, &blockLength));
  uint32_t n = 0;
  EXPECT_FALSE(channel.ExecuteIn(nullptr, 6, nullptr, &n));
  const uint8_t longCdb[17] = {0x12};
  EXPECT_FALSE(channel.ExecuteIn(longCdb, 17, nullptr, &n)) << "a CDB has at most 16 bytes";
  // One check for all the refusals above: each must happen before a request is made, not as an
  // error that the device returns.
  EXPECT_EQ(PassThroughRequests(scene.machine), 0);

  // A command started while the device is still answering another one.
  const uint8_t* nested = reinterpret_cast<const uint8_t*>(1);
  scene.diskA->duringRequest = [&](DWORD code) {
    if (code != kPassThroughCode) return;
    scene.diskA->duringRequest = nullptr;
    uint16_t inner = 36;
    nested = ScsiInquiry(&channel, &inner);
  };
  EXPECT_NE(ScsiInquiry(&channel, &length), nullptr);
  EXPECT_EQ(nested, nullptr);
  // Only the outer command went out. A nested one would have overwritten the shared buffer while
  // the outer request was still using it.
  EXPECT_EQ(PassThroughRequests(scene.machine), 1);
  EXPECT_NE(ScsiInquiry(&channel, &length), nullptr) << "the busy flag is cleared again";
}

TEST_F(NtScsiChannel, ReadCapacityAsksForEightBytesWithTheLunInByteOne) {
  // LUN 2 goes into the top three bits of CDB byte 1: 2 << 5 = 0x40.
  channel.SetAddress(0, 0, 0, 2);
  scene.diskA->blockLength = 2048;
  uint32_t lastLba, blockLength;
  ASSERT_TRUE(ScsiReadCapacity(&channel, &lastLba, &blockLength));
  // A block of 2048 bytes holds four 512-byte sectors, and the command returns the last address,
  // which is one less than the number of blocks.
  EXPECT_EQ(lastLba, scene.diskA->sectorCount / 4 - 1);
  EXPECT_EQ(blockLength, 2048u);
  const clSimScsiRecord& r = scene.machine.scsiCommands.back();
  EXPECT_EQ(r.cdb, std::vector<uint8_t>({0x25, 0x40, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(r.length, 8u);
}

// ---- ASPI ----

class AspiChannel : public ::testing::Test {
 protected:
  // The scene is built first because the channel's address is taken from its disk.
  AspiChannel() : scene(clSimMachine::System::Windows98) {
    channel.SetAddress(0, scene.diskA->pathId, scene.diskA->targetId, scene.diskA->lun);
  }
  // The binding to the library is shared by all channels and outlives them, so it is released
  // here, while the simulated machine that provides the library still exists.
  ~AspiChannel() override { FreeAspi(); }
  SimScene scene;
  clW98Scsi channel;
};

struct CompletionCase {
  const char* what;
  clSimMachine::AspiCompletion completion;
  int failedEvents;
  uint8_t notification;  // SRB_EVENT_NOTIFY or SRB_POSTING
};

// In the last row the single failed event creation makes the channel fall back to the posting
// routine, with the same result for the caller.
const CompletionCase kCompletionCases[] = {
    {"completed at once", clSimMachine::AspiCompletion::Immediate, 0, 0x40},
    {"pending, signalled by the event", clSimMachine::AspiCompletion::Deferred, 0, 0x40},
    {"pending, posted without an event", clSimMachine::AspiCompletion::Deferred, 1, 0x01},
};

class AspiCompletion : public AspiChannel, public ::testing::WithParamInterface<CompletionCase> {};

TEST_P(AspiCompletion, CommandEndsWithItsDataAndStatus) {
  const CompletionCase& c = GetParam();
  scene.machine.aspiCompletion = c.completion;
  scene.machine.failCreateEvents = c.failedEvents;
  uint8_t buffer[36];
  memset(buffer, 0xEE, sizeof(buffer));
  const uint8_t inquiry[6] = {0x12, 0, 0, 0, 36, 0};
  uint32_t length = sizeof(buffer);
  ASSERT_TRUE(channel.ExecuteIn(inquiry, 6, buffer, &length));
  EXPECT_EQ(length, 36u);
  EXPECT_EQ(memcmp(buffer + 8, "ACME    USB DISK        1.00", 28), 0);
  const clSimScsiRecord& r = scene.machine.scsiCommands.back();
  EXPECT_EQ(r.transport, clSimScsiTransport::Aspi);
  // The flags are 0x08 | 0x40 = 0x48 with an event and 0x08 | 0x01 = 0x09 with posting.
  EXPECT_EQ(r.aspiFlags, 0x08 | c.notification) << "data in, and how completion is told";
  EXPECT_EQ(r.targetId, scene.diskA->targetId);

  scene.diskA->mediaPresent = false;
  const uint8_t ready[6] = {0x00};
  length = 0;
  EXPECT_FALSE(channel.ExecuteIn(ready, 6, nullptr, &length)) << "SS_ERR with CHECK CONDITION";
  // ASPI has room for 14 sense bytes here, fewer than the 18 that the same disk returns by
  // pass-through.
  EXPECT_EQ(scene.machine.scsiCommands.back().senseReturned, 14u);

  // Released early so that the library and its events can be counted. The fixture's destructor
  // calls FreeAspi again, which must therefore do no harm when nothing is bound.
  FreeAspi();
  EXPECT_EQ(scene.machine.LoadedLibraries("WNASPI32.DLL"), 0);
  EXPECT_EQ(scene.machine.OpenEvents(), 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, AspiCompletion, ::testing::ValuesIn(kCompletionCases), CaseName<CompletionCase>);

TEST_F(AspiChannel, SharedAreaHoldsAtMost1024BytesAndDataOutIsSent) {
  AddPatternCommand(scene.diskA, 2000);
  const uint8_t cdb[10] = {kVendorIn};
  uint16_t length = 2000;
  const uint8_t* data = channel.ExecuteInShared(cdb, 10, &length);
  ASSERT_NE(data, nullptr);
  // The limit is reported to the caller through the length, and the command itself also asks for
  // 1024 bytes, so the device is not told to send more than fits.
  EXPECT_EQ(length, 1024);
  EXPECT_EQ(scene.machine.scsiCommands.back().length, 1024u);
  EXPECT_EQ(data[1023], static_cast<uint8_t>(1023 * 7 + 1));

  std::vector<uint8_t> taken;
  scene.diskA->scsiHandlers[kVendorOut] = [&taken](clSimDisk&, const clSimScsiCommand& c, clSimScsiReply&) {
    taken = c.dataOut;
  };
  const std::vector<uint8_t> offered = {1, 2, 3, 4, 5};
  const uint8_t out[10] = {kVendorOut};
  uint32_t sent = 5;
  ASSERT_TRUE(channel.ExecuteOut(out, 10, offered.data(), &sent));
  EXPECT_EQ(taken, offered);
  // The mask covers both direction bits, 0x08 for in and 0x10 for out, so this also proves that
  // the in bit is clear.
  EXPECT_EQ(scene.machine.scsiCommands.back().aspiFlags & 0x18, 0x10) << "SRB_DIR_OUT";

  clW98Scsi nobody;
  nobody.SetAddress(0, 0, 9, 0);
  uint16_t none = 36;
  EXPECT_EQ(ScsiInquiry(&nobody, &none), nullptr) << "no device at target 9";
}

TEST_F(AspiChannel, LibraryIsBoundOnDemandAndAgainAfterFreeAspi) {
  uint16_t length = 36;
  // A failed load must not be remembered: the same channel works as soon as the library is there.
  scene.machine.aspiMissing = true;
  EXPECT_EQ(ScsiInquiry(&channel, &length), nullptr);
  scene.machine.aspiMissing = false;
  EXPECT_NE(ScsiInquiry(&channel, &length), nullptr) << "each command tries to bind again";
  EXPECT_EQ(scene.machine.LoadedLibraries("WNASPI32.DLL"), 1);
  EXPECT_NE(ScsiInquiry(&channel, &length), nullptr);
  EXPECT_EQ(scene.machine.LoadedLibraries("WNASPI32.DLL"), 1) << "bound once";
  FreeAspi();
  EXPECT_EQ(scene.machine.LoadedLibraries("WNASPI32.DLL"), 0);
  EXPECT_NE(ScsiInquiry(&channel, &length), nullptr);
  EXPECT_EQ(scene.machine.LoadedLibraries("WNASPI32.DLL"), 1);
}

struct SupportCase {
  const char* what;
  DWORD info;
  bool usable;
};

// The low word holds the status in its high byte and the number of adapters in its low byte:
// 0x0102 is status 1 with 2 adapters. 0x10102 has the same low word, so it is refused only if the
// bits above it are looked at too.
const SupportCase kSupportCases[] = {
    {"ready with two adapters", 0x0102, true},
    {"no adapters", 0xE800, true},
    {"failed initialisation", 0xE400, false},
    {"bits above the status", 0x10102, false},
    {"minus one", 0xFFFFFFFF, false},
};

class AspiSupport : public AspiChannel, public ::testing::WithParamInterface<SupportCase> {};

TEST_P(AspiSupport, SupportInfoDecidesWhetherTheLibraryStaysBound) {
  scene.machine.aspiSupportInfo = GetParam().info;
  EXPECT_EQ(LoadAspi(), GetParam().usable);
  // An answer that is not usable must also unload the library, or each later attempt would add
  // another load.
  EXPECT_EQ(scene.machine.LoadedLibraries("WNASPI32.DLL"), GetParam().usable ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Answers, AspiSupport, ::testing::ValuesIn(kSupportCases), CaseName<SupportCase>);

struct HungCase {
  const char* what;
  int failedEvents;  // 1: no event, the posting routine tells
  bool abortIgnored;
};

// Both ways of waiting are combined with both outcomes of the abort, because giving up must work
// whether an event or the posting routine is waited for.
const HungCase kHungCases[] = {
    {"event, abort ends it", 0, false},
    {"posting, abort ends it", 1, false},
    {"event, abort ignored", 0, true},
    {"posting, abort ignored", 1, true},
};

class AspiHung : public AspiChannel, public ::testing::WithParamInterface<HungCase> {};

// A hung adapter is waited for until the time limit of the system's clock, then the
// command is aborted and fails; its block stays the adapter's until that command ends,
// and what it writes then never reaches the caller.
TEST_P(AspiHung, CommandIsAbandonedAfterTheTimeLimit) {
  const HungCase& c = GetParam();
  scene.machine.aspiCompletion = clSimMachine::AspiCompletion::Hung;
  scene.machine.aspiAbortIgnored = c.abortIgnored;
  scene.machine.failCreateEvents = c.failedEvents;
  scene.machine.tickStep = 500;  // the clock moves on as the wait looks at it
  // The difference of two unsigned ticks stays right when the counter wraps: from 0xFFFFF000 to
  // 0x2A98 it is 0x3A98, which is 15000.
  const DWORD before = scene.machine.now;
  const uint8_t inquiry[6] = {0x12, 0, 0, 0, 36, 0};
  uint8_t buffer[36];
  uint32_t length = sizeof(buffer);
  EXPECT_FALSE(channel.ExecuteIn(inquiry, 6, buffer, &length));
  EXPECT_EQ(length, 36u) << "a failed command leaves the length";
  const DWORD waited = scene.machine.now - before;  // across the wrap of the tick count
  EXPECT_GE(waited, 15000u);
  // The clock advances 500 each time it is looked at, so the wait may overshoot the limit by a few
  // steps; four are allowed, up to 17000.
  EXPECT_LE(waited, 15000u + 4 * 500);
  ASSERT_EQ(scene.machine.aspiAborts.size(), 1u);
  EXPECT_NE(scene.machine.aspiAborts[0], 0u);
  ASSERT_EQ(scene.machine.scsiCommands.size(), 1u);

  // The adapter works again and the clock stands still, so a refusal below comes from the block
  // still being held and not from another time-out.
  scene.machine.aspiCompletion = clSimMachine::AspiCompletion::Immediate;
  scene.machine.tickStep = 0;
  uint16_t shared = 36;
  // When the abort did end the command, the block is free at once and the next command may go out
  // without this step.
  if (c.abortIgnored) {
    // Still the adapter's: nothing goes out, nothing is written into the block.
    EXPECT_FALSE(channel.ExecuteIn(inquiry, 6, buffer, &length));
    EXPECT_EQ(ScsiInquiry(&channel, &shared), nullptr);
    // Neither the direct nor the shared call has added a command, so both look at the held block
    // before sending.
    EXPECT_EQ(scene.machine.scsiCommands.size(), 1u);
    // When the adapter ends it at last, its data lands in memory of the channel's own:
    // the caller's buffer of the given-up command may be in use for something else.
    memset(buffer, 0xEE, sizeof(buffer));
    scene.machine.FinishHungAspi(0x02);
    for (uint8_t byte : buffer) ASSERT_EQ(byte, 0xEE) << "the late data reached the caller's buffer";
  }
  length = sizeof(buffer);
  // Once the late command has ended, the same channel is usable again without FreeAspi or a new
  // binding.
  ASSERT_TRUE(channel.ExecuteIn(inquiry, 6, buffer, &length));
  EXPECT_EQ(memcmp(buffer + 8, "ACME    ", 8), 0);
  EXPECT_NE(ScsiInquiry(&channel, &shared), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Ways, AspiHung, ::testing::ValuesIn(kHungCases), CaseName<HungCase>);

struct LateNoticeCase {
  const char* what;
  int failedEvents;  // every event fails: the posting routine tells
};

const LateNoticeCase kLateNoticeCases[] = {{"event", 0}, {"posting", 1000}};

class AspiLateNotice : public AspiChannel, public ::testing::WithParamInterface<LateNoticeCase> {};

// A command given up on a hung adapter ends at last, but its notification comes only
// after the next command has gone out: the next command is still waited for, and gets
// its own data.
TEST_P(AspiLateNotice, DoesNotEndTheNextCommand) {
  scene.machine.aspiCompletion = clSimMachine::AspiCompletion::Hung;
  scene.machine.aspiAbortIgnored = true;
  // One failure is enough for a single command, but here a second command follows and has to use
  // the posting routine as well.
  scene.machine.failCreateEvents = GetParam().failedEvents;
  scene.machine.tickStep = 500;
  const uint8_t inquiry[6] = {0x12, 0, 0, 0, 36, 0};
  uint8_t buffer[36];
  uint32_t length = sizeof(buffer);
  ASSERT_FALSE(channel.ExecuteIn(inquiry, 6, buffer, &length));
  scene.machine.tickStep = 0;
  // The second argument holds the notification back, so the block is free again while a stale
  // signal is still on its way.
  scene.machine.FinishHungAspi(0x02, true);

  // Deferred completion is what makes the case: the next command has to be waited for, and the
  // stale notification arrives during that wait.
  scene.machine.aspiCompletion = clSimMachine::AspiCompletion::Deferred;
  // Cleared so that the vendor name can only come from the second command; returning on the stale
  // notification would leave zeros.
  memset(buffer, 0, sizeof(buffer));
  length = sizeof(buffer);
  ASSERT_TRUE(channel.ExecuteIn(inquiry, 6, buffer, &length));
  EXPECT_EQ(memcmp(buffer + 8, "ACME    ", 8), 0);
  EXPECT_EQ(scene.machine.scsiCommands.size(), 2u);
  // The mask 0x41 picks both notification bits, so exactly the expected one must be set.
  EXPECT_EQ(scene.machine.scsiCommands.back().aspiFlags & 0x41, GetParam().failedEvents ? 0x01 : 0x40)
      << "the notification the case is about";
}

INSTANTIATE_TEST_SUITE_P(Ways, AspiLateNotice, ::testing::ValuesIn(kLateNoticeCases), CaseName<LateNoticeCase>);

// A device that reports more bytes than were asked for: the length stays the one asked
// for, and nothing lands beyond the caller's buffer.
TEST_F(AspiChannel, OverReportedLengthIsCutToTheRequest) {
  scene.diskA->overReportedBytes = 100;
  // Room behind the 36 bytes asked for, so that a copy of what was reported shows there.
  std::vector<uint8_t> buffer(36 + 200, 0xEE);
  const uint8_t inquiry[6] = {0x12, 0, 0, 0, 36, 0};
  uint32_t length = 36;
  ASSERT_TRUE(channel.ExecuteIn(inquiry, 6, buffer.data(), &length));
  EXPECT_EQ(length, 36u);
  for (size_t i = 36; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0xEE) << "byte " << i;
  // The shared area is checked too, since its length is returned by another method than the one
  // that copies to the caller's buffer.
  uint16_t shared = 36;
  ASSERT_NE(ScsiInquiry(&channel, &shared), nullptr);
  EXPECT_EQ(shared, 36);
}

TEST_F(AspiChannel, MissingFunctionsFailEveryCommand) {
  scene.machine.missingAspiFunctions = {"SendASPI32Command"};
  uint16_t length = 36;
  EXPECT_EQ(ScsiInquiry(&channel, &length), nullptr);
  EXPECT_TRUE(scene.machine.scsiCommands.empty());
  // The library has to be unbound here, so that LoadAspi looks its functions up again and meets
  // the new missing one.
  FreeAspi();
  scene.machine.missingAspiFunctions = {"GetASPI32SupportInfo"};
  EXPECT_FALSE(LoadAspi()) << "an unbound support check counts as -1";
  EXPECT_EQ(scene.machine.LoadedLibraries("WNASPI32.DLL"), 0);
}

}  // namespace
