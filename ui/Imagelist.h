// A list of small pictures for tree and list views: a system image list of its own, or
// one it wraps without owning it (the shell's list of file icons), which it then never
// empties or destroys. Icons are added as copies: the caller keeps and frees its own.
// Views that use the list are told when it changes its handle.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <vector>

#include "ui/Closure.h"
#include "ui/Component.h"

class TImageList : public TComponent {
 public:
  explicit TImageList(TComponent* owner, int width = 16, int height = 16);
  ~TImageList() override;

  // The list; an own one is made on first use.
  HIMAGELIST Handle();
  // Takes a list: shared, it is wrapped and never freed; otherwise it becomes this
  // object's own. Null goes back to an own, empty list made on next use.
  void SetHandle(HIMAGELIST list, bool shared);
  bool ShareImages() const { return shared_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  int Count();
  // Appends a copy of the icon; gives its index, or -1 when it cannot be added.
  int AddIcon(HICON icon);
  // Appends a copy of a picture of the list's size (a 32-bit one may carry its own
  // alpha), with an optional mask; gives its index, or -1.
  int AddBitmap(HBITMAP image, HBITMAP mask);
  // Empties an own list; a wrapped list is let go instead (its pictures are not ours).
  void Clear();

  // A view's closure, run when the handle changes.
  void AddChangeLink(TNotifyEvent link);
  void RemoveChangeLink(TNotifyEvent link);

 private:
  void Release();
  void Changed();

  HIMAGELIST handle_ = nullptr;
  bool shared_ = false;
  int width_, height_;
  std::vector<TNotifyEvent> links_;
};

// Puts an image list into a view's slot: the view hears (link) when the list changes
// its handle and (Notification) when it is destroyed.
void SetImageListSlot(TComponent* view, TImageList*& slot, TImageList* images, TNotifyEvent link);
