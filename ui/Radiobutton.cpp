#include "ui/Radiobutton.h"

TRadioButton::TRadioButton(TComponent* owner) : TWinControl(owner) {
  width_ = 113;
  height_ = 17;
  SetParentColor(true);
}

void TRadioButton::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  params.className = L"BUTTON";
  params.systemClass = true;
  params.style = (params.style & ~WS_CLIPCHILDREN) | BS_RADIOBUTTON;
}

void TRadioButton::HandleCreated() {
  SetWindowTextW(Handle(), caption_.c_str());
  SendMessageW(Handle(), BM_SETCHECK, checked_ ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TRadioButton::SetCaption(const std::wstring& caption) {
  caption_ = caption;
  if (HandleAllocated()) SetWindowTextW(Handle(), caption_.c_str());
}

void TRadioButton::SetChecked(bool checked) {
  checked_ = checked;
  SetTabStop(checked);
  if (HandleAllocated()) SendMessageW(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  if (checked) TurnSiblingsOff();
}

void TRadioButton::TurnSiblingsOff() {
  TWinControl* parent = Parent();
  if (!parent) return;
  for (int i = 0; i < parent->ControlCount(); ++i) {
    auto* sibling = dynamic_cast<TRadioButton*>(parent->Controls(i));
    if (sibling && sibling != this && sibling->checked_) sibling->SetChecked(false);
  }
}

bool TRadioButton::Reflected(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  if (msg == WM_COMMAND && HIWORD(wp) == BN_CLICKED) {
    // A click on the checked button changes nothing.
    if (!checked_) {
      SetChecked(true);
      DoClick();
    }
    result = 0;
    return true;
  }
  return TWinControl::Reflected(msg, wp, lp, result);
}
