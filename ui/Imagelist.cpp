/*
 * Keeps one image list handle, owned or borrowed, and runs the views' links when it is replaced.
 * An own list is created lazily by Handle(), which both Add methods go through, while Count() and
 * Clear() never create one. shared_ decides whether Release() destroys the handle or just forgets
 * it.
 */
#include "ui/Imagelist.h"

#include <algorithm>

#include "ui/Wincontrol.h"

TImageList::TImageList(TComponent* owner, int width, int height) : TComponent(owner), width_(width), height_(height) {}

TImageList::~TImageList() {
  links_.clear();
  Release();
}

void TImageList::Release() {
  if (handle_ && !shared_) ImageList_Destroy(handle_);
  handle_ = nullptr;
  shared_ = false;
}

HIMAGELIST TImageList::Handle() {
  if (!handle_) {
    InitCommonControlsOnce();
    handle_ = ImageList_Create(width_, height_, ILC_COLOR32 | ILC_MASK, 4, 4);
    shared_ = false;
    // handle_ is already set here, so a link that calls Handle() gets this list and does not start
    // a second creation.
    if (handle_) Changed();
  }
  return handle_;
}

void TImageList::SetHandle(HIMAGELIST list, bool shared) {
  if (list == handle_ && shared == shared_) return;
  Release();
  handle_ = list;
  shared_ = list && shared;
  // The size outlives the list: after wrapping a 32 x 32 list and calling Clear(), the next own
  // list is also made 32 x 32.
  if (list) ImageList_GetIconSize(list, &width_, &height_);
  Changed();
}

int TImageList::Count() { return handle_ ? ImageList_GetImageCount(handle_) : 0; }

int TImageList::AddIcon(HICON icon) {
  if (!icon) return -1;
  HIMAGELIST list = Handle();
  return list ? ImageList_ReplaceIcon(list, -1, icon) : -1;
}

int TImageList::AddBitmap(HBITMAP image, HBITMAP mask) {
  if (!image) return -1;
  HIMAGELIST list = Handle();
  return list ? ImageList_Add(list, image, mask) : -1;
}

void TImageList::Clear() {
  if (shared_) {
    SetHandle(nullptr, false);
  } else if (handle_) {
    // Index -1 removes every picture; the handle stays the same, so no link runs.
    ImageList_Remove(handle_, -1);
  }
}

void TImageList::AddChangeLink(TNotifyEvent link) {
  if (std::find(links_.begin(), links_.end(), link) == links_.end()) links_.push_back(link);
}

void TImageList::RemoveChangeLink(TNotifyEvent link) {
  links_.erase(std::remove(links_.begin(), links_.end(), link), links_.end());
}

void TImageList::Changed() {
  // The loop walks a copy because a link may add or remove links, which would invalidate iterators
  // into links_.
  const std::vector<TNotifyEvent> links = links_;
  for (const TNotifyEvent& link : links) link(this);
}

void SetImageListSlot(TComponent* view, TImageList*& slot, TImageList* images, TNotifyEvent link) {
  if (slot == images) return;
  // The old list must drop the link before the slot is overwritten, or it would go on calling this
  // view.
  if (slot) slot->RemoveChangeLink(link);
  slot = images;
  if (!images) return;
  images->AddChangeLink(link);
  view->FreeNotification(images);
}
