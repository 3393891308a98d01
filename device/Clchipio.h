// The input pins of a bridge chip and the key bindings that turn them into functions.
//
// A chip has a table of pins, each with its bit (mask) in the chip's input word, a state
// (not configured, input or output) and the masked value at which it counts as active.
// ReadKeys reads the input word and gives the key bits: bit i is set while input pin i
// is at its active value. A binding (clChipIoFunction) maps a key code, the key bits of
// a press with 0x8000 added for a long press, to a function value (2 one-touch backup,
// 1 safe removal). The chip owns its bindings; the disk it sits on is not owned.
//
// A failed read keeps the last input word, so the bits of the last good read come back;
// ReadKeys also tells its caller that the read failed, so that a caller timing a press
// can end it rather than count a chip that stopped answering as a button held down.
#pragma once

#include <cstdint>

#include "common/Clorvuobjectlist.h"

class clDisk;

// Pin states; 3 also counts as an input.
enum : uint8_t { kPinUnused = 0, kPinInput = 1, kPinOutput = 2, kPinInputToo = 3 };
// Added to the key bits of a press held for the hold time.
const uint16_t kLongPressKey = 0x8000;
// Function values of the bindings.
enum : int32_t { kKeyFunctionNone = 0, kKeyFunctionSafeRemove = 1, kKeyFunctionBackup = 2 };

struct clChipPin {
  uint8_t state;
  uint16_t mask;    // the pin's bit in the input word
  uint16_t active;  // the masked value at which the pin counts as active
};

// One key binding.
class clChipIoFunction : public clOrvuObject {
 public:
  clChipIoFunction(uint16_t keyCode, int32_t function) : function_(function), keyCode_(keyCode) {}

  bool IsEnabled() const { return enabled_ != 0; }
  void SetEnabled(bool enabled) { enabled_ = enabled ? 1 : 0; }
  int32_t Function() const { return function_; }
  void SetFunction(int32_t function) { function_ = function; }
  uint16_t KeyCode() const { return keyCode_; }
  uint16_t DisableCode() const { return disableCode_; }

 private:
  uint8_t enabled_ = 1;
  int32_t function_;
  uint16_t keyCode_;
  uint16_t disableCode_ = 0;
};

class clChipIo : public clOrvuObjectList {
 public:
  // The pin name (1-based index), or null.
  virtual const char* GetPinName(int index) { return nullptr; }
  // The 1-based index of the first pin whose name equals the first pin-name-length
  // characters of the text; 0 when none.
  virtual int FindPin(const char* text);
  // Reads the chip's input word; false here.
  virtual bool ReadInputWord(uint16_t* word) { return false; }
  // ApplyConfiguration.
  virtual void Apply() { ApplyConfiguration(); }
  // Keeps its slot; nothing overrides or calls it.
  virtual int Reserved9() { return 0; }
  // Called with the disable code of every disabled binding; 0 in every class.
  virtual int DisableKey(uint16_t disableCode) { return 0; }
  virtual const char* GetChipName() { return nullptr; }
  // Makes the pin named by the text (exactly the pin-name length) an input; its key bit,
  // 0 when refused.
  virtual uint16_t ConfigureInputPin(const char* pinSetting);
  // Hook run after the configuration changed and by the button poller; empty.
  virtual void ApplyConfiguration() {}
  virtual bool IsReady() { return true; }
  // Makes the pin named by the text (exactly the pin-name length) an output; its mask,
  // 0 when refused.
  virtual uint16_t ConfigureOutputPin(const char* pinSetting);
  // Keeps its slot; nothing overrides or calls it.
  virtual void Reserved16() {}
  // Pulses the chip's pulse register; false here.
  virtual bool Pulse() { return false; }

  // The key bits: nothing is read without an input pin (result 0); otherwise the input
  // word is read, and on failure the last word stands. readOk, when given, tells whether
  // the bits come from a read made now.
  uint16_t ReadKeys(bool* readOk = nullptr);
  // Reads the input word; on success it replaces the one held. True on success.
  bool UpdateInputWord();
  // The enabled binding of a key code, or null.
  clChipIoFunction* FindBinding(uint16_t keyCode) const;
  // An enabled binding of the key code gets the value, or is deleted for value 0;
  // without one a non-zero value makes a new enabled binding.
  void BindKey(uint16_t keyCode, int32_t function);
  // The value of the enabled binding of the key code; 0 when none.
  int32_t GetKeyFunction(uint16_t keyCode) const;
  // ComputeIdleWord, Apply, DisableKeys.
  void ApplyBindings();
  // The OR of the masks of the input pins that are active at 0; held as the input word
  // until the first read, so that every key starts inactive.
  void ComputeIdleWord();
  // DisableKey with the disable code of every binding whose enabled flag is clear.
  void DisableKeys();

  uint16_t InputWord() const { return inputWord_; }
  uint16_t ChipCode() const { return chipCode_; }
  clDisk* OwnerDisk() const { return ownerDisk_; }
  void SetOwnerDisk(clDisk* disk) { ownerDisk_ = disk; }
  int PinCount() const { return pinCount_; }
  // The pin of a 1-based index, or null.
  const clChipPin* Pin(int index) const;

 protected:
  // The chip's pin table (held by the derived class) and its size.
  void SetPins(clChipPin* pins, int count) {
    pins_ = pins;
    pinCount_ = count;
  }
  void SetPinNameLength(int length) { pinNameLength_ = length; }
  int PinNameLength() const { return pinNameLength_; }
  clChipPin* MutablePin(int index);
  void SetChipCode(uint16_t code) { chipCode_ = code; }

 private:
  static bool IsInput(const clChipPin& pin) { return pin.state == kPinInput || pin.state == kPinInputToo; }

  uint16_t inputWord_ = 0;
  int pinNameLength_ = 0;
  clChipPin* pins_ = nullptr;
  int pinCount_ = 0;
  uint16_t chipCode_ = 0;  // 0 until Identify
  clDisk* ownerDisk_ = nullptr;
};

// Makes the pin of the pin setting an input and binds its key to the one-touch backup (short
// press) and its key with kLongPressKey to the safe removal.
void BindButtonKey(clChipIo* chip, const char* pinSetting);
