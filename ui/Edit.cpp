/*
 * Wraps the system's EDIT window. Before the window exists, text, limit and read-only state wait
 * in the fields and are applied when it is made; afterwards setters update both, and the text is
 * read from the window, where typing changes it.
 */
#include "ui/Edit.h"

TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner) {
  width_ = 121;
  height_ = 21;
  SetTabStop(true);
  SetColor(clWindow);
}

void TCustomEdit::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  params.className = L"EDIT";
  params.systemClass = true;
  params.style = (params.style & ~WS_CLIPCHILDREN) | ES_AUTOHSCROLL | (readOnly_ ? ES_READONLY : 0);
  params.exStyle |= WS_EX_CLIENTEDGE;
}

void TCustomEdit::HandleCreated() {
  SendMessageW(Handle(), EM_LIMITTEXT, maxLength_, 0);
  // Setting the text sends EN_CHANGE before the call returns, so the flag keeps OnChange from
  // running for it.
  settingUp_ = true;
  SetWindowTextW(Handle(), text_.c_str());
  settingUp_ = false;
}

std::wstring TCustomEdit::Text() const {
  if (!HandleAllocated()) return text_;
  HWND window = const_cast<TCustomEdit*>(this)->Handle();
  // One extra place for the terminating null: "abc" needs a buffer of 4, and resize then cuts it
  // to the 3 characters copied.
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(window, &text[0], static_cast<int>(text.size()))));
  return text;
}

void TCustomEdit::SetText(const std::wstring& text) {
  text_ = text;
  if (HandleAllocated()) SetWindowTextW(Handle(), text_.c_str());
}

void TCustomEdit::SetReadOnly(bool readOnly) {
  readOnly_ = readOnly;
  if (HandleAllocated()) SendMessageW(Handle(), EM_SETREADONLY, readOnly, 0);
}

void TCustomEdit::SetMaxLength(int length) {
  maxLength_ = length < 0 ? 0 : length;
  if (HandleAllocated()) SendMessageW(Handle(), EM_LIMITTEXT, maxLength_, 0);
}

bool TCustomEdit::Reflected(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  if (msg == WM_COMMAND && HIWORD(wp) == EN_CHANGE) {
    if (!settingUp_) OnChange(this);
    result = 0;
    return true;
  }
  return TWinControl::Reflected(msg, wp, lp, result);
}
