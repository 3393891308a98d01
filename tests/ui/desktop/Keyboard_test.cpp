// The system controls under a real keyboard and mouse: typed text and choices reach
// them, Tab walks them in order, the arrow keys move between radio buttons, Enter and
// Esc answer a dialog, and the hot-key edit takes key combinations.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/Guitest.h"
#include "ui/Application.h"
#include "ui/Checkbox.h"
#include "ui/Combobox.h"
#include "ui/Edit.h"
#include "ui/Form.h"
#include "ui/Groupbox.h"
#include "ui/Hotkey.h"
#include "ui/Label.h"
#include "ui/Memo.h"
#include "ui/Radiobutton.h"
#include "ui/Radiogroup.h"
#include "ui/Timer.h"

namespace {

using guitest::ClickAt;
using guitest::PumpApp;
using guitest::PumpAppUntil;
using guitest::Tap;
using guitest::TypeText;

struct Counter {
  int n = 0;
  void Count(TObject*) { ++n; }
};

class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(app.Initialize());
    guitest::MoveTo(0, 0);
    form = new TForm(&app);
    form->SetBorderStyle(bsSingle);
    form->SetFormStyle(fsStayOnTop);
    form->SetBounds(100, 100, 420, 360);
  }
  template <class T>
  T* Add(TWinControl* parent, int l, int t, int w, int h) {
    auto* c = new T(form);
    c->SetBounds(l, t, w, h);
    c->SetParent(parent);
    return c;
  }
  void ShowForm() {
    form->Show();
    SetForegroundWindow(form->Handle());
    ASSERT_TRUE(PumpAppUntil([&] { return GetForegroundWindow() == form->Handle(); }));
    PumpApp(100);
  }
  // The control that has the focus.
  TWinControl* Focus() { return TWinControl::FromHandle(GetFocus()); }
  TApplication app;
  TForm* form = nullptr;
};

TEST_F(KeyboardTest, TypedTextAndChoicesReachTheControls) {
  auto* edit = Add<TEdit>(form, 10, 10, 200, 21);
  auto* combo = Add<TTntComboBox>(form, 10, 40, 200, 21);
  auto* box = Add<TCheckBox>(form, 10, 70, 200, 18);
  box->SetCaption(L"Enable USB Button");
  for (const wchar_t* item : {L"Whole Disk", L"E:", L"F:"}) combo->AddItem(item);
  combo->SetItemIndex(0);
  Counter edits, choices, clicks;
  edit->OnChange = TNotifyEvent(&edits, &Counter::Count);
  combo->OnChange = TNotifyEvent(&choices, &Counter::Count);
  box->OnClick = TNotifyEvent(&clicks, &Counter::Count);
  ShowForm();

  ClickAt(edit->Handle(), 20, 8);
  EXPECT_EQ(Focus(), edit);
  TypeText(L"Kelvora \u30d0\u30c3\u30af");
  ASSERT_TRUE(PumpAppUntil([&] { return edit->Text().size() == 11; }));
  EXPECT_EQ(edit->Text(), L"Kelvora \u30d0\u30c3\u30af");
  EXPECT_EQ(edits.n, 11);

  // The keyboard chooses in the closed box; the mouse in the open list.
  combo->SetFocus();
  Tap(VK_DOWN);
  ASSERT_TRUE(PumpAppUntil([&] { return choices.n == 1; }));
  EXPECT_EQ(combo->ItemIndex(), 1);
  ClickAt(combo->Handle(), 100, 10);
  ASSERT_TRUE(PumpAppUntil([&] { return SendMessageW(combo->Handle(), CB_GETDROPPEDSTATE, 0, 0) != 0; }));
  RECT list;
  SendMessageW(combo->Handle(), CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&list));
  const int itemHeight = static_cast<int>(SendMessageW(combo->Handle(), CB_GETITEMHEIGHT, 0, 0));
  RECT closed;
  GetWindowRect(combo->Handle(), &closed);
  // The third item of the open list, below the closed box.
  guitest::MoveTo(list.left + 20, closed.bottom + 2 * itemHeight + itemHeight / 2 + 1);
  guitest::Press();
  guitest::Release();
  ASSERT_TRUE(PumpAppUntil([&] { return choices.n == 2; }));
  EXPECT_EQ(combo->ItemIndex(), 2);
  EXPECT_EQ(combo->Items(combo->ItemIndex()), L"F:");

  ClickAt(box->Handle(), 6, 9);
  ASSERT_TRUE(PumpAppUntil([&] { return clicks.n == 1; }));
  EXPECT_TRUE(box->Checked());
  Tap(VK_SPACE);
  ASSERT_TRUE(PumpAppUntil([&] { return clicks.n == 2; }));
  EXPECT_FALSE(box->Checked());
}

TEST_F(KeyboardTest, TabWalksTheControlsInOrderAndArrowsMoveBetweenRadioButtons) {
  auto* first = Add<TEdit>(form, 10, 10, 120, 21);
  auto* notAStop = Add<TEdit>(form, 140, 10, 120, 21);
  notAStop->SetTabStop(false);
  auto* combo = Add<TTntComboBox>(form, 10, 40, 120, 21);
  auto* group = Add<TGroupBox>(form, 10, 70, 300, 150);
  auto* box = Add<TCheckBox>(group, 8, 20, 200, 18);
  auto* radios = Add<TRadioGroup>(group, 8, 44, 280, 96);
  for (const wchar_t* item : {L"Show complete message", L"Return program", L"Power off"}) radios->AddItem(item);
  radios->SetItemIndex(1);
  auto* memo = Add<TMemo>(form, 10, 230, 200, 60);
  memo->SetReadOnly(true);
  auto* disabled = Add<TEdit>(form, 220, 230, 100, 21);
  disabled->SetEnabled(false);
  auto* hidden = Add<TEdit>(form, 220, 260, 100, 21);
  hidden->SetVisible(false);
  auto* hotKey = Add<THotKey>(form, 220, 290, 120, 21);
  Counter radioClicks;
  radios->OnClick = TNotifyEvent(&radioClicks, &Counter::Count);
  ShowForm();

  // The first control in tab order has the focus once the form is active.
  EXPECT_EQ(Focus(), first);
  const std::vector<TWinControl*> order = {combo, box, radios->Button(1), memo, hotKey, first};
  for (TWinControl* next : order) {
    Tap(VK_TAB);
    PumpApp(50);
    EXPECT_EQ(Focus(), next);
  }
  for (auto it = order.rbegin() + 1; it != order.rend(); ++it) {
    Tap(VK_TAB, {VK_SHIFT});
    PumpApp(50);
    EXPECT_EQ(Focus(), *it);
  }
  // Another order: the combo box moves in front of the first edit.
  combo->SetTabOrder(0);
  hotKey->SetFocus();
  Tap(VK_TAB);
  PumpApp(50);
  EXPECT_EQ(Focus(), combo);

  // Down and Up move between the buttons of the group, checking each, wrapping around.
  radios->Button(1)->SetFocus();
  Tap(VK_DOWN);
  PumpApp(50);
  EXPECT_EQ(Focus(), radios->Button(2));
  EXPECT_EQ(radios->ItemIndex(), 2);
  Tap(VK_DOWN);
  PumpApp(50);
  EXPECT_EQ(radios->ItemIndex(), 0);
  Tap(VK_UP);
  PumpApp(50);
  EXPECT_EQ(radios->ItemIndex(), 2);
  EXPECT_EQ(radioClicks.n, 3);
  // Tab from the group leaves it from its checked button.
  Tap(VK_TAB);
  PumpApp(50);
  EXPECT_EQ(Focus(), memo);

  // The form gives the focus back to the control that had it when it is active again.
  auto* other = new TForm(&app);
  other->SetBounds(600, 100, 100, 100);
  other->Show();
  SetForegroundWindow(other->Handle());
  PumpApp(100);
  SetForegroundWindow(form->Handle());
  ASSERT_TRUE(PumpAppUntil([&] { return GetForegroundWindow() == form->Handle(); }));
  PumpApp(50);
  EXPECT_EQ(Focus(), memo);
}

// A dialog with a default and a cancel button (windowless labels), as the suite's
// dialogs have, driven by keys sent from inside its modal loop.
class DialogKeysTest : public KeyboardTest {
 protected:
  void SetUp() override {
    KeyboardTest::SetUp();
    ok = new TLabel(form);
    ok->SetCaption(L"OK");
    ok->SetBounds(100, 300, 80, 24);
    ok->SetParent(form);
    ok->OnClick = TNotifyEvent(this, &DialogKeysTest::OkClick);
    cancel = new TLabel(form);
    cancel->SetCaption(L"Cancel");
    cancel->SetBounds(200, 300, 80, 24);
    cancel->SetParent(form);
    cancel->OnClick = TNotifyEvent(this, &DialogKeysTest::CancelClick);
    form->SetDefaultButton(ok);
    form->SetCancelButton(cancel);
    edit = Add<TEdit>(form, 10, 10, 200, 21);
    memo = Add<TMemo>(form, 10, 40, 200, 60);
    combo = Add<TTntComboBox>(form, 10, 110, 200, 21);
    for (const wchar_t* item : {L"E:", L"F:"}) combo->AddItem(item);
    timer = new TTimer(form);
    timer->SetEnabled(false);
    timer->SetInterval(300);
    timer->SetOnTimer(TNotifyEvent(this, &DialogKeysTest::Tick));
    watchdog = new TTimer(form);
    watchdog->SetEnabled(false);
    watchdog->SetInterval(8000);
    watchdog->SetOnTimer(TNotifyEvent(this, &DialogKeysTest::GiveUp));
  }
  // A dialog that no key closed ends with a result of its own.
  void GiveUp(TObject*) {
    watchdog->SetEnabled(false);
    form->SetModalResult(mrNo);
  }
  void OkClick(TObject*) {
    log += "ok ";
    form->SetModalResult(mrOk);
  }
  void CancelClick(TObject*) {
    log += "cancel ";
    form->SetModalResult(mrCancel);
  }
  void Tick(TObject*) {
    timer->SetEnabled(false);
    action();
  }
  // Shows the dialog modally; the action runs inside its loop.
  TModalResult Run(std::function<void()> act) {
    action = std::move(act);
    timer->SetEnabled(true);
    watchdog->SetEnabled(true);
    const TModalResult result = form->ShowModal();
    watchdog->SetEnabled(false);
    return result;
  }
  TLabel* ok = nullptr;
  TLabel* cancel = nullptr;
  TEdit* edit = nullptr;
  TMemo* memo = nullptr;
  TTntComboBox* combo = nullptr;
  TTimer* timer = nullptr;
  TTimer* watchdog = nullptr;
  std::function<void()> action;
  std::string log;
};

TEST_F(DialogKeysTest, EnterClicksTheDefaultButtonAndEscTheCancelButton) {
  EXPECT_EQ(Run([] { Tap(VK_RETURN); }), mrOk);
  EXPECT_EQ(log, "ok ");
  EXPECT_EQ(Run([] { Tap(VK_ESCAPE); }), mrCancel);
  EXPECT_EQ(log, "ok cancel ");
}

TEST_F(DialogKeysTest, ControlsThatWantTheKeyKeepIt) {
  // Enter in the memo makes a new line; Esc in the open list closes only the list.
  std::wstring typed;
  bool listWasOpen = false, listStillOpen = true;
  const TModalResult result = Run([&] {
    memo->SetFocus();
    TypeText(L"a");
    Tap(VK_RETURN);
    TypeText(L"b");
    PumpAppUntil([&] { return memo->Text().size() == 4; }, 2000);
    typed = memo->Text();
    combo->SetFocus();
    SendMessageW(combo->Handle(), CB_SHOWDROPDOWN, TRUE, 0);
    listWasOpen = SendMessageW(combo->Handle(), CB_GETDROPPEDSTATE, 0, 0) != 0;
    Tap(VK_ESCAPE);
    PumpApp(200);
    listStillOpen = SendMessageW(combo->Handle(), CB_GETDROPPEDSTATE, 0, 0) != 0;
    // Without the list open, Esc is the dialog's again.
    Tap(VK_ESCAPE);
  });
  EXPECT_EQ(typed, L"a\r\nb");
  EXPECT_TRUE(listWasOpen);
  EXPECT_FALSE(listStillOpen);
  EXPECT_EQ(result, mrCancel);
  EXPECT_EQ(log, "cancel ");
  // A memo that does not want returns gives Enter to the dialog.
  memo->SetWantReturns(false);
  EXPECT_EQ(Run([&] {
              memo->SetFocus();
              Tap(VK_RETURN);
            }),
            mrOk);
}

TEST_F(DialogKeysTest, HiddenOrDisabledButtonsAndForgottenButtonsDoNothing) {
  ok->SetEnabled(false);
  cancel->Hide();
  EXPECT_EQ(Run([&] {
              Tap(VK_RETURN);
              Tap(VK_ESCAPE);
              PumpApp(200);
              form->Close();
            }),
            mrCancel);
  EXPECT_EQ(log, "");
  delete ok;  // the form forgets a destroyed button
  EXPECT_EQ(form->DefaultButton(), nullptr);
  EXPECT_EQ(form->CancelButton(), cancel);
}

TEST_F(KeyboardTest, TheFormForgetsADestroyedControlWhateverElseItWasBefore) {
  auto* box = Add<TCheckBox>(form, 10, 10, 200, 18);
  auto* other = Add<TCheckBox>(form, 10, 40, 200, 18);
  auto* edit = Add<TEdit>(form, 10, 70, 120, 21);
  ShowForm();
  // The focused default button is replaced as default button and destroyed while it is
  // still the active control.
  form->SetDefaultButton(box);
  box->SetFocus();
  ASSERT_TRUE(PumpAppUntil([&] { return form->ActiveControl() == box; }));
  form->SetDefaultButton(other);
  EXPECT_EQ(form->ActiveControl(), box);
  delete box;
  EXPECT_EQ(form->ActiveControl(), nullptr);
  // The default and cancel button loses the focus and is destroyed.
  form->SetCancelButton(other);
  other->SetFocus();
  ASSERT_TRUE(PumpAppUntil([&] { return form->ActiveControl() == other; }));
  edit->SetFocus();
  ASSERT_TRUE(PumpAppUntil([&] { return form->ActiveControl() == edit; }));
  delete other;
  EXPECT_EQ(form->DefaultButton(), nullptr);
  EXPECT_EQ(form->CancelButton(), nullptr);
  EXPECT_EQ(form->ActiveControl(), edit);
}

TEST_F(KeyboardTest, HotKeyEditTakesCombinationsAndCompletesPlainKeys) {
  auto* hotKey = Add<THotKey>(form, 67, 16, 137, 21);
  hotKey->SetRules(HKCOMB_NONE | HKCOMB_S, HOTKEYF_CONTROL | HOTKEYF_ALT);
  hotKey->SetHotKey(scCtrl | scAlt | 'F');
  ShowForm();
  hotKey->SetFocus();
  Tap('K', {VK_CONTROL, VK_SHIFT});
  ASSERT_TRUE(PumpAppUntil([&] { return hotKey->HotKey() == (scCtrl | scShift | 'K'); }, 2000))
      << ShortCutToText(hotKey->HotKey());
  Tap('J');
  ASSERT_TRUE(PumpAppUntil([&] { return hotKey->HotKey() == (scCtrl | scAlt | 'J'); }, 2000))
      << ShortCutToText(hotKey->HotKey());
  Tap('M', {VK_SHIFT});
  ASSERT_TRUE(PumpAppUntil([&] { return (hotKey->HotKey() & 0xFF) == 'M'; }, 2000));
  EXPECT_EQ(hotKey->HotKey(), scCtrl | scAlt | 'M') << ShortCutToText(hotKey->HotKey());
}

}  // namespace
