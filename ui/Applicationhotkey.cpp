/*
 * Keeps one system-wide key combination registered while the object is active. The setters go
 * through Register and Unregister, which alone touch the system registration and keep registered_
 * in step with it. Presses arrive as WM_HOTKEY at a message window that is made at the first
 * registration and kept until destruction.
 */
#include "ui/Applicationhotkey.h"

namespace {

// Hot-key ids of an application lie between 0 and 0xBFFF; each object has its own.
int NextHotKeyId() {
  static int next = 0;
  // Counts from 1 to 0xBFFF and then starts again at 1, because 0xBFFF % 0xBFFF is 0.
  next = next % 0xBFFF + 1;
  return next;
}

}  // namespace

TApplicationHotKey::TApplicationHotKey(TComponent* owner) : TComponent(owner), id_(NextHotKeyId()) {}

TApplicationHotKey::~TApplicationHotKey() { Unregister(); }

void TApplicationHotKey::SetHotKey(TShortCut hotKey) {
  if (hotKey_ == hotKey) return;
  // Register does nothing while registered_ is set, so the old key must be given back first.
  Unregister();
  hotKey_ = hotKey;
  if (active_) Register();
}

void TApplicationHotKey::SetActive(bool active) {
  if (active_ == active) return;
  active_ = active;
  if (active_) {
    Register();
  } else {
    Unregister();
  }
}

void TApplicationHotKey::Register() {
  if (registered_ || hotKey_ == 0) return;
  if (!window_) window_ = std::make_unique<TMessageWindow>(TWndMethod(this, &TApplicationHotKey::WndMethod));
  registered_ = RegisterHotKey(window_->Handle(), id_, ShortCutModifiers(hotKey_), hotKey_ & 0xFF) != FALSE;
  if (!registered_) OnHotKeyRegisterFailed(this);
}

void TApplicationHotKey::Unregister() {
  if (!registered_) return;
  UnregisterHotKey(window_->Handle(), id_);
  registered_ = false;
}

void TApplicationHotKey::WndMethod(TMessage& message) {
  if (message.Msg == WM_HOTKEY && static_cast<int>(message.WParam) == id_) {
    // The handler may destroy this object: nothing of it is used afterwards.
    const TNotifyEvent handler = OnHotKey;
    handler(this);
    message.Result = 0;
    return;
  }
  window_->Default(message);
}
