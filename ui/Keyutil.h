// Key shortcuts as the class library keeps them: a 16-bit value with the virtual-key
// code in the low byte and Shift, Ctrl and Alt as flags in the high byte. Their text is
// the modifiers in the order "Shift+", "Ctrl+", "Alt+" followed by the key's name:
// letters and digits as themselves (the number-pad digits too), F1 to F24, "BkSp",
// "Tab", "Enter", "Esc", "Space", "PgUp", "PgDn", "End", "Home", "Left", "Up", "Right",
// "Down", "Ins", "Del", and the keyboard's own name for any other key. Reading a text
// back takes the modifiers in any order (also "^" for Ctrl), ignores case, and gives 0
// for a text it does not know. The helpers at the end give a shortcut's form for the
// system's hot-key control and for RegisterHotKey.
#pragma once

#include <windows.h>

#include <string>

#include "ui/Types.h"

using TShortCut = WORD;
constexpr TShortCut scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000, scNone = 0;

// The shortcut of a key with the Shift, Ctrl and Alt of a shift state; 0 for a key code
// above 255.
TShortCut ShortCut(WORD key, TShiftState shift);
// The key and the Shift, Ctrl and Alt of a shortcut.
void ShortCutToKey(TShortCut shortCut, WORD& key, TShiftState& shift);

// "Ctrl+Alt+F"; empty for 0 and for a key without a name.
std::string ShortCutToText(TShortCut shortCut);
// The shortcut of a text made by ShortCutToText; 0 when the text names no key.
TShortCut TextToShortCut(const std::string& text);

// The hot-key control's value (HKM_GETHOTKEY, HKM_SETHOTKEY): the key in the low byte,
// HOTKEYF_SHIFT, HOTKEYF_CONTROL and HOTKEYF_ALT in the high byte.
WORD ShortCutToHotKeyValue(TShortCut shortCut);
TShortCut HotKeyValueToShortCut(WORD value);
// The modifiers of RegisterHotKey: MOD_SHIFT, MOD_CONTROL and MOD_ALT.
UINT ShortCutModifiers(TShortCut shortCut);
