/*
 * Converts keyboard shortcuts between a packed value, text, the hot-key control's value and the
 * MOD_ flags of RegisterHotKey. The packed value holds the virtual key code in its low byte and
 * the modifiers as sc flags. Both text directions rely on KeyName, so parsing accepts the names
 * that formatting produces. The functions keep no state, but some key names depend on the user's
 * keyboard layout.
 */
#include "ui/Keyutil.h"

#include <commctrl.h>

namespace {

// The names of the keys from Backspace (0x08) on, in code order where they follow each
// other: 0x08-0x09, 0x20-0x28 and 0x2D-0x2E.
const char* const kBackTab[] = {"BkSp", "Tab"};
const char* const kSpaceToDown[] = {"Space", "PgUp", "PgDn", "End", "Home", "Left", "Up", "Right", "Down"};
const char* const kInsDel[] = {"Ins", "Del"};

// The keyboard's name of a key that has no fixed name (number-pad operators, OEM keys).
std::string KeyboardName(BYTE key) {
  const UINT scan = MapVirtualKeyA(key, 0);
  if (scan == 0) return std::string();
  char name[256] = {};
  // The scan code belongs in bits 16 to 23 of this argument. The buffer starts zeroed, so a key
  // without a name yields an empty string.
  GetKeyNameTextA(static_cast<LONG>(scan << 16), name, sizeof name);
  return name;
}

std::string KeyName(BYTE key) {
  if (key >= 0x08 && key <= 0x09) return kBackTab[key - 0x08];
  if (key == 0x0D) return "Enter";
  if (key == 0x1B) return "Esc";
  if (key >= 0x20 && key <= 0x28) return kSpaceToDown[key - 0x20];
  if (key >= 0x2D && key <= 0x2E) return kInsDel[key - 0x2D];
  // The codes of the digits and capital letters equal their ASCII characters.
  if (key >= 0x30 && key <= 0x39) return std::string(1, static_cast<char>(key));
  if (key >= 0x41 && key <= 0x5A) return std::string(1, static_cast<char>(key));
  // Pad digits share the names of the top row: 0x65 gives "5".
  if (key >= 0x60 && key <= 0x69) return std::string(1, static_cast<char>('0' + key - 0x60));
  // 0x70 gives F1 and 0x87 gives F24.
  if (key >= 0x70 && key <= 0x87) return "F" + std::to_string(key - 0x6F);
  return KeyboardName(key);
}

// Ignores case and reads length characters from both strings, so callers check the sizes first.
bool SameText(const std::string& a, const char* b, size_t length) {
  return CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.c_str(), static_cast<int>(length), b,
                        static_cast<int>(length)) == CSTR_EQUAL;
}

// Takes a modifier text off the front of the text.
bool TakeFront(std::string& text, const char* front) {
  const size_t length = strlen(front);
  if (text.size() < length || !SameText(text, front, length)) return false;
  text.erase(0, length);
  return true;
}

}  // namespace

TShortCut ShortCut(WORD key, TShiftState shift) {
  // A larger code would not fit the low byte and would run into the modifier bits.
  if (key > 0xFF) return 0;
  TShortCut result = key;
  if (shift & ssShift) result |= scShift;
  if (shift & ssCtrl) result |= scCtrl;
  if (shift & ssAlt) result |= scAlt;
  return result;
}

void ShortCutToKey(TShortCut shortCut, WORD& key, TShiftState& shift) {
  key = shortCut & 0xFF;
  shift = 0;
  if (shortCut & scShift) shift |= ssShift;
  if (shortCut & scCtrl) shift |= ssCtrl;
  if (shortCut & scAlt) shift |= ssAlt;
}

std::string ShortCutToText(TShortCut shortCut) {
  const std::string name = KeyName(static_cast<BYTE>(shortCut & 0xFF));
  // A key without a name gives no text at all, even with modifiers set.
  if (name.empty()) return std::string();
  std::string text;
  if (shortCut & scShift) text += "Shift+";
  if (shortCut & scCtrl) text += "Ctrl+";
  if (shortCut & scAlt) text += "Alt+";
  return text + name;
}

// Strips modifiers in whatever order they come, then looks the rest up by name. "ctrl+shift+f5"
// leaves "f5", which matches key 0x74, and returns it with scCtrl and scShift. Unknown names give
// 0.
TShortCut TextToShortCut(const std::string& original) {
  std::string text = original;
  TShortCut shift = 0;
  for (;;) {
    if (TakeFront(text, "Shift+")) {
      shift |= scShift;
    } else if (TakeFront(text, "^") || TakeFront(text, "Ctrl+")) {
      shift |= scCtrl;
    } else if (TakeFront(text, "Alt+")) {
      shift |= scAlt;
    } else {
      break;
    }
  }
  if (text.empty()) return 0;
  // The first key code whose name matches: "0" is the top row's digit, not the pad's.
  for (int key = 0x08; key <= 0xFF; ++key) {
    const std::string name = KeyName(static_cast<BYTE>(key));
    // Equal sizes are required so that "F1" does not match the start of "F12".
    if (!name.empty() && name.size() == text.size() && SameText(text, name.c_str(), name.size())) {
      return static_cast<TShortCut>(key | shift);
    }
  }
  return 0;
}

// Key in the low byte, HOTKEYF_ flags in the high byte: Ctrl+F5 becomes 0x0274.
WORD ShortCutToHotKeyValue(TShortCut shortCut) {
  BYTE flags = 0;
  if (shortCut & scShift) flags |= HOTKEYF_SHIFT;
  if (shortCut & scCtrl) flags |= HOTKEYF_CONTROL;
  if (shortCut & scAlt) flags |= HOTKEYF_ALT;
  return MAKEWORD(shortCut & 0xFF, flags);
}

// Flags other than these three, such as HOTKEYF_EXT, are dropped.
TShortCut HotKeyValueToShortCut(WORD value) {
  const BYTE flags = HIBYTE(value);
  TShortCut result = LOBYTE(value);
  if (flags & HOTKEYF_SHIFT) result |= scShift;
  if (flags & HOTKEYF_CONTROL) result |= scCtrl;
  if (flags & HOTKEYF_ALT) result |= scAlt;
  return result;
}

// The MOD_ bits differ from the HOTKEYF_ ones (Shift is 4 here, 1 there), so the two sets can't be
// interchanged.
UINT ShortCutModifiers(TShortCut shortCut) {
  UINT modifiers = 0;
  if (shortCut & scShift) modifiers |= MOD_SHIFT;
  if (shortCut & scCtrl) modifiers |= MOD_CONTROL;
  if (shortCut & scAlt) modifiers |= MOD_ALT;
  return modifiers;
}
