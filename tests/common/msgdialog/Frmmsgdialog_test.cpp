// The message dialog: its layout for one and two buttons and long texts, its answers
// by its buttons and by Enter and Esc, a second message while it shows one,
// and the system message box before it exists.
#include "common/Frmmsgdialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/Clsystemapi.h"
#include "common/Formutil.h"
#include "common/Msgutil.h"
#include "common/Tclformmove.h"
#include "common/Tcllabelbutton.h"
#include "common/Tclresimage.h"
#include "tests/common/msgdialog/Msgdialogsetup.h"
#include "tests/support/Guitest.h"
#include "ui/Application.h"
#include "ui/Gradient.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/Shape.h"

namespace {

// The message box: the thread's one window of the dialog class.
BOOL CALLBACK FindMessageBox(HWND h, LPARAM lp) {
  wchar_t cls[16] = {};
  GetClassNameW(h, cls, 16);
  if (wcscmp(cls, L"#32770") == 0) *reinterpret_cast<HWND*>(lp) = h;
  return TRUE;
}

// The icon that the message box shows: its static icon control's picture, or null.
BOOL CALLBACK FindIconControl(HWND h, LPARAM lp) {
  wchar_t cls[16] = {};
  GetClassNameW(h, cls, 16);
  if (_wcsicmp(cls, L"Static") == 0 && (GetWindowLongW(h, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
    *reinterpret_cast<HWND*>(lp) = h;
  }
  return TRUE;
}
HICON MessageBoxIcon(HWND box) {
  HWND control = nullptr;
  EnumChildWindows(box, &FindIconControl, reinterpret_cast<LPARAM>(&control));
  return control ? reinterpret_cast<HICON>(SendMessageW(control, STM_GETICON, 0, 0)) : nullptr;
}

// Runs an action from a timer once the next modal loop (the dialog's or the message
// box's) has been running for a moment.
// A timer that was never used up is cancelled, so that it cannot fire in a later test.
std::function<void()> pending;
UINT_PTR pendingTimer = 0;
void CancelPending() {
  if (pendingTimer) KillTimer(nullptr, pendingTimer);
  pendingTimer = 0;
  pending = nullptr;
}
void CALLBACK RunPending(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  if (id != pendingTimer) return;
  pendingTimer = 0;
  auto action = std::move(pending);
  pending = nullptr;
  if (action) action();
}
void InsideModal(std::function<void()> action) {
  CancelPending();
  pending = std::move(action);
  pendingTimer = SetTimer(nullptr, 0, 100, &RunPending);
}

// What the dialog looked like while it was shown.
struct Shown {
  int width = 0, height = 0, clientWidth = 0, clientHeight = 0, left = 0, top = 0;
  int labelLeft = 0, labelTop = 0, labelWidth = 0, labelHeight = 0, lineHeight = 0;
  int leftButton = 0, rightButton = 0, buttonTop = 0;
  bool rightVisible = false;
  std::wstring leftText, rightText;
  TImage* icon = nullptr;
  BYTE charset = 0;
};

Shown Look(TFormMsgDialog* d) {
  Shown s;
  s.width = d->Width();
  s.height = d->Height();
  s.clientWidth = d->ClientWidth();
  s.clientHeight = d->ClientHeight();
  s.left = d->Left();
  s.top = d->Top();
  s.labelLeft = d->LblMsg->Left();
  s.labelTop = d->LblMsg->Top();
  s.labelWidth = d->LblMsg->Width();
  s.labelHeight = d->LblMsg->Height();
  TLabel line(nullptr);  // one line in the text's font
  line.Font()->Assign(*d->LblMsg->Font());
  s.lineHeight = line.Height();
  s.leftButton = d->LeftButton()->GetButtonLeft();
  s.rightButton = d->RightButton()->GetButtonLeft();
  s.buttonTop = d->LeftButton()->GetButtonTop();
  s.rightVisible = d->RightButton()->IsButtonVisible();
  s.leftText = d->LeftButton()->Caption();
  s.rightText = d->RightButton()->Caption();
  for (TImage* i : {d->ImageInfo, d->ImageWarning, d->ImageError, d->ImageQuestion, d->ImageWarningQuestion}) {
    if (i->Visible()) s.icon = i;
  }
  s.charset = d->LblMsg->Font()->Charset();
  return s;
}

class MsgDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(app.Initialize());
    app.SetTitle(L"Kelvora");
    ASSERT_TRUE(CreateMsgLanguages());
    dialog = CreateMsgDialogAsAtStartup(&app);
  }
  void TearDown() override {
    CancelPending();
    guitest::DropQuitMessage();
  }
  // Shows the kind with the text; the look is taken inside the loop and the dialog is
  // then closed by the action. Gives the answer.
  bool Show(char kind, const std::wstring& text, Shown& look, const std::function<void()>& close) {
    InsideModal([&] {
      look = Look(dialog);
      close();
    });
    if (kind == 'q') return ::AskYesNo(text.c_str());
    if (kind == 'e') ShowErrorMsg(text.c_str());
    else ShowInfoMsg(text.c_str());
    return false;
  }
  std::function<void()> ClickLeft() {
    return [this] { dialog->LeftButton()->OnClick(dialog->LeftButton()); };
  }
  TApplication app;
  TFormMsgDialog* dialog = nullptr;
};

TEST_F(MsgDialogTest, CreatedAsLaidOut) {
  EXPECT_EQ(dialog->Caption(), L"Kelvora");
  EXPECT_EQ(dialog->ClientWidth(), 409);
  EXPECT_EQ(dialog->ClientHeight(), 280);
  EXPECT_EQ(dialog->BorderStyle(), bsSingle);
  EXPECT_EQ(GetWindowLongW(dialog->Handle(), GWL_STYLE) & WS_SYSMENU, 0);  // no close box
  EXPECT_TRUE(GetWindowLongW(dialog->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_EQ(dialog->Font()->Name(), L"MS Sans Serif");
  EXPECT_EQ(dialog->Font()->Height(), -12);
  EXPECT_EQ(dialog->Logo(), nullptr);
  // The plain look: no title strip, icons at 15, text at 23, buttons 40 above the bottom.
  EXPECT_FALSE(dialog->JvGradientTitle->Visible());
  EXPECT_EQ(dialog->ImageQuestion->Left(), 16);
  EXPECT_EQ(dialog->ImageQuestion->Top(), 15);
  EXPECT_EQ(dialog->ImageQuestion->Width(), 32);
  EXPECT_EQ(dialog->LblMsg->Top(), 23);
  EXPECT_EQ(dialog->LeftButton()->GetButtonLeft(), 150);
  EXPECT_EQ(dialog->RightButton()->GetButtonLeft(), 270);
  EXPECT_EQ(dialog->LeftButton()->GetButtonTop(), 240);
  EXPECT_EQ(dialog->LeftButton()->GetButtonWidth(), 100);
  EXPECT_EQ(dialog->LeftButton()->GetButtonHeight(), 24);
  EXPECT_EQ(dialog->LeftButton()->Anchors(), akRight | akBottom);
}

TEST_F(MsgDialogTest, OneButtonIsCentredTwoButtonsStandAtTheRight) {
  struct Case {
    char kind;
    const wchar_t* text;
    int width;          // 0: from the text, label width + 56 + 30
    int lines;          // of the text
    const wchar_t* left;
    const wchar_t* right;  // null: hidden
  } cases[] = {
      {'e', L"Oops", 160, 1, L"OK", nullptr},
      {'i', L"Done", 160, 1, L"OK", nullptr},
      {'q', L"Sure?", 290, 1, L"Yes", L"No"},
      {'q', L"This is a much longer question that makes the dialog wider than its buttons need ?", 0, 1,
       L"Yes", L"No"},
      {'i', L"First line\r\nSecond line\r\nThird line", 160, 3, L"OK", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.kind) + " " + std::to_string(wcslen(c.text)));
    Shown s;
    Show(c.kind, c.text, s, ClickLeft());
    const int width = c.width ? c.width : s.labelLeft + s.labelWidth + 30;
    EXPECT_EQ(s.width, width);
    if (c.width == 0) {
      EXPECT_GT(width, 290);
    }
    EXPECT_EQ(s.labelHeight, c.lines * s.lineHeight);
    EXPECT_EQ(s.height, std::max(23 + s.labelHeight, 15 + 32 + 8) + 70);
    EXPECT_EQ(s.buttonTop, s.clientHeight - 40);
    EXPECT_EQ(s.icon, c.kind == 'q' ? dialog->ImageQuestion : c.kind == 'e' ? dialog->ImageError : dialog->ImageInfo);
    EXPECT_EQ(s.leftText, c.left);
    EXPECT_EQ(s.rightVisible, c.right != nullptr);
    if (c.right != nullptr) {
      EXPECT_EQ(s.rightText, c.right);
      EXPECT_EQ(s.rightButton, width - 130);
      EXPECT_EQ(s.leftButton, width - 250);
    } else {
      EXPECT_EQ(s.leftButton, (width - 100) / 2);
    }
    const RECT work = GetWorkArea();
    EXPECT_EQ(s.left, work.left + (work.right - work.left - width) / 2);
    EXPECT_EQ(s.top, work.top + (work.bottom - work.top - s.height) / 2);
  }
}

TEST_F(MsgDialogTest, LongPathWrapsWithinTheWorkArea) {
  std::wstring path = L"C:\\Documents and Settings\\Somebody\\My Documents";
  while (path.size() < 600) path += L"\\AVeryLongFolderNameWithoutAnyBlanksInIt";
  path += L"\\file.txt fail";
  Shown s;
  Show('e', path, s, ClickLeft());
  const RECT work = GetWorkArea();
  EXPECT_LE(s.width, work.right - work.left);
  EXPECT_EQ(s.width, s.labelLeft + s.labelWidth + 30);
  EXPECT_GE(s.labelHeight, 3 * s.lineHeight);  // wrapped onto several lines
  EXPECT_GE(s.left, work.left);
  EXPECT_LE(s.left + s.width, work.right);
  EXPECT_LE(s.leftButton + 100, s.clientWidth);  // the button stays inside the window
  EXPECT_EQ(s.leftButton, (s.width - 100) / 2);
}

TEST_F(MsgDialogTest, AnswersByItsButtonsAndNoWhenClosedFromOutside) {
  struct Case {
    const char* how;
    bool answer;
  } cases[] = {{"yes", true}, {"no", false}, {"yes", true}, {"close", false}, {"yes", true}, {"alt-f4", false},
               {"terminate", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    const std::string how = c.how;
    Shown s;
    const bool answer = Show('q', L"Continue?", s, [&] {
      if (how == "yes") dialog->LeftButton()->OnClick(dialog->LeftButton());
      if (how == "no") dialog->RightButton()->OnClick(dialog->RightButton());
      if (how == "close") SendMessageW(dialog->Handle(), WM_CLOSE, 0, 0);
      if (how == "alt-f4") SendMessageW(dialog->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
      if (how == "terminate") SendMessageW(app.Handle(), WM_CLOSE, 0, 0);  // the program is told to end
    });
    EXPECT_EQ(answer, c.answer);
    EXPECT_FALSE(dialog->Visible());
  }
  EXPECT_TRUE(app.Terminated());
}

TEST_F(MsgDialogTest, NullTextShowsNothing) {
  bool shown = false;
  InsideModal([&] { shown = true; });
  EXPECT_FALSE(::AskYesNo(nullptr));
  ShowErrorMsg(nullptr);
  ShowInfoMsg(nullptr);
  EXPECT_FALSE(dialog->Visible());
  CancelPending();
  EXPECT_FALSE(shown);
}

TEST_F(MsgDialogTest, TakesTheLanguagesCharsetAndEmptyTextsForMissingIds) {
  dialog->Font()->SetCharset(SHIFTJIS_CHARSET);  // left over from somewhere: replaced
  dialog->YesTextId = 29999;                     // no such message
  Shown s;
  Show('q', L"Sure?", s, ClickLeft());
  EXPECT_EQ(s.charset, GetMsgCharset());
  EXPECT_EQ(dialog->LeftButton()->Font()->Charset(), GetMsgCharset());
  EXPECT_EQ(s.leftText, L"");
  EXPECT_EQ(s.rightText, L"No");
}

// The message label's pixels as the screen shows them.
std::vector<DWORD> LabelPixels(TFormMsgDialog* d) {
  UpdateWindow(d->Handle());
  POINT at = {d->LblMsg->Left(), d->LblMsg->Top()};
  ClientToScreen(d->Handle(), &at);
  const int width = d->LblMsg->Width(), height = d->LblMsg->Height();
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = SelectObject(dc, bitmap);
  BitBlt(dc, 0, 0, width, height, screen, at.x, at.y, SRCCOPY);
  SelectObject(dc, old);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  std::vector<DWORD> pixels(static_cast<size_t>(width) * height);
  GetDIBits(dc, bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return pixels;
}

// In every language's character set the underscore of a path shows: the label with it
// differs from the label with a blank in its place. (IPAGothic, which Wine takes for
// "MS Sans Serif" in Japanese, draws no pixel of it at this size.)
TEST_F(MsgDialogTest, TheUnderscoreOfAPathIsDrawnInEveryCharset) {
  const BYTE charsets[] = {ANSI_CHARSET, SHIFTJIS_CHARSET, HANGEUL_CHARSET, GB2312_CHARSET, CHINESEBIG5_CHARSET,
                           THAI_CHARSET};
  for (BYTE charset : charsets) {
    SCOPED_TRACE(static_cast<int>(charset));
    std::vector<DWORD> with, without;
    for (const wchar_t* text : {L"Backup File [C:\\Photos\\IMG_0001.JPG] fail(5)",
                                L"Backup File [C:\\Photos\\IMG 0001.JPG] fail(5)"}) {
      dialog->Font()->SetCharset(charset);
      std::vector<DWORD>& pixels = wcschr(text, L'_') ? with : without;
      InsideModal([&] {
        pixels = LabelPixels(dialog);
        dialog->LeftButton()->OnClick(dialog->LeftButton());
      });
      dialog->ShowError(text);
    }
    ASSERT_FALSE(with.empty());
    EXPECT_NE(with, without) << "the underscore left no pixel";
  }
}

TEST_F(MsgDialogTest, TitleLogoLookHasNoCaptionAFrameAndADragStrip) {
  dialog->SetTitleLogo(9999);  // no such bitmap: the plain look stays
  EXPECT_EQ(dialog->Logo(), nullptr);
  EXPECT_TRUE(GetWindowLongW(dialog->Handle(), GWL_STYLE) & WS_CAPTION);

  dialog->SetTitleLogo(kMsgIconInfo);
  ASSERT_NE(dialog->Logo(), nullptr);
  EXPECT_EQ(dialog->Logo()->Top(), 4);
  EXPECT_EQ(dialog->Logo()->Left(), 16);
  EXPECT_EQ(GetWindowLongW(dialog->Handle(), GWL_STYLE) & WS_CAPTION, 0);
  EXPECT_EQ(dialog->ClientWidth(), 409);
  EXPECT_EQ(dialog->ClientHeight(), 280);
  EXPECT_EQ(dialog->ImageError->Top(), 40);
  EXPECT_EQ(dialog->LblMsg->Top(), 48);
  EXPECT_EQ(dialog->RightButton()->GetButtonTop(), 240);
  int frames = 0, movers = 0;
  for (int i = 0; i < dialog->ControlCount(); ++i) {
    if (auto* shape = dynamic_cast<TShape*>(dialog->Controls(i))) {
      if (shape->BrushStyle() == bsClear && shape->Width() == 409 && shape->Height() == 280) ++frames;
    }
    if (auto* mover = dynamic_cast<TclFormMove*>(dialog->Controls(i))) {
      EXPECT_EQ(mover->Width(), 409);
      EXPECT_EQ(mover->Height(), 25);
      ++movers;
    }
  }
  EXPECT_EQ(frames, 1);
  EXPECT_EQ(movers, 1);
  // The logo widens a dialog whose text is narrow.
  Shown s;
  Show('i', L"x", s, ClickLeft());
  EXPECT_EQ(s.width, std::max(160, 16 + 32 + 16));
}

TEST(MsgDialogBeforeItExists, SystemMessageBoxAsksWithNoAsDefault) {
  TApplication app;
  ASSERT_TRUE(app.Initialize());
  ASSERT_EQ(FormMsgDialog, nullptr);
  struct Case {
    char kind;
    WPARAM press;
    bool answer;
    int defaultButton;
    int buttons;
    LPCSTR icon;  // the system's icon of the kind
  } cases[] = {{'q', IDYES, true, IDNO, 2, IDI_QUESTION}, {'q', IDNO, false, IDNO, 2, IDI_QUESTION},
               {'e', IDOK, false, IDOK, 1, IDI_ERROR}, {'i', IDOK, false, IDOK, 1, IDI_INFORMATION}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.kind));
    HWND owner = nullptr;
    HICON icon = nullptr;
    int defaultButton = 0, buttons = 0;
    wchar_t caption[64] = {};
    std::wstring text;
    InsideModal([&] {
      HWND box = nullptr;
      EnumThreadWindows(GetCurrentThreadId(), &FindMessageBox, reinterpret_cast<LPARAM>(&box));
      owner = GetWindow(box, GW_OWNER);
      icon = MessageBoxIcon(box);
      for (int id : {IDOK, IDYES, IDNO, IDCANCEL}) {
        HWND button = GetDlgItem(box, id);
        if (!button) continue;
        ++buttons;
        if ((GetWindowLongW(button, GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON) defaultButton = id;
      }
      GetWindowTextW(box, caption, 64);
      wchar_t body[64] = {};
      GetDlgItemTextW(box, 0xFFFF, body, 64);
      text = body;
      PostMessageW(box, WM_COMMAND, c.press, 0);
    });
    bool answer = false;
    if (c.kind == 'q') answer = ::AskYesNo(L"Allocate memory fail !");
    if (c.kind == 'e') ShowErrorMsg(L"Allocate memory fail !");
    if (c.kind == 'i') ShowInfoMsg(L"Allocate memory fail !");
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(owner, app.Handle());
    EXPECT_EQ(defaultButton, c.defaultButton);
    EXPECT_EQ(buttons, c.buttons);
    // The system's shared icon of the kind (LoadIcon of a system icon gives the one the
    // box shows).
    EXPECT_NE(icon, nullptr);
    EXPECT_EQ(icon, LoadIconA(nullptr, c.icon));
    EXPECT_STREQ(caption, L"Error");  // the system's own caption
  }
}

TEST(MsgDialogBeforeItExists, GoesWithTheApplicationThatOwnsIt) {
  {
    TApplication app;
    ASSERT_TRUE(app.Initialize());
    FormMsgDialog = new TFormMsgDialog(&app);
  }
  EXPECT_EQ(FormMsgDialog, nullptr);
}

}  // namespace

namespace {

// The keys of a user at the dialog.
void Press(TFormMsgDialog* dialog, WORD key) {
  SetForegroundWindow(dialog->Handle());
  guitest::Tap(key);
}

TEST_F(MsgDialogTest, EnterAnswersWithTheLeftButtonAndEscWithTheRightOne) {
  const struct {
    char kind;
    WORD key;
    bool answer;
  } cases[] = {{'q', VK_RETURN, true}, {'q', VK_ESCAPE, false}, {'i', VK_ESCAPE, false}, {'e', VK_RETURN, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.kind) + (c.key == VK_RETURN ? " enter" : " esc"));
    Shown s;
    const bool answer = Show(c.kind, L"Continue?", s, [&] { Press(dialog, c.key); });
    EXPECT_EQ(answer, c.answer);
    EXPECT_FALSE(dialog->Visible());
    EXPECT_EQ(dialog->Result(), c.kind == 'q' ? c.answer : true);
  }
}

TEST_F(MsgDialogTest, ATextTallerThanTheScreenKeepsTheButtonsOnIt) {
  std::wstring text;
  for (int i = 1; i <= 300; ++i) text += L"Backup File [C:\\Data\\file" + std::to_wstring(i) + L".doc] fail(5)\r\n";
  Shown s;
  Show('e', text, s, ClickLeft());
  const RECT work = GetWorkArea();
  EXPECT_EQ(s.height, work.bottom - work.top);
  EXPECT_EQ(s.top, work.top);
  EXPECT_EQ(s.buttonTop, s.clientHeight - 40);
  EXPECT_LE(s.labelTop + s.labelHeight, s.buttonTop);  // the text ends above the buttons
  EXPECT_GT(s.labelHeight, 10 * s.lineHeight);
}

// The system's message box as a second message meets it: who owns it, what it says.
struct SecondBox {
  HWND owner = nullptr;
  std::wstring text;
  UINT flags = 0;
  std::wstring dialogText;  // what the dialog showed meanwhile
  bool dialogShown = false;
  int answer = IDOK;
};
SecondBox* secondBox = nullptr;

int WINAPI FakeMessageBox(HWND owner, LPCWSTR text, LPCWSTR, UINT flags) {
  secondBox->owner = owner;
  secondBox->text = text;
  secondBox->flags = flags;
  secondBox->dialogText = FormMsgDialog->LblMsg->Caption();
  secondBox->dialogShown = IsWindowVisible(FormMsgDialog->Handle()) != FALSE;
  return secondBox->answer;
}

TEST_F(MsgDialogTest, ASecondMessageWhileOneIsShownGoesToTheSystemBoxAndLeavesTheFirstAlone) {
  clScopedOverride<decltype(SystemApi.MessageBoxW)> box(SystemApi.MessageBoxW, &FakeMessageBox);
  SecondBox info, question;
  question.answer = IDYES;
  bool questionAnswer = false;
  Shown before, after;
  const bool answer = Show('q', L"Do you want to delete these files ?", before, [&] {
    // A timer or a device event inside the dialog's loop raises two more messages.
    secondBox = &info;
    ShowInfoMsg(L"Backup finished!");
    secondBox = &question;
    questionAnswer = ::AskYesNo(L"Kelvora will start scheduled backup !");
    after = Look(dialog);
    Press(dialog, VK_RETURN);
  });
  EXPECT_TRUE(answer);
  EXPECT_EQ(info.text, L"Backup finished!");
  EXPECT_EQ(info.owner, dialog->Handle());
  EXPECT_EQ(info.flags, static_cast<UINT>(MB_OK | MB_ICONINFORMATION | MB_TOPMOST));
  EXPECT_TRUE(info.dialogShown);
  EXPECT_EQ(info.dialogText, L"Do you want to delete these files ?");
  EXPECT_TRUE(questionAnswer);
  EXPECT_EQ(question.flags, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_TOPMOST));
  // The first message kept its look.
  EXPECT_EQ(after.width, before.width);
  EXPECT_EQ(after.height, before.height);
  EXPECT_EQ(after.rightVisible, true);
  EXPECT_EQ(after.leftText, L"Yes");
  // With the dialog free again, the next message is its own.
  bool shownInDialog = false;
  InsideModal([&] {
    shownInDialog = dialog->Visible() && dialog->LblMsg->Caption() == L"Restore finished!";
    dialog->LeftButton()->OnClick(dialog->LeftButton());
  });
  ShowInfoMsg(L"Restore finished!");
  EXPECT_TRUE(shownInDialog);
}

}  // namespace
