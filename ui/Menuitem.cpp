/*
 * Takes an item out of its menu when it is destroyed.
 */
#include "ui/Menuitem.h"

#include "ui/Popupmenu.h"

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) {}

TMenuItem::~TMenuItem() {
  if (menu_) menu_->Remove(this);
}
