/*
 * Loads pictures into a GDI bitmap and draws them on a device context. Each loader builds a
 * complete DIB section before handing it to Take, which replaces the old one, so a failed load
 * leaves the current picture alone. Take decides once whether the pixels carry alpha, and Draw
 * chooses its way of copying by that. JPEG data is decoded to rows and goes through
 * LoadFromBgrRows. The object owns handle_ and deletes it on replacement, in Clear and on
 * destruction.
 */
#include "ui/Bitmap.h"

#include <cwctype>
#include <vector>

#include "ui/Gdiscope.h"
#include "ui/Jpegfun.h"

TBitmap::~TBitmap() {
  if (handle_) DeleteObject(handle_);
}

void TBitmap::Clear() {
  if (!handle_) return;
  DeleteObject(handle_);
  handle_ = nullptr;
  width_ = height_ = 0;
  alpha_ = false;
  OnChange(nullptr);
}

// Takes over a loaded DIB section. A 32-bit bitmap whose fourth bytes are neither all 0
// nor all 255 carries alpha; its colours are premultiplied for AlphaBlend.
void TBitmap::Take(HBITMAP bitmap) {
  DIBSECTION dib = {};
  GetObjectW(bitmap, sizeof(dib), &dib);
  bool alpha = false;
  if (dib.dsBm.bmBitsPixel == 32 && dib.dsBm.bmBits) {
    auto* px = static_cast<unsigned char*>(dib.dsBm.bmBits);
    const size_t n = static_cast<size_t>(dib.dsBm.bmWidthBytes) * dib.dsBm.bmHeight;
    bool anyZero = false, anyOpaque = false, anyPartial = false;
    for (size_t i = 3; i < n; i += 4) {
      if (px[i] == 0) anyZero = true;
      else if (px[i] == 255) anyOpaque = true;
      else anyPartial = true;
    }
    // A mix of only 0 and 255 is a cut-out mask and counts as alpha too.
    alpha = anyPartial || (anyZero && anyOpaque);
    if (alpha) {
      for (size_t i = 0; i < n; i += 4) {
        const unsigned a = px[i + 3];
        // AlphaBlend expects colours already multiplied by their alpha: 200 at alpha 128 becomes
        // 200 * 128 / 255 = 100.
        for (int c = 0; c < 3; ++c) px[i + c] = static_cast<unsigned char>(px[i + c] * a / 255);
      }
    }
  }
  if (handle_) DeleteObject(handle_);
  handle_ = bitmap;
  width_ = dib.dsBm.bmWidth;
  height_ = dib.dsBm.bmHeight < 0 ? -dib.dsBm.bmHeight : dib.dsBm.bmHeight;
  alpha_ = alpha;
  OnChange(nullptr);
}

bool TBitmap::LoadFromResourceID(HINSTANCE instance, int id) {
  HANDLE h = LoadImageW(instance, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
  if (!h) return false;
  Take(static_cast<HBITMAP>(h));
  return true;
}

bool TBitmap::LoadFromBgrRows(int width, int height, const unsigned char* rows) {
  if (width <= 0 || height <= 0 || !rows) return false;
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = -height;  // top row first
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) return false;
  // DIB rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16. The
  // caller's rows must have the same padding, as they are copied in one block.
  const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~static_cast<size_t>(3);
  memcpy(bits, rows, stride * height);
  Take(bitmap);
  return true;
}

bool TBitmap::LoadFromFile(const std::wstring& path) {
  const size_t dot = path.find_last_of(L'.');
  const size_t slash = path.find_last_of(L"\\/");
  // A dot before the last slash belongs to a folder name, so "a.b\c" has no extension and is
  // refused.
  if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) return false;
  std::wstring ext = path.substr(dot + 1);
  for (auto& c : ext) c = static_cast<wchar_t>(std::towlower(c));
  if (ext == L"bmp") {
    HANDLE h = LoadImageW(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    if (!h) return false;
    Take(static_cast<HBITMAP>(h));
    return true;
  }
  if (ext != L"jpg" && ext != L"jpeg") return false;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size = {};
  std::vector<unsigned char> data;
  // Empty files and files of 64 MiB or more are refused before memory is reserved for them.
  bool read = GetFileSizeEx(file, &size) && size.QuadPart > 0 && size.QuadPart < (64 << 20);
  if (read) {
    data.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    read = ReadFile(file, data.data(), static_cast<DWORD>(data.size()), &got, nullptr) && got == data.size();
  }
  CloseHandle(file);
  if (!read) return false;
  int w = 0, h = 0;
  std::vector<unsigned char> rows;
  if (!DecodeJpegToBgr(data.data(), data.size(), w, h, rows)) return false;
  return LoadFromBgrRows(w, h, rows.data());
}

COLORREF TBitmap::TransparentColor() const {
  if (!handle_) return 0;
  TMemoryDC dc(nullptr);
  TGdiSelection bitmap(dc, handle_);
  // GDI counts rows from the top here, however the DIB stores them, so height_ - 1 is the bottom
  // row.
  return GetPixel(dc, 0, height_ - 1);
}

void TBitmap::Draw(HDC dc, const RECT& dest, bool transparent) const {
  if (!handle_) return;
  const int w = dest.right - dest.left, h = dest.bottom - dest.top;
  if (w <= 0 || h <= 0) return;
  TMemoryDC src(dc);
  TGdiSelection bitmap(src, handle_);
  // Alpha takes precedence: the transparent flag has no effect on such a picture.
  if (alpha_) {
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(dc, dest.left, dest.top, w, h, src, 0, 0, width_, height_, blend);
  } else if (transparent) {
    TransparentBlt(dc, dest.left, dest.top, w, h, src, 0, 0, width_, height_, GetPixel(src, 0, height_ - 1));
  } else if (w == width_ && h == height_) {
    BitBlt(dc, dest.left, dest.top, w, h, src, 0, 0, SRCCOPY);
  } else {
    // HALFTONE averages source pixels when scaling, and Windows requires the brush origin to be
    // set after choosing it. Both settings are put back because the device context belongs to the
    // caller.
    int oldMode = SetStretchBltMode(dc, HALFTONE);
    POINT org;
    SetBrushOrgEx(dc, 0, 0, &org);
    StretchBlt(dc, dest.left, dest.top, w, h, src, 0, 0, width_, height_, SRCCOPY);
    SetBrushOrgEx(dc, org.x, org.y, nullptr);
    SetStretchBltMode(dc, oldMode);
  }
}
