// The ATA channels: validation and analysis of IDENTIFY DEVICE data, and the SMART
// drive requests, IDE pass-through and miniport requests against the ATA drives of the
// simulated machine.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "device/Cfgmgrfun.h"
#include "device/Clata.h"
#include "device/Clntdisk.h"
#include "device/Clntdisklist.h"
#include "device/Clntideata.h"
#include "device/Clntscsiata.h"
#include "device/Clscsi.h"
#include "device/Clsmartattributetable.h"
#include "tests/device/Simscene.h"
#include "tests/device/Testcasename.h"

namespace {

const uint64_t kLargeDrive = 0x123456789ull;  // beyond 28-bit addressing

// Returns a new image with a correct checksum on each call, so a test can damage its copy without
// touching another's.
std::vector<uint8_t> Identify() { return SimIdentifyData("ST3250823AS", "5ND1ABCD", "3.03", kLargeDrive); }

// The text of IDENTIFY words: two characters per word, the first in the high byte.
std::string IdentifyText(const uint8_t* identify, int firstWord, int words) {
  // A word lies in memory with its low byte first, so i ^ 1 swaps each pair: for word 27 the bytes
  // are taken in the order 55, 54, 57, 56.
  std::string text;
  for (int i = 0; i < 2 * words; ++i) text += static_cast<char>(identify[2 * firstWord + (i ^ 1)]);
  // Cuts the blanks that pad the field. For a text of blanks only, find_last_not_of gives npos,
  // npos + 1 wraps to 0, and the result is empty.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// ---- Validation ----

struct ValidationCase {
  const char* what;
  std::function<void(std::vector<uint8_t>&)> change;
  // Whether the checksum is made right again after the change. With true, only the text bytes can
  // decide the verdict; with false, a change to the data leaves the sum wrong.
  bool reseal;
  bool valid;
};

// The checksum counts only when byte 510 holds the signature 0xA5, so the two rows that replace it
// stay valid with a wrong sum. The text rows probe the limits: 0x7A and 0 pass, while 0x09, 0x1F,
// 0x7B and 0x80 do not. They touch the edges of the fields too: the serial is words 10 to 19, the
// firmware 23 to 26, the model 27 to 46, and word 47 lies just behind.
const ValidationCase kValidationCases[] = {
    {"as the drive sends it", [](std::vector<uint8_t>&) {}, false, true},
    {"wrong checksum", [](std::vector<uint8_t>& d) { d[200] ^= 1; }, false, false},
    {"no signature and a wrong sum", [](std::vector<uint8_t>& d) { d[510] = 0x00; d[200] ^= 1; }, false, true},
    {"other signature and a wrong sum", [](std::vector<uint8_t>& d) { d[510] = 0x5A; d[200] ^= 1; }, false, true},
    {"model with 0x7B", [](std::vector<uint8_t>& d) { d[2 * 27 + 1] = 0x7B; }, true, false},
    {"model with a control character", [](std::vector<uint8_t>& d) { d[2 * 46] = 0x1F; }, true, false},
    {"model with zero bytes", [](std::vector<uint8_t>& d) { SimSetIdentifyText(d, 27, 20, ""); d[2 * 40] = 0; }, true, true},
    {"serial with 0x7A", [](std::vector<uint8_t>& d) { d[2 * 10] = 0x7A; }, true, true},
    {"serial with 0x80", [](std::vector<uint8_t>& d) { d[2 * 19 + 1] = 0x80; }, true, false},
    {"firmware with a tab", [](std::vector<uint8_t>& d) { d[2 * 23] = 0x09; }, true, false},
    {"word 47 is not a text", [](std::vector<uint8_t>& d) { d[2 * 47] = 0xFF; }, true, true},
};

class IdentifyValidation : public ::testing::TestWithParam<ValidationCase> {};

TEST_P(IdentifyValidation, TextBytesAndChecksum) {
  std::vector<uint8_t> d = Identify();
  GetParam().change(d);
  // Sealing has to come after the change, since the checksum covers the changed bytes.
  if (GetParam().reseal) SimSealIdentify(d);
  EXPECT_EQ(ValidateIdentify(d.data()), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(Data, IdentifyValidation, ::testing::ValuesIn(kValidationCases), CaseName<ValidationCase>);

TEST(IdentifyValidationNull, NullIsNotValid) { EXPECT_FALSE(ValidateIdentify(nullptr)); }

// ---- Analysis, through a channel that answers with canned data ----

class CannedAta : public clAta {
 public:
  std::vector<std::vector<uint8_t>> answers;  // one per command; beyond them the command fails
  // Copies of the registers, taken at the time of each command. The list is not cleared between
  // calls, so it also serves as the index into the answers.
  std::vector<IDEREGS> sent;
  bool DataInCommand(IDEREGS* registers, uint8_t* buffer) override {
    // Recorded before the check for an answer, so commands that fail are counted as attempts too.
    sent.push_back(*registers);
    if (sent.size() > answers.size()) return false;
    memcpy(buffer, answers[sent.size() - 1].data(), kAtaSectorSize);
    return true;
  }
};

struct AnalysisCase {
  const char* what;
  // Pairs of word number and value, written over the standard image before it is sealed.
  std::vector<std::pair<int, uint16_t>> words;
  uint8_t mode;
  bool protectedArea;
  uint64_t capacity;
};

// Bit 10 (0x0400) decides twice. In words 83 and 86 it stands for 48-bit addressing, supported and
// enabled, and 0x3000 lacks it; in word 85 it stands for the protected area, and 0x4001 lacks it.
// Word 83 as 0xFFFF is no valid answer, because its top two bits must be 01. In 28-bit mode the
// capacity comes from words 60 (low) and 61 (high): 0x5678 and 0x0123 give 0x01235678.
const AnalysisCase kAnalysisCases[] = {
    {"48-bit drive", {}, 48, true, kLargeDrive},
    {"48-bit addressing not enabled", {{86, 0x3000}}, 28, true, 0x0FFFFFFF},
    {"major version word 0xFFFF", {{80, 0xFFFF}}, 28, false, 0x0FFFFFFF},
    {"major version word 0", {{80, 0}}, 28, false, 0x0FFFFFFF},
    {"ATA-5 only", {{80, 0x0020}}, 28, false, 0x0FFFFFFF},
    {"supported word 0xFFFF", {{83, 0xFFFF}}, 28, true, 0x0FFFFFFF},
    {"protected area not enabled", {{85, 0x4001}}, 48, false, kLargeDrive},
    {"small 28-bit drive", {{83, 0x7000}, {86, 0x3000}, {60, 0x5678}, {61, 0x0123}}, 28, true, 0x01235678},
};

class IdentifyAnalysis : public ::testing::TestWithParam<AnalysisCase> {};

TEST_P(IdentifyAnalysis, AddressingModeProtectedAreaAndCapacity) {
  std::vector<uint8_t> d = Identify();
  for (auto& w : GetParam().words) SimSetIdentifyWord(d, w.first, w.second);
  // Without a new checksum the changed words would make ReadIdentify reject the data before any
  // analysis.
  SimSealIdentify(d);
  CannedAta ata;
  ata.answers = {d};
  ASSERT_TRUE(ata.ReadIdentify());
  EXPECT_EQ(ata.AddressingMode(), GetParam().mode);
  EXPECT_EQ(ata.HasProtectedArea(), GetParam().protectedArea);
  EXPECT_EQ(ata.UserCapacity(), GetParam().capacity);
  EXPECT_EQ(ata.NativeCapacity(), GetParam().capacity) << "the native maximum is not read";
  // A single command shows that valid data is accepted at the first attempt and that no further
  // command asks the drive for its native maximum.
  ASSERT_EQ(ata.sent.size(), 1u);
  EXPECT_EQ(ata.sent[0].bCommandReg, 0xEC);
  EXPECT_EQ(ata.sent[0].bDriveHeadReg, 0xA0);
  // The OR of the three registers is 0 only if each one is 0.
  EXPECT_EQ(ata.sent[0].bFeaturesReg | ata.sent[0].bSectorCountReg | ata.sent[0].bCylLowReg, 0);
}

INSTANTIATE_TEST_SUITE_P(Words, IdentifyAnalysis, ::testing::ValuesIn(kAnalysisCases), CaseName<AnalysisCase>);

TEST(IdentifyAttempts, ThreeAttemptsThenTheDataKeptBeforeStays) {
  std::vector<uint8_t> bad = Identify();
  // Inverting a byte b changes the sum by 255 - 2b, an odd number, so the total cannot come out
  // right by chance.
  bad[300] ^= 0xFF;  // checksum wrong
  CannedAta ata;
  ata.answers = {bad, bad, Identify()};
  ASSERT_TRUE(ata.ReadIdentify());
  EXPECT_EQ(ata.sent.size(), 3u);
  EXPECT_EQ(IdentifyText(ata.GetIdentify(), 27, 20), "ST3250823AS");

  // Three commands have been sent already, so the next one takes the fourth answer. The first
  // three entries only fill the places used up, and the three bad ones are what the second call
  // sees.
  ata.answers = {Identify(), Identify(), Identify(), bad, bad, bad};
  EXPECT_FALSE(ata.ReadIdentify());
  EXPECT_EQ(ata.sent.size(), 6u) << "three more attempts";
  EXPECT_NE(ata.GetIdentify(), nullptr) << "the data read before stays";

  // With no answers at all each command fails, so there is neither data to keep nor a capacity.
  CannedAta silent;
  EXPECT_FALSE(silent.ReadIdentify());
  EXPECT_EQ(silent.GetIdentify(), nullptr);
  EXPECT_EQ(silent.UserCapacity(), 0u);
}

// ---- The NT back ends on the simulated machine ----

class NtAta : public ::testing::Test {
 protected:
  NtAta() {
    // A disk with an ATA drive behind it, for the SMART drive request path; the scene's own
    // internal disk serves the miniport path.
    clSimDiskProfile profile;
    profile.vendor = "";
    profile.product = "WDC WD800JB-00JJC0";
    profile.revision = "05.01C05";
    profile.serial = "WD-WCAM91234567";
    profile.busType = 3;  // ATA
    profile.ata = true;
    ide = scene.machine.AddDisk(nullptr, profile);
    // Numbers that a request cannot carry by chance: the SMART request takes the low byte
    // of the disk number, the miniport request the path id of the SCSI address.
    ide->number = 0x105;
    scene.internal->pathId = 2;
    CfgMgrLoad();
    // Enumerating already sends IDENTIFY DEVICE to the drives, so the disk number and path id have
    // to be set before this call.
    list.Enumerate();
  }
  ~NtAta() override { CfgMgrFree(); }
  // Gives null when the list has no disk of that path. The cast is unchecked and relies on this
  // list holding clNtDisk objects.
  clNtDisk* Disk(const clSimDisk* sim) {
    return static_cast<clNtDisk*>(list.FindByName(SimScene::DevicePath(sim).c_str()));
  }
  // Copies the commands of one transport in the order they were sent, counting from the creation
  // of the machine and so including those of the enumeration. The tests take back() of the result
  // as the latest command, which needs at least one match.
  std::vector<clSimAtaRecord> Commands(clSimAtaTransport transport) {
    std::vector<clSimAtaRecord> out;
    for (const clSimAtaRecord& r : scene.machine.ataCommands) {
      if (r.transport == transport) out.push_back(r);
    }
    return out;
  }
  // Declared before the list so that it is destroyed after it: the disks in the list go while the
  // simulated machine still exists.
  SimScene scene;
  clSimDisk* ide;
  clNtDiskList list;
};

// The test sends nothing itself; it looks at the one command that the fixture's enumeration
// caused.
TEST_F(NtAta, AtaDiskIdentifiesThroughTheSmartDriveRequest) {
  clNtDisk* disk = Disk(ide);
  ASSERT_NE(disk, nullptr);
  // The cast tells which back end the disk chose for its channel.
  ASSERT_NE(dynamic_cast<clNtIdeAta*>(disk->GetAta()), nullptr);
  const std::vector<clSimAtaRecord> sent = Commands(clSimAtaTransport::SmartReceive);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].registers.bCommandReg, 0xEC);
  EXPECT_EQ(sent[0].registers.bDriveHeadReg, 0xA0);
  EXPECT_EQ(sent[0].driveNumber, 0x05) << "low byte of the disk number";
  const clSimRequest* request = nullptr;
  for (const clSimRequest& r : scene.machine.requests) {
    // Keeps the last match. The pointer goes into the machine's own list, so it is used before
    // anything else is sent.
    if (r.code == SMART_RCV_DRIVE_DATA) request = &r;
  }
  ASSERT_NE(request, nullptr);
  // The input is the SENDCMDINPARAMS header without its one-byte data placeholder (33 - 1 = 32).
  // The output is 16 bytes of SENDCMDOUTPARAMS header followed by the sector.
  EXPECT_EQ(request->input.size(), 32u);
  EXPECT_EQ(request->outputSize, 16u + 512u);

  const uint8_t* identify = disk->GetAta()->GetIdentify();
  ASSERT_NE(identify, nullptr);
  EXPECT_EQ(memcmp(identify, ide->identify.data(), 512), 0);
  EXPECT_EQ(IdentifyText(identify, 27, 20), "WDC WD800JB-00JJC0") << "model in ATA byte order";
  EXPECT_EQ(IdentifyText(identify, 10, 10), "WD-WCAM91234567");
  EXPECT_EQ(IdentifyText(identify, 23, 4), "05.01C05");
  EXPECT_EQ(disk->GetAta()->UserCapacity(), ide->sectorCount);
  EXPECT_EQ(disk->GetAta()->Owner(), disk);
}

TEST_F(NtAta, SmartAndSecurityOfAnAtaDisk) {
  clAta* ata = Disk(ide)->GetAta();
  ASSERT_NE(ata, nullptr);
  // The status joins the two cylinder registers, the low one in the upper byte: 0x4F and 0xC2 give
  // 0x4FC2 for a healthy drive. Once a threshold is exceeded the drive answers 0xF4 and 0x2C
  // instead.
  EXPECT_EQ(ata->SmartReturnStatus(), 0x4FC2);
  ide->smartThresholdExceeded = true;
  EXPECT_EQ(ata->SmartReturnStatus(), 0xF42C);
  const clSimAtaRecord status = Commands(clSimAtaTransport::SmartSend).back();
  EXPECT_EQ(status.registers.bFeaturesReg, 0xDA);
  EXPECT_EQ(status.registers.bCylLowReg, 0x4F);
  EXPECT_EQ(status.registers.bCylHighReg, 0xC2);
  EXPECT_EQ(status.registers.bCommandReg, 0xB0);

  ide->smartData = SimSmartData({{194, 0x0022, 110, 95, 40}});
  uint8_t data[512];
  ASSERT_TRUE(ata->SmartReadData(data));
  EXPECT_EQ(memcmp(data, ide->smartData.data(), 512), 0);
  EXPECT_TRUE(ata->SmartReadThresholds(data));
  EXPECT_TRUE(ata->SmartAutosaveOn());
  // Autosave on and off share one subcommand, and the sector count tells them apart: 0xF1 is on.
  EXPECT_EQ(Commands(clSimAtaTransport::SmartSend).back().registers.bSectorCountReg, 0xF1);
  EXPECT_TRUE(ata->SmartSaveAttributes());
  EXPECT_TRUE(ata->SmartDisable());
  EXPECT_FALSE(ata->SmartReadData(data)) << "SMART is off now";
  // 0 stands for a command that failed, and differs from both answers a drive can give.
  EXPECT_EQ(ata->SmartReturnStatus(), 0);
  EXPECT_TRUE(ata->SmartEnable());

  // Security commands without data go out as IDE pass-through; those with data have no
  // transport on this back end.
  EXPECT_TRUE(ata->SecurityFreezeLock());
  const clSimAtaRecord freeze = Commands(clSimAtaTransport::IdePassThrough).back();
  EXPECT_EQ(freeze.registers.bCommandReg, 0xF5);
  EXPECT_EQ(freeze.registers.bDriveHeadReg, 0xA0);
  EXPECT_FALSE(ata->SecurityErasePrepare()) << "the drive is frozen";
  // Counting the requests shows that the unlock is turned down before anything reaches the drive,
  // rather than refused by the frozen drive.
  const size_t before = scene.machine.requests.size();
  uint8_t password[512] = {};
  EXPECT_FALSE(ata->SecurityUnlock(password));
  EXPECT_EQ(scene.machine.requests.size(), before);
}

TEST_F(NtAta, IdePassThroughCarriesTheRegistersAndOneSector) {
  clAta* ata = Disk(ide)->GetAta();
  IDEREGS registers = MakeAtaRegisters(0xEC);
  registers.bDriveHeadReg = 0xB0;  // slave: replaced by the master
  registers.bReserved = 0x77;
  uint8_t buffer[512];
  ASSERT_TRUE(ata->DataInCommand(&registers, buffer));
  // The command corrects the caller's own register block, which is why the changes show up here.
  EXPECT_EQ(registers.bDriveHeadReg, 0xA0);
  EXPECT_EQ(registers.bReserved, 0);
  EXPECT_EQ(memcmp(buffer, ide->identify.data(), 512), 0);
  // A reference into the machine's request list. It is not used after the next command, which may
  // move the list's contents; the last check calls back() afresh.
  const clSimRequest& r = scene.machine.requests.back();
  // 8 bytes of registers, 4 bytes of buffer size and 512 of data, so the size is found at offset
  // 8.
  ASSERT_EQ(r.input.size(), 524u);
  EXPECT_EQ(r.outputSize, 524u);
  uint32_t size;
  memcpy(&size, r.input.data() + 8, 4);
  EXPECT_EQ(size, 512u);

  // A command without data hands back the registers as the drive left them, here the two cylinder
  // values of a healthy SMART status. Its request is 8 + 4 + 1 = 13 bytes, with only the one-byte
  // placeholder in place of a sector.
  IDEREGS in = MakeSmartRegisters(0xDA, 0), out;
  ASSERT_TRUE(ata->NonDataCommand(&in, &out));
  EXPECT_EQ(out.bCylLowReg, 0x4F);
  EXPECT_EQ(out.bCylHighReg, 0xC2);
  EXPECT_EQ(scene.machine.requests.back().input.size(), 13u);
}

TEST_F(NtAta, DriveOnAScsiMiniportIdentifiesThroughScsidiskRequests) {
  clNtDisk* disk = Disk(scene.internal);
  ASSERT_NE(disk, nullptr);
  ASSERT_NE(dynamic_cast<clNtScsiAta*>(disk->GetAta()), nullptr);
  const std::vector<clSimAtaRecord> sent = Commands(clSimAtaTransport::Miniport);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].controlCode, 0x1B0501u);
  EXPECT_EQ(sent[0].registers.bCommandReg, 0xEC);
  EXPECT_EQ(disk->GetScsi()->PathId(), 2);
  EXPECT_EQ(sent[0].driveNumber, 2) << "the path id of the disk's SCSI address";
  EXPECT_EQ(IdentifyText(disk->GetAta()->GetIdentify(), 27, 20), "ST3250823AS");

  const clSimRequest* request = nullptr;
  // 0x4D008 is IOCTL_SCSI_MINIPORT. The control code for the miniport itself travels inside the
  // request, in the header in front of the command.
  for (const clSimRequest& r : scene.machine.requests) {
    if (r.code == 0x4D008) request = &r;
  }
  ASSERT_NE(request, nullptr);
  const std::vector<uint8_t>& in = request->input;
  // 28 bytes of SRB_IO_CONTROL and 32 of command parameters. In the header the length is at offset
  // 0, the signature at 4, the timeout at 12 and the data length at 24; offset 28 is the first
  // field behind it, the buffer size.
  ASSERT_EQ(in.size(), 60u);
  EXPECT_EQ(request->outputSize, 28u + 16u + 512u);
  uint32_t header, timeout, length, bufferSize;
  memcpy(&header, in.data(), 4);
  memcpy(&timeout, in.data() + 12, 4);
  memcpy(&length, in.data() + 24, 4);
  memcpy(&bufferSize, in.data() + 28, 4);
  EXPECT_EQ(header, 28u);
  // The signature fills its 8 bytes without a terminating zero, so the string is built with an
  // explicit length.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(in.data()) + 4, 8), "SCSIDISK");
  EXPECT_EQ(timeout, 1000u);
  // 16 bytes of result header plus the sector. This counts the room needed for the answer and so
  // exceeds the 32 bytes that are sent behind the header.
  EXPECT_EQ(length, 528u);
  EXPECT_EQ(bufferSize, 528u);
}

TEST_F(NtAta, MiniportSmartRequestsWithAndWithoutData) {
  clAta* ata = Disk(scene.internal)->GetAta();
  ASSERT_NE(ata, nullptr);
  ASSERT_TRUE(ata->SmartEnable());
  const clSimRequest& enable = scene.machine.requests.back();
  ASSERT_EQ(enable.input.size(), 60u) << "a request without data still sends its 60 bytes";
  uint32_t length;
  memcpy(&length, enable.input.data() + 24, 4);
  // Without a sector the parameters sent (32) are longer than the result header (16), and the
  // length covers the parameters. The output is 28 + 16 = 44 bytes.
  EXPECT_EQ(length, 32u);
  EXPECT_EQ(enable.outputSize, 44u);
  EXPECT_EQ(Commands(clSimAtaTransport::Miniport).back().controlCode, 0x1B0504u);

  EXPECT_EQ(ata->SmartReturnStatus(), 0x4FC2);
  EXPECT_EQ(Commands(clSimAtaTransport::Miniport).back().controlCode, 0x1B0506u);
  scene.internal->smartData = SimSmartData({{9, 0x0032, 99, 99, 12345}});
  uint8_t data[512];
  ASSERT_TRUE(ata->SmartReadData(data));
  EXPECT_EQ(memcmp(data, scene.internal->smartData.data(), 512), 0);
  EXPECT_EQ(Commands(clSimAtaTransport::Miniport).back().controlCode, 0x1B0502u);
  EXPECT_TRUE(ata->SmartReadThresholds(data));
  EXPECT_EQ(Commands(clSimAtaTransport::Miniport).back().controlCode, 0x1B0503u);
  // Off and on differ in the sector count, 0x00 against 0xF1, as on the other back end.
  EXPECT_TRUE(ata->SmartAutosaveOff());
  EXPECT_EQ(Commands(clSimAtaTransport::Miniport).back().registers.bSectorCountReg, 0x00);
  EXPECT_TRUE(ata->SmartAutosaveOn());
  EXPECT_EQ(Commands(clSimAtaTransport::Miniport).back().registers.bSectorCountReg, 0xF1);
  EXPECT_EQ(Commands(clSimAtaTransport::Miniport).back().controlCode, 0x1B0507u);
  EXPECT_TRUE(ata->SmartSaveAttributes());
  EXPECT_EQ(Commands(clSimAtaTransport::Miniport).back().controlCode, 0x1B0508u);
  // Disabling comes last, because the simulated drive refuses to deliver SMART data afterwards.
  EXPECT_TRUE(ata->SmartDisable());
  EXPECT_EQ(Commands(clSimAtaTransport::Miniport).back().controlCode, 0x1B0505u);
}

TEST_F(NtAta, ImplausibleIdentifyDataCostsTheDiskItsAtaChannel) {
  clSimDiskProfile profile;
  profile.product = "BROKEN";
  profile.busType = 3;
  profile.ata = true;
  clSimDisk* broken = scene.machine.AddDisk(nullptr, profile);
  // Word 30 lies inside the model text, where 0x7B is not allowed. The sum is put right again
  // below, so the text alone makes the data implausible.
  broken->identify[2 * 30] = 0x7B;
  SimSealIdentify(broken->identify);
  // The fixture enumerated before this disk was added, so the list has to be filled again to
  // contain it.
  list.Enumerate();
  clNtDisk* disk = Disk(broken);
  ASSERT_NE(disk, nullptr);
  EXPECT_EQ(disk->GetAta(), nullptr);
  int attempts = 0;
  // Adds 1 for each command that went to the broken disk. The three are the attempts of
  // ReadIdentify, after which the channel is dropped.
  for (const clSimAtaRecord& r : scene.machine.ataCommands) attempts += r.device == broken->Name();
  EXPECT_EQ(attempts, 3);

  // A SCSI disk without an ATA drive behind it, and a USB disk, keep none either.
  EXPECT_EQ(Disk(scene.diskA)->GetAta(), nullptr);
}

TEST_F(NtAta, SmartTableFollowsItsAttributesEveryIntervalPolls) {
  clNtDisk* disk = Disk(ide);
  clAta* ata = disk->GetAta();
  // The table is read at every third poll. It is handed to the channel below, and the test does
  // not delete it.
  auto* table = new clSmartAttributeTable(3);
  EXPECT_TRUE(table->AddAttribute(194));
  EXPECT_TRUE(table->AddAttribute(5));
  // An id that is already held is refused, and so is 0, which marks an unused entry in SMART data.
  EXPECT_FALSE(table->AddAttribute(194));
  EXPECT_FALSE(table->AddAttribute(0));
  ata->SetSmartTable(table);
  ide->smartData = SimSmartData({{1, 0x000F, 200, 200, 0}, {194, 0x0022, 110, 95, 40}, {5, 0x0033, 100, 100, 0}});

  disk->Poll();
  disk->Poll();
  EXPECT_EQ(table->GetAttribute(194), nullptr) << "not read before the third poll";
  disk->Poll();
  const uint8_t* temperature = table->GetAttribute(194);
  ASSERT_NE(temperature, nullptr);
  // The data starts with a 2-byte revision, followed by entries of 12 bytes. Attribute 194 is the
  // second entry, so it begins at 2 + 12 = 14. Byte 5 of an entry is the lowest raw byte, here the
  // 40 given above.
  EXPECT_EQ(memcmp(temperature, ide->smartData.data() + 2 + 12, 12), 0);
  EXPECT_EQ(temperature[5], 40);
  EXPECT_EQ(table->GetAttribute(1), nullptr) << "only the ids it holds";
  EXPECT_EQ(table->Status(), 0x4FC2);
  EXPECT_TRUE(table->IsChanged());
  EXPECT_EQ(scene.machine.OpenHandles(ide->Name()), 0) << "the poll closes the disk's handles";

  table->ClearChanged();
  // Three more polls bring the next reading. It equals the one held, so the changed flag stays
  // clear.
  for (int i = 0; i < 3; ++i) disk->Poll();
  EXPECT_FALSE(table->IsChanged()) << "nothing changed";
  ide->smartData = SimSmartData({{194, 0x0022, 108, 95, 42}, {5, 0x0033, 100, 100, 0}});
  // The flipped bit spoils the checksum, and the whole reading is ignored: the table keeps 40
  // although the drive now reports 42. Flipping the same bit again repairs the data, and the next
  // reading brings 42 and sets the flag.
  ide->smartData[100] ^= 1;  // damaged: the sum is not 0
  for (int i = 0; i < 3; ++i) disk->Poll();
  EXPECT_FALSE(table->IsChanged());
  EXPECT_EQ(table->GetAttribute(194)[5], 40);
  ide->smartData[100] ^= 1;
  for (int i = 0; i < 3; ++i) disk->Poll();
  EXPECT_TRUE(table->IsChanged());
  EXPECT_EQ(table->GetAttribute(194)[5], 42);
}

// Channels built on their own have no disk through which to send. Identify then returns false and
// the status is 0, and the unchanged request count shows that the machine was not reached.
TEST_F(NtAta, ChannelWithoutAnOwnerSendsNothing) {
  clNtIdeAta ide;
  clNtScsiAta scsi;
  const size_t before = scene.machine.requests.size();
  uint8_t buffer[512];
  EXPECT_FALSE(ide.Identify(buffer));
  EXPECT_FALSE(scsi.Identify(buffer));
  EXPECT_EQ(ide.SmartReturnStatus(), 0);
  EXPECT_FALSE(ide.Identify(nullptr));
  EXPECT_EQ(scene.machine.requests.size(), before);
}

}  // namespace
