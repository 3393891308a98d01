// A timer of the GUI thread: OnTimer runs every Interval milliseconds while the timer
// is enabled, from the message loop (also from a modal one). Changing the interval,
// the handler or the enabled state starts the period anew.
#pragma once

#include <memory>

#include "ui/Closure.h"
#include "ui/Component.h"
#include "ui/Messagewindow.h"

class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* owner);
  ~TTimer() override;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  unsigned Interval() const { return interval_; }
  void SetInterval(unsigned interval);
  TNotifyEvent OnTimer() const { return onTimer_; }
  void SetOnTimer(TNotifyEvent handler);

 private:
  void Restart();
  void WndMethod(TMessage& message);

  bool enabled_ = true;
  unsigned interval_ = 1000;
  TNotifyEvent onTimer_;
  std::unique_ptr<TMessageWindow> window_;
};
