/*
 * Range, position and colour live in fields, so they can be set before a window exists.
 * HandleCreated sends them to a new window; the setters also send them to an existing one.
 */
#include "ui/Progressbar.h"

#include <commctrl.h>

#include <algorithm>

TProgressBar::TProgressBar(TComponent* owner) : TWinControl(owner) {
  width_ = 150;
  height_ = 16;
}

void TProgressBar::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  params.className = PROGRESS_CLASSW;
  params.systemClass = true;
  params.style = (params.style & ~WS_CLIPCHILDREN) | PBS_SMOOTH;
}

void TProgressBar::HandleCreated() {
  // The range goes first because the control clamps a position to its current range: 300 of 0..500
  // would otherwise stop at the initial 100.
  SendMessageW(Handle(), PBM_SETRANGE32, static_cast<WPARAM>(min_), max_);
  SendMessageW(Handle(), PBM_SETPOS, static_cast<WPARAM>(position_), 0);
  if (barColor_ != clDefault) SendMessageW(Handle(), PBM_SETBARCOLOR, 0, ColorToRGB(barColor_));
}

void TProgressBar::SetRange(int min, int max) {
  min_ = min;
  // A max below min collapses the range: SetRange(10, 5) gives 10..10 and position 10.
  max_ = std::max(min, max);
  position_ = std::max(min_, std::min(position_, max_));
  if (HandleAllocated()) SendMessageW(Handle(), PBM_SETRANGE32, static_cast<WPARAM>(min_), max_);
}

void TProgressBar::SetPosition(int position) {
  position_ = std::max(min_, std::min(position, max_));
  if (HandleAllocated()) SendMessageW(Handle(), PBM_SETPOS, static_cast<WPARAM>(position_), 0);
}

void TProgressBar::SetBarColor(TColor color) {
  barColor_ = color;
  if (HandleAllocated()) {
    SendMessageW(Handle(), PBM_SETBARCOLOR, 0, color == clDefault ? CLR_DEFAULT : ColorToRGB(color));
  }
}
