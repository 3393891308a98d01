// Tray icons: the shell's mouse messages turned into click events, and the calls made
// to the shell (through the system table) as icons are shown, changed and hidden.
#include "common/Cltrayicon.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Clsystemapi.h"
#include "common/Cltrayiconlist.h"

namespace {

// The shell's side: every call, and whether it succeeds.
struct ShellCall {
  DWORD message;
  DWORD size;
  UINT flags;
  UINT id;
  HWND window;
  HICON icon;
  // A copy of the text, so a later change to the icon's record does not alter calls already
  // logged.
  std::string tip;
};
// Global because the fake is a plain function. SetUp empties it, so no test sees the calls of an
// earlier one.
std::vector<ShellCall> calls;
// The record sizes the shell accepts when an icon is added.
std::vector<DWORD> acceptedAddSizes;

// Only adding can fail; changes and deletions succeed whatever the record size. Refused calls are
// logged too, which lets the tests see each attempt.
BOOL WINAPI FakeShellNotifyIcon(DWORD message, PNOTIFYICONDATAA data) {
  calls.push_back({message, data->cbSize, data->uFlags, data->uID, data->hWnd, data->hIcon, data->szTip});
  if (message != NIM_ADD) return TRUE;
  for (DWORD size : acceptedAddSizes) {
    if (size == data->cbSize) return TRUE;
  }
  return FALSE;
}

// Names the logged calls in order and empties the log, so each check covers just the calls since
// the one before. A test that needs flags or sizes must read calls first.
std::string Messages() {
  std::string s;
  for (const ShellCall& c : calls) {
    if (!s.empty()) s += " ";
    s += c.message == NIM_ADD ? "add" : c.message == NIM_MODIFY ? "modify" : c.message == NIM_DELETE ? "delete" : "?";
  }
  calls.clear();
  return s;
}

class TrayIconTest : public ::testing::Test {
 protected:
  void SetUp() override {
    calls.clear();
    // With both sizes accepted, the first attempt at adding an icon succeeds.
    acceptedAddSizes = {clTrayIcon::kFullSize, clTrayIcon::kOriginalSize};
  }
  // Runs before the shell member is destroyed, so deletions for icons still shown go to the fake
  // and not to the real shell. Tests that have freed the list themselves pass through here as
  // well.
  void TearDown() override { FreeTrayIconList(); }
  clScopedOverride<decltype(SystemApi.Shell_NotifyIconA)> shell{SystemApi.Shell_NotifyIconA, &FakeShellNotifyIcon};
};

// Writes down the events of an icon.
struct Events {
  std::string log;
  void Add(int event) { log += (log.empty() ? "" : " ") + std::to_string(event); }
  void On1(clTrayIcon*) { Add(1); }
  void On2(clTrayIcon*) { Add(2); }
  void On3(clTrayIcon*) { Add(3); }
  void On4(clTrayIcon*) { Add(4); }
  void On5(clTrayIcon*) { Add(5); }
  void On6(clTrayIcon*) { Add(6); }
  // Events are numbered from 1 and the array from 0, hence e - 1; only 1 to 6 may be passed.
  void Handle(clTrayIcon* icon, std::initializer_list<int> events) {
    void (Events::*handlers[])(clTrayIcon*) = {&Events::On1, &Events::On2, &Events::On3,
                                               &Events::On4, &Events::On5, &Events::On6};
    for (int e : events) icon->AddHandler(e, TTrayIconEvent(this, handlers[e - 1]));
  }
};

// Clears the log first, so the result holds only the events raised by this sequence of mouse
// messages.
std::string Feed(clTrayIcon& icon, Events& events, UINT message, std::initializer_list<UINT> mouse) {
  events.log.clear();
  for (UINT m : mouse) icon.Dispatch(message, 0, m);
  return events.log;
}

TEST_F(TrayIconTest, MouseMessagesBecomeClickEvents) {
  // 513 to 515 are left button down, up and double click; 516 to 518 the same for the right button
  // and 519 to 521 for the middle one. A click is raised on the up message, and only after a down
  // of the same button. Windows sends a double click as down, up, double, up: with a handler for
  // it the last up is silent, giving "1 2", while without one that up counts as a second click,
  // giving "1 1".
  const struct {
    const char* name;
    std::initializer_list<int> handled;
    std::initializer_list<UINT> mouse;
    const char* events;
  } cases[] = {
      {"left click", {1, 2, 3}, {513, 514}, "1"},
      {"left double click", {1, 2}, {513, 514, 515, 514}, "1 2"},
      {"double click, no double-click handler", {1}, {513, 514, 515, 514}, "1 1"},
      {"right click, then a lone left up", {1, 3}, {516, 517, 514}, "3"},
      {"left up without a down", {1}, {514}, ""},
      {"second left up repeats the click", {1}, {513, 514, 514}, "1 1"},
      {"right double click", {3, 4}, {516, 517, 518, 517}, "3 4"},
      {"middle click and double click", {5, 6}, {519, 520, 521, 520}, "5 6"},
      {"no handlers", {}, {513, 514, 515, 516, 517, 518}, ""},
      {"other messages", {1, 2, 3}, {WM_MOUSEMOVE, WM_CONTEXTMENU, 0}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new icon for each case, because an icon remembers button presses between messages.
    clTrayIcon icon;
    icon.SetId(1025);
    Events events;
    events.Handle(&icon, c.handled);
    EXPECT_EQ(Feed(icon, events, 1025, c.mouse), c.events);
  }
}

TEST_F(TrayIconTest, OnlyTheFirstHandlerOfAnEventIsCalledAndEachIconHearsItsOwnMessage) {
  clTrayIconList list;
  clTrayIcon* a = list.NewTrayIcon(1025);
  clTrayIcon* b = list.NewTrayIcon(1026);
  Events ea, eb, second;
  ea.Handle(a, {1});
  second.Handle(a, {1});
  eb.Handle(b, {1});
  EXPECT_EQ(a->FindHandler(1)->Handler.Object(), &ea);
  EXPECT_EQ(a->FindHandler(3), nullptr);
  // The list offers the message to its icons, and only the one whose id equals the message number
  // reacts.
  list.Dispatch(1025, 0, WM_LBUTTONDOWN);
  list.Dispatch(1025, 0, WM_LBUTTONUP);
  EXPECT_EQ(ea.log, "1");
  EXPECT_EQ(second.log, "");
  EXPECT_EQ(eb.log, "");
  list.Dispatch(1026, 0, WM_LBUTTONDOWN);
  list.Dispatch(1026, 0, WM_LBUTTONUP);
  EXPECT_EQ(eb.log, "1");
  EXPECT_EQ(ea.log, "1");
  // An item without a closure answers nothing.
  a->AddHandler(3, nullptr);
  EXPECT_FALSE(a->CallHandler(3));
  EXPECT_TRUE(a->CallHandler(1));
}

TEST_F(TrayIconTest, ShellCallsFollowShowHideIconAndTip) {
  // Made-up handles will do, since the fake shell only records them.
  HWND window = reinterpret_cast<HWND>(0x1234);
  HICON icon = reinterpret_cast<HICON>(0x5678);
  // Set before the icon is made, because a new icon takes its window from here.
  SetTrayIconWindow(window);
  clTrayIcon* tray = NewTrayIcon(1025);
  ASSERT_NE(tray, nullptr);
  EXPECT_EQ(tray->Record().cbSize, 488u);
  EXPECT_EQ(tray->Record().hWnd, window);
  EXPECT_EQ(tray->Record().uCallbackMessage, 1025u);
  tray->SetIcon(icon);
  tray->SetTip("Kelvora");
  EXPECT_EQ(Messages(), "");  // not shown: nothing to tell
  // Hiding an icon that is not shown counts as success and sends nothing.
  EXPECT_TRUE(tray->Hide());
  EXPECT_EQ(Messages(), "");
  EXPECT_TRUE(tray->Show());
  // The second Show finds the icon already shown, so only one call is logged.
  EXPECT_TRUE(tray->Show());
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].flags, static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
  EXPECT_EQ(calls[0].id, 1025u);
  EXPECT_EQ(calls[0].window, window);
  EXPECT_EQ(calls[0].tip, "Kelvora");
  EXPECT_EQ(Messages(), "add");

  // Tips: 63 characters are shown, 64 are not (the text and the other flags stay).
  const std::string tip63(63, 'x'), tip64(64, 'y');
  // 63 characters and the closing zero exactly fill the 64 places a tip has in the original
  // record.
  tray->SetTip(tip63.c_str());
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].tip, tip63);
  EXPECT_TRUE(calls[0].flags & NIF_TIP);
  // A tip that is too long still sends a change, but without the tip flag; the record keeps the
  // previous text.
  tray->SetTip(tip64.c_str());
  EXPECT_EQ(tray->Record().uFlags, static_cast<UINT>(NIF_MESSAGE | NIF_ICON));
  EXPECT_EQ(std::string(tray->Record().szTip), tip63);
  tray->SetTip("");
  EXPECT_FALSE(tray->Record().uFlags & NIF_TIP);
  EXPECT_EQ(Messages(), "modify modify modify");

  // The same icon changes nothing; a null icon takes it off the notification area.
  tray->SetIcon(icon);
  EXPECT_EQ(Messages(), "");
  tray->SetIcon(nullptr);
  EXPECT_FALSE(tray->Shown());
  EXPECT_EQ(tray->Record().uFlags, static_cast<UINT>(NIF_MESSAGE));
  EXPECT_EQ(Messages(), "delete");
  // Back with an icon: shown again, and its clicks still arrive.
  tray->SetIcon(icon);
  EXPECT_EQ(Messages(), "");
  EXPECT_TRUE(tray->Show());
  EXPECT_EQ(Messages(), "add");
  Events events;
  events.Handle(tray, {1});
  DispatchTrayIconMessage(1025, 0, WM_LBUTTONDOWN);
  DispatchTrayIconMessage(1025, 0, WM_LBUTTONUP);
  EXPECT_EQ(events.log, "1");

  // Freeing the list takes shown icons off the notification area.
  NewTrayIcon(1026);  // never shown
  // One deletion only: 1025 is shown, 1026 never was.
  FreeTrayIconList();
  EXPECT_EQ(Messages(), "delete");
  EXPECT_EQ(TrayIconList(), nullptr);
  DispatchTrayIconMessage(1025, 0, WM_LBUTTONUP);  // no list: nothing happens
}

TEST_F(TrayIconTest, AFailedAddLeavesTheIconHidden) {
  acceptedAddSizes = {};
  clTrayIcon* tray = NewTrayIcon(1025);
  tray->SetIcon(reinterpret_cast<HICON>(1));
  EXPECT_FALSE(tray->Show());
  EXPECT_FALSE(tray->Shown());
  EXPECT_EQ(Messages(), "add add");  // the full record, then the original one
  // After both sizes are refused the record returns to the full size, so a later Show would start
  // with that again.
  EXPECT_EQ(tray->Record().cbSize, 488u);
  tray->SetTip("tip");
  EXPECT_TRUE(tray->Hide());
  EXPECT_EQ(Messages(), "");
}

TEST_F(TrayIconTest, AnOldShellGetsTheOriginalRecordFromThenOn) {
  acceptedAddSizes = {clTrayIcon::kOriginalSize};
  clTrayIcon* tray = NewTrayIcon(1025);
  tray->SetIcon(reinterpret_cast<HICON>(1));
  tray->SetTip("Kelvora");
  EXPECT_TRUE(tray->Show());
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].size, 488u);
  EXPECT_EQ(calls[1].size, 88u);
  calls.clear();
  tray->SetTip("UnplugUSB");
  tray->Hide();
  ASSERT_EQ(calls.size(), 2u);
  // The tip change and the deletion both use the 88 bytes that worked for the add, without trying
  // 488 again.
  EXPECT_EQ(calls[0].size, 88u);
  EXPECT_EQ(calls[1].size, 88u);
}

TEST_F(TrayIconTest, ShownIconsComeBackWhenTheShellMakesItsNotificationAreaAnew) {
  HWND window = reinterpret_cast<HWND>(0x1234);
  SetTrayIconWindow(window);
  clTrayIcon* shown = NewTrayIcon(1025);
  shown->SetIcon(reinterpret_cast<HICON>(1));
  shown->Show();
  clTrayIcon* hidden = NewTrayIcon(1026);
  hidden->SetIcon(reinterpret_cast<HICON>(1));
  calls.clear();
  // Explorer broadcasts this registered message when it creates the taskbar, and registering the
  // same name again yields the same number. The icon therefore has to be added anew, although it
  // already counts as shown.
  DispatchTrayIconMessage(RegisterWindowMessageA("TaskbarCreated"), 0, 0);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].message, static_cast<DWORD>(NIM_ADD));
  EXPECT_EQ(calls[0].id, 1025u);
  EXPECT_EQ(calls[0].window, window);
  EXPECT_TRUE(shown->Shown());
  EXPECT_FALSE(hidden->Shown());
  // A shell that still has the icon refuses to add it again; it stays shown.
  calls.clear();
  acceptedAddSizes = {};
  DispatchTrayIconMessage(RegisterWindowMessageA("TaskbarCreated"), 0, 0);
  // Both sizes are refused, then the change succeeds; that success proves the shell still has the
  // icon, so it keeps its shown state.
  EXPECT_EQ(Messages(), "add add modify");
  EXPECT_TRUE(shown->Shown());
}

// A handler that ends the program's tray icons while their messages are handed round.
struct Freer {
  // Lives in the test's own object, outside the freed list, so it can still be read afterwards.
  int calls = 0;
  void Free(clTrayIcon*) {
    ++calls;
    FreeTrayIconList();
  }
};

TEST_F(TrayIconTest, AHandlerMayFreeTheListWhileItsMessageIsHandedRound) {
  Freer freer;
  for (int id : {1025, 1026}) {
    clTrayIcon* tray = NewTrayIcon(id);
    tray->AddHandler(kTrayLeftClick, TTrayIconEvent(&freer, &Freer::Free));
    // Given the same id, the second icon would answer too if the round went on after the list was
    // freed; a count of 1 shows that it stops.
    tray->SetId(1025);  // both answer the same message
  }
  DispatchTrayIconMessage(1025, 0, WM_LBUTTONDOWN);
  DispatchTrayIconMessage(1025, 0, WM_LBUTTONUP);
  EXPECT_EQ(freer.calls, 1);
  EXPECT_EQ(TrayIconList(), nullptr);
}

TEST_F(TrayIconTest, AShownIconMovesToANewWindow) {
  HWND first = reinterpret_cast<HWND>(0x1111), second = reinterpret_cast<HWND>(0x2222);
  SetTrayIconWindow(first);
  clTrayIcon* tray = NewTrayIcon(1025);
  tray->SetIcon(reinterpret_cast<HICON>(1));
  tray->Show();
  calls.clear();
  // The shell knows an icon by its window and id together, so the deletion must still carry the
  // old window before the record takes the new one.
  SetTrayIconWindow(second);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].message, static_cast<DWORD>(NIM_DELETE));
  EXPECT_EQ(calls[0].window, first);
  EXPECT_EQ(calls[1].message, static_cast<DWORD>(NIM_ADD));
  EXPECT_EQ(calls[1].window, second);
  EXPECT_TRUE(tray->Shown());
}

}  // namespace
