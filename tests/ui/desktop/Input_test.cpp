// Mouse input reaching the windowless controls of a form, sent as real input.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/Guitest.h"
#include "ui/Application.h"
#include "ui/Form.h"
#include "ui/Label.h"
#include "ui/Popupmenu.h"
#include "ui/Shape.h"

namespace {

using guitest::ClickAt;
using guitest::MoveTo;
using guitest::Press;
using guitest::Release;

// Writes down every event of the controls it is attached to.
struct Recorder {
  std::vector<std::string> log;
  // The cast is unchecked, so a recorder may only be attached to senders that are TComponents.
  std::string Name(TObject* o) { return static_cast<TComponent*>(o)->Name; }
  void Click(TObject* s) { log.push_back(Name(s) + ".click"); }
  void Enter(TObject* s) { log.push_back(Name(s) + ".enter"); }
  void Leave(TObject* s) { log.push_back(Name(s) + ".leave"); }
  void Down(TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    // The button goes in as its enum number: 0 for the left, 1 for the right. L and R come from
    // the shift state, and x and y are relative to the control.
    log.push_back(Name(s) + ".down(" + std::to_string(b) + (sh & ssLeft ? ",L" : "") + (sh & ssRight ? ",R" : "") +
                  "," + std::to_string(x) + "," + std::to_string(y) + ")");
  }
  void Up(TObject* s, TMouseButton b, TShiftState, int x, int y) {
    log.push_back(Name(s) + ".up(" + std::to_string(b) + "," + std::to_string(x) + "," + std::to_string(y) + ")");
  }
  // The handlers keep a pointer to this recorder, so it must stay at its address for as long as
  // the control can fire events.
  void Watch(TControl* c) {
    c->OnClick = TNotifyEvent(this, &Recorder::Click);
    c->OnMouseEnter = TNotifyEvent(this, &Recorder::Enter);
    c->OnMouseLeave = TNotifyEvent(this, &Recorder::Leave);
    c->OnMouseDown = TMouseEvent(this, &Recorder::Down);
    c->OnMouseUp = TMouseEvent(this, &Recorder::Up);
  }
  // Joins the entries with single spaces and empties the log, so each expectation covers only what
  // happened since the previous call.
  std::string Take() {
    std::string s;
    for (auto& e : log) s += (s.empty() ? "" : " ") + e;
    log.clear();
    return s;
  }
};

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(app.Initialize());
    // The mouse is parked outside the form, so that the first move onto a shape gives an enter
    // event.
    MoveTo(0, 0);
    form = new TForm(&app);
    form->Name = "form";
    form->SetBorderStyle(bsNone);
    // Real input goes to whatever window lies under the mouse, so the form has to stay above other
    // windows.
    form->SetFormStyle(fsStayOnTop);
    form->SetBounds(100, 100, 300, 200);
    form->SetColor(clWhite);
    back = MakeShape("back", 10, 10, 100, 60);
    front = MakeShape("front", 60, 30, 100, 60);  // overlaps back from 60..110, 30..70
    form->Show();
    guitest::Pump(100);
    // Drops whatever was recorded while the form was being shown.
    rec.Take();
  }
  // The form owns the shape as well as being its parent, so tests don't delete it. Of two
  // overlapping shapes, the one made later lies on top.
  TShape* MakeShape(const char* name, int l, int t, int w, int h) {
    auto* s = new TShape(form);
    s->Name = name;
    s->SetBounds(l, t, w, h);
    s->SetParent(form);
    rec.Watch(s);
    return s;
  }
  TApplication app;
  TForm* form = nullptr;
  TShape* back = nullptr;
  TShape* front = nullptr;
  Recorder rec;
};

TEST_F(InputTest, ClickGoesToTheTopmostEnabledControlWithItsOwnCoordinates) {
  rec.Watch(form);
  ClickAt(form->Handle(), 80, 40);  // inside both: front is on top
  // Front starts at 60,30, so the form's point 80,40 is 20,10 in it. The click is reported before
  // the release.
  EXPECT_EQ(rec.Take(), "front.enter front.down(0,L,20,10) front.click front.up(0,20,10)");
  front->SetEnabled(false);
  ClickAt(form->Handle(), 81, 41);  // the disabled control passes the click to what lies beneath
  // There is no back.enter here: the mouse is still over front, which counts for enter and leave
  // even when disabled.
  EXPECT_EQ(rec.Take(), "back.down(0,L,71,31) back.click back.up(0,71,31)");
  back->SetEnabled(false);
  ClickAt(form->Handle(), 82, 42);
  EXPECT_EQ(rec.Take(), "form.down(0,L,82,42) form.click form.up(0,82,42)");
}

TEST_F(InputTest, ThePressedControlKeepsTheMouseUntilReleaseAndOnlyAReleaseOnItClicks) {
  MoveTo(form->Handle(), 20, 20);
  Press();
  MoveTo(form->Handle(), 250, 150);  // far outside back, still inside the form
  MoveTo(form->Handle(), 400, 300);  // outside the window
  Release();
  // The release at 400,300 is still given in back's coordinates, less its origin 10,10. Leave is
  // reported during the press, although back keeps receiving the mouse.
  EXPECT_EQ(rec.Take(), "back.enter back.down(0,L,10,10) back.leave back.up(0,390,290)");
  // Pressed outside, released on it: no click either.
  MoveTo(form->Handle(), 250, 150);
  Press();
  MoveTo(form->Handle(), 20, 20);
  Release();
  // The press went to the form, which this test doesn't watch, so back logs neither the release
  // nor a click.
  EXPECT_EQ(rec.Take(), "back.enter");
  // A right click is no click.
  ClickAt(form->Handle(), 21, 21, mbRight);
  EXPECT_EQ(rec.Take(), "back.down(1,R,11,11) back.up(1,11,11)");
}

TEST_F(InputTest, EnterAndLeaveFollowTheTopmostControlDisabledOrNot) {
  front->SetEnabled(false);
  MoveTo(form->Handle(), 20, 20);
  MoveTo(form->Handle(), 80, 40);
  MoveTo(form->Handle(), 150, 80);
  MoveTo(form->Handle(), 250, 150);
  // Four moves give two changes: 80,40 lies in both shapes and counts as front, 150,80 is still in
  // front, and 250,150 is in neither.
  EXPECT_EQ(rec.Take(), "back.enter back.leave front.enter front.leave");
  // A control that is hidden or brought under the mouse changes it at once.
  MoveTo(form->Handle(), 80, 40);
  EXPECT_EQ(rec.Take(), "front.enter");
  front->Hide();
  // No messages are pumped between the change and the check, so the events must come from within
  // the call itself.
  EXPECT_EQ(rec.Take(), "front.leave back.enter");
  front->Show();
  EXPECT_EQ(rec.Take(), "back.leave front.enter");
  back->BringToFront();
  EXPECT_EQ(rec.Take(), "front.leave back.enter");
  // Leaving the window leaves the control.
  MoveTo(0, 0);
  EXPECT_TRUE(guitest::PumpUntil([&] { return !rec.log.empty(); }, 3000));
  EXPECT_EQ(rec.Take(), "back.leave");
}

TEST_F(InputTest, CursorIsTheEnabledControlsOwn) {
  front->SetCursor(crHandPoint);
  back->SetCursor(crSizeAll);
  // System cursors loaded with a null instance are shared, so their handles can be compared with
  // GetCursor and must not be destroyed.
  HCURSOR hand = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_HAND));
  HCURSOR sizeAll = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_SIZEALL));
  HCURSOR arrow = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  MoveTo(form->Handle(), 80, 40);
  EXPECT_EQ(GetCursor(), hand);
  MoveTo(form->Handle(), 20, 20);
  EXPECT_EQ(GetCursor(), sizeAll);
  MoveTo(form->Handle(), 250, 150);
  EXPECT_EQ(GetCursor(), arrow);
  front->SetEnabled(false);  // a disabled control shows the cursor of what lies beneath
  MoveTo(form->Handle(), 81, 41);
  EXPECT_EQ(GetCursor(), sizeAll);
}

BOOL CALLBACK FindVisibleTip(HWND hwnd, LPARAM lp) {
  wchar_t cls[64] = {};
  GetClassNameW(hwnd, cls, 64);
  if (lstrcmpiW(cls, TOOLTIPS_CLASSW) == 0 && IsWindowVisible(hwnd)) {
    *reinterpret_cast<HWND*>(lp) = hwnd;
    // Ends the enumeration at the first match.
    return FALSE;
  }
  return TRUE;
}

HWND VisibleTip() {
  HWND tip = nullptr;
  // Looks only at this thread's windows, so a tip of another program can't be mistaken for ours.
  // The return value is no use here, as it is also FALSE when the callback stops early; tip stays
  // null if nothing was found.
  EnumThreadWindows(GetCurrentThreadId(), &FindVisibleTip, reinterpret_cast<LPARAM>(&tip));
  return tip;
}

TEST_F(InputTest, HintShowsOverAControlThatShowsHints) {
  front->SetHint(L"Front hint");
  front->SetShowHint(true);
  back->SetHint(L"Back hint");  // ShowHint off: never shown
  MoveTo(form->Handle(), 20, 20);
  guitest::Pump(1500);
  EXPECT_EQ(VisibleTip(), nullptr);
  MoveTo(form->Handle(), 80, 40);
  MoveTo(form->Handle(), 81, 41);
  ASSERT_TRUE(guitest::PumpUntil([] { return VisibleTip() != nullptr; }, 3000));
  // The tip shows the control's own text.
  HWND tip = VisibleTip();
  wchar_t text[64] = {};
  TOOLINFOW tool = {};
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  tool.hwnd = form->Handle();
  // A tool is looked up by hwnd and uId together. Both are the form's handle, since the shapes
  // have no window of their own.
  tool.uId = reinterpret_cast<UINT_PTR>(form->Handle());
  tool.lpszText = text;
  SendMessageW(tip, TTM_GETTEXTW, 64, reinterpret_cast<LPARAM>(&tool));
  EXPECT_STREQ(text, L"Front hint");
  MoveTo(form->Handle(), 250, 150);
  EXPECT_TRUE(guitest::PumpUntil([] { return VisibleTip() == nullptr; }, 3000));
}

// The popup menu waits in its own loop; keys typed there choose an item.
struct MenuTyper {
  static void CALLBACK Type(HWND, UINT, UINT_PTR id, DWORD) {
    // A thread timer repeats until killed, and its id is the one the system chose, as passed in
    // here.
    KillTimer(nullptr, id);
    for (WORD vk : {VK_DOWN, VK_DOWN, VK_RETURN}) {
      INPUT in[2] = {};
      in[0].type = in[1].type = INPUT_KEYBOARD;
      in[0].ki.wVk = in[1].ki.wVk = vk;
      in[1].ki.dwFlags = KEYEVENTF_KEYUP;
      SendInput(2, in, sizeof(INPUT));
    }
  }
};

TEST_F(InputTest, PopupMenuRunsTheChosenItemsClick) {
  TPopupMenu menu(form);
  std::vector<std::wstring> clicked;
  struct Clicks {
    std::vector<std::wstring>* list;
    void Click(TObject* s) { list->push_back(static_cast<TMenuItem*>(s)->Caption()); }
  } clicks{&clicked};
  for (const wchar_t* caption : {L"First", L"-", L"Hidden", L"Second", L"Third"}) {
    auto* item = new TMenuItem(&menu);
    item->SetCaption(caption);
    item->OnClick = TNotifyEvent(&clicks, &Clicks::Click);
    menu.Add(item);
  }
  // Index 2 is "Hidden"; the separator counts as an item too.
  menu.Items(2)->SetVisible(false);
  // SendInput types into the foreground window, so the form must be in front before the keys are
  // sent.
  SetForegroundWindow(form->Handle());
  // Must be set before Popup, which doesn't return until the menu closes; the menu's own loop then
  // dispatches the timer.
  SetTimer(nullptr, 0, 300, &MenuTyper::Type);
  EXPECT_TRUE(menu.Popup(150, 150));
  ASSERT_EQ(clicked.size(), 1u);
  EXPECT_EQ(clicked[0], L"Second");  // down, down: the separator and the hidden item are passed over
  menu.Clear();
  EXPECT_EQ(menu.Count(), 0);
  EXPECT_EQ(menu.ComponentCount(), 0);  // the items were destroyed
}

}  // namespace
