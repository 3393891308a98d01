/*
 * Keeps the caption and check mark in the object, so both can be set before a window exists.
 * HandleCreated writes them into each new window; later changes go to object and window together.
 */
#include "ui/Buttoncontrol.h"

TButtonControl::TButtonControl(TComponent* owner, DWORD buttonStyle)
    : TWinControl(owner), buttonStyle_(buttonStyle) {
  SetParentColor(true);
}

void TButtonControl::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  params.className = L"BUTTON";
  params.systemClass = true;
  params.style = (params.style & ~WS_CLIPCHILDREN) | buttonStyle_;
}

void TButtonControl::HandleCreated() {
  SetWindowTextW(Handle(), caption_.c_str());
  PutChecked(checked_);
}

void TButtonControl::SetCaption(const std::wstring& caption) {
  caption_ = caption;
  if (HandleAllocated()) SetWindowTextW(Handle(), caption_.c_str());
}

void TButtonControl::PutChecked(bool checked) {
  checked_ = checked;
  if (HandleAllocated()) SendMessageW(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

// Refreshes checked_ from the window; any state other than BST_CHECKED counts as unchecked.
bool TButtonControl::WindowChecked() {
  checked_ = SendMessageW(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED;
  return checked_;
}
