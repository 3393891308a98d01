/*
 * Wraps the system's STATIC control. Caption, alignment and border are kept in fields, so they can
 * be set before the window exists; CreateParams and HandleCreated apply them on creation, and the
 * setters change a live window directly.
 */
#include "ui/Statictext.h"

TStaticText::TStaticText(TComponent* owner) : TWinControl(owner) {
  width_ = 65;
  height_ = 17;
  SetParentColor(true);
}

DWORD TStaticText::TextStyle() const {
  // SS_NOPREFIX shows an "&" as it is instead of underlining the next letter.
  DWORD style = SS_NOPREFIX;
  style |= alignment_ == taCenter ? SS_CENTER : alignment_ == taRightJustify ? SS_RIGHT : SS_LEFT;
  return style;
}

void TStaticText::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  params.className = L"STATIC";
  params.systemClass = true;
  params.style = (params.style & ~WS_CLIPCHILDREN) | TextStyle() | (borderStyle_ == sbsSingle ? WS_BORDER : 0);
  if (borderStyle_ == sbsSunken) params.exStyle |= WS_EX_STATICEDGE;
}

void TStaticText::HandleCreated() { SetWindowTextW(Handle(), caption_.c_str()); }

void TStaticText::SetCaption(const std::wstring& caption) {
  caption_ = caption;
  if (HandleAllocated()) SetWindowTextW(Handle(), caption_.c_str());
}

// The alignment and the border are styles the control reads as it paints.
void TStaticText::SetAlignment(TAlignment alignment) {
  if (alignment_ == alignment) return;
  alignment_ = alignment;
  if (!HandleAllocated()) return;
  // The alignments are values of one field, not separate bits: SS_CENTER (1) left under SS_RIGHT
  // (2) would make 3, which is SS_ICON. The old value is therefore cleared first.
  const LONG style = GetWindowLongW(Handle(), GWL_STYLE) & ~SS_TYPEMASK;
  SetWindowLongW(Handle(), GWL_STYLE, style | static_cast<LONG>(TextStyle()));
  Invalidate();
}

void TStaticText::SetBorderStyle(TStaticBorderStyle style) {
  if (borderStyle_ == style) return;
  borderStyle_ = style;
  if (!HandleAllocated()) return;
  LONG windowStyle = GetWindowLongW(Handle(), GWL_STYLE) & ~WS_BORDER;
  SetWindowLongW(Handle(), GWL_STYLE, windowStyle | (style == sbsSingle ? WS_BORDER : 0));
  LONG exStyle = GetWindowLongW(Handle(), GWL_EXSTYLE) & ~WS_EX_STATICEDGE;
  SetWindowLongW(Handle(), GWL_EXSTYLE, exStyle | (style == sbsSunken ? WS_EX_STATICEDGE : 0));
  // Windows keeps using the old frame until SWP_FRAMECHANGED makes it work out the client area
  // again.
  SetWindowPos(Handle(), nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  Invalidate();
}
