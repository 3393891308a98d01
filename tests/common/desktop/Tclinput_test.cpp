// The suite's controls under a real mouse: dragging a window by its title strip, hover
// looks, and disabled controls that ignore clicks.
#include <gtest/gtest.h>

#include "common/Formutil.h"
#include "common/Tclcaptioncheckbox.h"
#include "common/Tclformmove.h"
#include "common/Tclhotimagebutton.h"
#include "common/Tcllabelbutton.h"
#include "tests/support/Guitest.h"
#include "ui/Application.h"
#include "ui/Form.h"
#include "ui/Popupmenu.h"

namespace {

using guitest::MoveTo;
using guitest::Press;
using guitest::Release;

// Drives real mouse input at controls on a live form and checks window position, click counts and
// the bitmap or colours shown. The fixture builds a fresh application and a 400 by 300 form at
// (200, 150) for each test, with a mover over its top 60 pixels. Tests then add their controls and
// aim at them in form client coordinates, so the hit points depend on the positions set there. The
// popup test also needs a timer, because the menu runs its own message loop.
class TclInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(app.Initialize());
    // Parks the pointer outside the form's rectangle before it appears, so no test starts with the
    // mouse over a control.
    MoveTo(0, 0);
    form = new TForm(&app);
    form->SetBorderStyle(bsNone);
    form->SetFormStyle(fsStayOnTop);
    form->SetBounds(200, 150, 400, 300);
    form->SetColor(clWhite);
    AddFormMover(form, 400, 60);
    form->Show();
    guitest::Pump(100);
  }
  // A drag on the title strip by (dx, dy) in steps, with the given button.
  void Drag(TMouseButton button, int dx, int dy) {
    MoveTo(form->Handle(), 50, 20);
    POINT start = {50, 20};
    // The start is turned into screen coordinates once, before the press: the form moves during
    // the drag, so client coordinates would shift along with it.
    ClientToScreen(form->Handle(), &start);
    Press(button);
    // Multiplying before dividing makes the last step land exactly on the full distance: dx = 30
    // gives 6, 12, 18, 24, 30.
    for (int i = 1; i <= 5; ++i) MoveTo(start.x + dx * i / 5, start.y + dy * i / 5);
    Release(button);
  }
  TApplication app;
  TForm* form = nullptr;
};

TEST_F(TclInputTest, LeftDragOnTheTitleStripMovesTheWindowByExactlyTheDrag) {
  Drag(mbLeft, 30, 10);
  EXPECT_EQ(form->Left(), 230);
  EXPECT_EQ(form->Top(), 160);
  RECT r;
  GetWindowRect(form->Handle(), &r);
  EXPECT_EQ(r.left, 230);
  EXPECT_EQ(r.top, 160);
  // Starts from where the first drag ended: 230 - 130 = 100 and 160 + 75 = 235.
  Drag(mbLeft, -130, 75);
  EXPECT_EQ(form->Left(), 100);
  EXPECT_EQ(form->Top(), 235);
}

TEST_F(TclInputTest, RightDragDoesNotMoveTheWindow) {
  Drag(mbRight, 30, 10);
  EXPECT_EQ(form->Left(), 200);
  EXPECT_EQ(form->Top(), 150);
}

struct Counter {
  int n = 0;
  void Hit(TObject*) { ++n; }
};

TEST_F(TclInputTest, DisabledControlsIgnoreClicks) {
  Counter labelClicks, imageClicks, boxChanges;
  TclLabelButton* label = CreateLabelButton(form);
  label->SetButtonLeft(20);
  label->SetButtonTop(100);
  label->OnClick = TNotifyEvent(&labelClicks, &Counter::Hit);
  TclHotImageButton* image = CreateHotImageButton(form, 101, 103, 102);
  image->SetLeft(150);
  image->SetTop(100);
  image->SetClickHandler(TNotifyEvent(&imageClicks, &Counter::Hit));
  TclCaptionCheckBox* box = CreateCaptionCheckBox(form, 21200, 21201, 21202, 21203);
  box->SetBoxLeft(250);
  box->SetBoxTop(100);
  box->OnChange = TNotifyEvent(&boxChanges, &Counter::Hit);

  // Each point lies inside its control, for example (170, 110) is 20 right of and 10 below the
  // image's corner.
  auto clickAll = [&] {
    guitest::ClickAt(form->Handle(), 70, 112);
    guitest::ClickAt(form->Handle(), 170, 110);
    guitest::ClickAt(form->Handle(), 258, 108);
  };
  clickAll();
  // This enabled round proves that the points hit, so unchanged counts later mean the clicks were
  // ignored.
  EXPECT_EQ(labelClicks.n, 1);
  EXPECT_EQ(imageClicks.n, 1);
  EXPECT_EQ(boxChanges.n, 1);
  EXPECT_TRUE(box->GetChecked());
  label->SetButtonEnabled(false);
  SetButtonEnabled(image, false);
  box->SetEnabled(false);
  clickAll();
  EXPECT_EQ(labelClicks.n, 1);
  EXPECT_EQ(imageClicks.n, 1);
  EXPECT_EQ(boxChanges.n, 1);
  EXPECT_TRUE(box->GetChecked());
  EXPECT_EQ(box->GetResId(), 21201);
}

TEST_F(TclInputTest, HoverLooksFollowTheMouseAndTheEnabledState) {
  TclLabelButton* label = CreateLabelButton(form);
  label->SetButtonLeft(20);
  label->SetButtonTop(100);
  TclHotImageButton* image = CreateHotImageButton(form, 101, 103, 102);
  image->SetLeft(150);
  image->SetTop(100);

  MoveTo(form->Handle(), 160, 110);
  EXPECT_EQ(image->GetResId(), 102);
  MoveTo(form->Handle(), 300, 250);
  EXPECT_EQ(image->GetResId(), 101);
  SetButtonEnabled(image, false);
  MoveTo(form->Handle(), 160, 110);
  EXPECT_EQ(image->GetResId(), 103);  // disabled also under the mouse
  SetButtonEnabled(image, true);
  // No mouse move comes between enabling and this check, so the button must know by itself that
  // the pointer is over it.
  EXPECT_EQ(image->GetResId(), 102);  // enabled under the mouse: the hover bitmap at once

  label->SetButtonEnabled(false);
  MoveTo(form->Handle(), 60, 110);
  // Hot stays true while disabled and grey wins over it, which lets enabling turn the text purple
  // without a move.
  EXPECT_TRUE(label->Hot());
  EXPECT_EQ(label->Font()->Color(), clGray);
  label->SetButtonEnabled(true);
  EXPECT_EQ(label->Font()->Color(), clPurple);
  MoveTo(form->Handle(), 300, 250);
  EXPECT_EQ(label->Font()->Color(), clBlack);
  EXPECT_EQ(label->Frame()->PenColor(), clBlack);
}

}  // namespace

namespace {

// The menu window of the open popup menu.
BOOL CALLBACK FindMenuWindow(HWND h, LPARAM lp) {
  wchar_t cls[16] = {};
  GetClassNameW(h, cls, 16);
  // "#32768" is the window class of system menus.
  if (wcscmp(cls, L"#32768") == 0 && IsWindowVisible(h)) *reinterpret_cast<HWND*>(lp) = h;
  return TRUE;
}

// Global because a timer callback takes no pointer of the caller's.
RECT openMenu;
void CALLBACK MeasureAndClose(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  HWND menu = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), &FindMenuWindow, reinterpret_cast<LPARAM>(&menu));
  if (menu) GetWindowRect(menu, &openMenu);
  EndMenu();
}

TEST_F(TclInputTest, PopupAtCursorOpensTheMenuWhereTheMouseIs) {
  TPopupMenu menu(form);
  auto* item = new TMenuItem(&menu);
  item->SetCaption(L"Show Kelvora");
  menu.Add(item);
  MoveTo(500, 400);
  openMenu = RECT{};
  // Set before the popup call, which blocks until EndMenu in the callback closes the menu.
  SetTimer(nullptr, 0, 300, &MeasureAndClose);
  PopupAtCursor(&menu);
  EXPECT_EQ(openMenu.left, 500);
  EXPECT_EQ(openMenu.top, 400);
  EXPECT_EQ(GetForegroundWindow(), form->Handle());  // the active form was brought forward
  // No timer is pending now, so a null menu has to return without entering a menu loop.
  PopupAtCursor(nullptr);
}

}  // namespace
