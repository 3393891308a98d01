// Key shortcuts: their texts in the class library's format and back, and their forms
// for the hot-key control and RegisterHotKey.
#include "ui/Keyutil.h"

#include <commctrl.h>
#include <gtest/gtest.h>

namespace {

TEST(ShortCutText, NamesKeysAndModifiersInTheLibrarysFormat) {
  const struct {
    TShortCut shortCut;
    const char* text;
  } cases[] = {
      {scCtrl | scAlt | 'F', "Ctrl+Alt+F"},
      {scShift | scCtrl | scAlt | 'Z', "Shift+Ctrl+Alt+Z"},
      {'A', "A"},
      {scShift | '0', "Shift+0"},
      {VK_NUMPAD7, "7"},  // the pad's digits read as the row's
      {scAlt | VK_F1, "Alt+F1"},
      {VK_F24, "F24"},
      {VK_BACK, "BkSp"},
      {VK_TAB, "Tab"},
      {VK_RETURN, "Enter"},
      {VK_ESCAPE, "Esc"},
      {VK_SPACE, "Space"},
      {VK_PRIOR, "PgUp"},
      {VK_NEXT, "PgDn"},
      {VK_END, "End"},
      {VK_HOME, "Home"},
      {VK_LEFT, "Left"},
      {VK_UP, "Up"},
      {VK_RIGHT, "Right"},
      {scCtrl | VK_DOWN, "Ctrl+Down"},
      {VK_INSERT, "Ins"},
      {scShift | VK_DELETE, "Shift+Del"},
      {0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ShortCutToText(c.shortCut), c.text);
  }
}

TEST(ShortCutText, ReadsBackWhatItWritesAndIgnoresCaseAndModifierOrder) {
  for (TShortCut modifiers :
       {scNone, scShift, scCtrl, scAlt, TShortCut(scCtrl | scAlt), TShortCut(scShift | scCtrl | scAlt)}) {
    for (WORD key : {WORD('A'), WORD('Z'), WORD('5'), WORD(VK_F5), WORD(VK_F12), WORD(VK_SPACE), WORD(VK_HOME),
                     WORD(VK_DELETE), WORD(VK_ESCAPE), WORD(VK_BACK)}) {
      const TShortCut shortCut = static_cast<TShortCut>(modifiers | key);
      const std::string text = ShortCutToText(shortCut);
      SCOPED_TRACE(text);
      ASSERT_FALSE(text.empty());
      EXPECT_EQ(TextToShortCut(text), shortCut);
    }
  }
  // Keys named by the keyboard: the text reads back to a key of that name (the first
  // key code that has it, as the pad's digits read back as the row's).
  for (int key = 0x08; key <= 0xFF; ++key) {
    const std::string text = ShortCutToText(static_cast<TShortCut>(scCtrl | key));
    if (text.empty()) continue;
    SCOPED_TRACE(text);
    EXPECT_EQ(ShortCutToText(TextToShortCut(text)), text);
  }
  const struct {
    const char* text;
    TShortCut shortCut;
  } cases[] = {
      {"ctrl+alt+f", scCtrl | scAlt | 'F'},
      {"Alt+Ctrl+F", scCtrl | scAlt | 'F'},
      {"^F", scCtrl | 'F'},
      {"Shift+Shift+a", scShift | 'A'},
      {"pgdn", VK_NEXT},
      {"7", '7'},  // the row's digit, not the pad's
      {"Ctrl+Alt+", 0},
      {"", 0},
      {"Ctrl+Alt+Nothing", 0},
      {"F25", 0},
      {"Ctrl Alt F", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TextToShortCut(c.text), c.shortCut);
  }
}

TEST(ShortCutText, GivesTheKeyAndTheFormsOfTheHotKeyControlAndRegisterHotKey) {
  EXPECT_EQ(ShortCut('F', ssCtrl | ssAlt), scCtrl | scAlt | 'F');
  EXPECT_EQ(ShortCut(0x100, ssCtrl), 0);
  WORD key = 0;
  TShiftState shift = 0;
  ShortCutToKey(scShift | scAlt | VK_F3, key, shift);
  EXPECT_EQ(key, VK_F3);
  EXPECT_EQ(shift, ssShift | ssAlt);

  const TShortCut ctrlAltF = scCtrl | scAlt | 'F';
  EXPECT_EQ(ShortCutToHotKeyValue(ctrlAltF), MAKEWORD('F', HOTKEYF_CONTROL | HOTKEYF_ALT));
  EXPECT_EQ(HotKeyValueToShortCut(MAKEWORD('F', HOTKEYF_CONTROL | HOTKEYF_ALT)), ctrlAltF);
  EXPECT_EQ(HotKeyValueToShortCut(MAKEWORD(VK_F2, HOTKEYF_SHIFT | HOTKEYF_EXT)), scShift | VK_F2);
  EXPECT_EQ(ShortCutModifiers(ctrlAltF), static_cast<UINT>(MOD_CONTROL | MOD_ALT));
  EXPECT_EQ(ShortCutModifiers(scShift | 'X'), static_cast<UINT>(MOD_SHIFT));
  EXPECT_EQ(ShortCutModifiers('X'), 0u);
}

}  // namespace
