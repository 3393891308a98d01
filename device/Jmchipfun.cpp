/*
 * Builds JMicron vendor commands, sends them through a clScsi channel and works out the chip code
 * from the answers. The Jm read functions check the length of an answer before handing it on, and
 * null or false stands for a failure. JmIdentify joins them: the INQUIRY code selects the branch,
 * and the identification block or the revision register refines it. Answers share one buffer, so
 * each must be evaluated before the next command is sent.
 */
#include "device/Jmchipfun.h"

#include <cstring>

#include "device/Clscsi.h"
#include "device/Scsifun.h"
#include "device/Usbhubfun.h"

namespace {

const uint8_t kJmVendorCommand = 0xDF;
const uint8_t kJmDataIn = 0x10, kJmDataOut = 0x00;
const uint8_t kJmRegisterRead = 0xFD, kJmRegisterWrite = 0xFE, kJmInputWord = 0xFF;
const uint8_t kJmIdBlockCdb[12] = {0xE0, 0xF4, 0xE7, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const uint16_t kJmInputWordLength = 2;
const uint16_t kJmRevisionLength = 2;
// Where the INQUIRY answer carries the chip code, and the codes it may carry.
const size_t kInquiryCodeAt = 36;
// The text array has room for the terminating zero, but only its four characters are compared.
struct InquiryCode {
  char text[5];
  uint16_t code;
};
const InquiryCode kInquiryCodes[] = {
    {"j335", kChipJm20335}, {"j336", kChipJm20336}, {"j337", kChipJm20337},
    {"j338", kChipJm20338}, {"j339", kChipJm20339}, {"j329", kChipJm20329},
};

// A vendor command block: direction byte, length, register address and operation.
void VendorCdb(uint8_t (&cdb)[12], uint8_t direction, uint16_t length, uint16_t address, uint8_t operation) {
  // Clearing first leaves the unused bytes 2, 5 and 8 to 10 at zero. Reading 2 bytes at 0x720B,
  // for example, gives DF 10 00 00 02 00 72 0B 00 00 00 FD.
  memset(cdb, 0, sizeof(cdb));
  cdb[0] = kJmVendorCommand;
  cdb[1] = direction;
  cdb[3] = static_cast<uint8_t>(length >> 8);
  cdb[4] = static_cast<uint8_t>(length);
  cdb[6] = static_cast<uint8_t>(address >> 8);
  cdb[7] = static_cast<uint8_t>(address);
  cdb[11] = operation;
}

}  // namespace

const uint8_t* JmReadRegisters(clScsi* scsi, uint16_t address, uint16_t length) {
  if (!scsi || length == 0) return nullptr;
  uint8_t cdb[12];
  VendorCdb(cdb, kJmDataIn, length, address, kJmRegisterRead);
  // Goes in as the length wanted and comes back as the length received, so a short answer can be
  // told from a full one.
  uint16_t returned = length;
  const uint8_t* data = scsi->ExecuteInShared(cdb, sizeof(cdb), &returned);
  return data && returned == length ? data : nullptr;
}

bool JmWriteRegisters(clScsi* scsi, uint16_t address, const void* data, uint16_t length) {
  if (!scsi || !data || length == 0) return false;
  uint8_t cdb[12];
  VendorCdb(cdb, kJmDataOut, length, address, kJmRegisterWrite);
  uint32_t offered = length;
  return scsi->ExecuteOut(cdb, sizeof(cdb), data, &offered);
}

bool JmReadInputWord(clScsi* scsi, uint16_t* word) {
  if (!scsi) return false;
  uint8_t cdb[12];
  VendorCdb(cdb, kJmDataIn, kJmInputWordLength, 0, kJmInputWord);
  uint16_t returned = kJmInputWordLength;
  const uint8_t* data = scsi->ExecuteInShared(cdb, sizeof(cdb), &returned);
  if (!data || returned != kJmInputWordLength) return false;
  *word = UsbWord(data);
  return true;
}

bool JmReadRevision(clScsi* scsi, uint8_t* revision) {
  const uint8_t* data = JmReadRegisters(scsi, kJmRevisionRegister, kJmRevisionLength);
  if (!data) return false;
  *revision = data[0];
  return true;
}

const uint8_t* JmReadIdBlock(clScsi* scsi) {
  if (!scsi) return nullptr;
  uint16_t returned = kJmIdBlockLength;
  const uint8_t* data = scsi->ExecuteInShared(kJmIdBlockCdb, sizeof(kJmIdBlockCdb), &returned);
  // The block must repeat bytes 1 and 2 of the command (F4 E7); otherwise the data is not taken
  // for an identification block.
  if (!data || returned < kJmIdBlockLength || data[0] != kJmIdBlockCdb[1] || data[1] != kJmIdBlockCdb[2]) {
    return nullptr;
  }
  return data;
}

const uint8_t* JmInquiry(clScsi* scsi) {
  uint16_t returned = kJmInquiryLength;
  const uint8_t* data = ScsiInquiry(scsi, &returned);
  return data && returned == kJmInquiryLength ? data : nullptr;
}

uint16_t JmInquiryCode(clScsi* scsi) {
  const uint8_t* inquiry = JmInquiry(scsi);
  if (!inquiry) return kChipNone;
  for (const InquiryCode& c : kInquiryCodes) {
    // Offset 36 plus four characters ends exactly at byte 40, which is why JmInquiry insists on
    // the full length.
    if (memcmp(inquiry + kInquiryCodeAt, c.text, 4) == 0) return c.code;
  }
  return kChipNone;
}

uint16_t JmIdBlockCode(const uint8_t* block) {
  // The digits are compared as the binary values 3, 3 and 5 or 6, not as characters; JmIdBlockText
  // handles the form with character digits.
  if (!block || block[8] != 'j' || block[9] != 0x03 || block[10] != 0x03) return kChipNone;
  if (block[11] == 0x05) return kChipJm20335;
  if (block[11] == 0x06) return kChipJm20336;
  return kChipNone;
}

uint16_t JmIdBlockText(const uint8_t* block) {
  if (!block) return kChipNone;
  if (memcmp(block + 8, "335", 3) == 0) return kChipJm20335;
  if (memcmp(block + 8, "339", 3) == 0) return kChipJm20339;
  return kChipNone;
}

uint16_t JmIdBlockIs336(const uint8_t* block) {
  return block && block[4] == '#' && block[5] == '6' ? kChipJm20336 : kChipNone;
}

uint16_t JmIdentify(clScsi* scsi) {
  if (!scsi) return kChipNone;
  // Kept as a number, not a pointer, so the commands below may overwrite the INQUIRY answer.
  const uint16_t code = JmInquiryCode(scsi);
  switch (code) {
    case kChipJm20329:
    case kChipJm20337:
    case kChipJm20338:
      return code;
    case kChipJm20336:
      JmReadIdBlock(scsi);  // read as the chip expects; its answer does not change the result
      return code;
    case kChipJm20335: {
      const uint8_t* block = JmReadIdBlock(scsi);
      // An unreadable block or one that confirms the code settles it as JM20335. Only a differing
      // block is searched for text, so "339" in bytes 8 to 10 changes the result to 0x2339.
      if (!block || JmIdBlockCode(block) == kChipJm20335) return kChipJm20335;
      const uint16_t text = JmIdBlockText(block);
      return text != kChipNone ? text : static_cast<uint16_t>(kChipJm20335);
    }
    case kChipJm20339: {
      // A null block yields kChipNone from JmIdBlockText, so a failed read keeps the INQUIRY code.
      // The text "335" changes it to 0x2335.
      const uint16_t text = JmIdBlockText(JmReadIdBlock(scsi));
      return text != kChipNone ? text : static_cast<uint16_t>(kChipJm20339);
    }
    default: {
      // Without a known INQUIRY code, the block is tried first and the revision register is read
      // only if the block does not show a JM20336.
      if (JmIdBlockIs336(JmReadIdBlock(scsi))) return kChipJm20336;
      uint8_t revision = 0;
      // The revision counts only after a successful read: 0xB5 and 0xB6 give 0x2338, while 0xB4
      // gives 0.
      return JmReadRevision(scsi, &revision) && revision >= kJmRevisionB5 ? kChipJm20338 : kChipNone;
    }
  }
}
