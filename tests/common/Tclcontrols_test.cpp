// The suite's own controls: bitmaps by state, geometry of their companions, colours.
#include <gtest/gtest.h>

#include "common/Formutil.h"
#include "common/Tclcaptioncheckbox.h"
#include "common/Tclhotimagebutton.h"
#include "common/Tcllabelbutton.h"
#include "tests/support/Formtest.h"
#include "ui/Application.h"
#include "ui/Form.h"

namespace {

// Test bitmaps (40 x 20): 101 red, 102 green, 103 blue.
constexpr int kNormal = 101, kHover = 102, kDisabled = 103;

using TclControlsTest = guitest::FormTest;

// Counts notifications and keeps the last sender. It serves the check box's change event and the
// buttons' click event alike; events are built from its address, so it must outlive the last one
// fired at it.
struct ChangeCounter {
  int n = 0;
  TObject* sender = nullptr;
  void Changed(TObject* s) {
    ++n;
    sender = s;
  }
};

TEST_F(TclControlsTest, CheckBoxShowsTheBitmapOfItsState) {
  struct Case {
    bool checked, enabled;
    int id;
  } cases[] = {{true, true, 21200}, {true, false, 21201}, {false, true, 21202}, {false, false, 21203}};
  // The ids go in as checked, checked but disabled, unchecked, unchecked but disabled. The table
  // above lists its states in the same order.
  TclCaptionCheckBox* box = CreateCaptionCheckBox(form, 21200, 21201, 21202, 21203);
  ChangeCounter changes;
  box->OnChange = TNotifyEvent(&changes, &ChangeCounter::Changed);
  // One box runs through all the cases, so each starts from the state the previous one left. From
  // the second to the third both properties change, and the bitmap goes from 21201 to 21202.
  for (const Case& c : cases) {
    box->SetChecked(c.checked);
    box->SetEnabled(c.enabled);
    EXPECT_EQ(box->GetStateResId(), c.id);
    EXPECT_EQ(box->GetResId(), c.id);
  }
  EXPECT_EQ(changes.n, 0);  // SetChecked and SetEnabled report nothing

  box->SetEnabled(true);
  box->SetChecked(false);
  // A click toggles the box and reports once. The sender is the box itself, although the click is
  // given a null one.
  box->Click(nullptr);
  EXPECT_TRUE(box->GetChecked());
  EXPECT_EQ(box->GetResId(), 21200);
  EXPECT_EQ(changes.n, 1);
  EXPECT_EQ(changes.sender, box);
  box->SetChecked(true);  // the same value: nothing
  EXPECT_EQ(changes.n, 1);
  box->SetEnabled(false);  // disabling a checked box
  EXPECT_EQ(box->GetResId(), 21201);
}

TEST_F(TclControlsTest, ResImageKeepsItsBitmapForMinusOne) {
  TclResImage image(form);
  image.SetParent(form);
  EXPECT_EQ(image.GetResId(), -1);
  EXPECT_TRUE(image.AutoSize());
  // AutoSize is on, so the control takes the width of the bitmap it is given.
  image.SetResId(21190);
  EXPECT_EQ(image.Width(), 32);
  // Minus one resets only the id; the picture and the width of 32 stay. An id of -1 therefore does
  // not mean that nothing is shown.
  image.SetResId(-1);
  EXPECT_EQ(image.GetResId(), -1);
  EXPECT_FALSE(image.Picture()->Empty());
  EXPECT_EQ(image.Width(), 32);
}

TEST_F(TclControlsTest, CaptionStandsRightOfTheBoxAndAlittleLower) {
  TclCaptionCheckBox* box = CreateCaptionCheckBox(form, 21200, 21201, 21202, 21203);
  box->SetCaption(L"Enable USB Button");
  // Moving the box moves its caption along. The caption starts 16 + 8 = 24 to the right of the
  // box, and 4 below its top: 20 becomes 44 and 30 becomes 34.
  box->SetBoxLeft(20);
  box->SetBoxTop(30);
  EXPECT_EQ(box->GetBoxLeft(), 20);
  EXPECT_EQ(box->CaptionLabel()->Left(), 44);  // 20 + 16 + 8
  EXPECT_EQ(box->GetBoxTop(), 30);
  EXPECT_EQ(box->CaptionLabel()->Top(), 34);
  // The box's width spans the whole control: the 24 up to the caption plus the caption itself.
  EXPECT_EQ(box->GetBoxWidth(), box->CaptionLabel()->Width() + 24);
  EXPECT_GT(box->CaptionLabel()->Width(), 50);
  // GetCaptionFont hands out the label's own font, so a change made through it shows on the label
  // without a further call.
  box->GetCaptionFont()->SetCharset(SHIFTJIS_CHARSET);
  EXPECT_EQ(box->CaptionLabel()->Font()->Charset(), SHIFTJIS_CHARSET);
  box->SetBoxVisible(false);
  EXPECT_FALSE(box->Visible());
  EXPECT_FALSE(box->CaptionLabel()->Visible());
  EXPECT_TRUE(box->CaptionLabel()->Transparent());
  // The label has no click handler, so a click on the caption does not reach the box through this
  // event.
  EXPECT_FALSE(box->CaptionLabel()->OnClick.Assigned());
}

TEST_F(TclControlsTest, ImageButtonShowsTheBitmapOfEnabledAndHovered) {
  struct Case {
    bool enabled, hovered;
    int hoverId;
    int shown;
  } cases[] = {
      {true, false, kHover, kNormal},  {true, true, kHover, kHover},         {false, false, kHover, kDisabled},
      {false, true, kHover, kDisabled}, {true, true, -1, kNormal},  // no hover bitmap: the one shown stays
      {false, true, -1, kDisabled},
  };
  for (const Case& c : cases) {
    // A new button for each case, so no hover state carries over. The ids go in as normal,
    // disabled, hover.
    TclHotImageButton* b = CreateHotImageButton(form, kNormal, kDisabled, c.hoverId);
    SetButtonEnabled(b, c.enabled);
    // The mouse events are sent through the caption, which covers the image and so is what the
    // pointer meets.
    if (c.hovered) b->MouseEnter(b->CaptionLabel());
    // In the fifth case hovering sets the id to the missing hover bitmap, -1, which keeps the
    // picture already there. The normal bitmap is then still on view, so -1 is read as kNormal.
    EXPECT_EQ(b->GetResId() == -1 ? kNormal : b->GetResId(), c.shown)
        << c.enabled << c.hovered << c.hoverId;
    EXPECT_EQ(b->CaptionLabel()->Cursor(), c.enabled ? crHandPoint : crDefault);
    // Leaving goes back to the bitmap for the enabled state alone, also from an id of -1.
    b->MouseLeave(b->CaptionLabel());
    EXPECT_EQ(b->GetResId(), c.enabled ? kNormal : kDisabled);
  }
}

TEST_F(TclControlsTest, ImageButtonClicksOnlyWhileEnabledWithTheButtonAsSender) {
  TclHotImageButton* b = CreateHotImageButton(form, kNormal, kDisabled, kHover);
  ChangeCounter clicks;
  b->CaptionLabel()->OnClick(b->CaptionLabel());  // no closure yet: nothing
  b->SetClickHandler(TNotifyEvent(&clicks, &ChangeCounter::Changed));
  b->CaptionLabel()->OnClick(b->CaptionLabel());
  // A click can come through the caption or through the button's own event. Both reach the
  // handler, so the count is 2.
  b->OnClick(b);
  EXPECT_EQ(clicks.n, 2);
  EXPECT_EQ(clicks.sender, b);
  // The handler stays assigned; disabling alone keeps the click from it, and the count stays at 2.
  SetButtonEnabled(b, false);
  EXPECT_FALSE(b->IsButtonEnabled());
  b->CaptionLabel()->OnClick(b->CaptionLabel());
  EXPECT_EQ(clicks.n, 2);
}

TEST_F(TclControlsTest, ButtonCaptionStaysOverItsImage) {
  TclHotImageButton* hot = CreateHotImageButton(form, kNormal, kDisabled, kHover);
  hot->SetLeft(44);
  hot->SetTop(82);
  EXPECT_EQ(hot->CaptionLabel()->BoundsRect().left, 44);
  EXPECT_EQ(hot->CaptionLabel()->Top(), 82);
  // On this button the caption has exactly the size of the image, unlike the inset caption of the
  // plain button below.
  EXPECT_EQ(hot->CaptionLabel()->Width(), hot->GetWidth());
  EXPECT_EQ(hot->CaptionLabel()->Height(), hot->GetHeight());
  SetButtonVisible(hot, false);
  EXPECT_FALSE(hot->Visible());
  EXPECT_FALSE(hot->CaptionLabel()->Visible());
  hot->SetHint(L"Files Backup");
  EXPECT_EQ(hot->CaptionLabel()->Hint(), L"Files Backup");
  EXPECT_TRUE(hot->CaptionLabel()->ShowHint());

  // The plain image button keeps its caption an inset away from every edge and colours it.
  TclImageButton plain(form);
  plain.SetBitmapIds(kNormal, kDisabled);
  plain.SetInset(3);
  plain.SetParentControl(form);
  plain.SetLeft(10);
  plain.SetTop(20);
  // The bitmap is 40 x 20 and the inset 3. The caption starts at 10 + 3 = 13 and 20 + 3 = 23 and
  // loses the inset on both sides: 40 - 6 = 34 wide, 20 - 6 = 14 high.
  EXPECT_EQ(plain.CaptionLabel()->Left(), 13);
  EXPECT_EQ(plain.CaptionLabel()->Top(), 23);
  EXPECT_EQ(plain.CaptionLabel()->Width(), 34);
  EXPECT_EQ(plain.CaptionLabel()->Height(), 14);
  EXPECT_EQ(plain.CaptionLabel()->Font()->Color(), clBlack);
  // Disabling switches the bitmap and the caption's colour together, from black to white.
  SetButtonEnabled(&plain, false);
  EXPECT_EQ(plain.GetResId(), kDisabled);
  EXPECT_EQ(plain.CaptionLabel()->Font()->Color(), clWhite);
}

TEST_F(TclControlsTest, LabelButtonColoursFollowEnabledAndHot) {
  TclLabelButton* b = CreateLabelButton(form);
  struct Case {
    bool enabled, hot;
    TColor colour;
  } cases[] = {{true, false, clBlack}, {true, true, clPurple}, {false, true, clGray}, {false, false, clGray}};
  // Disabled outranks hot: the third case is both and shows grey. Text and frame are given the
  // same colour each time.
  for (const Case& c : cases) {
    b->SetButtonEnabled(c.enabled);
    if (c.hot) b->MouseEnter(b);
    else b->MouseLeave(b);
    EXPECT_EQ(b->Font()->Color(), c.colour);
    EXPECT_EQ(b->Frame()->PenColor(), c.colour);
  }
  b->MouseEnter(b);  // hot while disabled, then enabled: the hot colour at once
  b->SetButtonEnabled(true);
  EXPECT_EQ(b->Font()->Color(), clPurple);
  EXPECT_EQ(b->Color(), clWhite);
  EXPECT_EQ(b->Alignment(), taCenter);
  EXPECT_EQ(b->Layout(), tlCenter);
  EXPECT_EQ(b->Cursor(), crHandPoint);
}

TEST_F(TclControlsTest, LabelButtonFrameHoldsTheOuterRectangle) {
  TclLabelButton* b = CreateLabelButton(form);
  // The button's position is that of its frame. The label lies one pixel inside it, so 150 and 240
  // put the label at 151 and 241, and GetButtonLeft gives back the 150.
  b->SetButtonLeft(150);
  b->SetButtonTop(240);
  EXPECT_EQ(b->Frame()->Left(), 150);
  EXPECT_EQ(b->Frame()->Top(), 240);
  EXPECT_EQ(b->Left(), 151);
  EXPECT_EQ(b->Top(), 241);
  EXPECT_EQ(b->GetButtonLeft(), 150);
  EXPECT_EQ(b->GetButtonTop(), 240);
  b->SetButtonAnchors(akRight | akBottom);
  EXPECT_EQ(b->Frame()->Anchors(), akRight | akBottom);
  b->SetButtonVisible(false);
  EXPECT_FALSE(b->IsButtonVisible());
  EXPECT_FALSE(b->Visible());
  // Its own destructor deletes the frame; the owner does not see it twice.
  const int before = form->ComponentCount();
  delete b;
  // Two components leave the form's list, the label and its frame.
  EXPECT_EQ(form->ComponentCount(), before - 2);
  // A label button that goes with its owner (the frame first, being newer) is fine too.
  CreateLabelButton(form);
  delete form;
  // The pointer belongs to the fixture; cleared, it no longer refers to the form deleted here.
  form = nullptr;
}

}  // namespace
