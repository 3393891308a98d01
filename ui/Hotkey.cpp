/*
 * Wraps the system's hot-key window: the fields hold the combination and rules until a handle
 * exists, HandleCreated sends them to it, and from then on HotKey() asks the window.
 */
#include "ui/Hotkey.h"

THotKey::THotKey(TComponent* owner) : TWinControl(owner) {
  width_ = 121;
  height_ = 19;
  SetTabStop(true);
  SetColor(clWindow);
}

void THotKey::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  params.className = HOTKEY_CLASSW;
  params.systemClass = true;
  params.style &= ~WS_CLIPCHILDREN;
  params.exStyle |= WS_EX_CLIENTEDGE;
}

void THotKey::HandleCreated() {
  SendMessageW(Handle(), HKM_SETRULES, invalidKeys_, MAKELPARAM(modifiers_, 0));
  SendMessageW(Handle(), HKM_SETHOTKEY, ShortCutToHotKeyValue(hotKey_), 0);
}

TShortCut THotKey::HotKey() const {
  // A key the user types changes the window's value and not hotKey_, so the field answers only
  // while there is no window.
  if (!HandleAllocated()) return hotKey_;
  const auto value = SendMessageW(const_cast<THotKey*>(this)->Handle(), HKM_GETHOTKEY, 0, 0);
  return HotKeyValueToShortCut(static_cast<WORD>(value));
}

void THotKey::SetHotKey(TShortCut hotKey) {
  hotKey_ = hotKey;
  if (HandleAllocated()) SendMessageW(Handle(), HKM_SETHOTKEY, ShortCutToHotKeyValue(hotKey), 0);
}

void THotKey::SetRules(WORD invalidKeys, WORD modifiers) {
  invalidKeys_ = invalidKeys;
  modifiers_ = modifiers;
  // Without a window the rules wait in the fields for HandleCreated.
  if (HandleAllocated()) SendMessageW(Handle(), HKM_SETRULES, invalidKeys_, MAKELPARAM(modifiers_, 0));
}
