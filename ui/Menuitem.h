// One item of a popup menu: a UTF-16 caption ("-" makes a separator line), enabled,
// visible and checked states, and the click event.
#pragma once

#include <string>

#include "ui/Closure.h"
#include "ui/Component.h"

class TPopupMenu;

class TMenuItem : public TComponent {
 public:
  explicit TMenuItem(TComponent* owner);
  ~TMenuItem() override;

  const std::wstring& Caption() const { return caption_; }
  void SetCaption(const std::wstring& caption) { caption_ = caption; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  bool Visible() const { return visible_; }
  void SetVisible(bool visible) { visible_ = visible; }
  bool Checked() const { return checked_; }
  void SetChecked(bool checked) { checked_ = checked; }
  TPopupMenu* Menu() const { return menu_; }

  // Runs OnClick.
  void Click() { OnClick(this); }

  TNotifyEvent OnClick;

 private:
  friend class TPopupMenu;
  std::wstring caption_;
  bool enabled_ = true;
  bool visible_ = true;
  bool checked_ = false;
  TPopupMenu* menu_ = nullptr;
};
