/*
 * Loads a numbered bitmap resource into the image, only when the id changes.
 */
#include "common/Tclresimage.h"

TclResImage::TclResImage(TComponent* owner) : TImage(owner) { SetAutoSize(true); }

void TclResImage::SetResId(int id) {
  if (id == resId_) return;
  resId_ = id;
  if (id != -1) Picture()->LoadFromResourceID(GetModuleHandleW(nullptr), id);
}
