// The program's own hot key, valid in every program of the desktop: while active, its
// key combination is registered with Windows (RegisterHotKey) on a hidden window of its
// own, and a press runs OnHotKey. Changing the key of an active hot key registers the
// new one. A key that cannot be registered (another program holds it) leaves the hot
// key active but unregistered and runs OnHotKeyRegisterFailed; a key of 0 registers
// nothing. Deactivating it, or destroying it, gives the key back.
#pragma once

#include <memory>

#include "ui/Closure.h"
#include "ui/Component.h"
#include "ui/Keyutil.h"
#include "ui/Messagewindow.h"

class TApplicationHotKey : public TComponent {
 public:
  explicit TApplicationHotKey(TComponent* owner);
  ~TApplicationHotKey() override;

  TShortCut HotKey() const { return hotKey_; }
  void SetHotKey(TShortCut hotKey);
  bool Active() const { return active_; }
  void SetActive(bool active);
  // Windows accepted the key: it is held by this program now.
  bool Registered() const { return registered_; }

  TNotifyEvent OnHotKey;
  TNotifyEvent OnHotKeyRegisterFailed;

 private:
  void Register();
  void Unregister();
  void WndMethod(TMessage& message);

  TShortCut hotKey_ = 0;
  bool active_ = false;
  bool registered_ = false;
  int id_;
  std::unique_ptr<TMessageWindow> window_;
};
