/*
 * Turns a chip's raw input word into key bits and key codes into functions. Setup comes first:
 * pins from the table are made inputs or outputs by name, keys are bound, and ApplyBindings puts
 * an idle value in inputWord_. After that, ReadKeys refreshes inputWord_ and tests each input pin
 * against it, and GetKeyFunction looks up what a key code is bound to.
 */
#include "device/Clchipio.h"

#include <cstring>
#include <new>

int clChipIo::FindPin(const char* text) {
  if (!text || pinNameLength_ <= 0) return 0;
  for (int i = 1; i <= pinCount_; ++i) {
    const char* name = GetPinName(i);
    if (name && strncmp(name, text, pinNameLength_) == 0) return i;
  }
  return 0;
}

const clChipPin* clChipIo::Pin(int index) const {
  return pins_ && index >= 1 && index <= pinCount_ ? &pins_[index - 1] : nullptr;
}

clChipPin* clChipIo::MutablePin(int index) { return const_cast<clChipPin*>(Pin(index)); }

uint16_t clChipIo::ConfigureInputPin(const char* pinSetting) {
  if (!pinSetting || static_cast<int>(strlen(pinSetting)) != pinNameLength_) return 0;
  const int index = FindPin(pinSetting);
  // FindPin gives 0 for an unknown name and Pin maps 0 to null, so the shift below never gets a
  // negative count.
  clChipPin* pin = MutablePin(index);
  if (!pin) return 0;
  pin->state = kPinInput;
  // The key bit follows the table position, not the pin's mask: pin 3 gives 1 << 2 = 0x0004, the
  // same numbering that ReadKeys uses.
  return static_cast<uint16_t>(1u << (index - 1));
}

uint16_t clChipIo::ConfigureOutputPin(const char* pinSetting) {
  if (!pinSetting || static_cast<int>(strlen(pinSetting)) != pinNameLength_) return 0;
  clChipPin* pin = MutablePin(FindPin(pinSetting));
  if (!pin) return 0;
  pin->state = kPinOutput;
  return pin->mask;
}

bool clChipIo::UpdateInputWord() {
  uint16_t word = 0;
  if (!ReadInputWord(&word)) return false;
  inputWord_ = word;
  return true;
}

uint16_t clChipIo::ReadKeys(bool* readOk) {
  if (readOk) *readOk = false;
  bool anyInput = false;
  for (int i = 0; pins_ && i < pinCount_; ++i) anyInput = anyInput || IsInput(pins_[i]);
  // A null pin table also ends here, which is why the loop below can index pins_ without a test.
  if (!anyInput) return 0;
  const bool ok = UpdateInputWord();
  if (readOk) *readOk = ok;
  uint16_t keys = 0;
  for (int i = 0; i < pinCount_; ++i) {
    const clChipPin& pin = pins_[i];
    // A pin with mask 0x0010 and active 0 counts as pressed while that bit is clear. Mask 0 is
    // left out because it would match active 0 on every read.
    if (IsInput(pin) && pin.mask != 0 && (inputWord_ & pin.mask) == pin.active) keys |= static_cast<uint16_t>(1u << i);
  }
  return keys;
}

clChipIoFunction* clChipIo::FindBinding(uint16_t keyCode) const {
  for (clOrvuObject* o = First(); o; o = o->Next()) {
    auto* binding = static_cast<clChipIoFunction*>(o);
    if (binding->IsEnabled() && binding->KeyCode() == keyCode) return binding;
  }
  return nullptr;
}

void clChipIo::BindKey(uint16_t keyCode, int32_t function) {
  // Only enabled bindings are found, so a disabled one with the same key code stays as it is and a
  // new one is added beside it.
  if (clChipIoFunction* binding = FindBinding(keyCode)) {
    if (function != kKeyFunctionNone) {
      binding->SetFunction(function);
    } else {
      Remove(binding);
      delete binding;
    }
    return;
  }
  if (function == kKeyFunctionNone) return;
  auto* binding = new (std::nothrow) clChipIoFunction(keyCode, function);
  if (!binding) return;
  Append(binding);
  binding->SetOwner(this);
}

int32_t clChipIo::GetKeyFunction(uint16_t keyCode) const {
  const clChipIoFunction* binding = FindBinding(keyCode);
  return binding ? binding->Function() : kKeyFunctionNone;
}

void clChipIo::ComputeIdleWord() {
  uint16_t word = 0;
  for (int i = 0; pins_ && i < pinCount_; ++i) {
    // With input masks 0x01 (active 0) and 0x02 (active 0x02) the word becomes 0x01, which leaves
    // both pins inactive.
    if (IsInput(pins_[i]) && pins_[i].mask != 0 && pins_[i].active == 0) word |= pins_[i].mask;
  }
  inputWord_ = word;
}

void clChipIo::DisableKeys() {
  for (clOrvuObject* o = First(); o; o = o->Next()) {
    auto* binding = static_cast<clChipIoFunction*>(o);
    if (!binding->IsEnabled()) DisableKey(binding->DisableCode());
  }
}

void clChipIo::ApplyBindings() {
  ComputeIdleWord();
  Apply();
  DisableKeys();
}

void BindButtonKey(clChipIo* chip, const char* pinSetting) {
  if (!chip) return;
  const uint16_t key = chip->ConfigureInputPin(pinSetting);
  chip->BindKey(key, kKeyFunctionBackup);
  chip->BindKey(static_cast<uint16_t>(key | kLongPressKey), kKeyFunctionSafeRemove);
}
