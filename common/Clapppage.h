// One page of a program's main window: a function page, the Setup page, a wizard step.
#pragma once

#include "common/Clorvuobject.h"

class clAppPage : public clOrvuObject {
 public:
  // Builds the page's controls; false makes clAppPageList::AddPage fail.
  virtual bool Create() { return true; }
  // Refreshes the page's texts and layout before it is shown.
  virtual void Update() {}
  // Makes the page's controls visible and hooks its event handlers.
  virtual void Show() {}
  // Hides the page's controls and unhooks its handlers.
  virtual void Hide() {}
};
