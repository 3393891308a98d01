// Controls that are windows of the system's classes, on a form that is not shown: their
// windows and procedures, the notifications their parent hands them, their fonts and
// colours, and what each control keeps and answers.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/Formtest.h"
#include "ui/Checkbox.h"
#include "ui/Combobox.h"
#include "ui/Edit.h"
#include "ui/Groupbox.h"
#include "ui/Hotkey.h"
#include "ui/Imagelist.h"
#include "ui/Label.h"
#include "ui/Linklabel.h"
#include "ui/Listview.h"
#include "ui/Memo.h"
#include "ui/Progressbar.h"
#include "ui/Radiobutton.h"
#include "ui/Radiogroup.h"
#include "ui/Spinedit.h"
#include "ui/Statictext.h"
#include "ui/Treeview.h"

namespace {

using guitest::FormTest;

// Gives the name under which the window's class is registered, for comparing with the system's
// spelling. The zeroed buffer makes the result empty if the call fails.
std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

// A system control that writes down the notifications its parent hands it.
class TProbe : public TWinControl {
 public:
  explicit TProbe(TComponent* owner) : TWinControl(owner) {}
  std::vector<UINT> seen;

 protected:
  // The base fills in the parameters first; the class is then replaced and the style bit added, so
  // the base's other styles stay.
  void CreateParams(TCreateParams& params) override {
    TWinControl::CreateParams(params);
    params.className = L"BUTTON";
    params.systemClass = true;
    params.style |= BS_OWNERDRAW;
  }
  // Claims the message with an unusual result. When 77 comes back from a message sent to the form,
  // the answer was the probe's and not the form's default handling.
  bool Reflected(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override {
    seen.push_back(msg);
    result = 77;
    return true;
  }
};

// A handler target for TNotifyEvent that counts calls and ignores the sender.
struct Counter {
  int n = 0;
  void Count(TObject*) { ++n; }
};

TEST_F(FormTest, SystemControlsAreMadeWithTheirParentInZOrderWithTheirFont) {
  // Put on a parent that has no window yet: made when the parent's window is.
  auto* box = new TGroupBox(form);
  // The constructor's argument sets the owner; the parent is set separately, and it is the parent
  // that decides when the window is made.
  auto* first = new TEdit(box);
  first->SetParent(box);
  auto* second = new TTntComboBox(box);
  second->SetParent(box);
  auto* third = new TCheckBox(box);
  third->SetParent(box);
  EXPECT_FALSE(first->HandleAllocated());
  // The form has a window, so this makes the group box's window and, with it, those of the three
  // waiting children.
  box->SetParent(form);
  ASSERT_TRUE(first->HandleAllocated());
  EXPECT_EQ(GetParent(first->Handle()), box->Handle());
  EXPECT_EQ(ClassOf(first->Handle()), L"Edit");
  EXPECT_EQ(ClassOf(second->Handle()), L"ComboBox");
  EXPECT_EQ(ClassOf(third->Handle()), L"Button");
  // Later controls lie in front: the topmost child window is the last one.
  EXPECT_EQ(GetWindow(box->Handle(), GW_CHILD), third->Handle());
  // GW_HWNDNEXT walks down the Z order, from the last control added to the first.
  EXPECT_EQ(GetWindow(third->Handle(), GW_HWNDNEXT), second->Handle());
  EXPECT_EQ(GetWindow(second->Handle(), GW_HWNDNEXT), first->Handle());
  first->BringToFront();
  EXPECT_EQ(GetWindow(box->Handle(), GW_CHILD), first->Handle());
  // The object is found from its window, and the system's procedure answers for it.
  EXPECT_EQ(TWinControl::FromHandle(second->Handle()), second);
  second->AddItem(L"one");
  // Asked of the window directly, so the count shows that the item reached the system's list and
  // not just the object.
  EXPECT_EQ(SendMessageW(second->Handle(), CB_GETCOUNT, 0, 0), 1);
  // The fonts: the parent's, then an own one.
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(first->Handle(), WM_GETFONT, 0, 0)), first->Font()->Handle());
  // The edit has no font of its own, so the change travels from the form through the group box to
  // it. Its window must then be given the new font handle, which the next message checks.
  form->Font()->SetHeight(-16);
  EXPECT_EQ(first->Font()->Height(), -16);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(first->Handle(), WM_GETFONT, 0, 0)), first->Font()->Handle());
  // Changing the check box's font detaches it from its parent's font, as ParentFont shows below.
  third->Font()->SetName(L"Arial");
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(third->Handle(), WM_GETFONT, 0, 0)), third->Font()->Handle());
  EXPECT_FALSE(third->ParentFont());
}

TEST_F(FormTest, AControlTakenOffItsParentKeepsItsWindowAndContents) {
  auto* combo = new TTntComboBox(form);
  combo->SetParent(form);
  combo->AddItem(L"kept", nullptr);
  HWND window = combo->Handle();
  // Without a parent the window is hidden and no longer a child of the form, but it is not
  // destroyed. Its items would be lost with it.
  combo->SetParent(nullptr);
  EXPECT_TRUE(IsWindow(window));
  EXPECT_FALSE(IsWindowVisible(window));
  EXPECT_NE(GetParent(window), form->Handle());
  auto* other = new TForm(&app);
  combo->SetParent(other);
  // The same handle proves that the window was moved to the new form and not made again.
  EXPECT_EQ(combo->Handle(), window);
  EXPECT_EQ(GetParent(window), other->Handle());
  EXPECT_EQ(SendMessageW(window, CB_GETCOUNT, 0, 0), 1);
  // The form it was moved to goes: the control (its owner's) keeps its window.
  delete other;
  EXPECT_TRUE(IsWindow(window));
  EXPECT_EQ(SendMessageW(window, CB_GETCOUNT, 0, 0), 1);
  // Deleting the control itself is what finally destroys the window.
  delete combo;
  EXPECT_FALSE(IsWindow(window));
}

TEST_F(FormTest, TheParentHandsEveryNotificationOfAChildToItsObject) {
  auto* probe = new TProbe(form);
  probe->SetParent(form);
  HWND child = probe->Handle();
  // WM_DRAWITEM and WM_MEASUREITEM carry the control's id in wParam, and zero there stands for a
  // menu, so a child needs an id other than zero.
  const int id = GetDlgCtrlID(child);
  ASSERT_NE(id, 0);
  // The colour messages carry a device context in wParam, so a real one is borrowed and released
  // at the end of the test.
  HDC dc = GetDC(child);
  NMHDR header = {child, static_cast<UINT_PTR>(id), NM_CLICK};
  DRAWITEMSTRUCT draw = {};
  draw.CtlType = ODT_BUTTON;
  draw.hwndItem = child;
  // This structure has no window handle, unlike DRAWITEMSTRUCT, so the parent has to find the
  // child by its id. The type must be something other than a menu, because menu items are measured
  // through the same message.
  MEASUREITEMSTRUCT measure = {};
  measure.CtlType = ODT_LISTBOX;
  measure.CtlID = static_cast<UINT>(id);
  const struct {
    UINT msg;
    WPARAM wp;
    LPARAM lp;
  } cases[] = {
      {WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(child)},
      {WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&header)},
      {WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(child)},
      {WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(child)},
      {WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(child)},
      {WM_DRAWITEM, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&draw)},
      {WM_MEASUREITEM, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&measure)},
      {WM_HSCROLL, SB_LINEDOWN, reinterpret_cast<LPARAM>(child)},
      {WM_VSCROLL, SB_LINEUP, reinterpret_cast<LPARAM>(child)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.msg);
    // Emptied for each case, so that the size check below proves one delivery per message and no
    // second one.
    probe->seen.clear();
    EXPECT_EQ(SendMessageW(form->Handle(), c.msg, c.wp, c.lp), 77);
    // An assertion that stops the test, because the next line reads the first element.
    ASSERT_EQ(probe->seen.size(), 1u);
    EXPECT_EQ(probe->seen[0], c.msg);
  }
  // A menu command and a scroll bar of the form itself are no child's.
  probe->seen.clear();
  // A zero lParam means that no control sent the message, so there is no child to hand it to.
  SendMessageW(form->Handle(), WM_COMMAND, MAKEWPARAM(5, 0), 0);
  SendMessageW(form->Handle(), WM_VSCROLL, SB_LINEUP, 0);
  EXPECT_TRUE(probe->seen.empty());
  ReleaseDC(child, dc);
}

TEST_F(FormTest, SystemControlsAreColouredWithTheirColourAndFontColour) {
  auto* text = new TStaticText(form);
  text->SetParent(form);
  // Set after the static text was put on the form, so the text has to follow a later change of its
  // parent's colour.
  form->SetColor(clWhite);
  text->Font()->SetColor(clBlue);
  auto* edit = new TEdit(form);
  edit->SetParent(form);
  edit->SetColor(RGB(1, 2, 3));
  const struct {
    TWinControl* control;
    UINT msg;
    COLORREF background, text;
  } cases[] = {
      {text, WM_CTLCOLORSTATIC, RGB(255, 255, 255), RGB(0, 0, 255)},  // the parent's colour
      {edit, WM_CTLCOLOREDIT, RGB(1, 2, 3), GetSysColor(COLOR_WINDOWTEXT)},
  };
  for (const auto& c : cases) {
    HDC dc = GetDC(c.control->Handle());
    // Sent to the parent, as the system does before a control paints. The returned brush fills the
    // background, while the colours set in the device context are used for the text.
    auto brush = reinterpret_cast<HBRUSH>(SendMessageW(form->Handle(), c.msg, reinterpret_cast<WPARAM>(dc),
                                                       reinterpret_cast<LPARAM>(c.control->Handle())));
    LOGBRUSH info = {};
    // A brush handle can't be compared by colour, so its description is read back.
    ASSERT_TRUE(GetObjectW(brush, sizeof info, &info));
    EXPECT_EQ(info.lbColor, c.background);
    // The text's own background must match the brush, or the letters would stand on patches of
    // another colour.
    EXPECT_EQ(GetBkColor(dc), c.background);
    EXPECT_EQ(GetTextColor(dc), c.text);
    ReleaseDC(c.control->Handle(), dc);
  }
}

TEST_F(FormTest, ComboBoxKeepsObjectsAndToleratesIndexesOutOfRange) {
  auto* combo = new TTntComboBox(form);
  combo->SetParent(form);
  // The values don't matter; the three addresses serve as distinct objects to attach to the items.
  int a = 0, b = 0, c = 0;
  Counter changes;
  combo->OnChange = TNotifyEvent(&changes, &Counter::Count);
  EXPECT_EQ(combo->AddItem(L"E:", &a), 0);
  EXPECT_EQ(combo->AddItem(L"F:", &b), 1);
  EXPECT_EQ(combo->AddItem(L"G:", &c), 2);
  EXPECT_EQ(combo->ItemIndex(), -1);
  for (int index : {5, -7, 3}) {
    // Selecting a valid item first makes the -1 below the effect of the bad index and not a
    // leftover. With three items, 3 is the first index past the end.
    combo->SetItemIndex(1);
    combo->SetItemIndex(index);
    EXPECT_EQ(combo->ItemIndex(), -1) << index;
  }
  combo->SetItemIndex(2);
  EXPECT_EQ(combo->Objects(2), &c);
  EXPECT_EQ(combo->Objects(3), nullptr);
  EXPECT_EQ(combo->Objects(-1), nullptr);
  EXPECT_EQ(combo->Items(5), L"");
  EXPECT_EQ(combo->IndexOfObject(&b), 1);
  // Null is attached to none of the items, so the search finds nothing.
  EXPECT_EQ(combo->IndexOfObject(nullptr), -1);
  // Deleting an item before the selection keeps the selected item; deleting the
  // selected one leaves none.
  combo->Delete(0);
  EXPECT_EQ(combo->ItemIndex(), 1);
  EXPECT_EQ(combo->Items(combo->ItemIndex()), L"G:");
  combo->Delete(1);
  EXPECT_EQ(combo->ItemIndex(), -1);
  // An index past the end is ignored, so the one item left, "F:", stays.
  combo->Delete(9);
  EXPECT_EQ(combo->Count(), 1);
  EXPECT_EQ(SendMessageW(combo->Handle(), CB_GETCOUNT, 0, 0), 1);
  EXPECT_EQ(changes.n, 0);  // nothing done in code is a change
  // The user's choice, as the system reports it.
  SendMessageW(combo->Handle(), CB_SETCURSEL, 0, 0);
  SendMessageW(form->Handle(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo->Handle()), CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(combo->Handle()));
  EXPECT_EQ(changes.n, 1);
  EXPECT_EQ(combo->ItemIndex(), 0);
  combo->Clear();
  EXPECT_EQ(combo->Count(), 0);
  EXPECT_EQ(combo->ItemIndex(), -1);
  // Index 0 is out of range in an empty list and leaves no selection.
  combo->SetItemIndex(0);
  EXPECT_EQ(combo->ItemIndex(), -1);
}

TEST_F(FormTest, EightBitComboBoxShowsItsTextsInTheSystemCodePage) {
  auto* combo = new TComboBox(form);
  // Item and selection have to be kept by the object until SetParent makes the window, and then be
  // passed on to it.
  combo->AddItem("Caf\xE9");  // before the window exists
  combo->SetItemIndex(0);
  combo->SetParent(form);
  wchar_t shown[16] = {};
  SendMessageW(combo->Handle(), CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(shown));
  wchar_t expected[16] = {};
  // What the byte E9 stands for depends on the machine's code page, so the expected text is
  // converted here instead of being written out.
  MultiByteToWideChar(CP_ACP, 0, "Caf\xE9", -1, expected, 16);
  EXPECT_STREQ(shown, expected);
  EXPECT_EQ(combo->Items(0), "Caf\xE9");
  EXPECT_EQ(combo->ItemIndex(), 0);
  // The closed box has the height of its font; the list opens below it.
  for (int i = 0; i < 20; ++i) combo->AddItem("item " + std::to_string(i));
  // The height of 300 is not what the closed box ends up with: Height must report the real window,
  // which stays under 40 pixels.
  combo->SetBounds(10, 10, 120, 300);
  RECT closed, open;
  GetWindowRect(combo->Handle(), &closed);
  EXPECT_EQ(combo->Height(), closed.bottom - closed.top);
  EXPECT_LT(combo->Height(), 40);
  SendMessageW(combo->Handle(), CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&open));
  const int itemHeight = static_cast<int>(SendMessageW(combo->Handle(), CB_GETITEMHEIGHT, 0, 0));
  EXPECT_GE(open.bottom - open.top, 8 * itemHeight);
  EXPECT_EQ(combo->Width(), 120);
}

TEST_F(FormTest, CheckBoxAndRadioButtonsToggleOnClicksAndOnlyClicksRunOnClick) {
  auto* box = new TCheckBox(form);
  box->SetParent(form);
  Counter clicks;
  box->OnClick = TNotifyEvent(&clicks, &Counter::Count);
  box->SetChecked(true);
  EXPECT_EQ(SendMessageW(box->Handle(), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(clicks.n, 0);
  // BM_CLICK acts like a mouse click, so the state toggles from checked to unchecked and OnClick
  // runs, unlike with SetChecked above.
  SendMessageW(box->Handle(), BM_CLICK, 0, 0);
  EXPECT_FALSE(box->Checked());
  EXPECT_EQ(clicks.n, 1);

  auto* group = new TRadioGroup(form);
  group->SetBounds(0, 0, 200, 90);
  group->SetParent(form);
  Counter groupClicks;
  group->OnClick = TNotifyEvent(&groupClicks, &Counter::Count);
  for (const wchar_t* item : {L"Show complete message", L"Return program", L"Power off"}) group->AddItem(item);
  EXPECT_EQ(group->ItemIndex(), -1);
  EXPECT_TRUE(group->Button(0)->TabStop());  // none checked: the first is the stop
  // The tab stop moves with the checked button, so that Tab enters the group at the current
  // choice.
  group->SetItemIndex(1);
  EXPECT_TRUE(group->Button(1)->Checked());
  EXPECT_FALSE(group->Button(0)->TabStop());
  EXPECT_TRUE(group->Button(1)->TabStop());
  // With three items, 7 becomes the last index, 2. This differs from the combo box, where an index
  // past the end selects nothing.
  group->SetItemIndex(7);  // clamped
  EXPECT_EQ(group->ItemIndex(), 2);
  group->SetItemIndex(-5);
  EXPECT_EQ(group->ItemIndex(), -1);
  EXPECT_EQ(groupClicks.n, 0);
  SendMessageW(group->Button(2)->Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(group->ItemIndex(), 2);
  EXPECT_EQ(groupClicks.n, 1);
  // A click that leaves the choice as it is does not count, so the counter stays at 1.
  SendMessageW(group->Button(2)->Handle(), BM_CLICK, 0, 0);  // already checked
  EXPECT_EQ(groupClicks.n, 1);
  SendMessageW(group->Button(0)->Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(group->ItemIndex(), 0);
  // Checking one button must also clear the former one in its window, not only in the group's
  // index.
  EXPECT_EQ(SendMessageW(group->Button(2)->Handle(), BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(groupClicks.n, 2);
  // The buttons share the height below the caption, one column 8 pixels in.
  const int top0 = group->Button(0)->Top(), top1 = group->Button(1)->Top(), top2 = group->Button(2)->Top();
  // Equal distances between neighbours show that the height is divided evenly among the buttons.
  EXPECT_EQ(top1 - top0, top2 - top1);
  EXPECT_EQ(group->Button(0)->Left(), 8);
  EXPECT_GT(top0, 8);
  EXPECT_LE(group->Button(2)->Top() + group->Button(2)->Height(), group->Height());
  group->ClearItems();
  EXPECT_EQ(group->Count(), 0);
  EXPECT_EQ(group->ItemIndex(), -1);
  // An index without a button gives null, so callers must check before they use the result.
  EXPECT_EQ(group->Button(0), nullptr);

  // Loose radio buttons of one parent check each other off.
  auto* a = new TRadioButton(form);
  a->SetParent(form);
  auto* b = new TRadioButton(form);
  b->SetParent(form);
  a->SetChecked(true);
  // Checking the second must clear the first both in its object and in its window; the two checks
  // below cover these separately.
  b->SetChecked(true);
  EXPECT_FALSE(a->Checked());
  EXPECT_EQ(SendMessageW(a->Handle(), BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

TEST_F(FormTest, EditMemoAndSpinEditKeepTheirTextAndNumbers) {
  auto* edit = new TEdit(form);
  Counter changes;
  edit->OnChange = TNotifyEvent(&changes, &Counter::Count);
  edit->SetText(L"before");
  edit->SetParent(form);
  EXPECT_EQ(edit->Text(), L"before");
  // Characters outside the Latin range show that the text passes as UTF-16 and not through the
  // code page.
  edit->SetText(L"\u30d5\u30a1\u30a4\u30eb");
  EXPECT_EQ(edit->Text(), L"\u30d5\u30a1\u30a4\u30eb");
  // Two texts were set but one change is counted: the text given before the window existed is
  // stored quietly, while the edit reports the one set in its live window.
  EXPECT_EQ(changes.n, 1);
  edit->SetReadOnly(true);
  EXPECT_TRUE(GetWindowLongW(edit->Handle(), GWL_STYLE) & ES_READONLY);

  auto* memo = new TMemo(form);
  memo->SetParent(form);
  memo->AddLine(L"first");
  // The line break inside the text splits it, so two calls give three lines.
  memo->AddLine(L"second\r\nthird");
  EXPECT_EQ(memo->LineCount(), 3);
  EXPECT_EQ(memo->Line(1), L"second");
  EXPECT_EQ(memo->Line(2), L"third");
  // An index past the last line gives an empty text.
  EXPECT_EQ(memo->Line(3), L"");
  memo->SetScrollBars(ssBoth);  // a style read at creation: the window is made again
  const LONG style = GetWindowLongW(memo->Handle(), GWL_STYLE);
  EXPECT_TRUE(style & WS_VSCROLL);
  EXPECT_TRUE(style & WS_HSCROLL);
  // The text has to be carried over from the old window to the new one.
  EXPECT_EQ(memo->LineCount(), 3);
  // Tab leaves the memo unless it wants tabs; Enter stays in it while it wants returns.
  MSG msg = {memo->Handle(), WM_KEYDOWN, VK_TAB, 0, 0, {}};
  EXPECT_FALSE(SendMessageW(memo->Handle(), WM_GETDLGCODE, VK_TAB, reinterpret_cast<LPARAM>(&msg)) & DLGC_WANTTAB);
  memo->SetWantTabs(true);
  EXPECT_TRUE(SendMessageW(memo->Handle(), WM_GETDLGCODE, VK_TAB, reinterpret_cast<LPARAM>(&msg)) & DLGC_WANTTAB);
  msg.wParam = VK_RETURN;
  EXPECT_TRUE(SendMessageW(memo->Handle(), WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&msg)) &
              DLGC_WANTALLKEYS);
  memo->SetWantReturns(false);
  // Either flag would keep Enter in the memo, so both must be absent for the form to get the key.
  EXPECT_FALSE(SendMessageW(memo->Handle(), WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&msg)) &
               (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE));
  memo->Clear();
  // The system's edit control reports one line even when it is empty, so the memo has to treat
  // empty text as zero lines.
  EXPECT_EQ(memo->LineCount(), 0);

  auto* spin = new TSpinEdit(form);
  // Set before the window exists; the range must already apply to the texts and values given
  // later.
  spin->SetRange(0, 23);
  spin->SetParent(form);
  const struct {
    const wchar_t* text;
    int value;
  } cases[] = {{L"7", 7}, {L"23", 23}, {L"24", 23}, {L"", 0}, {L"99999", 23}, {L"0", 0}};
  for (const auto& c : cases) {
    spin->SetText(c.text);
    // Value limits whatever the text says to 0 to 23: "24" and "99999" give 23, and an empty text
    // gives 0.
    EXPECT_EQ(spin->Value(), c.value) << c.text;
  }
  EXPECT_TRUE(GetWindowLongW(spin->Handle(), GWL_STYLE) & ES_NUMBER);
  spin->SetValue(22);
  // From 22 the first key press reaches 23 and the second must stop there instead of wrapping or
  // passing the maximum.
  SendMessageW(spin->Handle(), WM_KEYDOWN, VK_UP, 0);
  SendMessageW(spin->Handle(), WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(spin->Value(), 23);
  SendMessageW(spin->Handle(), WM_KEYDOWN, VK_DOWN, 0);
  // Stepping rewrites the text too, so what is shown and the value agree.
  EXPECT_EQ(spin->Text(), L"22");
  spin->SetValue(-4);
  EXPECT_EQ(spin->Value(), 0);
  // The arrows: an up-down control inside the edit, whose steps move the value.
  HWND arrows = GetWindow(spin->Handle(), GW_CHILD);
  ASSERT_NE(arrows, nullptr);
  EXPECT_EQ(ClassOf(arrows), L"msctls_updown32");
  // The step notification goes to the up-down control's parent, which is the edit itself. It
  // carries the position and then the step, here 1 and 1, and takes the value from 0 to 1.
  NMUPDOWN up = {{arrows, 0, UDN_DELTAPOS}, 1, 1};
  SendMessageW(spin->Handle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&up));
  EXPECT_EQ(spin->Value(), 1);
}

TEST_F(FormTest, StaticTextAlignsAndFramesItsText) {
  auto* text = new TStaticText(form);
  text->SetCaption(L" ");
  text->SetParent(form);
  // The alignment is a number within the type bits and not a flag of its own, so it is compared
  // after masking.
  EXPECT_EQ(GetWindowLongW(text->Handle(), GWL_STYLE) & SS_TYPEMASK, SS_LEFT);
  text->SetAlignment(taRightJustify);
  EXPECT_EQ(GetWindowLongW(text->Handle(), GWL_STYLE) & SS_TYPEMASK, SS_RIGHT);
  text->SetBorderStyle(sbsSingle);
  EXPECT_TRUE(GetWindowLongW(text->Handle(), GWL_STYLE) & WS_BORDER);
  text->SetBorderStyle(sbsSunken);
  // The two frames exclude each other: the single border has to be removed when the sunken edge is
  // set.
  EXPECT_FALSE(GetWindowLongW(text->Handle(), GWL_STYLE) & WS_BORDER);
  EXPECT_TRUE(GetWindowLongW(text->Handle(), GWL_EXSTYLE) & WS_EX_STATICEDGE);
  text->SetCaption(L"Ctrl+Alt+F");
  wchar_t shown[32] = {};
  GetWindowTextW(text->Handle(), shown, 32);
  EXPECT_STREQ(shown, L"Ctrl+Alt+F");
  // The text takes no input, so Tab must pass over it.
  EXPECT_FALSE(text->TabStop());
}

// Records the tree's events in order as short texts. One object serves as target for all five
// handlers, so the log also shows the order among different events.
struct TreeLog {
  std::vector<std::wstring> log;
  bool refuse = false;
  // The change event may come without a node, which is logged as a dash.
  void Changed(TObject*, TTreeNode* n) { log.push_back(L"change " + (n ? n->Text() : L"-")); }
  void Expanding(TObject*, TTreeNode* n, bool& allow) {
    log.push_back(L"expanding " + n->Text());
    // The answer is written back through the reference and decides whether the node opens.
    allow = !refuse;
    // The children of a node that has none yet are made just when it opens.
    if (allow && n->Text() == L"Other" && !n->GetFirstChild()) n->TreeView()->AddChild(n, L"Other.child");
  }
  void Expanded(TObject*, TTreeNode* n) { log.push_back(L"expanded " + n->Text()); }
  void Collapsed(TObject*, TTreeNode* n) { log.push_back(L"collapsed " + n->Text()); }
  void Deleted(TObject*, TTreeNode* n) { log.push_back(L"delete " + n->Text()); }
  // Joins the entries with commas and empties the log, so each call returns what has happened
  // since the last one.
  std::wstring Take() {
    std::wstring s;
    for (auto& e : log) s += (s.empty() ? L"" : L", ") + e;
    log.clear();
    return s;
  }
};

TEST_F(FormTest, TreeViewNodesCarryDataPicturesAndStatesAndOpenOnDemand) {
  auto* tree = new TTreeView(form);
  tree->SetParent(form);
  TreeLog log;
  tree->OnChange = TTVChangedEvent(&log, &TreeLog::Changed);
  tree->OnExpanding = TTVExpandingEvent(&log, &TreeLog::Expanding);
  tree->OnExpanded = TTVChangedEvent(&log, &TreeLog::Expanded);
  tree->OnCollapsed = TTVChangedEvent(&log, &TreeLog::Collapsed);
  tree->OnDeletion = TTVChangedEvent(&log, &TreeLog::Deleted);
  int usb = 0, disk = 0;
  TTreeNode* device = tree->AddChild(nullptr, L"USB Mass Storage Device", &usb);
  TTreeNode* other = tree->AddChild(nullptr, L"Other");
  TTreeNode* diskNode = tree->AddChild(device, L"JMicron Disk", &disk);
  TTreeNode* drive = tree->AddChild(diskNode, L"Drive - (E:)");
  // Added after the drive E: but placed before it, which the sibling checks below rely on.
  TTreeNode* first = tree->AddChildFirst(diskNode, L"Drive - (D:)");
  EXPECT_EQ(tree->Count(), 5);
  EXPECT_EQ(tree->GetFirstNode(), device);
  EXPECT_EQ(device->GetNextSibling(), other);
  EXPECT_EQ(diskNode->GetFirstChild(), first);
  EXPECT_EQ(first->GetNextSibling(), drive);
  EXPECT_EQ(drive->GetPrevSibling(), first);
  EXPECT_EQ(drive->Parent(), diskNode);
  // Levels count from 0: the device is 0, the disk 1 and the drive 2.
  EXPECT_EQ(drive->Level(), 2);
  // Only direct children count here, while the tree's Count covers the nodes of all levels.
  EXPECT_EQ(diskNode->Count(), 2);
  EXPECT_EQ(device->Data(), &usb);
  EXPECT_EQ(diskNode->Data(), &disk);
  // Display order over the whole tree, into closed nodes too.
  std::wstring order;
  // Five characters of each text are enough to tell the levels apart; both drives shorten to
  // "Drive".
  for (TTreeNode* n = tree->GetFirstNode(); n; n = n->GetNext()) order += n->Text().substr(0, 5) + L";";
  EXPECT_EQ(order, L"USB M;JMicr;Drive;Drive;Other;");

  // Pictures and the state picture, as the view holds them.
  diskNode->SetImageIndex(3);
  diskNode->SetSelectedIndex(4);
  diskNode->SetStateIndex(2);
  TVITEMW item = {};
  item.mask = TVIF_HANDLE | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE | TVIF_TEXT;
  item.hItem = diskNode->ItemId();
  item.stateMask = TVIS_STATEIMAGEMASK;
  wchar_t text[64] = {};
  item.pszText = text;
  item.cchTextMax = 64;
  SendMessageW(tree->Handle(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(item.iImage, 3);
  EXPECT_EQ(item.iSelectedImage, 4);
  // The view keeps the state picture's number in bits 12 to 15 of the state, so index 2 is stored
  // as 0x2000 and shifted back here.
  EXPECT_EQ((item.state & TVIS_STATEIMAGEMASK) >> 12, 2u);
  EXPECT_STREQ(text, L"JMicron Disk");
  diskNode->SetText(L"JMicron USB Disk");
  EXPECT_EQ(diskNode->Text(), L"JMicron USB Disk");

  // Opening asks first, and a handler may fill the node or refuse.
  EXPECT_TRUE(other->HasChildren() == false);
  // Shows the opening button on a node that has no children yet. Without it the view would have
  // nothing to open, and the handler could not fill the node on demand.
  other->SetHasChildren(true);
  EXPECT_TRUE(other->HasChildren());
  log.refuse = true;
  other->Expand();
  EXPECT_FALSE(other->Expanded());
  // A refusal ends after the question: no expanded event follows and the node stays closed.
  EXPECT_EQ(log.Take(), L"expanding Other");
  log.refuse = false;
  // The handler adds "Other.child" while it is being asked, so the view already has a child to
  // show when it opens the node.
  other->Expand();
  EXPECT_TRUE(other->Expanded());
  EXPECT_EQ(log.Take(), L"expanding Other, expanded Other");
  EXPECT_EQ(other->GetFirstChild()->Text(), L"Other.child");
  other->Collapse();
  EXPECT_FALSE(other->Expanded());
  EXPECT_EQ(log.Take(), L"collapsed Other");
  // True opens the nodes below as well, which makes the drives visible for the hit test further
  // down.
  device->Expand(true);
  EXPECT_TRUE(diskNode->Expanded());
  // Discards the events of the opening, so that the next check sees the selection's change alone.
  log.Take();

  tree->SetSelected(drive);
  EXPECT_EQ(tree->Selected(), drive);
  EXPECT_TRUE(drive->Selected());
  EXPECT_EQ(log.Take(), L"change Drive - (E:)");
  // Hit test: the node's text.
  const RECT r = drive->DisplayRect(true);
  // The point lies 2 pixels inside the text's rectangle and halfway down, so the hit falls on the
  // label and not on the button or the picture.
  EXPECT_EQ(tree->GetNodeAt(r.left + 2, (r.top + r.bottom) / 2), drive);
  EXPECT_TRUE(tree->HitTestAt(r.left + 2, (r.top + r.bottom) / 2) & TVHT_ONITEMLABEL);

  // Deleting a node takes its children; the parent loses its button with its last child.
  diskNode->Delete();
  std::wstring deleted = log.Take();
  // Children are reported before their parent, while their texts can still be read. The sequence
  // is searched for within the log, because removing the selected drive may add change entries.
  EXPECT_NE(deleted.find(L"delete Drive - (D:), delete Drive - (E:), delete JMicron USB Disk"), std::wstring::npos)
      << deleted;
  // Five nodes and the child added on demand make 6; the disk and its two drives leave 3.
  EXPECT_EQ(tree->Count(), 3);
  EXPECT_EQ(device->GetFirstChild(), nullptr);
  EXPECT_FALSE(device->HasChildren());
  // The view's item handle leads back to the node's object, and a null handle gives null.
  EXPECT_EQ(tree->NodeOf(device->ItemId()), device);
  EXPECT_EQ(tree->NodeOf(nullptr), nullptr);
  tree->Clear();
  EXPECT_EQ(tree->Count(), 0);
  EXPECT_EQ(tree->GetFirstNode(), nullptr);
  EXPECT_EQ(SendMessageW(tree->Handle(), TVM_GETCOUNT, 0, 0), 0);
}

TEST_F(FormTest, TreeViewLooksAsSetAndUsesImageListsItDoesNotOwn) {
  auto* tree = new TTreeView(form);
  tree->SetParent(form);
  LONG style = GetWindowLongW(tree->Handle(), GWL_STYLE);
  EXPECT_TRUE(style & TVS_HASBUTTONS);
  EXPECT_TRUE(style & TVS_LINESATROOT);
  EXPECT_FALSE(style & TVS_SHOWSELALWAYS);
  EXPECT_FALSE(style & TVS_EDITLABELS);
  // Hiding the selection is the reverse of the system's style, so false has to set
  // TVS_SHOWSELALWAYS on the live window.
  tree->SetHideSelection(false);
  tree->SetIndent(19);
  EXPECT_TRUE(GetWindowLongW(tree->Handle(), GWL_STYLE) & TVS_SHOWSELALWAYS);
  EXPECT_EQ(tree->Indent(), 19);

  // A wrapped list (here one of the test's, standing for the shell's) is never freed.
  HIMAGELIST shared = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 1);
  HICON icon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
  // An index of -1 appends, so the list holds one picture before it is wrapped.
  ImageList_ReplaceIcon(shared, -1, icon);
  auto* images = new TImageList(form);
  // True marks the handle as shared: it belongs to the test, and the wrapper must not destroy it.
  images->SetHandle(shared, true);
  EXPECT_TRUE(images->ShareImages());
  auto* states = new TImageList(form);
  tree->SetImages(images);
  tree->SetStateImages(states);
  EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessageW(tree->Handle(), TVM_GETIMAGELIST, TVSIL_NORMAL, 0)), shared);
  EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessageW(tree->Handle(), TVM_GETIMAGELIST, TVSIL_STATE, 0)),
            states->Handle());
  // An icon is added as a copy: the caller's may go.
  HICON own = CopyIcon(icon);
  // The new picture lands in the shared list itself after the one already there, hence index 1 and
  // a count of 2.
  EXPECT_EQ(images->AddIcon(own), 1);
  DestroyIcon(own);
  EXPECT_EQ(ImageList_GetImageCount(shared), 2);
  EXPECT_EQ(images->AddIcon(nullptr), -1);
  // Emptying a wrapped list lets go of it without touching its pictures.
  images->Clear();
  EXPECT_FALSE(images->ShareImages());
  EXPECT_EQ(ImageList_GetImageCount(shared), 2);
  // After Clear the wrapper has another handle, and the tree must be given that one instead of
  // keeping the shared list.
  EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessageW(tree->Handle(), TVM_GETIMAGELIST, TVSIL_NORMAL, 0)),
            images->Handle());
  images->SetHandle(shared, true);
  delete images;  // the view forgets it, the list lives on
  // The view must drop the handle when the wrapper goes, since nothing would tell it later that
  // the list had been destroyed.
  EXPECT_EQ(SendMessageW(tree->Handle(), TVM_GETIMAGELIST, TVSIL_NORMAL, 0), 0);
  EXPECT_EQ(ImageList_GetImageCount(shared), 2);
  // Destroying the tree must not take the list along either, so the test's handle is still valid
  // for the count.
  delete tree;
  EXPECT_EQ(ImageList_GetImageCount(shared), 2);
  // The test made the list, so it frees it once no control uses it.
  ImageList_Destroy(shared);
}

TEST_F(FormTest, ListViewShowsCheckedRowsInOneColumnThatFillsItsWidth) {
  auto* list = new TListView(form);
  // All of this is set before the window exists; the object keeps it and applies it when SetParent
  // makes the window.
  list->SetBounds(8, 32, 377, 87);
  list->SetCheckBoxes(true);
  list->SetRowSelect(true);
  list->SetShowColumnHeaders(false);
  list->AddColumn(L"FileName", 50, true);
  list->SetParent(form);
  const LONG style = GetWindowLongW(list->Handle(), GWL_STYLE);
  EXPECT_EQ(style & LVS_TYPEMASK, LVS_REPORT);
  EXPECT_TRUE(style & LVS_NOCOLUMNHEADER);
  // Without this style the system's list view destroys its image lists with its window, although
  // they belong to the TImageList.
  EXPECT_TRUE(style & LVS_SHAREIMAGELISTS);
  const auto extended = SendMessageW(list->Handle(), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0);
  EXPECT_TRUE(extended & LVS_EX_CHECKBOXES);
  EXPECT_TRUE(extended & LVS_EX_FULLROWSELECT);
  RECT client;
  GetClientRect(list->Handle(), &client);
  // The column was added with a width of 50 but is stretched to the client area.
  EXPECT_EQ(list->ColumnWidth(0), client.right);

  auto* icons = new TImageList(form);
  list->SetSmallImages(icons);
  int data = 0;
  const wchar_t* paths[] = {L"C:\\Data\\", L"C:\\Data\\a.doc", L"E:\\ORVU\\C\\Photos\\", L"E:\\x.txt", L"F:\\"};
  // AddItem returns the new row's index, which SetChecked uses at once; the rows all carry the
  // same data pointer.
  for (const wchar_t* p : paths) list->SetChecked(list->AddItem(p, 0, &data), true);
  EXPECT_EQ(list->Count(), 5);
  EXPECT_EQ(list->Caption(2), L"E:\\ORVU\\C\\Photos\\");
  EXPECT_EQ(list->Data(4), &data);
  EXPECT_TRUE(list->Checked(0));
  list->SetChecked(0, false);
  EXPECT_FALSE(list->Checked(0));
  // Read from the view itself, to show that the object's answer and the visible box agree.
  EXPECT_EQ(ListView_GetCheckState(list->Handle(), 0), 0u);
  EXPECT_EQ(ListView_GetCheckState(list->Handle(), 1), 1u);
  list->Delete(0);
  // The rows after a deleted one move up by one, so indexes kept from before no longer fit.
  EXPECT_EQ(list->Caption(0), L"C:\\Data\\a.doc");
  // An index past the end reads as an empty, unchecked row.
  EXPECT_EQ(list->Caption(9), L"");
  EXPECT_FALSE(list->Checked(9));
  EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessageW(list->Handle(), LVM_GETIMAGELIST, LVSIL_SMALL, 0)),
            icons->Handle());
  // The column follows the width.
  list->SetWidth(300);
  // Compared with the client area and not with 300, because the frame takes part of the width.
  GetClientRect(list->Handle(), &client);
  EXPECT_EQ(list->ColumnWidth(0), client.right);
  list->Clear();
  EXPECT_EQ(list->Count(), 0);
}

TEST_F(FormTest, HotKeyEditAndProgressBarKeepTheirValues) {
  auto* hotKey = new THotKey(form);
  hotKey->SetHotKey(scCtrl | scAlt | 'F');
  // Plain keys and Shift with a key are refused as combinations, and the control puts Ctrl+Alt in
  // their place. Ctrl+Alt+F, set before, isn't affected.
  hotKey->SetRules(HKCOMB_NONE | HKCOMB_S, HOTKEYF_CONTROL | HOTKEYF_ALT);
  hotKey->SetParent(form);
  // The control packs the key into the low byte and its own modifier flags into the high byte, so
  // the shortcut's bits have to be translated.
  EXPECT_EQ(SendMessageW(hotKey->Handle(), HKM_GETHOTKEY, 0, 0), MAKEWORD('F', HOTKEYF_CONTROL | HOTKEYF_ALT));
  EXPECT_EQ(hotKey->HotKey(), scCtrl | scAlt | 'F');
  hotKey->SetHotKey(0);
  EXPECT_EQ(hotKey->HotKey(), 0);
  EXPECT_EQ(ClassOf(hotKey->Handle()), L"msctls_hotkey32");

  auto* bar = new TProgressBar(form);
  bar->SetParent(form);
  bar->SetPosition(42);
  EXPECT_EQ(SendMessageW(bar->Handle(), PBM_GETPOS, 0, 0), 42);
  bar->SetStep(10);
  bar->StepIt();
  // One step adds 10 to 42.
  EXPECT_EQ(bar->Position(), 52);
  bar->SetPosition(250);
  // The bar runs to 100, so 250 is cut to that.
  EXPECT_EQ(SendMessageW(bar->Handle(), PBM_GETPOS, 0, 0), 100);
  bar->SetBarColor(clNavy);
  EXPECT_EQ(SendMessageW(bar->Handle(), PBM_GETBARCOLOR, 0, 0), static_cast<LRESULT>(RGB(0, 0, 128)));
}

TEST(WebLink, OnlyWebAddressesAreOpened) {
  const struct {
    const wchar_t* link;
    bool web;
  } cases[] = {
      {L"http://www.example.com/", true},
      {L"HTTPS://example.com/a?b=c", true},
      {L"www.example.com", true},
      {L"mailto:support@example.com", true},
      {L"ftp://files.example.com/", true},
      {L"C:\\Windows\\notepad.exe", false},
      {L"notepad.exe", false},
      {L"file:///C:/boot.ini", false},
      {L"http://a.com/\" C:\\evil.exe", false},
      {L"http://", false},
      {L"", false},
      {L"javascript:alert(1)", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsWebLink(c.link), c.web) << std::string(c.link, c.link + wcslen(c.link));
  // Opening applies the same test: a path to a program is turned down and reported as false.
  EXPECT_FALSE(OpenWebLink(L"C:\\Windows\\notepad.exe"));
}

}  // namespace
