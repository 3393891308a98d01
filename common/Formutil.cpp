/*
 * Places windows by the desktop's work area, strips a window of its caption, opens menus and
 * builds ready-made controls. MoveToWorkAreaCorner and CenterInWorkArea both take their rectangle
 * from GetWorkArea, so its full-screen fallback serves them too. The factories pass the parent as
 * owner to the constructor and attach the control to it in a separate step, since ownership alone
 * does not put a control on a window.
 */
#include "common/Formutil.h"

#include <windows.h>

#include "common/Clsystemapi.h"
#include "common/Tclcaptioncheckbox.h"
#include "common/Tclformmove.h"
#include "common/Tclhotimagebutton.h"
#include "common/Tcllabelbutton.h"
#include "ui/Application.h"
#include "ui/Form.h"
#include "ui/Label.h"
#include "ui/Popupmenu.h"
#include "ui/Shape.h"

RECT GetWorkArea() {
  RECT r = {};
  if (!SystemApi.SystemParametersInfoA(SPI_GETWORKAREA, 0, &r, 0)) {
    r = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  }
  return r;
}

void MoveToWorkAreaCorner(TControl* control) {
  if (!control) return;
  const RECT r = GetWorkArea();
  // The right and bottom edges of a RECT are exclusive, so the control ends flush with them: in a
  // work area of 0, 0, 1920, 1040 a 300 x 200 control goes to 1620, 840.
  control->SetBounds(r.right - control->Width(), r.bottom - control->Height(), control->Width(),
                     control->Height());
}

void CenterInWorkArea(TControl* control) {
  if (!control) return;
  const RECT r = GetWorkArea();
  // The left and top offsets count when a taskbar sits on that side: with a work area from 60 to
  // 1920, a control 400 wide goes to 60 + (1860 - 400) / 2 = 790.
  control->SetBounds(r.left + (r.right - r.left - control->Width()) / 2,
                     r.top + (r.bottom - r.top - control->Height()) / 2, control->Width(), control->Height());
}

void RemoveCaption(TWinControl* control) {
  if (!control) return;
  HWND h = control->Handle();
  if (!h) return;
  // Measured while the caption is still there, because the client area changes with the frame.
  // This size then becomes the outer size of the window.
  const int width = control->ClientWidth(), height = control->ClientHeight();
  SetWindowLongA(h, GWL_STYLE, GetWindowLongA(h, GWL_STYLE) & ~static_cast<LONG>(WS_CAPTION));
  control->SetBounds(control->Left(), control->Top(), width, height);
  // Windows keeps the old frame after a style change until SWP_FRAMECHANGED makes it calculate the
  // frame again; the other flags leave position, size, stacking order and activation alone.
  SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

TclFormMove* AddFormMover(TForm* form, int width, int height) {
  if (!form) return nullptr;
  auto* mover = new TclFormMove(form);
  mover->SetBounds(0, 0, width, height);
  mover->SetParent(form);
  return mover;
}

void PopupAtCursor(TPopupMenu* menu) {
  if (!menu) return;
  POINT p = {};
  GetCursorPos(&p);
  TForm* active = Application ? Application->ActiveForm() : nullptr;
  // A popup menu whose owner is not in the foreground may stay open when the user clicks
  // elsewhere. HandleAllocated comes first, so a form without a window is passed over.
  if (active && active->HandleAllocated()) SetForegroundWindow(active->Handle());
  menu->Popup(p.x, p.y);
}

TLabel* CreateTransparentLabel(TWinControl* parent) {
  if (!parent) return nullptr;
  auto* label = new TLabel(parent);
  label->SetTransparent(true);
  label->SetParentFont(true);
  label->SetAutoSize(true);
  label->SetParent(parent);
  return label;
}

TLabel* CreateTransparentTntLabel(TWinControl* parent) {
  TLabel* label = CreateTransparentLabel(parent);
  if (label) label->SetCaption(L" ");
  return label;
}

TShape* CreateFrameShape(TWinControl* control) {
  if (!control) return nullptr;
  auto* frame = new TShape(control);
  frame->SetBounds(0, 0, control->ClientWidth(), control->ClientHeight());
  frame->SetBrushStyle(bsClear);
  frame->SetAnchors(akLeft | akTop | akRight | akBottom);
  frame->SetParent(control);
  return frame;
}

TclCaptionCheckBox* CreateCaptionCheckBox(TWinControl* parent, int checkedId, int checkedDisabledId,
                                          int uncheckedId, int uncheckedDisabledId) {
  if (!parent) return nullptr;
  auto* box = new TclCaptionCheckBox(parent);
  box->SetBitmapIds(checkedId, checkedDisabledId, uncheckedId, uncheckedDisabledId);
  box->SetBoxParent(parent);
  return box;
}

TclLabelButton* CreateLabelButton(TWinControl* parent) {
  if (!parent) return nullptr;
  auto* button = new TclLabelButton(parent);
  button->SetButtonParent(parent);
  button->SetButtonWidth(100);
  button->SetButtonHeight(24);
  button->SetTransparent(false);
  button->BringToFront();
  return button;
}

TclHotImageButton* CreateHotImageButton(TWinControl* parent, int normalId, int disabledId, int hoverId) {
  if (!parent) return nullptr;
  auto* button = new TclHotImageButton(parent);
  button->SetBitmapIds(normalId, disabledId, hoverId);
  button->SetParentControl(parent);
  return button;
}
