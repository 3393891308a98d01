/*
 * Keeps a whole number as the text of an edit control. Value parses that text and SetValue writes
 * it back clamped; no separate number is stored. Arrow clicks, arriving as WM_NOTIFY from the
 * child up-down control, and the Up and Down keys both go through this pair.
 */
#include "ui/Spinedit.h"

#include <commctrl.h>

#include <algorithm>
#include <cwchar>

TSpinEdit::TSpinEdit(TComponent* owner) : TCustomEdit(owner) {
  width_ = 121;
  height_ = 22;
  SetText(L"0");
}

void TSpinEdit::CreateParams(TCreateParams& params) {
  TCustomEdit::CreateParams(params);
  params.style |= ES_NUMBER | WS_CLIPCHILDREN;
}

// The arrows are an up-down control inside the edit at its right edge; the text keeps
// clear of them.
void TSpinEdit::HandleCreated() {
  TCustomEdit::HandleCreated();
  InitCommonControlsOnce();
  arrows_ = CreateWindowExW(0, UPDOWN_CLASSW, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, Handle(), nullptr,
                            GetModuleHandleW(nullptr), nullptr);
  // The arrows stay at a middle position: each step is taken from the notification.
  SendMessageW(arrows_, UDM_SETRANGE32, 0, 2);
  // Position 1 of 0..2 leaves room both ways, so neither arrow runs into an end.
  SendMessageW(arrows_, UDM_SETPOS32, 0, 1);
  PlaceArrows();
}

void TSpinEdit::PlaceArrows() {
  // A WM_SIZE may come before HandleCreated has made the arrows.
  if (!arrows_) return;
  RECT client;
  GetClientRect(Handle(), &client);
  const int width = GetSystemMetrics(SM_CXVSCROLL);
  SetWindowPos(arrows_, nullptr, client.right - width, 0, width, client.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
  SendMessageW(Handle(), EM_SETMARGINS, EC_RIGHTMARGIN, MAKELPARAM(0, width + 1));
}

int TSpinEdit::Clamp(int value) const {
  // A maximum not above the minimum means no limits: after SetRange(0, 0) every value passes.
  if (maxValue_ <= minValue_) return value;
  return std::max(minValue_, std::min(value, maxValue_));
}

// The text stays as it is; Value applies the new limits when it is next read.
void TSpinEdit::SetRange(int minValue, int maxValue) {
  minValue_ = minValue;
  maxValue_ = maxValue;
}

int TSpinEdit::Value() const {
  const std::wstring text = Text();
  wchar_t* end = nullptr;
  const long value = wcstol(text.c_str(), &end, 10);
  // An empty text needs its own test, since wcstol stops at its end as it does after a good
  // number. "12a" leaves end at the "a" and gives the minimum.
  if (text.empty() || (end && *end)) return Clamp(minValue_);
  return Clamp(static_cast<int>(value));
}

void TSpinEdit::SetValue(int value) { SetText(std::to_wstring(Clamp(value))); }

LRESULT TSpinEdit::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_NOTIFY: {
      const auto* change = reinterpret_cast<const NMUPDOWN*>(lp);
      if (arrows_ && change->hdr.hwndFrom == arrows_ && change->hdr.code == UDN_DELTAPOS) {
        SetValue(Value() + (change->iDelta > 0 ? increment_ : -increment_));
        return 1;  // the arrows keep their middle position
      }
      break;
    }
    case WM_KEYDOWN:
      if (wp == VK_UP || wp == VK_DOWN) {
        SetValue(Value() + (wp == VK_UP ? increment_ : -increment_));
        return 0;
      }
      break;
    case WM_SIZE: {
      const LRESULT result = TCustomEdit::WndProc(msg, wp, lp);
      PlaceArrows();
      return result;
    }
    default:
      break;
  }
  return TCustomEdit::WndProc(msg, wp, lp);
}
