// Placing windows in the work area and the control factories.
#include "common/Formutil.h"

#include <gtest/gtest.h>

#include "common/Clsystemapi.h"
#include "common/Tclcaptioncheckbox.h"
#include "common/Tclformmove.h"
#include "common/Tclhotimagebutton.h"
#include "common/Tcllabelbutton.h"
#include "tests/support/Formtest.h"
#include "ui/Application.h"
#include "ui/Form.h"
#include "ui/Label.h"
#include "ui/Shape.h"

namespace {

using SpiFn = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT);

// Global because the system's function signature leaves no room for a context.
RECT fakeWorkArea;
BOOL WINAPI FakeWorkArea(UINT action, UINT, PVOID value, UINT) {
  if (action != SPI_GETWORKAREA) return FALSE;
  *static_cast<RECT*>(value) = fakeWorkArea;
  return TRUE;
}
// Stands for a system that cannot tell its work area, which sends the placement to the whole
// screen.
BOOL WINAPI NoWorkArea(UINT, UINT, PVOID, UINT) { return FALSE; }

using FormutilTest = guitest::FormTest;

// In the first row the area is 1000 by 700, so a 400 by 300 form is centred at 100 + 600 / 2 = 400
// and 50 + 400 / 2 = 250, and its corner position is 1100 - 400 = 700 and 750 - 300 = 450. In the
// third row the form is 3 pixels too large each way: -1.5 becomes -1, and the corner is at -3.
TEST_F(FormutilTest, PlacesControlsInTheWorkAreaOrTheScreen) {
  struct Case {
    RECT area;  // an empty area: the system cannot tell it
    int width, height;
    int centreLeft, centreTop, cornerLeft, cornerTop;
  };
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  const Case cases[] = {
      {{100, 50, 1100, 750}, 400, 300, 400, 250, 700, 450},
      {{0, 0, 1000, 700}, 1001, 300, 0, 200, -1, 400},    // -0.5 truncated toward zero
      {{0, 0, 1000, 700}, 1003, 703, -1, -1, -3, -3},
      {{0, 0, 0, 0}, 200, 100, (sw - 200) / 2, (sh - 100) / 2, sw - 200, sh - 100},
  };
  for (const Case& c : cases) {
    fakeWorkArea = c.area;
    const bool none = c.area.right == 0;
    clScopedOverride<SpiFn> spi(SystemApi.SystemParametersInfoA, none ? &NoWorkArea : &FakeWorkArea);
    // Puts the form back at 5, 5 with the size of this case, so that a position left by the case
    // before cannot pass for a result.
    form->SetBounds(5, 5, c.width, c.height);
    CenterInWorkArea(form);
    EXPECT_EQ(form->Left(), c.centreLeft);
    EXPECT_EQ(form->Top(), c.centreTop);
    EXPECT_EQ(form->Width(), c.width);
    MoveToWorkAreaCorner(form);
    EXPECT_EQ(form->Left(), c.cornerLeft);
    EXPECT_EQ(form->Top(), c.cornerTop);
  }
  CenterInWorkArea(nullptr);
  MoveToWorkAreaCorner(nullptr);
}

TEST_F(FormutilTest, RemoveCaptionKeepsTheClientArea) {
  form->SetBorderStyle(bsSingle);
  form->SetBorderIcons(0);
  form->SetBounds(100, 100, 300, 200);
  // The client size is set after the border style, because the frame around it depends on that
  // style.
  form->SetClientWidth(409);
  form->SetClientHeight(280);
  // Makes sure that there is a frame to lose; otherwise the checks below would prove nothing.
  ASSERT_GT(form->Height(), 280);
  RemoveCaption(form);
  EXPECT_EQ(GetWindowLongW(form->Handle(), GWL_STYLE) & WS_CAPTION, 0);
  // The window has shrunk to its former client size, so the borders have gone along with the
  // caption.
  EXPECT_EQ(form->Width(), 409);
  EXPECT_EQ(form->Height(), 280);
  EXPECT_EQ(form->ClientWidth(), 409);
  EXPECT_EQ(form->ClientHeight(), 280);
  RemoveCaption(nullptr);
}

TEST_F(FormutilTest, FactoriesMakeControlsOwnedByAndPlacedOnTheParent) {
  form->SetClientWidth(300);
  form->SetClientHeight(200);

  // The numbers are the right edge and the height of the strip. Its anchors tie it to both sides
  // of the form, so it widens with it.
  TclFormMove* mover = AddFormMover(form, 250, 25);
  ASSERT_NE(mover, nullptr);
  EXPECT_EQ(mover->Owner(), form);
  EXPECT_EQ(mover->Parent(), form);
  EXPECT_EQ(mover->BoundsRect().right, 250);
  EXPECT_EQ(mover->Height(), 25);
  EXPECT_EQ(mover->Cursor(), crSizeAll);
  EXPECT_EQ(mover->Anchors(), akLeft | akTop | akRight);

  TLabel* label = CreateTransparentLabel(form);
  EXPECT_TRUE(label->Transparent() && label->AutoSize() && label->ParentFont());
  EXPECT_EQ(label->Caption(), L"");
  TLabel* tnt = CreateTransparentTntLabel(form);
  // A single blank, unlike the empty caption of the plain label above.
  EXPECT_EQ(tnt->Caption(), L" ");
  EXPECT_EQ(tnt->Owner(), form);
  EXPECT_EQ(tnt->Parent(), form);

  TShape* frame = CreateFrameShape(form);
  EXPECT_EQ(frame->Width(), 300);
  EXPECT_EQ(frame->Height(), 200);
  EXPECT_EQ(frame->BrushStyle(), bsClear);
  form->SetClientWidth(350);
  EXPECT_EQ(frame->Width(), 350);  // it follows the size

  TclCaptionCheckBox* box = CreateCaptionCheckBox(form, 21200, 21201, 21202, 21203);
  // Of the four ids the third is the picture of the unchecked state.
  EXPECT_EQ(box->GetResId(), 21202);  // unchecked, shown at once
  EXPECT_EQ(box->Width(), 16);
  EXPECT_EQ(box->CaptionLabel()->Parent(), form);
  EXPECT_EQ(box->CaptionLabel()->Owner(), form);

  TclLabelButton* button = CreateLabelButton(form);
  EXPECT_EQ(button->GetButtonWidth(), 100);
  EXPECT_EQ(button->GetButtonHeight(), 24);
  // The control is two pixels narrower than the button width it reports; the frame is a control of
  // its own.
  EXPECT_EQ(button->Width(), 98);
  EXPECT_FALSE(button->Transparent());
  // The last control in the list is the front one, so the order of creation matters: the frame has
  // to come before the button.
  EXPECT_EQ(form->Controls(form->ControlCount() - 1), button);  // in front of its frame
  EXPECT_EQ(form->Controls(form->ControlCount() - 2), button->Frame());

  TclHotImageButton* hot = CreateHotImageButton(form, 101, 103, 102);
  EXPECT_EQ(hot->GetResId(), 101);
  EXPECT_EQ(hot->GetWidth(), 40);
  EXPECT_EQ(hot->CaptionLabel()->Width(), 40);
  // Here the label is the one in front, so that the picture does not cover it.
  EXPECT_EQ(form->Controls(form->ControlCount() - 1), hot->CaptionLabel());

  // Without a parent each factory makes nothing and returns null.
  EXPECT_EQ(AddFormMover(nullptr, 1, 1), nullptr);
  EXPECT_EQ(CreateTransparentLabel(nullptr), nullptr);
  EXPECT_EQ(CreateTransparentTntLabel(nullptr), nullptr);
  EXPECT_EQ(CreateFrameShape(nullptr), nullptr);
  EXPECT_EQ(CreateCaptionCheckBox(nullptr, 1, 2, 3, 4), nullptr);
  EXPECT_EQ(CreateLabelButton(nullptr), nullptr);
  EXPECT_EQ(CreateHotImageButton(nullptr, 1, 2, 3), nullptr);
}

}  // namespace
