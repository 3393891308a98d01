// The system's hot-key input control: the user presses a key combination and the
// control shows it ("Ctrl + Alt + F"). Its rules say which combinations are invalid and
// which modifiers replace them: by default a key without a modifier or with Shift alone
// is completed with Alt. A tab stop.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include "ui/Keyutil.h"
#include "ui/Wincontrol.h"

class THotKey : public TWinControl {
 public:
  explicit THotKey(TComponent* owner);

  // The combination shown, as a class-library shortcut (0: none).
  TShortCut HotKey() const;
  void SetHotKey(TShortCut hotKey);
  // The invalid combinations (HKCOMB_NONE, HKCOMB_S, ...) and the modifiers that complete
  // them (HOTKEYF_SHIFT, HOTKEYF_CONTROL, HOTKEYF_ALT).
  WORD InvalidKeys() const { return invalidKeys_; }
  WORD Modifiers() const { return modifiers_; }
  void SetRules(WORD invalidKeys, WORD modifiers);

 protected:
  void CreateParams(TCreateParams& params) override;
  void HandleCreated() override;

 private:
  TShortCut hotKey_ = 0;
  WORD invalidKeys_ = HKCOMB_NONE | HKCOMB_S;
  WORD modifiers_ = HOTKEYF_ALT;
};
