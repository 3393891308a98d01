// A top-level window built in code: border style, border icons, client size, colour,
// stay-on-top, screen-centred first show, the form font that its controls follow, and
// the events OnCreate, OnShow, OnHide, OnActivate, OnClose and OnDestroy.
//
// Closing: OnClose may change the close action (hide by default). The application's
// main form ends the program when it closes. A modal form (ShowModal) only gets its
// modal result when it is closed; its OnClose runs when its loop unwinds, and the loop
// also ends when the application terminates. Every other window of the thread is
// disabled while a form is modal, but its messages and timers keep running, and a form
// may be shown modally from inside another form's modal loop. A form set to be freed
// is destroyed from its own posted message, never while its code is on the stack.
#pragma once

#include <windows.h>

#include <string>

#include "ui/Closure.h"
#include "ui/Wincontrol.h"

enum TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = Closure<void(TObject*, TCloseAction&)>;

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable };
using TBorderIcons = unsigned;
constexpr TBorderIcons biSystemMenu = 1, biMinimize = 2, biMaximize = 4;
enum TFormStyle { fsNormal, fsStayOnTop };
enum TPosition { poDesigned, poScreenCenter };

using TModalResult = int;
constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7;

class TForm : public TWinControl {
 public:
  explicit TForm(TComponent* owner);
  ~TForm() override;

  const std::wstring& Caption() const { return caption_; }
  void SetCaption(const std::wstring& caption);

  // The client area keeps its size when the border changes.
  TFormBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle style);
  TBorderIcons BorderIcons() const { return borderIcons_; }
  void SetBorderIcons(TBorderIcons icons);
  TFormStyle FormStyle() const { return formStyle_; }
  void SetFormStyle(TFormStyle style);
  TPosition Position() const { return position_; }
  void SetPosition(TPosition position) { position_ = position; }
  // The smallest outer size a sizeable form can be given by the user.
  void SetMinSize(int width, int height);

  // Showing runs OnShow before the window appears; hiding runs OnHide after.
  void SetVisible(bool visible) override;
  // Runs OnClose and carries out its action; a modal form only takes mrCancel as its result.
  void Close();
  // Destroys the form once the messages already waiting have been handled.
  void Release();

  // Shows the form and runs a message loop until it has a modal result, which it returns.
  TModalResult ShowModal();
  bool Modal() const { return modal_; }
  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult result) { modalResult_ = result; }

  // The buttons that Enter and Esc click; null for none. A destroyed one is forgotten.
  TControl* DefaultButton() const { return defaultButton_; }
  void SetDefaultButton(TControl* button);
  TControl* CancelButton() const { return cancelButton_; }
  void SetCancelButton(TControl* button);
  // The control inside the form that has (or last had) the focus; null for none.
  TWinControl* ActiveControl() const { return activeControl_; }
  // Moves the focus among the form's controls in tab order from the given one.
  void SelectNext(TWinControl* current, bool forward);
  // Handles a dialog key of a keyboard message bound for a window of this form; true
  // when the key did its dialog work (the message is then not dispatched).
  bool DialogKey(const MSG& msg);

  // Gives the window the shape of a region in window coordinates (null: rectangular
  // again). The form takes the region over and keeps it while its frame changes.
  void SetWindowRegion(HRGN region);
  // The bounding box of the window's region; false when it has none.
  bool WindowRegionBox(RECT& box) const;

  TNotifyEvent OnCreate;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TNotifyEvent OnActivate;
  TCloseEvent OnClose;
  TNotifyEvent OnDestroy;

 protected:
  void CreateParams(TCreateParams& params) override;
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
  // Runs OnCreate: a form's constructor calls it when its layout is complete.
  void DoCreate() { OnCreate(this); }
  void ControlFocused(TWinControl* control) override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  DWORD Style() const;
  DWORD ExStyle() const;
  void ApplyStyle();
  void ApplyRegion();
  void Forget(TControl* control);
  TWinControl* FocusTarget() const;
  bool MoveAmongRadioButtons(TWinControl* focus, bool forward);

  std::wstring caption_;
  TFormBorderStyle borderStyle_ = bsSizeable;
  TBorderIcons borderIcons_ = biSystemMenu | biMinimize | biMaximize;
  TFormStyle formStyle_ = fsNormal;
  TPosition position_ = poDesigned;
  int minWidth_ = 0, minHeight_ = 0;
  bool shownOnce_ = false;
  bool modal_ = false;
  TModalResult modalResult_ = mrNone;
  TControl* defaultButton_ = nullptr;
  TControl* cancelButton_ = nullptr;
  TWinControl* activeControl_ = nullptr;
  HRGN region_ = nullptr;
};
