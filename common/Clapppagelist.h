// The owning list of a program's pages; switches the active page (the old one hidden,
// the new one updated and shown).
#pragma once

#include "common/Clapppage.h"
#include "common/Clorvuobjectlist.h"

class clAppPageList : public clOrvuObjectList {
 public:
  // Appends the page, owns it and builds it; a built page starts hidden. False for a
  // null page or when the page cannot be built (it stays in the list, owned).
  bool AddPage(clAppPage* page);
  clAppPage* ActivePage() const { return activePage_; }

  // Creates the program's pages with AddPage.
  virtual bool CreatePages() { return true; }
  // The program's start-up; here only CreatePages.
  virtual bool Initialize() { return CreatePages(); }
  virtual void UpdateActivePage();
  virtual bool SetActivePage(clAppPage* page);
  // Keeps its slot; nothing overrides or calls it.
  virtual void ReservedHook() {}

 private:
  clAppPage* activePage_ = nullptr;  // owned as a list item, never through this field
};
