// A font description (name, height, style, colour, character set) with the GDI font
// made from it on demand. Every change calls OnChange, which is how a control learns
// that its font was set.
#pragma once

#include <windows.h>

#include <string>

#include "ui/Closure.h"
#include "ui/Types.h"

class TFont {
 public:
  TFont() = default;
  ~TFont();
  TFont(const TFont&) = delete;
  TFont& operator=(const TFont&) = delete;

  const std::wstring& Name() const { return name_; }
  void SetName(const std::wstring& name);
  // Negative: the character height in pixels; positive: the cell height.
  int Height() const { return height_; }
  void SetHeight(int height);
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles style);
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  BYTE Charset() const { return charset_; }
  void SetCharset(BYTE charset);

  // Takes every value of another font; one change notification.
  void Assign(const TFont& other);
  bool SameAs(const TFont& other) const;

  // The GDI font; owned by this object and valid until the next change.
  HFONT Handle() const;

  TNotifyEvent OnChange;

 private:
  void Changed();

  std::wstring name_ = L"MS Sans Serif";
  int height_ = -11;
  TFontStyles style_ = 0;
  TColor color_ = clWindowText;
  BYTE charset_ = DEFAULT_CHARSET;
  mutable HFONT handle_ = nullptr;
};
