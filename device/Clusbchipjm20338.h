// The JMicron JM2033x USB-to-SATA bridge chip: three general-purpose pins "GPIO0",
// "GPIO1", "GPIO2" (input-word bits 0x0001, 0x0002, 0x0004), read with the vendor
// command of Jmchipfun. The product's one-touch button is on GPIO1, active high.
//
// A pin setting names a pin and its active level: "GPIO1_HIGH" (10 characters) or
// "GPIO1_LOW" (9); anything else is refused. The chip code and revision stay 0 unless
// Identify is called (admission uses JmIdentify instead).
#pragma once

#include <cstdint>

#include "device/Cldiskchipio.h"

class clUsbChipJm20338 : public clDiskChipIo {
 public:
  clUsbChipJm20338() { InitPins(); }

  const char* GetPinName(int index) override;
  // The vendor input-word command; false without a SCSI channel or an answer.
  bool ReadInputWord(uint16_t* word) override;
  // "JMicron JM20335", "JMicron JM20339", else by the revision byte "JMicron JM20338 B5",
  // "JMicron JM20338 B6" or "JMicron JM20338".
  const char* GetChipName() override;
  // "GPIOn_LOW" or "GPIOn_HIGH": the pin becomes an input, active at 0 (LOW) or at its
  // mask (HIGH); the key bit 1 << (index - 1), or 0 for a setting that names no pin.
  uint16_t ConfigureInputPin(const char* pinSetting) override;

  // Three pins, all unused, name length 5.
  virtual void InitPins();
  // Sets the chip code from the INQUIRY code alone (and the pulse register for the
  // JM20329 and JM20339); any other answer reads the revision and counts as a JM20338.
  // False only without a SCSI channel.
  virtual bool Identify();

  uint8_t Revision() const { return revision_; }
  uint16_t PulseRegister() const { return pulseRegister_; }

 private:
  clChipPin pins_[3] = {};
  uint8_t revision_ = 0;
  uint16_t pulseRegister_ = 0;  // 0: none
};
