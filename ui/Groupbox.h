// A frame with a UTF-16 caption in its top-left edge that holds other controls,
// windowless or windowed, placed relative to its top-left corner. It paints itself in
// its parent's colour (an etched frame, the caption on a gap of the frame, grey while
// disabled) and is no tab stop itself.
#pragma once

#include <string>

#include "ui/Wincontrol.h"

class TGroupBox : public TWinControl {
 public:
  explicit TGroupBox(TComponent* owner);
  ~TGroupBox() override;

  const std::wstring& Caption() const { return caption_; }
  void SetCaption(const std::wstring& caption);

 protected:
  void PaintBackground(HDC dc, const RECT& clip) override;
  // The height of a line of the caption's font.
  int CaptionHeight() const;

 private:
  std::wstring caption_;
};
