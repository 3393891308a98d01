// Scoped GDI selections and handles for paint code: each object undoes at the end of
// its scope what its constructor did, so a paint function returns from anywhere with
// the device context as it found it and no GDI object left behind.
//
// Declare them in the order of use: the owned handle first, then the selection of it.
// They end in reverse order, so an object is deselected before it is deleted, and a
// device context gets its old objects back before it is deleted or released. Nothing is
// copied; a null handle is accepted and does nothing at the end.
#pragma once

#include <windows.h>

// A GDI object (pen, brush, bitmap, font, region) owned for the scope and deleted at
// its end. Stock objects need no owner.
template <class H>
class TGdiHandle {
 public:
  explicit TGdiHandle(H handle) : handle_(handle) {}
  ~TGdiHandle() {
    if (handle_) DeleteObject(handle_);
  }
  TGdiHandle(const TGdiHandle&) = delete;
  TGdiHandle& operator=(const TGdiHandle&) = delete;

  H Get() const { return handle_; }
  operator H() const { return handle_; }

 private:
  H handle_;
};

// An object selected into a device context for the scope; the object it replaced is
// selected again at the end.
class TGdiSelection {
 public:
  TGdiSelection(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {}
  ~TGdiSelection() {
    if (old_) SelectObject(dc_, old_);
  }
  TGdiSelection(const TGdiSelection&) = delete;
  TGdiSelection& operator=(const TGdiSelection&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// A memory device context compatible with dc (null: with the screen), deleted at the end.
class TMemoryDC {
 public:
  explicit TMemoryDC(HDC dc) : dc_(CreateCompatibleDC(dc)) {}
  ~TMemoryDC() {
    if (dc_) DeleteDC(dc_);
  }
  TMemoryDC(const TMemoryDC&) = delete;
  TMemoryDC& operator=(const TMemoryDC&) = delete;

  operator HDC() const { return dc_; }

 private:
  HDC dc_;
};

// The screen's device context (GetDC of no window), released at the end.
class TScreenDC {
 public:
  TScreenDC() : dc_(GetDC(nullptr)) {}
  ~TScreenDC() {
    if (dc_) ReleaseDC(nullptr, dc_);
  }
  TScreenDC(const TScreenDC&) = delete;
  TScreenDC& operator=(const TScreenDC&) = delete;

  operator HDC() const { return dc_; }

 private:
  HDC dc_;
};
