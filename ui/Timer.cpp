#include "ui/Timer.h"

TTimer::TTimer(TComponent* owner) : TComponent(owner) {}

TTimer::~TTimer() {
  if (window_) KillTimer(window_->Handle(), 1);
}

void TTimer::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  Restart();
}

void TTimer::SetInterval(unsigned interval) {
  if (interval_ == interval) return;
  interval_ = interval;
  Restart();
}

void TTimer::SetOnTimer(TNotifyEvent handler) {
  onTimer_ = handler;
  Restart();
}

// The system timer runs only while the timer is enabled, has a period and a handler.
void TTimer::Restart() {
  if (window_) KillTimer(window_->Handle(), 1);
  if (!enabled_ || interval_ == 0 || !onTimer_.Assigned()) return;
  if (!window_) window_ = std::make_unique<TMessageWindow>(TWndMethod(this, &TTimer::WndMethod));
  SetTimer(window_->Handle(), 1, interval_, nullptr);
}

void TTimer::WndMethod(TMessage& message) {
  if (message.Msg == WM_TIMER) {
    // The handler may destroy the timer: nothing of it is used afterwards.
    const TNotifyEvent handler = onTimer_;
    handler(this);
    return;
  }
  window_->Default(message);
}
