// A picture held as a device-independent bitmap: loaded from a numbered BITMAP resource
// or from a .bmp or .jpg/.jpeg file. 32-bit bitmaps whose fourth byte carries an alpha
// channel are drawn blended over what lies beneath; other bitmaps are drawn opaque, or
// with their bottom-left pixel's colour left out when drawn transparent.
#pragma once

#include <windows.h>

#include <string>

#include "ui/Closure.h"

class TBitmap {
 public:
  TBitmap() = default;
  ~TBitmap();
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  // False, with the picture unchanged, when the module has no such BITMAP resource.
  bool LoadFromResourceID(HINSTANCE instance, int id);
  // The format follows the file name's extension (.bmp, .jpg, .jpeg). False, with the
  // picture unchanged, for any other extension, a missing file or unreadable data.
  bool LoadFromFile(const std::wstring& path);
  // A picture of 8-bit blue, green, red rows (top row first, rows padded to 4 bytes).
  bool LoadFromBgrRows(int width, int height, const unsigned char* rows);
  void Clear();

  bool Empty() const { return handle_ == nullptr; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  HBITMAP Handle() const { return handle_; }
  bool HasAlpha() const { return alpha_; }
  // The colour left out when drawn transparent: the bottom-left pixel.
  COLORREF TransparentColor() const;

  // Draws the picture into the rectangle, scaled to it.
  void Draw(HDC dc, const RECT& dest, bool transparent) const;

  TNotifyEvent OnChange;

 private:
  void Take(HBITMAP bitmap);

  HBITMAP handle_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  bool alpha_ = false;
};
