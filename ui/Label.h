// A UTF-16 text on its parent: transparent or filled with its colour, aligned left,
// centred or right and at the top, middle or bottom, with line breaks and word wrap.
// Auto-sized, it takes the size of its text; with a maximum width it never grows wider
// and wraps longer lines (a word longer than a line is broken).
#pragma once

#include <string>

#include "ui/Control.h"

class TLabel : public TControl {
 public:
  explicit TLabel(TComponent* owner);

  const std::wstring& Caption() const { return caption_; }
  void SetCaption(const std::wstring& caption);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool autoSize);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool transparent);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool wordWrap);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);
  TTextLayout Layout() const { return layout_; }
  void SetLayout(TTextLayout layout);
  // 0: no limit.
  int MaxWidth() const { return maxWidth_; }
  void SetMaxWidth(int width);

  // The size the text needs, wrapped at the given width (0: only at line breaks).
  SIZE TextExtent(int wrapWidth) const;

 protected:
  void Paint(HDC dc) override;
  void FontChanged() override;

 private:
  void AdjustSize();
  bool Wraps() const { return wordWrap_ || maxWidth_ > 0; }
  UINT TextFlags(bool wrap) const;

  std::wstring caption_;
  bool autoSize_ = true;
  bool transparent_ = false;
  bool wordWrap_ = false;
  TAlignment alignment_ = taLeftJustify;
  TTextLayout layout_ = tlTop;
  int maxWidth_ = 0;
};
