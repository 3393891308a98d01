// The vendor SCSI commands of the JMicron USB-to-SATA bridge chips (JM20335, JM20338,
// JM20339) and how a chip is recognised from their answers. Every command goes through
// the SCSI channel of the disk behind the chip; data that comes back lies in the
// channel's shared buffer and is valid only until that back end's next command.
//
// Command blocks are 12 bytes (INQUIRY 6), multi-byte fields big-endian:
//   register read   DF 10 00 LH LL 00 AH AL 00 00 00 FD   (data in, length bytes)
//   register write  DF 00 00 LH LL 00 AH AL 00 00 00 FE   (data out, length bytes)
//   input word      DF 10 00 00 02 00 00 00 00 00 00 FF   (data in, 2 bytes, low first)
//   ID block        E0 F4 E7 00 00 00 00 00 00 00 00 00   (data in, 12 bytes)
//   INQUIRY         12 00 00 00 28 00                     (data in, 40 bytes)
// A failed command is silent: the reads give null or false and identification code 0.
#pragma once

#include <cstdint>

class clScsi;

// Chip codes; 0 is no recognised chip.
enum : uint16_t {
  kChipNone = 0,
  kChipJm20329 = 0x2329,
  kChipJm20335 = 0x2335,
  kChipJm20336 = 0x2336,
  kChipJm20337 = 0x2337,
  kChipJm20338 = 0x2338,
  kChipJm20339 = 0x2339,
};

// The chip's registers: the revision (first byte) and the pulse register (bit 7 of its
// first byte).
const uint16_t kJmRevisionRegister = 0x720B;
const uint16_t kJmPulseRegister = 0x7058;
const uint8_t kJmPulseBit = 0x80;
// Revision bytes from which a chip without an INQUIRY code counts as a JM20338.
const uint8_t kJmRevisionB5 = 0xB5;
const uint8_t kJmRevisionB6 = 0xB6;
// The answer lengths the commands ask for.
const uint16_t kJmIdBlockLength = 12;
const uint16_t kJmInquiryLength = 40;

// Length bytes of the register data; the data in the shared buffer when exactly that
// many bytes came back, else null.
const uint8_t* JmReadRegisters(clScsi* scsi, uint16_t address, uint16_t length);
bool JmWriteRegisters(clScsi* scsi, uint16_t address, const void* data, uint16_t length);
// The state of the input pins; false unless exactly 2 bytes came back.
bool JmReadInputWord(clScsi* scsi, uint16_t* word);
// The first byte of the revision register (2 bytes are read); false without an answer.
bool JmReadRevision(clScsi* scsi, uint8_t* revision);
// The identification block: at least 12 bytes starting F4 E7, else null.
const uint8_t* JmReadIdBlock(clScsi* scsi);
// The 40-byte INQUIRY answer, or null when another length came back.
const uint8_t* JmInquiry(clScsi* scsi);

// The chip code in bytes 36-39 of the INQUIRY answer ("j335" ... "j339", "j329"); 0 for
// anything else or no answer.
uint16_t JmInquiryCode(clScsi* scsi);
// Codes read from an identification block; 0 for a null block.
// Bytes 8-11 'j' 3 3 5 give 0x2335, 'j' 3 3 6 give 0x2336.
uint16_t JmIdBlockCode(const uint8_t* block);
// Bytes 8-10 "335" give 0x2335, "339" give 0x2339.
uint16_t JmIdBlockText(const uint8_t* block);
// Bytes 4-5 '#' '6' give 0x2336.
uint16_t JmIdBlockIs336(const uint8_t* block);
// The chip behind the channel, from INQUIRY, the identification block and the revision
// register; 0 when none is recognised (also for a null channel).
uint16_t JmIdentify(clScsi* scsi);
