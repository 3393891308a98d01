// A picture on its parent: at its own size in the top-left corner, or stretched to the
// control; auto-sized, the control takes the picture's size. Transparent draws leave
// out the picture's transparent colour (pictures with alpha are always blended).
#pragma once

#include "ui/Bitmap.h"
#include "ui/Control.h"

class TImage : public TControl {
 public:
  explicit TImage(TComponent* owner);
  ~TImage() override;

  // The picture; loading or clearing it repaints the control (and sizes it when auto-sized).
  TBitmap* Picture() { return &picture_; }
  const TBitmap* Picture() const { return &picture_; }
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool autoSize);
  bool Stretch() const { return stretch_; }
  void SetStretch(bool stretch);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool transparent);

 protected:
  void Paint(HDC dc) override;

 private:
  void PictureChanged(TObject*);
  void AdjustSize();

  TBitmap picture_;
  bool autoSize_ = false;
  bool stretch_ = false;
  bool transparent_ = false;
};
