// The scoped GDI objects give back what they took: the device context gets its old
// objects again, owned handles and memory device contexts are deleted, in the order of
// their scopes.
#include "ui/Gdiscope.h"

#include <gtest/gtest.h>

TEST(GdiScope, SelectionsAreUndoneAndOwnedHandlesDeleted) {
  TMemoryDC dc(nullptr);
  ASSERT_NE(static_cast<HDC>(dc), nullptr);
  const HGDIOBJ oldBrush = GetCurrentObject(dc, OBJ_BRUSH);
  const HGDIOBJ oldBitmap = GetCurrentObject(dc, OBJ_BITMAP);
  HBRUSH brushSeen = nullptr;
  HBITMAP bitmapSeen = nullptr;
  {
    TGdiHandle<HBRUSH> brush(CreateSolidBrush(RGB(10, 20, 30)));
    TGdiHandle<HBITMAP> bitmap(CreateBitmap(4, 4, 1, 32, nullptr));
    ASSERT_NE(brush.Get(), nullptr);
    ASSERT_NE(bitmap.Get(), nullptr);
    brushSeen = brush;
    bitmapSeen = bitmap;
    TGdiSelection selectedBrush(dc, brush);
    TGdiSelection selectedBitmap(dc, bitmap);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), brushSeen);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), bitmapSeen);
  }
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), oldBrush);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), oldBitmap);
  EXPECT_EQ(GetObjectType(brushSeen), 0u);
  EXPECT_EQ(GetObjectType(bitmapSeen), 0u);
}

TEST(GdiScope, DeviceContextsEndWithTheirScope) {
  HDC memorySeen = nullptr;
  {
    TMemoryDC memory(nullptr);
    memorySeen = memory;
    EXPECT_EQ(GetObjectType(memorySeen), static_cast<DWORD>(OBJ_MEMDC));
    TScreenDC screen;
    EXPECT_EQ(GetObjectType(screen), static_cast<DWORD>(OBJ_DC));
  }
  EXPECT_EQ(GetObjectType(memorySeen), 0u);
  // A null handle is owned and selected without harm.
  TGdiHandle<HPEN> none(nullptr);
  EXPECT_FALSE(none);
}
