// A popup menu of UTF-16 items. Popup shows it at a screen point and waits until it is
// closed; the chosen item's OnClick runs after that.
#pragma once

#include <vector>

#include "ui/Closure.h"
#include "ui/Component.h"
#include "ui/Menuitem.h"

enum TTrackButton { tbRightButton, tbLeftButton };

class TPopupMenu : public TComponent {
 public:
  explicit TPopupMenu(TComponent* owner);
  ~TPopupMenu() override;

  int Count() const { return static_cast<int>(items_.size()); }
  TMenuItem* Items(int i) const { return items_[i]; }
  // Appends an item (its owner stays as it is).
  void Add(TMenuItem* item);
  // Takes an item out of the menu without destroying it.
  void Remove(TMenuItem* item);
  // Destroys every item of the menu.
  void Clear();

  // The mouse button that chooses items.
  TTrackButton TrackButton() const { return trackButton_; }
  void SetTrackButton(TTrackButton button) { trackButton_ = button; }

  // Shows the menu at a screen point and runs the chosen item's OnClick; false when the
  // menu was closed without a choice.
  bool Popup(int x, int y);

  TNotifyEvent OnPopup;

 private:
  std::vector<TMenuItem*> items_;
  TTrackButton trackButton_ = tbRightButton;
};
