// Windowless controls as their form paints them, their fonts, sizes, anchors and owners.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/Guitest.h"
#include "ui/Application.h"
#include "ui/Bevel.h"
#include "ui/Form.h"
#include "ui/Gradient.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/Shape.h"
#include "ui/Specialprogress.h"

namespace {

using guitest::Snapshot;

constexpr COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kWhite = RGB(255, 255, 255),
                   kBlack = RGB(0, 0, 0);

// Colour channels within a tolerance (JPEG, gradients, blending).
::testing::AssertionResult Near(COLORREF got, COLORREF want, int tolerance) {
  // The channel that is furthest off decides, so all three must lie within the tolerance. Got
  // #B398C9 against want #B095C9 differs by 3, 3 and 0 and passes at 3 but not at 2.
  const int d = std::max({std::abs(GetRValue(got) - GetRValue(want)), std::abs(GetGValue(got) - GetGValue(want)),
                          std::abs(GetBValue(got) - GetBValue(want))});
  if (d <= tolerance) return ::testing::AssertionSuccess();
  char buf[96];
  snprintf(buf, sizeof buf, "got #%02X%02X%02X, want #%02X%02X%02X", GetRValue(got), GetGValue(got), GetBValue(got),
           GetRValue(want), GetGValue(want), GetBValue(want));
  return ::testing::AssertionFailure() << buf;
}

// Gives each test a running application and a white 200 x 120 form to put controls on. There is no
// TearDown: the form has app as its owner, and controls made by Add have the form as theirs.
class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(app.Initialize());
    form = new TForm(&app);
    // Without a border the client area is as large as the window, so the sizes given to SetBounds
    // are also the limits for control positions and snapshot pixels.
    form->SetBorderStyle(bsNone);
    form->SetBounds(0, 0, 200, 120);
    form->SetColor(clWhite);
  }
  template <class T>
  T* Add(int l, int t, int w, int h) {
    // The form gets two roles here: owner through the constructor, and parent, on which the
    // control is painted, through SetParent. Tests pass a zero size for controls that size
    // themselves.
    auto* c = new T(form);
    c->SetBounds(l, t, w, h);
    c->SetParent(form);
    return c;
  }
  // Pen and brush get the same colour because a shape's outline is otherwise black, which would
  // spoil pixel checks at its edges.
  TShape* Solid(int l, int t, int w, int h, TColor colour) {
    auto* s = Add<TShape>(l, t, w, h);
    s->SetBrushColor(colour);
    s->SetPenColor(colour);
    return s;
  }
  TApplication app;
  TForm* form = nullptr;
};

TEST_F(ControlsTest, ControlsArePaintedInZOrderOverTheFormColour) {
  // Red covers x 10 to 59 and y 10 to 39, blue x 40 to 89 and y 20 to 49. Pixel (45, 25) lies in
  // both and so tells which is on top, while (85, 45) belongs to blue alone.
  TShape* red = Solid(10, 10, 50, 30, clRed);
  TShape* blue = Solid(40, 20, 50, 30, clBlue);
  {
    Snapshot s(form);
    EXPECT_EQ(s.Pixel(5, 5), kWhite);
    EXPECT_EQ(s.Pixel(15, 15), kRed);
    EXPECT_EQ(s.Pixel(45, 25), kBlue);  // blue lies on top
  }
  red->BringToFront();
  EXPECT_EQ(Snapshot(form).Pixel(45, 25), kRed);
  red->SendToBack();
  EXPECT_EQ(Snapshot(form).Pixel(45, 25), kBlue);
  blue->Hide();
  EXPECT_EQ(Snapshot(form).Pixel(45, 25), kRed);
  EXPECT_EQ(Snapshot(form).Pixel(85, 45), kWhite);
}

TEST_F(ControlsTest, FrameShapeShowsOnlyItsOutlineInsideItsRectangle) {
  Solid(0, 0, 200, 120, clRed);
  TShape* frame = Add<TShape>(20, 20, 60, 40);
  // A clear brush leaves the inside to whatever was painted before, here the red shape. The frame
  // spans x 20 to 79 and y 20 to 59 with an outline one pixel wide, so (21, 21) is already inside.
  frame->SetBrushStyle(bsClear);
  Snapshot s(form);
  EXPECT_EQ(s.Pixel(20, 20), kBlack);
  EXPECT_EQ(s.Pixel(79, 59), kBlack);  // the last pixel of the rectangle
  EXPECT_EQ(s.Pixel(80, 60), kRed);
  EXPECT_EQ(s.Pixel(21, 21), kRed);    // the inside is not painted
  EXPECT_EQ(s.Pixel(50, 40), kRed);
}

TEST_F(ControlsTest, GradientRunsFromTheStartColourAtTheTopToTheEndColour) {
  // A height of 101 gives rows 0 to 100, so row 50 is the exact middle. Its red is (0xB3 + 0xFF) /
  // 2 = 0xD9, and green and blue are averaged likewise.
  auto* g = Add<TGradient>(0, 0, 50, 101);
  g->SetStartColor(0xC998B3);  // #B398C9
  g->SetEndColor(clWhite);
  Snapshot s(form);
  EXPECT_TRUE(Near(s.Pixel(10, 0), RGB(0xB3, 0x98, 0xC9), 3));
  EXPECT_TRUE(Near(s.Pixel(10, 50), RGB(0xD9, 0xCC, 0xE4), 4));
  EXPECT_TRUE(Near(s.Pixel(10, 100), kWhite, 3));
}

TEST_F(ControlsTest, SpecialProgressShowsTheDonePartAsAGradientInItsBorder) {
  // The border takes one pixel on each side, which leaves 100 columns, 1 to 100, or one for each
  // percent. At position 50 the filled part therefore ends at column 50.
  auto* bar = Add<TSpecialProgress>(0, 0, 102, 20);
  bar->SetStartColor(RGB(0xAD, 0x9E, 0xC9));
  bar->SetEndColor(RGB(0x57, 0x44, 0x7B));
  bar->SetColor(clWhite);
  bar->SetBorderStyle(pbsSingle);
  bar->SetShowPercent(false);
  bar->SetPosition(50);
  EXPECT_EQ(bar->Percent(), 50);
  {
    Snapshot s(form);
    EXPECT_EQ(s.Pixel(0, 10), kBlack);    // the border
    EXPECT_EQ(s.Pixel(101, 19), kBlack);
    EXPECT_TRUE(Near(s.Pixel(1, 10), RGB(0xAD, 0x9E, 0xC9), 4));   // the start colour at the left edge
    // The gradient is laid over the whole bar, not squeezed into the done part, so the fill ends
    // at the middle colour: red is (0xAD + 0x57) / 2 = 0x82.
    EXPECT_TRUE(Near(s.Pixel(49, 10), RGB(0x82, 0x71, 0xA2), 6));  // half way to the end colour
    EXPECT_EQ(s.Pixel(52, 10), kWhite);                             // not done yet
  }
  bar->SetStep(40);
  // The first step goes from 50 to 90; the second would reach 130 and stops at 100. Column 100,
  // the last inside the border, then has the end colour.
  bar->StepIt();
  bar->StepIt();  // held at the maximum
  EXPECT_EQ(bar->Position(), 100);
  Snapshot s(form);
  EXPECT_TRUE(Near(s.Pixel(100, 10), RGB(0x57, 0x44, 0x7B), 4));
}

TEST_F(ControlsTest, BevelFrameOneHighIsAGreyLine) {
  auto* line = Add<TBevel>(10, 30, 100, 1);
  line->SetShape(bsFrame);
  Snapshot s(form);
  // System colours are asked for at run time, so the check holds under any colour scheme.
  EXPECT_EQ(s.Pixel(10, 30), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(s.Pixel(60, 30), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(s.Pixel(60, 31), kWhite);  // the form below it
}

TEST_F(ControlsTest, LabelIsTransparentOrFilledWithItsParentsColour) {
  Solid(0, 0, 200, 120, clRed);
  auto* label = Add<TLabel>(10, 10, 0, 0);
  label->SetCaption(L"i");
  // The bounds can be read only after the caption is set, since the label starts with no size.
  // RECT's right and bottom are exclusive, so the corner pixel is one less in each direction, in
  // the background clear of the letter.
  const RECT b = label->BoundsRect();
  EXPECT_GT(b.right - b.left, 0);
  // White although the red shape lies beneath: an opaque label fills itself with its parent's
  // colour, not with what is painted under it. Only the transparent label below lets the red
  // through.
  EXPECT_EQ(Snapshot(form).Pixel(b.right - 1, b.bottom - 1), kWhite);  // the form's colour
  label->SetColor(clBlue);
  EXPECT_EQ(Snapshot(form).Pixel(b.right - 1, b.bottom - 1), kBlue);
  label->SetTransparent(true);
  EXPECT_EQ(Snapshot(form).Pixel(b.right - 1, b.bottom - 1), kRed);
}

TEST_F(ControlsTest, ImageShowsAResourceBitmapAtItsSizeOrStretched) {
  auto* image = Add<TImage>(10, 10, 100, 60);
  ASSERT_TRUE(image->Picture()->LoadFromResourceID(GetModuleHandleW(nullptr), 101));  // 40 x 20 red
  // Without AutoSize, loading leaves the control's size alone. The bitmap then ends at pixel (49,
  // 29), from 10 + 40 - 1 and 10 + 20 - 1, and the rest of the control shows the form.
  EXPECT_EQ(image->Width(), 100);
  {
    Snapshot s(form);
    EXPECT_EQ(s.Pixel(10, 10), kRed);
    EXPECT_EQ(s.Pixel(49, 29), kRed);
    EXPECT_EQ(s.Pixel(60, 40), kWhite);
  }
  image->SetStretch(true);
  EXPECT_EQ(Snapshot(form).Pixel(105, 65), kRed);
  // AutoSize brings the control to the bitmap's own 40 x 20 at once, even though Stretch is still
  // on.
  image->SetAutoSize(true);
  EXPECT_EQ(image->Width(), 40);
  EXPECT_EQ(image->Height(), 20);
  EXPECT_FALSE(image->Picture()->LoadFromResourceID(GetModuleHandleW(nullptr), 9999));
  EXPECT_EQ(image->Width(), 40);  // the picture stays as it was
  EXPECT_EQ(Snapshot(form).Pixel(20, 20), kRed);
}

TEST_F(ControlsTest, BitmapWithAlphaIsBlendedAndTransparentBitmapsLeaveOutTheirColour) {
  Solid(0, 0, 200, 120, clBlue);
  auto* box = Add<TImage>(10, 10, 0, 0);
  // Set before loading, so that the picture gives the control its size; at 0 x 0 there would be
  // nothing to sample.
  box->SetAutoSize(true);
  ASSERT_TRUE(box->Picture()->LoadFromResourceID(GetModuleHandleW(nullptr), 21200));  // checked box
  EXPECT_TRUE(box->Picture()->HasAlpha());
  EXPECT_EQ(box->Width(), 16);
  auto* yellow = Add<TImage>(50, 10, 0, 0);
  yellow->SetAutoSize(true);
  ASSERT_TRUE(yellow->Picture()->LoadFromResourceID(GetModuleHandleW(nullptr), 104));
  EXPECT_FALSE(yellow->Picture()->HasAlpha());
  {
    Snapshot s(form);
    EXPECT_EQ(s.Pixel(10, 10), kBlue);                            // the box's transparent corner
    EXPECT_TRUE(Near(s.Pixel(12, 17), RGB(0x57, 0x44, 0x7B), 2));  // its purple edge
    EXPECT_EQ(s.Pixel(60, 20), RGB(255, 255, 0));
  }
  yellow->SetTransparent(true);  // the bottom-left pixel's colour, yellow, is left out
  EXPECT_EQ(Snapshot(form).Pixel(60, 20), kBlue);
}

TEST(Bitmap, LoadsBmpAndJpegFilesByTheirExtension) {
  const std::wstring dir = guitest::ProgramFolder() + L"pictures\\";
  // The extension is matched without regard to case, and an unsupported or absent one fails like a
  // damaged or missing file. JPEG is lossy, hence its tolerance of 24, while the BMP must match
  // exactly.
  struct Case {
    const wchar_t* file;
    bool loads;
    int tolerance;
  } cases[] = {
      {L"halves.bmp", true, 0}, {L"halves.jpg", true, 24}, {L"halves.JPEG", true, 24}, {L"gray.jpg", true, 24},
      {L"broken.jpg", false, 0}, {L"halves.png", false, 0}, {L"missing.bmp", false, 0}, {L"noext", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file, c.file + wcslen(c.file)));
    TBitmap bmp;
    // The bitmap starts out 40 pixels wide, so a failed load can be seen to keep the old picture,
    // and a good one to replace it with 64 x 48.
    ASSERT_TRUE(bmp.LoadFromResourceID(GetModuleHandleW(nullptr), 102));  // something to keep
    EXPECT_EQ(bmp.LoadFromFile(dir + c.file), c.loads);
    if (!c.loads) {
      EXPECT_EQ(bmp.Width(), 40);  // unchanged
      continue;
    }
    ASSERT_EQ(bmp.Width(), 64);
    ASSERT_EQ(bmp.Height(), 48);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bmp.Handle());
    const bool gray = wcscmp(c.file, L"gray.jpg") == 0;
    // Left half red, right half blue (gray.jpg: a grey 128 all over).
    EXPECT_TRUE(Near(GetPixel(dc, 8, 8), gray ? RGB(128, 128, 128) : kRed, c.tolerance));
    EXPECT_TRUE(Near(GetPixel(dc, 56, 40), gray ? RGB(128, 128, 128) : kBlue, c.tolerance));
    // The bitmap has to be out of the device context before bmp deletes it at the end of the
    // round, as GDI does not delete a selected bitmap.
    SelectObject(dc, old);
    DeleteDC(dc);
  }
}

TEST_F(ControlsTest, ControlsFollowTheFormFontUntilTheirOwnIsSet) {
  form->Font()->SetName(L"Arial");
  auto* a = Add<TLabel>(0, 0, 0, 0);
  auto* b = Add<TLabel>(0, 20, 0, 0);
  EXPECT_EQ(a->Font()->Name(), L"Arial");
  // Changed after the label has already read its font, so the label must follow later changes too,
  // not just take a copy when it is placed.
  form->Font()->SetCharset(SHIFTJIS_CHARSET);
  EXPECT_EQ(a->Font()->Charset(), SHIFTJIS_CHARSET);
  // Changing one property of a control's own font is enough to cut it off from the form's. Label b
  // therefore misses the height change below, until SetParentFont(true) drops its bold style as
  // well.
  b->Font()->SetStyle(fsBold);
  EXPECT_FALSE(b->ParentFont());
  form->Font()->SetHeight(-16);
  EXPECT_EQ(a->Font()->Height(), -16);
  EXPECT_NE(b->Font()->Height(), -16);
  EXPECT_EQ(b->Font()->Style(), fsBold);
  b->SetParentFont(true);
  EXPECT_EQ(b->Font()->Height(), -16);
  EXPECT_EQ(b->Font()->Style(), 0u);
}

TEST_F(ControlsTest, AutoSizedLabelMeasuresLinesAndWrapsAtItsMaximumWidth) {
  auto* label = Add<TLabel>(10, 10, 0, 0);
  label->SetCaption(L"Hello");
  // Line height depends on the font, so it is measured here and later heights are checked as
  // multiples of it.
  const int line = label->Height();
  const int hello = label->Width();
  EXPECT_GT(line, 8);
  label->SetCaption(L"Hello\r\nHello world");
  EXPECT_EQ(label->Height(), 2 * line);
  EXPECT_GT(label->Width(), hello);
  label->SetCaption(L"");
  EXPECT_EQ(label->Height(), line);  // an empty label keeps a line's height

  // A long path without blanks and a long sentence both wrap within the maximum width.
  label->SetMaxWidth(150);
  const std::wstring path = L"D:\\ORVU\\C\\Documents and Settings\\Somebody\\My Documents\\Projects\\2008\\Report.doc";
  for (const std::wstring& text : {path, std::wstring(L"one two three four five six seven eight nine ten eleven")}) {
    label->SetCaption(text);
    EXPECT_LE(label->Width(), 150);
    EXPECT_GT(label->Width(), 100);
    EXPECT_GE(label->Height(), 2 * line);
  }
  // The maximum width is only a limit: after wrapped text the label must shrink again in both
  // directions.
  label->SetCaption(L"Short");
  EXPECT_EQ(label->Width(), label->TextExtent(0).cx);  // sized to the text
  EXPECT_EQ(label->Height(), line);

  // Right-justified labels keep their right edge; fixed labels keep their size.
  label->SetMaxWidth(0);
  label->SetAlignment(taRightJustify);
  const int right = label->Left() + label->Width();
  // The label grows to the left: Left has to go down by as much as Width goes up.
  label->SetCaption(L"A much longer text");
  EXPECT_EQ(label->Left() + label->Width(), right);
  label->SetAutoSize(false);
  label->SetBounds(0, 0, 30, 30);
  label->SetCaption(L"Another long text that does not fit");
  EXPECT_EQ(label->Width(), 30);
  EXPECT_EQ(label->Height(), 30);
}

TEST_F(ControlsTest, AnchoredControlsFollowTheEdgesWhenTheClientAreaChanges) {
  form->SetBounds(0, 0, 200, 100);
  TShape* fixed = Add<TShape>(10, 10, 20, 20);
  TShape* right = Add<TShape>(150, 10, 20, 20);
  right->SetAnchors(akRight | akTop);
  TShape* stretch = Add<TShape>(10, 40, 180, 10);
  stretch->SetAnchors(akLeft | akRight);
  TShape* corner = Add<TShape>(150, 60, 40, 30);
  corner->SetAnchors(akRight | akBottom);
  TShape* both = Add<TShape>(0, 0, 200, 100);
  both->SetAnchors(akLeft | akTop | akRight | akBottom);
  // The form grows by 60 across and 40 down. A right anchor alone moves a control, 150 + 60 = 210,
  // while left and right together stretch it, 180 + 60 = 240. Top and bottom work the same way.
  form->SetBounds(0, 0, 260, 140);
  EXPECT_EQ(fixed->BoundsRect().left, 10);
  EXPECT_EQ(right->Left(), 210);
  EXPECT_EQ(stretch->Width(), 240);
  EXPECT_EQ(corner->Left(), 210);
  EXPECT_EQ(corner->Top(), 100);
  EXPECT_EQ(both->Width(), 260);
  EXPECT_EQ(both->Height(), 140);
  // Shrinking back must restore the first positions exactly, so no offset may build up over
  // resizes.
  form->SetClientWidth(200);
  form->SetClientHeight(100);
  EXPECT_EQ(right->Left(), 150);
  EXPECT_EQ(corner->Top(), 60);
}

TEST_F(ControlsTest, DestroyingAControlTakesItOffItsParentAndOwner) {
  TForm* other = new TForm(&app);
  auto* mine = Add<TShape>(0, 0, 10, 10);
  auto* borrowed = new TShape(other);  // owned by the other form, placed on this one
  borrowed->SetParent(form);
  EXPECT_EQ(form->ControlCount(), 2);
  delete mine;
  EXPECT_EQ(form->ControlCount(), 1);
  // Zero although one control is still on the form: the borrowed shape counts as a component of
  // its owner only.
  EXPECT_EQ(form->ComponentCount(), 0);
  delete form;  // takes the borrowed control off, does not destroy it
  form = nullptr;
  EXPECT_EQ(borrowed->Parent(), nullptr);
  EXPECT_EQ(other->ComponentCount(), 1);
  delete other;  // destroys it (the heap checker would report a second destruction)
}

TEST_F(ControlsTest, FormKeepsItsClientSizeWhenItsBorderChanges) {
  form->SetBorderStyle(bsSingle);
  form->SetClientWidth(409);
  form->SetClientHeight(280);
  EXPECT_EQ(form->ClientWidth(), 409);
  EXPECT_GT(form->Width(), 409);
  const LONG style = GetWindowLongW(form->Handle(), GWL_STYLE);
  // WS_CAPTION consists of two bits, one of them WS_BORDER, so the whole mask is compared; a test
  // for nonzero would also pass for a plain border.
  EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
  EXPECT_EQ(style & WS_THICKFRAME, 0);
  form->SetBorderIcons(0);
  EXPECT_EQ(GetWindowLongW(form->Handle(), GWL_STYLE) & WS_SYSMENU, 0);
  // The client size is what stays, so the window itself shrinks to 409 once the frame is gone.
  form->SetBorderStyle(bsNone);
  EXPECT_EQ(form->ClientWidth(), 409);
  EXPECT_EQ(form->Width(), 409);
  EXPECT_EQ(form->ClientHeight(), 280);
  form->SetFormStyle(fsStayOnTop);
  EXPECT_TRUE(GetWindowLongW(form->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
  form->SetCaption(L"Message Dialog");
  wchar_t text[32] = {};
  GetWindowTextW(form->Handle(), text, 32);
  EXPECT_STREQ(text, L"Message Dialog");
}

}  // namespace
