/*
 * Turns pin settings into input pins and INQUIRY answers into chip names for a JMicron bridge.
 * InitPins hands the object's own pin array to the base before ConfigureInputPin looks a pin up.
 * Identify stores the code and revision that GetChipName reads.
 */
#include "device/Clusbchipjm20338.h"

#include <cstring>

#include "device/Jmchipfun.h"

namespace {

const char* const kPinNames[] = {"GPIO0", "GPIO1", "GPIO2"};
const uint16_t kPinMasks[] = {0x0001, 0x0002, 0x0004};
const int kPinNameLength = 5;
const char kLowSuffix[] = "_LOW";
const char kHighSuffix[] = "_HIGH";

}  // namespace

void clUsbChipJm20338::InitPins() {
  memset(pins_, 0, sizeof(pins_));
  for (int i = 0; i < 3; ++i) pins_[i].mask = kPinMasks[i];
  SetPins(pins_, 3);
  SetPinNameLength(kPinNameLength);
}

const char* clUsbChipJm20338::GetPinName(int index) {
  // Pin indexes start at 1, so index 2 is "GPIO1".
  return index >= 1 && index <= PinCount() ? kPinNames[index - 1] : nullptr;
}

bool clUsbChipJm20338::ReadInputWord(uint16_t* word) {
  clScsi* scsi = GetScsi();
  return scsi && JmReadInputWord(scsi, word);
}

const char* clUsbChipJm20338::GetChipName() {
  if (ChipCode() == kChipJm20335) return "JMicron JM20335";
  if (ChipCode() == kChipJm20339) return "JMicron JM20339";
  if (revision_ == kJmRevisionB5) return "JMicron JM20338 B5";
  if (revision_ == kJmRevisionB6) return "JMicron JM20338 B6";
  return "JMicron JM20338";
}

uint16_t clUsbChipJm20338::ConfigureInputPin(const char* pinSetting) {
  if (!pinSetting) return 0;
  const size_t length = strlen(pinSetting);
  const char* suffix = pinSetting + kPinNameLength;
  // The suffix pointer may lie past the end of a short string. The length test comes first and
  // keeps strcmp from reading there; "GPIO1_LOW" passes with 5 + 4 = 9.
  const bool low = length == kPinNameLength + strlen(kLowSuffix) && strcmp(suffix, kLowSuffix) == 0;
  const bool high = length == kPinNameLength + strlen(kHighSuffix) && strcmp(suffix, kHighSuffix) == 0;
  if (!low && !high) return 0;
  const int index = FindPin(pinSetting);
  clChipPin* pin = MutablePin(index);
  if (!pin) return 0;
  pin->state = kPinInput;
  // The active value is compared in mask position, not as 0 or 1: "GPIO1_HIGH" stores 0x0002.
  pin->active = low ? 0 : pin->mask;
  return static_cast<uint16_t>(1u << (index - 1));
}

bool clUsbChipJm20338::Identify() {
  clScsi* scsi = GetScsi();
  if (!scsi) return false;
  const uint16_t code = JmInquiryCode(scsi);
  switch (code) {
    case kChipJm20329:
    case kChipJm20339:
      SetChipCode(code);
      pulseRegister_ = kJmPulseRegister;
      break;
    case kChipJm20335:
      SetChipCode(code);
      break;
    default:
      // The result is not tested, so a failed revision read does not stop the chip from being
      // taken as a JM20338.
      JmReadRevision(scsi, &revision_);
      SetChipCode(kChipJm20338);
      break;
  }
  return true;
}
