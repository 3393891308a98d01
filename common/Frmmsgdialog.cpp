#include "common/Frmmsgdialog.h"

#include <windows.h>

#include <algorithm>

#include "common/Clsystemapi.h"
#include "common/Fontutil.h"
#include "common/Formutil.h"
#include "common/Msgutil.h"
#include "common/Tcllabelbutton.h"
#include "common/Tclresimage.h"
#include "ui/Application.h"
#include "ui/Gradient.h"
#include "ui/Image.h"
#include "ui/Label.h"

TFormMsgDialog* FormMsgDialog = nullptr;

TFormMsgDialog::~TFormMsgDialog() {
  if (FormMsgDialog == this) FormMsgDialog = nullptr;
}

TFormMsgDialog::TFormMsgDialog(TComponent* owner) : TForm(owner) {
  SetBorderStyle(bsSingle);
  SetBorderIcons(0);
  SetCaption(Application ? Application->Title() : L"Message Dialog");
  SetClientWidth(409);
  SetClientHeight(280);
  SetColor(clWhite);
  SetFormStyle(fsStayOnTop);
  SetPosition(poScreenCenter);
  Font()->SetName(L"MS Sans Serif");
  Font()->SetHeight(-12);

  JvGradient = new TGradient(this);
  JvGradient->SetBounds(0, 25, 409, 255);
  JvGradient->SetStartColor(clWhite);
  JvGradient->SetEndColor(clSilver);
  JvGradient->SetEnabled(false);  // clicks pass through
  JvGradient->SetAnchors(akLeft | akTop | akRight | akBottom);
  JvGradient->SetParent(this);

  const int tops[] = {40, 80, 120, 160, 200};
  const int ids[] = {kMsgIconInfo, kMsgIconWarning, kMsgIconError, kMsgIconQuestion, kMsgIconWarningQuestion};
  TImage** icons[] = {&ImageInfo, &ImageWarning, &ImageError, &ImageQuestion, &ImageWarningQuestion};
  for (int i = 0; i < 5; ++i) {
    TImage* icon = new TImage(this);
    icon->SetBounds(0, tops[i], 32, 32);
    icon->SetTransparent(true);
    icon->SetAutoSize(true);
    icon->Picture()->LoadFromResourceID(GetModuleHandleW(nullptr), ids[i]);
    icon->SetVisible(false);
    icon->SetParent(this);
    *icons[i] = icon;
  }

  JvGradientTitle = new TGradient(this);
  JvGradientTitle->SetBounds(0, 0, 409, 25);
  JvGradientTitle->SetStartColor(clNavy);
  JvGradientTitle->SetEndColor(clWhite);
  JvGradientTitle->SetAnchors(akLeft | akTop | akRight);
  JvGradientTitle->SetParent(this);

  LblMsg = new TLabel(this);
  LblMsg->SetAutoSize(false);
  LblMsg->SetBounds(56, 48, 345, 184);
  LblMsg->SetTransparent(true);
  LblMsg->SetParent(this);

  OnCreate = TNotifyEvent(this, &TFormMsgDialog::FormCreate);
  DoCreate();
}

void TFormMsgDialog::FormCreate(TObject*) {
  for (TImage* icon : {ImageInfo, ImageWarning, ImageError, ImageQuestion, ImageWarningQuestion}) icon->SetLeft(16);
  leftButton_ = CreateLabelButton(this);
  if (leftButton_) {
    leftButton_->SetButtonLeft(150);
    leftButton_->OnClick = TNotifyEvent(this, &TFormMsgDialog::LeftButtonClick);
  }
  rightButton_ = CreateLabelButton(this);
  if (rightButton_) {
    rightButton_->SetButtonLeft(270);
    rightButton_->OnClick = TNotifyEvent(this, &TFormMsgDialog::RightButtonClick);
  }
}

void TFormMsgDialog::LeftButtonClick(TObject*) {
  result_ = true;
  Close();
}

void TFormMsgDialog::RightButtonClick(TObject*) {
  result_ = false;
  Close();
}

// Both buttons at the given top, following the bottom-right corner, in front.
void TFormMsgDialog::PlaceButtons(int top) {
  for (TclLabelButton* button : {leftButton_, rightButton_}) {
    if (!button) continue;
    button->SetButtonTop(top);
    button->SetButtonAnchors(akRight | akBottom);
    button->Frame()->BringToFront();
    button->BringToFront();
  }
}

void TFormMsgDialog::SetTitleLogo(int id) {
  if (id != 0 && !logo_) {
    logo_ = new TclResImage(this);
    logo_->SetParent(this);
    logo_->SetTop(4);
    logo_->SetLeft(16);
    logo_->SetResId(id);
    if (logo_->Picture()->Empty()) {
      // No such bitmap: the plain look instead.
      delete logo_;
      logo_ = nullptr;
    }
  } else if (id != 0) {
    logo_->SetResId(id);
  }
  if (id == 0 || !logo_) {
    JvGradientTitle->Hide();
    // The background takes the place of the hidden title strip.
    JvGradient->SetBounds(0, 0, ClientWidth(), ClientHeight());
    for (TImage* icon : {ImageInfo, ImageWarning, ImageError, ImageQuestion, ImageWarningQuestion}) icon->SetTop(15);
    LblMsg->SetTop(23);
    PlaceButtons(ClientHeight() - 40);
    return;
  }
  if (!captionRemoved_) {
    captionRemoved_ = true;
    RemoveCaption(this);
    CreateFrameShape(this);
    AddFormMover(this, JvGradientTitle->Width(), JvGradientTitle->Height());
  }
  for (TImage* icon : {ImageInfo, ImageWarning, ImageError, ImageQuestion, ImageWarningQuestion}) icon->SetTop(40);
  LblMsg->SetTop(48);
  PlaceButtons(ClientHeight() - 40);
}

bool TFormMsgDialog::ShowMessage(Kind kind, const wchar_t* text) {
  // 1. The layout of the last message goes.
  SetBounds(Left(), Top(), 640, 480);
  const BYTE charset = Font()->Charset();
  for (TclLabelButton* button : {leftButton_, rightButton_}) {
    if (button) button->Font()->SetCharset(charset);
  }
  LblMsg->Font()->SetName(Font()->Name());  // the face of an earlier message goes too
  LblMsg->Font()->SetCharset(charset);
  LblMsg->SetAutoSize(false);
  LblMsg->SetMaxWidth(0);
  LblMsg->SetBounds(LblMsg->Left(), LblMsg->Top(), 640, 480);
  for (TImage* icon : {ImageInfo, ImageWarning, ImageError, ImageQuestion, ImageWarningQuestion}) icon->Hide();

  // 2. The kind's icon, 3. the buttons, 4. the text.
  (kind == kQuestion ? ImageQuestion : kind == kError ? ImageError : ImageInfo)->Show();
  const bool two = kind == kQuestion;
  if (rightButton_) {
    rightButton_->SetButtonVisible(two);
    if (two) rightButton_->SetCaption(GetMsgOrEmpty(NoTextId));
  }
  if (leftButton_) {
    leftButton_->SetButtonVisible(true);
    leftButton_->SetCaption(GetMsgOrEmpty(two ? YesTextId : OkTextId));
  }
  LblMsg->SetCaption(text);
  // The face that the system takes for the language may draw some character of the text
  // as nothing (common/Fontutil.h): then a face of the same character set that draws
  // them all, so that every character of a path can be read.
  if (!FontDrawsEveryCharacter(LblMsg->Font()->Handle(), text)) {
    const std::wstring face = FindFaceThatDrawsEveryCharacter(charset, LblMsg->Font()->Height(), text);
    if (!face.empty()) LblMsg->Font()->SetName(face);
  }

  // 5. Arrange around the text. Lines longer than the work area allows are wrapped, so
  // that a long path cannot push the buttons off the screen.
  const RECT work = GetWorkArea();
  LblMsg->SetMaxWidth(std::max(100, static_cast<int>(work.right - work.left) - LblMsg->Left() - 30));
  LblMsg->SetAutoSize(true);
  int width = std::max(LblMsg->Left() + LblMsg->Width() + 30, two ? 290 : 160);
  if (logo_) width = std::max(width, logo_->Left() + logo_->Width() + 16);
  int height = std::max(LblMsg->Top() + LblMsg->Height(), ImageInfo->Top() + ImageInfo->Height() + 8) + 70;
  // A text of more lines than the screen holds: the dialog stays within the work area
  // and the text ends above the buttons, which stay on the screen.
  const int workHeight = static_cast<int>(work.bottom - work.top);
  const bool capped = height > workHeight;
  if (capped) height = workHeight;
  SetBounds(Left(), Top(), width, height);
  if (capped) {
    LblMsg->SetAutoSize(false);
    LblMsg->SetHeight(std::max(0, ClientHeight() - 48 - LblMsg->Top()));
  }
  if (two && rightButton_) {
    rightButton_->SetButtonLeft(width - 130);
    if (leftButton_) leftButton_->SetButtonLeft(rightButton_->GetButtonLeft() - 120);
  } else if (leftButton_) {
    leftButton_->SetButtonLeft((width - leftButton_->GetButtonWidth()) / 2);
  }
  CenterInWorkArea(this);

  // 6. Modal: Enter answers with the left button (Yes, OK), Esc with the right one (No),
  // or OK when it is alone. A dialog closed other than by its buttons answers No.
  SetDefaultButton(leftButton_);
  SetCancelButton(two ? rightButton_ : leftButton_);
  result_ = false;
  ShowModal();
  return result_;
}

bool TFormMsgDialog::AskYesNo(const wchar_t* text) { return ShowMessage(kQuestion, text); }
void TFormMsgDialog::ShowError(const wchar_t* text) { ShowMessage(kError, text); }
void TFormMsgDialog::ShowInfo(const wchar_t* text) { ShowMessage(kInfo, text); }

namespace {

// The system's message box with its default caption: owned by the application window
// before the dialog exists; while the dialog shows a message, owned by the dialog and on
// top, so that a second message (from a timer or a device event inside the dialog's
// loop) is neither lost nor laid over the first one.
int SystemMessageBox(const wchar_t* text, UINT flags) {
  if (FormMsgDialog && FormMsgDialog->Modal()) {
    return SystemApi.MessageBoxW(FormMsgDialog->Handle(), text, nullptr, flags | MB_TOPMOST);
  }
  return SystemApi.MessageBoxW(Application ? Application->Handle() : nullptr, text, nullptr, flags);
}

// The dialog is there and free for a new message.
bool DialogFree() {
  if (!FormMsgDialog || FormMsgDialog->Modal()) return false;
  FormMsgDialog->Font()->SetCharset(GetMsgCharset());
  return true;
}

}  // namespace

bool AskYesNo(const wchar_t* text) {
  if (!text) return false;
  if (DialogFree()) return FormMsgDialog->AskYesNo(text);
  return SystemMessageBox(text, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

void ShowErrorMsg(const wchar_t* text) {
  if (!text) return;
  if (DialogFree()) {
    FormMsgDialog->ShowError(text);
    return;
  }
  SystemMessageBox(text, MB_OK | MB_ICONERROR);
}

void ShowInfoMsg(const wchar_t* text) {
  if (!text) return;
  if (DialogFree()) {
    FormMsgDialog->ShowInfo(text);
    return;
  }
  SystemMessageBox(text, MB_OK | MB_ICONINFORMATION);
}
