// An image that shows one numbered BITMAP resource of the program, at the bitmap's size.
#pragma once

#include "ui/Image.h"

class TclResImage : public TImage {
 public:
  // No bitmap yet (id -1); auto-sized.
  explicit TclResImage(TComponent* owner);

  // Shows the bitmap with that id. Setting the id that is shown does nothing, and -1
  // keeps the bitmap that is shown. An id that names no bitmap of the program leaves
  // the picture as it was.
  void SetResId(int id);
  int GetResId() const { return resId_; }

 private:
  int resId_ = -1;
};
