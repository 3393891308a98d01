/*
 * Builds pages into the owning list and switches which single page is active.
 */
#include "common/Clapppagelist.h"

bool clAppPageList::AddPage(clAppPage* page) {
  if (!page) return false;
  Append(page);
  page->SetOwner(this);
  if (!page->Create()) return false;
  page->Hide();
  return true;
}

void clAppPageList::UpdateActivePage() {
  if (activePage_) activePage_->Update();
}

bool clAppPageList::SetActivePage(clAppPage* page) {
  if (!page) return false;
  if (page == activePage_) return true;
  if (activePage_) activePage_->Hide();
  // Set before Update and Show, so code they run already sees the new page as active.
  activePage_ = page;
  page->Update();
  page->Show();
  return true;
}
