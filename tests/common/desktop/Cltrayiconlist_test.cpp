// Tray icons in Wine's own notification area under Xvfb: a real click on the icon
// reaches its handler, a null icon takes it away, the shell's "TaskbarCreated" adds it
// again without doubling it; and the application minimised to the tray and restored.
#include "common/Cltrayiconlist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "tests/support/Guitest.h"
#include "ui/Application.h"
#include "ui/Form.h"
#include "ui/Messagewindow.h"

namespace {

using guitest::Pump;
using guitest::PumpUntil;

// The icon windows of Wine's notification area.
std::set<HWND> TrayIconWindows() {
  std::set<HWND> icons;
  for (HWND tray = FindWindowW(L"__winex11_standalone_tray", nullptr); tray;
       tray = FindWindowExW(nullptr, tray, L"__winex11_standalone_tray", nullptr)) {
    for (HWND icon = FindWindowExW(tray, nullptr, L"__winex11_tray_icon", nullptr); icon;
         icon = FindWindowExW(tray, icon, L"__winex11_tray_icon", nullptr)) {
      if (IsWindowVisible(icon)) icons.insert(icon);
    }
  }
  return icons;
}

struct Clicks {
  std::vector<int> events;
  void Left(clTrayIcon*) { events.push_back(1); }
  void Double(clTrayIcon*) { events.push_back(2); }
  // The hidden window of the icons hands every message to them first.
  void WndMethod(TMessage& message) {
    DispatchTrayIconMessage(message.Msg, message.WParam, message.LParam);
    window->Default(message);
  }
  TMessageWindow* window = nullptr;
};

TEST(TrayIconOnTheDesktop, ClicksReachTheIconWhichComesAndGoesWithTheShell) {
  TApplication app;
  ASSERT_TRUE(app.Initialize());
  Clicks clicks;
  TMessageWindow window(TWndMethod(&clicks, &Clicks::WndMethod));
  clicks.window = &window;
  const std::set<HWND> before = TrayIconWindows();
  clTrayIcon* icon = NewTrayIcon(WM_USER + 1);
  ASSERT_NE(icon, nullptr);
  icon->SetIcon(LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION)));
  icon->SetTip("Kelvora");
  icon->AddHandler(kTrayLeftClick, TTrayIconEvent(&clicks, &Clicks::Left));
  icon->AddHandler(kTrayLeftDoubleClick, TTrayIconEvent(&clicks, &Clicks::Double));
  SetTrayIconWindow(window.Handle());
  ASSERT_TRUE(icon->Show());
  HWND ours = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    for (HWND h : TrayIconWindows()) {
      if (!before.count(h)) ours = h;
    }
    return ours != nullptr;
  }));

  RECT r;
  GetWindowRect(ours, &r);
  guitest::MoveTo((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  guitest::Press();
  guitest::Release();
  ASSERT_TRUE(PumpUntil([&] { return clicks.events.size() == 1; }));
  EXPECT_EQ(clicks.events, std::vector<int>({1}));
  // A double click: the click, then the double click; its last button-up adds nothing.
  Pump(GetDoubleClickTime() + 100);
  clicks.events.clear();
  for (int i = 0; i < 2; ++i) {
    guitest::Press();
    guitest::Release();
  }
  ASSERT_TRUE(PumpUntil([&] { return clicks.events.size() >= 2; }));
  Pump(200);
  EXPECT_EQ(clicks.events, std::vector<int>({1, 2}));

  // The shell made its notification area anew: the icon is added again, once.
  const size_t count = TrayIconWindows().size();
  SendMessageW(window.Handle(), RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
  Pump(300);
  EXPECT_TRUE(icon->Shown());
  EXPECT_EQ(TrayIconWindows().size(), count);

  icon->SetIcon(nullptr);
  EXPECT_TRUE(PumpUntil([&] { return TrayIconWindows().size() == count - 1; }));
  EXPECT_FALSE(icon->Shown());
  FreeTrayIconList();
}

TEST(TrayIconOnTheDesktop, TheApplicationMinimisesToTheTrayAndComesBack) {
  TApplication app;
  ASSERT_TRUE(app.Initialize());
  auto* form = new TForm(&app);
  app.SetMainForm(form);
  form->SetBounds(100, 100, 300, 200);
  form->Show();
  Pump(100);
  ASSERT_TRUE(IsWindowVisible(form->Handle()));
  MinimizeApplication();
  EXPECT_TRUE(app.Minimized());
  EXPECT_FALSE(IsWindowVisible(form->Handle()));
  EXPECT_FALSE(IsWindowVisible(app.Handle()));
  RestoreApplication();
  EXPECT_FALSE(app.Minimized());
  EXPECT_TRUE(IsWindowVisible(form->Handle()));
  EXPECT_FALSE(IsWindowVisible(app.Handle()));  // the taskbar window stays hidden
}

}  // namespace
