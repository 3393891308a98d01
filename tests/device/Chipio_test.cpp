// The bridge chip layer against the simulated machine's JMicron chip: the command blocks
// of every vendor command, chip identification and admission, pin settings, key bits and
// key bindings, chip names and the pulse.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/Cfgmgrfun.h"
#include "device/Clntdisk.h"
#include "device/Clntdisklist.h"
#include "device/Clusbdevice.h"
#include "device/Clwinusbchipjm20338.h"
#include "device/Jmchipfun.h"
#include "tests/device/Simscene.h"
#include "tests/device/Testcasename.h"

namespace {

// A USB disk behind a bridge chip, and the NT disk object that stands for it.
class ChipTest : public ::testing::Test {
 protected:
  // The order is fixed: disk and chip have to be attached before Enumerate runs, and the lookup by
  // name needs the enumerated list. If the disk is not found, disk is null, which is why the tests
  // assert it before they use it.
  explicit ChipTest(clSimChipVariant variant = clSimChipVariant::Jm20338) {
    CfgMgrLoad();
    clSimNode* root = machine.AddHostController("Host Controller");
    clSimNode* device = machine.AddUsbDevice(root, 0x152D, 0x2339, "C0001");
    sim = machine.AddDisk(device);
    chip = machine.AddBridgeChip(sim, variant);
    list.Enumerate();
    disk = static_cast<clNtDisk*>(list.FindByName(SimScene::DevicePath(sim).c_str()));
  }
  // The body of a destructor runs before the members are destroyed, so the library is released
  // while the simulated machine still exists.
  ~ChipTest() override { CfgMgrFree(); }

  clScsi* Scsi() { return disk ? disk->GetScsi() : nullptr; }
  // Needs at least one recorded command, since back() on an empty vector is undefined; callers
  // assert the count first.
  const clSimScsiRecord& Last() { return machine.scsiCommands.back(); }

  // Declared before list so that it is destroyed after it: the disk objects in the list go while
  // their machine is still alive.
  clSimMachine machine;
  clSimDisk* sim;
  clSimChip* chip;
  clNtDiskList list;
  clNtDisk* disk = nullptr;
};

// ---- Command blocks ----

struct CommandCase {
  const char* what;
  // Sends one command through the given channel and returns whether it was accepted. It must also
  // cope with a null channel, which the test passes in.
  std::function<bool(clScsi*)> send;
  std::vector<uint8_t> cdb;
  bool dataIn;
  uint32_t length;
};

// In the register commands bytes 3 and 4 hold the length and bytes 6 and 7 the address, high byte
// first: 0x0102 bytes at 0x1234 give 01 02 and 12 34. The last byte tells the operation: FD reads
// registers, FE writes them, FF reads the input word.
const CommandCase kCommandCases[] = {
    {"read the revision register",
     [](clScsi* s) { return JmReadRegisters(s, kJmRevisionRegister, 2) != nullptr; },
     {0xDF, 0x10, 0x00, 0x00, 0x02, 0x00, 0x72, 0x0B, 0x00, 0x00, 0x00, 0xFD},
     true,
     2},
    {"read 258 bytes at 0x1234",
     [](clScsi* s) { return JmReadRegisters(s, 0x1234, 0x0102) != nullptr; },
     {0xDF, 0x10, 0x00, 0x01, 0x02, 0x00, 0x12, 0x34, 0x00, 0x00, 0x00, 0xFD},
     true,
     0x102},
    {"write the pulse register",
     [](clScsi* s) {
       // The two data bytes do not show up in the expected block; they travel in the data phase,
       // so the case expects dataIn false and a length of 2.
       const uint8_t data[2] = {0x7F, 0x01};
       return JmWriteRegisters(s, kJmPulseRegister, data, 2);
     },
     {0xDF, 0x00, 0x00, 0x00, 0x02, 0x00, 0x70, 0x58, 0x00, 0x00, 0x00, 0xFE},
     false,
     2},
    {"read the input word",
     [](clScsi* s) {
       uint16_t word;
       return JmReadInputWord(s, &word);
     },
     {0xDF, 0x10, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF},
     true,
     2},
    {"read the identification block",
     [](clScsi* s) { return JmReadIdBlock(s) != nullptr; },
     {0xE0, 0xF4, 0xE7, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
     true,
     12},
    {"INQUIRY", [](clScsi* s) { return JmInquiry(s) != nullptr; }, {0x12, 0x00, 0x00, 0x00, 0x28, 0x00}, true, 40},
};

// ChipTest is already a testing::Test, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base.
class ChipCommand : public ChipTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(ChipCommand, GoesOutAsTheChipsCommandBlock) {
  const CommandCase& c = GetParam();
  ASSERT_NE(disk, nullptr);
  // Drops whatever the fixture's enumeration sent, so that the count of 1 below covers the command
  // under test alone.
  machine.scsiCommands.clear();
  EXPECT_TRUE(c.send(Scsi())) << "the chip accepts the command";
  ASSERT_EQ(machine.scsiCommands.size(), 1u);
  EXPECT_EQ(Last().cdb, c.cdb);
  EXPECT_EQ(Last().dataIn, c.dataIn);
  EXPECT_EQ(Last().length, c.length);
  EXPECT_EQ(Last().status, 0) << "GOOD";
  EXPECT_FALSE(c.send(nullptr)) << "no channel: nothing is sent";
  EXPECT_EQ(machine.scsiCommands.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(ChipCommands, ChipCommand, ::testing::ValuesIn(kCommandCases), CaseName<CommandCase>);

TEST_F(ChipTest, RegisterDataAndInputWordComeBackAsTheChipHoldsThem) {
  ASSERT_NE(disk, nullptr);
  const uint8_t data[3] = {0x11, 0x22, 0x33};
  EXPECT_TRUE(JmWriteRegisters(Scsi(), 0x4000, data, 3));
  EXPECT_EQ(chip->Register(0x4001), 0x22);
  const uint8_t* back = JmReadRegisters(Scsi(), 0x4000, 3);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(memcmp(back, data, 3), 0);
  uint8_t revision = 0;
  EXPECT_TRUE(JmReadRevision(Scsi(), &revision));
  EXPECT_EQ(revision, 0xB5);

  chip->pins = 0x0101;  // low and high byte both carry something
  uint16_t word = 0;
  EXPECT_TRUE(JmReadInputWord(Scsi(), &word));
  EXPECT_EQ(word, 0x0101);
  // Makes the next input read fail once. The word still holds 0x0101 from the read before, which
  // shows that the output is written on success only.
  chip->failInputReads = 1;
  EXPECT_FALSE(JmReadInputWord(Scsi(), &word));
  EXPECT_EQ(word, 0x0101) << "a failed read leaves the word alone";

  chip->vendorCommands = false;
  EXPECT_EQ(JmReadRegisters(Scsi(), 0x4000, 3), nullptr);
  EXPECT_FALSE(JmWriteRegisters(Scsi(), 0x4000, data, 3));
  EXPECT_FALSE(JmReadRevision(Scsi(), &revision));
}

TEST_F(ChipTest, ShortOrForeignAnswersCountAsNone) {
  ASSERT_NE(disk, nullptr);
  // A register read that brings back fewer bytes than asked for fails.
  sim->scsiHandlers[0xDF] = [](clSimDisk&, const clSimScsiCommand&, clSimScsiReply& r) { r.data = {0xB5}; };
  EXPECT_EQ(JmReadRegisters(Scsi(), kJmRevisionRegister, 2), nullptr);
  uint16_t word = 0;
  EXPECT_FALSE(JmReadInputWord(Scsi(), &word)) << "one byte of two";
  // An INQUIRY of 36 bytes carries no chip code.
  sim->scsiHandlers.erase(0x12);
  // Without the handler the disk gives its ordinary INQUIRY answer, which is shorter than the 40
  // bytes JmInquiry asks for, so the whole answer is dropped rather than partly used.
  EXPECT_EQ(JmInquiry(Scsi()), nullptr);
  EXPECT_EQ(JmInquiryCode(Scsi()), kChipNone);
}

// ---- Identification and admission ----

struct IdentifyCase {
  const char* what;
  const char* inquiryCode;
  std::vector<uint8_t> idBlock;  // empty: the chip refuses the command
  uint8_t revision;
  // What JmIdentify must return; 0 stands for no known chip.
  uint16_t code;
  // Whether NewJm20338ChipIo makes an object. This is stricter than being identified: 0x2336 and
  // 0x2329 are recognised but refused.
  bool admitted;
};

// Builds an identification block that starts with F4 E7, with an optional #6 at bytes 4 and 5 and
// up to four bytes of text at byte 8. The resize comes last, so a size of 11 cuts off the final
// byte and 16 appends four zeros.
std::vector<uint8_t> Block(const char* at8 = nullptr, bool hash6 = false, size_t size = 12) {
  std::vector<uint8_t> b(12, 0);
  b[0] = 0xF4;
  b[1] = 0xE7;
  if (hash6) {
    b[4] = '#';
    b[5] = '6';
  }
  if (at8) memcpy(b.data() + 8, at8, strlen(at8) < 4 ? strlen(at8) : 4);
  b.resize(size);
  return b;
}

// Keeps the #6 mark and spoils just the first byte, so a result other than 0x2336 shows that the
// mark counts only behind F4 E7.
std::vector<uint8_t> NotF4E7() {
  std::vector<uint8_t> b = Block(nullptr, true);
  b[0] = 0xF5;
  return b;
}

// For j335 and j339 the text in the block overrules the INQUIRY code: j335 with 339 gives 0x2339,
// while an empty or refused block leaves the code standing. Without a known code, #6 in a block of
// at least 12 bytes gives 0x2336, even at revision B4. Failing that, revisions B5 and B6 give
// 0x2338 and B4 gives 0.
const IdentifyCase kIdentifyCases[] = {
    {"j338", "j338", Block(), 0xA0, 0x2338, true},
    {"j337", "j337", Block(), 0xA0, 0x2337, true},
    {"j336", "j336", Block(), 0xB5, 0x2336, false},
    {"j329", "j329", Block(), 0xB5, 0x2329, false},
    {"j335 with code", "j335", Block("j\x03\x03\x05"), 0xA0, 0x2335, true},
    {"j335 with text 335", "j335", Block("335"), 0xA0, 0x2335, true},
    {"j335 with text 339", "j335", Block("339"), 0xA0, 0x2339, true},
    {"j335 with an empty block", "j335", Block(), 0xA0, 0x2335, true},
    {"j335 without block", "j335", {}, 0xA0, 0x2335, true},
    {"j339 with text 335", "j339", Block("335"), 0xA0, 0x2335, true},
    {"j339 with text 339", "j339", Block("339"), 0xA0, 0x2339, true},
    {"j339 without block", "j339", {}, 0xA0, 0x2339, true},
    {"no code with hash 6", "", Block(nullptr, true), 0xB5, 0x2336, false},
    {"no code revision B5", "", Block(), 0xB5, 0x2338, true},
    {"no code revision B6", "", Block(), 0xB6, 0x2338, true},
    {"no code revision B4", "", Block(), 0xB4, 0, false},
    {"unknown code revision B4", "j999", Block(), 0xB4, 0, false},
    {"short block with hash 6", "", Block(nullptr, true, 11), 0xB4, 0, false},
    {"block not F4 E7 with hash 6", "", NotF4E7(), 0xB5, 0x2338, true},
    {"longer block with hash 6", "", Block(nullptr, true, 16), 0xB4, 0x2336, false},
};

class ChipIdentify : public ChipTest, public ::testing::WithParamInterface<IdentifyCase> {};

TEST_P(ChipIdentify, GivesTheChipCodeAndAdmitsOnlyTheFourChips) {
  const IdentifyCase& c = GetParam();
  ASSERT_NE(disk, nullptr);
  chip->inquiryCode = c.inquiryCode;
  chip->idBlock = c.idBlock;
  chip->SetRegister(kJmRevisionRegister, c.revision);
  EXPECT_EQ(JmIdentify(Scsi()), c.code);
  // The factory returns a new object that the caller owns, or null; it does its own
  // identification, so the chip must be set up before this line.
  std::unique_ptr<clWinUsbChipJm20338> made(NewJm20338ChipIo(disk));
  EXPECT_EQ(made != nullptr, c.admitted);
  if (made) {
    EXPECT_EQ(made->OwnerDisk(), disk);
    EXPECT_EQ(made->ChipCode(), 0) << "the code stays unknown until Identify";
  }
}

INSTANTIATE_TEST_SUITE_P(ChipTable, ChipIdentify, ::testing::ValuesIn(kIdentifyCases), CaseName<IdentifyCase>);

TEST_F(ChipTest, ABridgeWithoutVendorCommandsIsNoChip) {
  ASSERT_NE(disk, nullptr);
  chip->inquiryCode = "";
  chip->idBlock.clear();
  chip->vendorCommands = false;
  // With no code, no block and the revision register unreadable, each source of identification is
  // gone.
  EXPECT_EQ(JmIdentify(Scsi()), 0);
  EXPECT_EQ(NewJm20338ChipIo(disk), nullptr);
  EXPECT_EQ(NewJm20338ChipIo(nullptr), nullptr);
  EXPECT_EQ(JmIdentify(nullptr), 0);
  chip->Stall();
  // A code that the table above recognises, so the 0 that follows cannot be put down to an empty
  // INQUIRY code.
  chip->inquiryCode = "j338";
  EXPECT_EQ(JmIdentify(Scsi()), 0) << "a stalled bridge answers nothing";
}

// A USB device with the ids of the test's choice.
class IdDevice : public clUsbDevice {
 public:
  // Fills in what a standard USB device descriptor holds at these places: length, type, then
  // vendor and product id with the low byte first. 0x152D becomes 2D at byte 8 and 15 at byte 9.
  IdDevice(uint16_t vendor, uint16_t product) {
    descriptor_[0] = 18;
    descriptor_[1] = 1;
    descriptor_[8] = static_cast<uint8_t>(vendor);
    descriptor_[9] = static_cast<uint8_t>(vendor >> 8);
    descriptor_[10] = static_cast<uint8_t>(product);
    descriptor_[11] = static_cast<uint8_t>(product >> 8);
  }
  const uint8_t* GetDeviceDescriptor() override { return descriptor_; }

 private:
  uint8_t descriptor_[18] = {};
};

TEST_F(ChipTest, BridgeChipOnlyForTheProductsUsbIds) {
  ASSERT_NE(disk, nullptr);
  IdDevice otherProduct(0x152D, 0x2338), otherVendor(0x152E, 0x2339), product(0x152D, 0x2339);
  // The rejected devices must come before the accepted one, because creating the chip for the
  // right product does send commands and the record would no longer be empty.
  machine.scsiCommands.clear();
  EXPECT_EQ(CreateBridgeChip(disk, &otherProduct), nullptr);
  EXPECT_EQ(CreateBridgeChip(disk, &otherVendor), nullptr);
  EXPECT_EQ(CreateBridgeChip(disk, nullptr), nullptr);
  EXPECT_TRUE(machine.scsiCommands.empty()) << "a foreign device is not asked";
  std::unique_ptr<clWinUsbChipJm20338> made(CreateBridgeChip(disk, &product));
  ASSERT_NE(made, nullptr);
  // CreateBridgeChip has also bound the button: key 0x0002 has function 2, and the same key with
  // bit 15 set has function 1, as BindButtonKey does for GPIO1_HIGH.
  EXPECT_EQ(made->GetKeyFunction(0x0002), 2);
  EXPECT_EQ(made->GetKeyFunction(0x8002), 1);
  chip->inquiryCode = "j336";
  // Matching USB ids are not enough; the chip behind them must be admitted as well.
  EXPECT_EQ(CreateBridgeChip(disk, &product), nullptr);
}

// ---- Pins, keys and bindings ----

struct PinCase {
  const char* what;
  const char* pinSetting;
  uint16_t key;
  // Equal to the pin's mask when the pin is active high and 0 when it is active low, so it can be
  // compared directly with the masked input word.
  uint16_t active;  // of the pin the key names
};

// The name must match completely and in case. The key is the pin's bit, so GPIO2 gives 0x0004; a
// refused setting gives 0.
const PinCase kPinCases[] = {
    {"GPIO1_HIGH", "GPIO1_HIGH", 0x0002, 0x0002},
    {"GPIO1_LOW", "GPIO1_LOW", 0x0002, 0},
    {"GPIO0_HIGH", "GPIO0_HIGH", 0x0001, 0x0001},
    {"GPIO2_LOW", "GPIO2_LOW", 0x0004, 0},
    {"GPIO3_HIGH", "GPIO3_HIGH", 0, 0},
    {"GPIO1_HIG", "GPIO1_HIG", 0, 0},
    {"GPIO1HIGH_", "GPIO1HIGH_", 0, 0},
    {"GPIO1_HIGHX", "GPIO1_HIGHX", 0, 0},
    {"gpio1_high", "gpio1_high", 0, 0},
    {"GPIO1", "GPIO1", 0, 0},
    {"empty", "", 0, 0},
    {"null", nullptr, 0, 0},
};

class PinSetting : public ::testing::TestWithParam<PinCase> {};

TEST_P(PinSetting, MakesThePinAnInputWithItsActiveLevel) {
  const PinCase& c = GetParam();
  clWinUsbChipJm20338 chip;
  EXPECT_EQ(chip.ConfigureInputPin(c.pinSetting), c.key);
  for (int i = 1; i <= chip.PinCount(); ++i) {
    // Pins count from 1, so pin 2 has bit 1 and mask 0x0002. A refused setting has key 0, which
    // equals no mask, and the loop then demands that each pin stays unused.
    const bool named = c.key == (1u << (i - 1));
    EXPECT_EQ(chip.Pin(i)->state, named ? kPinInput : kPinUnused) << "pin " << i;
    if (named) {
      EXPECT_EQ(chip.Pin(i)->active, c.active);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ChipPinSettings, PinSetting, ::testing::ValuesIn(kPinCases), CaseName<PinCase>);

TEST(ChipPins, TableAndBaseConfiguration) {
  clWinUsbChipJm20338 chip;
  ASSERT_EQ(chip.PinCount(), 3);
  EXPECT_STREQ(chip.GetPinName(1), "GPIO0");
  EXPECT_STREQ(chip.GetPinName(3), "GPIO2");
  EXPECT_EQ(chip.GetPinName(0), nullptr);
  EXPECT_EQ(chip.GetPinName(4), nullptr);
  EXPECT_EQ(chip.Pin(1)->mask, 0x0001);
  EXPECT_EQ(chip.Pin(2)->mask, 0x0002);
  EXPECT_EQ(chip.Pin(3)->mask, 0x0004);
  // FindPin compares just the length of the pin name, so text after it is ignored, while an
  // incomplete name finds nothing. 0 is free to mean not found because pins count from 1.
  EXPECT_EQ(chip.FindPin("GPIO2_anything"), 3);
  EXPECT_EQ(chip.FindPin("GPIO"), 0);
  // The base forms take exactly the pin name.
  EXPECT_EQ(chip.clChipIo::ConfigureInputPin("GPIO2"), 0x0004);
  EXPECT_EQ(chip.Pin(3)->state, kPinInput);
  EXPECT_EQ(chip.clChipIo::ConfigureInputPin("GPIO2_LOW"), 0);
  EXPECT_EQ(chip.ConfigureOutputPin("GPIO0"), 0x0001);
  EXPECT_EQ(chip.Pin(1)->state, kPinOutput);
  EXPECT_EQ(chip.ConfigureOutputPin("GPIO9"), 0);
}

struct KeysCase {
  const char* what;
  const char* pinSetting;
  uint16_t word;
  uint16_t keys;
};

// A key is reported when its pin stands at the active level, and other pins do not matter. With
// GPIO1_LOW, word 0x0005 has bit 1 clear and gives 0x0002; with GPIO1_HIGH, 0xFFFD has every bit
// but that one and gives 0.
const KeysCase kKeysCases[] = {
    {"high 0x0002", "GPIO1_HIGH", 0x0002, 0x0002}, {"high 0x0003", "GPIO1_HIGH", 0x0003, 0x0002},
    {"high 0x0000", "GPIO1_HIGH", 0x0000, 0},      {"high 0x0001", "GPIO1_HIGH", 0x0001, 0},
    {"low 0x0000", "GPIO1_LOW", 0x0000, 0x0002},   {"low 0x0002", "GPIO1_LOW", 0x0002, 0},
    {"low 0x0005", "GPIO1_LOW", 0x0005, 0x0002},   {"high 0xFFFD", "GPIO1_HIGH", 0xFFFD, 0},
};

class ChipKeys : public ChipTest, public ::testing::WithParamInterface<KeysCase> {};

TEST_P(ChipKeys, AreThePinsAtTheirActiveLevel) {
  const KeysCase& c = GetParam();
  ASSERT_NE(disk, nullptr);
  std::unique_ptr<clWinUsbChipJm20338> io(NewJm20338ChipIo(disk));
  ASSERT_NE(io, nullptr);
  BindButtonKey(io.get(), c.pinSetting);
  io->ApplyBindings();
  // The button's bit is left out here and raised by Press instead: word 0x0003 becomes pins 0x0001
  // plus a press.
  chip->pins = static_cast<uint16_t>(c.word & ~0x0002);
  if (c.word & 0x0002) chip->Press(machine.now);  // GPIO1 is the button
  bool ok = false;
  EXPECT_EQ(io->ReadKeys(&ok), c.keys);
  EXPECT_TRUE(ok);
  // The stored word is the raw one, including bits that belong to no configured key.
  EXPECT_EQ(io->InputWord(), c.word);
}

INSTANTIATE_TEST_SUITE_P(ChipWords, ChipKeys, ::testing::ValuesIn(kKeysCases), CaseName<KeysCase>);

TEST_F(ChipTest, AFailedReadRepeatsTheLastKeysAndSaysSo) {
  ASSERT_NE(disk, nullptr);
  std::unique_ptr<clWinUsbChipJm20338> io(NewJm20338ChipIo(disk));
  ASSERT_NE(io, nullptr);
  BindButtonKey(io.get(), "GPIO1_HIGH");
  io->ApplyBindings();
  bool ok = true;
  chip->Press(machine.now);
  EXPECT_EQ(io->ReadKeys(&ok), 0x0002);
  EXPECT_TRUE(ok);

  chip->failInputReads = 1;
  EXPECT_EQ(io->ReadKeys(&ok), 0x0002) << "the last word stands";
  EXPECT_FALSE(ok) << "the caller learns that nothing was read";

  chip->Stall();
  EXPECT_EQ(io->ReadKeys(&ok), 0x0002);
  EXPECT_FALSE(ok) << "a stalled chip is no button held down";
  // The chip has to answer again before the release, otherwise the next read would repeat the old
  // keys once more.
  chip->Resume();

  chip->Release(machine.now);
  EXPECT_EQ(io->ReadKeys(&ok), 0);
  EXPECT_TRUE(ok);
  EXPECT_EQ(io->ReadKeys(), 0) << "the flag is optional";
}

TEST_F(ChipTest, ButtonFollowsPressAndReleaseTicks) {
  ASSERT_NE(disk, nullptr);
  std::unique_ptr<clWinUsbChipJm20338> io(NewJm20338ChipIo(disk));
  ASSERT_NE(io, nullptr);
  BindButtonKey(io.get(), "GPIO1_HIGH");
  io->ApplyBindings();
  const DWORD start = machine.now;  // just before the 32-bit wrap
  // The sums are DWORD arithmetic and may wrap past zero; the chip has to compare times in a way
  // that survives this.
  chip->Press(start + 300);
  chip->Release(start + 1500);
  std::vector<uint16_t> seen;
  // Reads first and advances afterwards, so tick n samples at start plus n times 100. The press at
  // 300 is seen from tick 3, and the release at 1500 already counts at tick 15, which leaves
  // twelve pressed ticks.
  for (int tick = 0; tick < 20; ++tick) {
    seen.push_back(io->ReadKeys());
    machine.AdvanceClock(100);
  }
  for (int tick = 0; tick < 20; ++tick) {
    EXPECT_EQ(seen[tick], tick >= 3 && tick < 15 ? 0x0002 : 0) << "tick " << tick;
  }
}

TEST(ChipBindings, BindChangeAndRemove) {
  clWinUsbChipJm20338 chip;
  BindButtonKey(&chip, "GPIO1_HIGH");
  EXPECT_EQ(chip.Count(), 2);
  EXPECT_EQ(chip.GetKeyFunction(0x0002), 2);
  EXPECT_EQ(chip.GetKeyFunction(0x8002), 1);
  EXPECT_EQ(chip.GetKeyFunction(0x0001), 0);
  EXPECT_EQ(chip.GetKeyFunction(0x8000), 0);
  EXPECT_EQ(chip.GetKeyFunction(0), 0);
  // Binding a key again replaces its value, so the count stays 2; value 0 removes the binding.
  chip.BindKey(0x0002, 7);
  EXPECT_EQ(chip.GetKeyFunction(0x0002), 7);
  EXPECT_EQ(chip.Count(), 2);
  chip.BindKey(0x0002, 0);
  EXPECT_EQ(chip.GetKeyFunction(0x0002), 0);
  EXPECT_EQ(chip.Count(), 1);
  chip.BindKey(0x0004, 0);
  EXPECT_EQ(chip.Count(), 1) << "value 0 without a binding makes none";

  clWinUsbChipJm20338 refused;
  // The misspelt setting yields key 0, and the two bindings are made all the same, under 0x0000
  // and 0x8000.
  BindButtonKey(&refused, "GPIO1_HIG");
  EXPECT_EQ(refused.GetKeyFunction(0x0000), 2) << "key 0, which no read produces";
  EXPECT_EQ(refused.GetKeyFunction(0x8000), 1);
  EXPECT_EQ(refused.ReadKeys(), 0) << "no input pin: nothing is read";
}

TEST(ChipBindings, IdleWordStartsEveryKeyInactive) {
  clWinUsbChipJm20338 high, low;
  BindButtonKey(&high, "GPIO1_HIGH");
  high.ApplyBindings();
  EXPECT_EQ(high.InputWord(), 0x0000);
  BindButtonKey(&low, "GPIO1_LOW");
  BindButtonKey(&low, "GPIO2_HIGH");
  low.ApplyBindings();
  // ApplyBindings sets the word to the inactive level of each input: GPIO1 is active low, so its
  // bit is 1, and GPIO2 is active high, so its bit is 0. Starting from 0 would report GPIO1 as
  // pressed.
  EXPECT_EQ(low.InputWord(), 0x0002);
  // No owner disk: every read fails, and the idle word gives no key.
  bool ok = true;
  EXPECT_EQ(low.ReadKeys(&ok), 0);
  EXPECT_FALSE(ok);
}

// ---- Names and pulse ----

struct NameCase {
  const char* what;
  const char* inquiryCode;
  uint8_t revision;
  uint16_t code;
  uint16_t pulseRegister;
  const char* name;
};

// The B5 or B6 suffix belongs to code 0x2338 alone; j329 at B5 gets the plain name. Unlike
// ChipIdentify, this test leaves the chip's identification block as constructed, so an empty code
// at B4 can give 0x2338 here and 0 there.
const NameCase kNameCases[] = {
    {"j335", "j335", 0xB5, 0x2335, 0, "JMicron JM20335"},
    {"j339", "j339", 0xB5, 0x2339, 0x7058, "JMicron JM20339"},
    {"j329", "j329", 0xB5, 0x2329, 0x7058, "JMicron JM20338"},
    {"B5", "", 0xB5, 0x2338, 0, "JMicron JM20338 B5"},
    {"B6", "j338", 0xB6, 0x2338, 0, "JMicron JM20338 B6"},
    {"B4", "", 0xB4, 0x2338, 0, "JMicron JM20338"},
};

class ChipName : public ChipTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(ChipName, FollowsIdentify) {
  const NameCase& c = GetParam();
  ASSERT_NE(disk, nullptr);
  chip->inquiryCode = c.inquiryCode;
  chip->SetRegister(kJmRevisionRegister, c.revision);
  // Built directly and not through the factory, which would refuse 0x2329 and leave its name
  // untested.
  clWinUsbChipJm20338 io;
  io.SetOwnerDisk(disk);
  EXPECT_TRUE(io.Identify());
  EXPECT_EQ(io.ChipCode(), c.code);
  EXPECT_EQ(io.PulseRegister(), c.pulseRegister);
  EXPECT_STREQ(io.GetChipName(), c.name);
}

INSTANTIATE_TEST_SUITE_P(ChipNames, ChipName, ::testing::ValuesIn(kNameCases), CaseName<NameCase>);

TEST_F(ChipTest, PulseClearsThenSetsBitSevenOfThePulseRegister) {
  ASSERT_NE(disk, nullptr);
  clWinUsbChipJm20338 io;
  EXPECT_FALSE(io.Identify()) << "no channel";
  io.SetOwnerDisk(disk);
  chip->inquiryCode = "j338";
  ASSERT_TRUE(io.Identify());
  EXPECT_FALSE(io.Pulse()) << "no pulse register";
  EXPECT_TRUE(chip->writes.empty());

  chip->inquiryCode = "j339";
  ASSERT_TRUE(io.Identify());
  // 0xA5 with bit 7 cleared is 0x25, and setting the bit again gives 0xA5. The second byte, 0x3C,
  // is written back unchanged because each write covers both registers.
  chip->SetRegister(0x7058, 0xA5);
  chip->SetRegister(0x7059, 0x3C);
  machine.scsiCommands.clear();
  EXPECT_TRUE(io.Pulse());
  ASSERT_EQ(chip->writes.size(), 2u);
  EXPECT_EQ(chip->writes[0].address, 0x7058);
  EXPECT_EQ(chip->writes[0].data, (std::vector<uint8_t>{0x25, 0x3C}));
  EXPECT_EQ(chip->writes[1].data, (std::vector<uint8_t>{0xA5, 0x3C}));
  std::vector<uint8_t> operations;
  // Byte 11 exists only in the 12-byte blocks, so this relies on Pulse sending register commands
  // alone. The expected order is read, write, read, write, read.
  for (const clSimScsiRecord& r : machine.scsiCommands) operations.push_back(r.cdb[11]);
  EXPECT_EQ(operations, (std::vector<uint8_t>{0xFD, 0xFE, 0xFD, 0xFE, 0xFD}));

  chip->writes.clear();
  chip->vendorCommands = false;
  EXPECT_FALSE(io.Pulse()) << "the first read fails";
  EXPECT_TRUE(chip->writes.empty());
}

}  // namespace
