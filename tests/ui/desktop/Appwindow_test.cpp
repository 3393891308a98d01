// The application on the desktop: its hot key, held against other programs and
// answering a real key press; minimising and restoring with its forms; a form in the
// shape of a region, as the screen shows it.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/Guitest.h"
#include "ui/Application.h"
#include "ui/Applicationhotkey.h"
#include "ui/Form.h"
#include "ui/Timer.h"

namespace {

using guitest::PumpApp;
using guitest::PumpAppUntil;

// Runs the second program that tries to take a hot key; its exit code.
DWORD ProbeHotKey(const std::wstring& text) {
  std::wstring cmd = L"\"" + guitest::ProgramFolder() + L"..\\test_hotkeyprobe.exe\" \"" + text + L"\"";
  STARTUPINFOW si = {};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 0xFFFF;
  DWORD code = 0xFFFE;
  if (WaitForSingleObject(pi.hProcess, 30000) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return code;
}

struct Counter {
  int n = 0;
  void Count(TObject*) { ++n; }
};

TEST(ApplicationHotKey, HoldsItsKeyAgainstOtherProgramsWhileActive) {
  TApplication app;
  ASSERT_TRUE(app.Initialize());
  auto* hotKey = new TApplicationHotKey(&app);
  Counter failures;
  hotKey->OnHotKeyRegisterFailed = TNotifyEvent(&failures, &Counter::Count);
  hotKey->SetHotKey(TextToShortCut("Ctrl+Alt+F"));
  EXPECT_FALSE(hotKey->Registered());  // inactive: nothing is held
  ASSERT_EQ(ProbeHotKey(L"Ctrl+Alt+F"), 0u);
  hotKey->SetActive(true);
  EXPECT_TRUE(hotKey->Registered());
  EXPECT_EQ(ProbeHotKey(L"Ctrl+Alt+F"), static_cast<DWORD>(ERROR_HOTKEY_ALREADY_REGISTERED));
  hotKey->SetActive(false);
  EXPECT_FALSE(hotKey->Registered());
  EXPECT_EQ(ProbeHotKey(L"Ctrl+Alt+F"), 0u);
  // A new key of an active hot key is registered in place of the old one.
  hotKey->SetActive(true);
  hotKey->SetHotKey(TextToShortCut("Shift+Ctrl+G"));
  EXPECT_TRUE(hotKey->Registered());
  EXPECT_EQ(ProbeHotKey(L"Ctrl+Alt+F"), 0u);
  EXPECT_EQ(ProbeHotKey(L"Shift+Ctrl+G"), static_cast<DWORD>(ERROR_HOTKEY_ALREADY_REGISTERED));
  EXPECT_EQ(failures.n, 0);
  // A key that another holder has: not registered, and told.
  ASSERT_TRUE(RegisterHotKey(nullptr, 99, MOD_CONTROL | MOD_ALT, 'H'));
  hotKey->SetHotKey(TextToShortCut("Ctrl+Alt+H"));
  EXPECT_TRUE(hotKey->Active());
  EXPECT_FALSE(hotKey->Registered());
  EXPECT_EQ(failures.n, 1);
  UnregisterHotKey(nullptr, 99);
  // Destroyed, it gives its key back.
  hotKey->SetHotKey(TextToShortCut("Ctrl+Alt+F"));
  EXPECT_TRUE(hotKey->Registered());
  delete hotKey;
  EXPECT_EQ(ProbeHotKey(L"Ctrl+Alt+F"), 0u);
}

TEST(ApplicationHotKey, APressOfTheKeyRunsItsHandlerWhileActive) {
  TApplication app;
  ASSERT_TRUE(app.Initialize());
  auto* form = new TForm(&app);
  form->SetBounds(100, 100, 200, 100);
  form->Show();
  SetForegroundWindow(form->Handle());
  PumpApp(200);
  auto* hotKey = new TApplicationHotKey(&app);
  Counter presses;
  hotKey->OnHotKey = TNotifyEvent(&presses, &Counter::Count);
  hotKey->SetHotKey(scCtrl | scAlt | 'F');
  hotKey->SetActive(true);
  ASSERT_TRUE(hotKey->Registered());
  guitest::Tap('F', {VK_CONTROL, VK_MENU});
  ASSERT_TRUE(PumpAppUntil([&] { return presses.n == 1; }));
  hotKey->SetActive(false);
  guitest::Tap('F', {VK_CONTROL, VK_MENU});
  PumpApp(500);
  EXPECT_EQ(presses.n, 1);
}

// A form that writes down WM_SHOWWINDOW.
class TShowLogForm : public TForm {
 public:
  explicit TShowLogForm(TComponent* owner) : TForm(owner) {}
  std::vector<bool> shows;

 protected:
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override {
    if (msg == WM_SHOWWINDOW) shows.push_back(wp != 0);
    return TForm::WndProc(msg, wp, lp);
  }
};

TEST(ApplicationMinimize, HidesTheFormsWhichCanStillBeShownAndComeBackOnRestore) {
  TApplication app;
  ASSERT_TRUE(app.Initialize());
  auto* main = new TShowLogForm(&app);
  app.SetMainForm(main);
  main->SetBounds(100, 100, 300, 200);
  main->Show();
  PumpApp(100);
  ASSERT_TRUE(IsWindowVisible(main->Handle()));
  main->shows.clear();

  app.Minimize();
  PumpApp(100);
  EXPECT_TRUE(app.Minimized());
  EXPECT_FALSE(IsWindowVisible(main->Handle()));
  ASSERT_FALSE(main->shows.empty());
  EXPECT_FALSE(main->shows.front());  // told it is hidden
  EXPECT_TRUE(main->Visible());       // still a shown form for the program

  // A modeless form and a modal one appear while the application is minimised.
  auto* modeless = new TForm(&app);
  modeless->SetBounds(450, 100, 200, 100);
  modeless->Show();
  PumpApp(100);
  EXPECT_TRUE(IsWindowVisible(modeless->Handle()));
  auto* modal = new TForm(&app);
  modal->SetBounds(450, 250, 200, 100);
  bool modalSeen = false;
  auto* timer = new TTimer(modal);
  timer->SetInterval(200);
  struct Check {
    TForm* form;
    bool* seen;
    void Tick(TObject* sender) {
      static_cast<TTimer*>(sender)->SetEnabled(false);
      *seen = IsWindowVisible(form->Handle()) != FALSE;
      form->SetModalResult(mrOk);
    }
  } check{modal, &modalSeen};
  timer->SetOnTimer(TNotifyEvent(&check, &Check::Tick));
  EXPECT_EQ(modal->ShowModal(), mrOk);
  EXPECT_TRUE(modalSeen);

  main->shows.clear();
  app.Restore();
  PumpApp(100);
  EXPECT_FALSE(app.Minimized());
  EXPECT_TRUE(IsWindowVisible(main->Handle()));
  ASSERT_FALSE(main->shows.empty());
  EXPECT_TRUE(main->shows.back());
  EXPECT_TRUE(IsWindowVisible(modeless->Handle()));
}

// The colour of a screen pixel.
COLORREF ScreenPixel(int x, int y) {
  HDC screen = GetDC(nullptr);
  const COLORREF c = GetPixel(screen, x, y);
  ReleaseDC(nullptr, screen);
  return c;
}

TEST(FormRegion, TheFormTakesTheShapeOfItsRegionOnTheScreen) {
  TApplication app;
  ASSERT_TRUE(app.Initialize());
  // A red form behind shows through the rounded corners of a white one.
  auto* back = new TForm(&app);
  back->SetBorderStyle(bsNone);
  back->SetColor(clRed);
  back->SetBounds(180, 180, 340, 240);
  back->Show();
  auto* form = new TForm(&app);
  form->SetBorderStyle(bsNone);
  form->SetFormStyle(fsStayOnTop);
  form->SetColor(clWhite);
  form->SetBounds(200, 200, 300, 200);
  form->SetWindowRegion(CreateRoundRectRgn(0, 0, 300, 200, 20, 20));
  form->Show();
  PumpApp(300);
  RECT box = {};
  ASSERT_TRUE(form->WindowRegionBox(box));
  HRGN same = CreateRoundRectRgn(0, 0, 300, 200, 20, 20);
  RECT expected;
  GetRgnBox(same, &expected);
  DeleteObject(same);
  EXPECT_TRUE(EqualRect(&box, &expected));
  EXPECT_EQ(ScreenPixel(201, 201), RGB(255, 0, 0));  // the corner is cut away
  EXPECT_EQ(ScreenPixel(350, 300), RGB(255, 255, 255));
  EXPECT_EQ(ScreenPixel(210, 300), RGB(255, 255, 255));
  // A frame change keeps the shape.
  form->SetBorderStyle(bsSingle);
  form->SetBorderStyle(bsNone);
  PumpApp(200);
  ASSERT_TRUE(form->WindowRegionBox(box));
  EXPECT_TRUE(EqualRect(&box, &expected));
  EXPECT_EQ(ScreenPixel(201, 201), RGB(255, 0, 0));
  // Without a region the form is a rectangle again.
  form->SetWindowRegion(nullptr);
  PumpApp(200);
  EXPECT_FALSE(form->WindowRegionBox(box));
  EXPECT_EQ(ScreenPixel(201, 201), RGB(255, 255, 255));
}

}  // namespace
