// The programs' own message dialog for information, errors and yes/no questions: white
// background, the kind's icon on the left, the text, and one or two framed label
// buttons with the texts of the current language; Enter answers with the left button,
// Esc with the right one (with OK when it is alone). A text too long for the screen
// keeps the dialog within the work area. AskYesNo, ShowErrorMsg and ShowInfoMsg are the
// only way the rest of the system shows such a message; before the dialog exists, and
// for a second message while it shows one, they use the system's message box.
#pragma once

#include "ui/Form.h"

class TGradient;
class TImage;
class TLabel;
class TclLabelButton;
class TclResImage;

class TFormMsgDialog : public TForm {
 public:
  // The dialog as laid out: single border without border icons, caption = the
  // application's title, client 409 x 280, on top, centred; no logo; button text ids 0.
  explicit TFormMsgDialog(TComponent* owner);
  // Clears FormMsgDialog when it points to this dialog.
  ~TFormMsgDialog() override;

  // The controls of the layout.
  TGradient* JvGradient = nullptr;       // background below the title strip
  TGradient* JvGradientTitle = nullptr;  // title strip, 25 high
  TImage* ImageInfo = nullptr;
  TImage* ImageWarning = nullptr;
  TImage* ImageError = nullptr;
  TImage* ImageQuestion = nullptr;
  TImage* ImageWarningQuestion = nullptr;
  TLabel* LblMsg = nullptr;

  // Message ids of the button texts, set by the program's CreateMsgDialog; the dialog
  // uses OK, Yes and No.
  int OkTextId = 0;
  int CancelTextId = 0;
  int YesTextId = 0;
  int NoTextId = 0;

  // OnCreate: places the icons and creates the two buttons.
  void FormCreate(TObject* sender);
  void LeftButtonClick(TObject* sender);
  void RightButtonClick(TObject* sender);
  // Chooses the look: 0 the plain one with the caption bar (every program's); another
  // id a caption-less window with that bitmap as its title logo.
  void SetTitleLogo(int id);
  // The question (true for Yes), the error and the information, shown modally.
  bool AskYesNo(const wchar_t* text);
  void ShowError(const wchar_t* text);
  void ShowInfo(const wchar_t* text);

  bool Result() const { return result_; }
  TclResImage* Logo() const { return logo_; }
  TclLabelButton* LeftButton() const { return leftButton_; }
  TclLabelButton* RightButton() const { return rightButton_; }

 private:
  enum Kind { kQuestion, kError, kInfo };
  // Lays the dialog out for the kind and the text, shows it modally, gives the answer.
  bool ShowMessage(Kind kind, const wchar_t* text);
  void PlaceButtons(int top);

  bool result_ = false;
  TclResImage* logo_ = nullptr;
  TclLabelButton* leftButton_ = nullptr;
  TclLabelButton* rightButton_ = nullptr;
  bool captionRemoved_ = false;
};

// The program's one message dialog; null until start-up creates it.
extern TFormMsgDialog* FormMsgDialog;

// The dialog's icons: information, warning, error, question, warning-question.
constexpr int kMsgIconInfo = 21190, kMsgIconWarning = 21191, kMsgIconError = 21192,
              kMsgIconQuestion = 21193, kMsgIconWarningQuestion = 21194;

// A yes/no question; true for Yes. A null text asks nothing and counts as No.
bool AskYesNo(const wchar_t* text);
// An error or an information with one OK button; a null text shows nothing.
void ShowErrorMsg(const wchar_t* text);
void ShowInfoMsg(const wchar_t* text);
