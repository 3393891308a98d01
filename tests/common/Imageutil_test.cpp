// Loading logos from files and fitting them into their box.
#include "common/Imageutil.h"

#include <gtest/gtest.h>

#include <string>

#include "ui/Image.h"

namespace {

// Gives the folder of the running executable. The +1 keeps the trailing separator, so a bare file
// name can be appended directly.
std::wstring Folder() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring p = path;
  return p.substr(0, p.find_last_of(L"\\/") + 1);
}

TEST(Imageutil, SizeWithinIncludesBothEnds) {
  TImage image(nullptr);
  // The limits are passed as widest, narrowest, tallest and lowest: widths 70 to 140 and heights
  // 20 to 40 pass. Each failing case breaks one limit only, as 69x30 does.
  struct Case {
    int w, h;
    bool within;
  } cases[] = {{70, 20, true}, {140, 40, true}, {100, 30, true}, {69, 30, false},
               {141, 30, false}, {100, 19, false}, {100, 41, false}};
  for (const Case& c : cases) {
    image.SetBounds(0, 0, c.w, c.h);
    EXPECT_EQ(IsImageSizeWithin(&image, 140, 70, 40, 20), c.within) << c.w << "x" << c.h;
  }
  EXPECT_FALSE(IsImageSizeWithin(nullptr, 140, 70, 40, 20));
}

TEST(Imageutil, FitImageKeepsProportionsAndFillsTheBoxInOneDirection) {
  // The tighter direction sets the scale: 200x40 in 70x40 becomes 70 wide and 40 * 70 / 200 = 14
  // high, while 50x50 is held to 40x40 by the height. Smaller images grow, 35x20 to 70x40. A zero
  // side in the image or the box changes nothing.
  struct Case {
    int w, h, boxW, boxH, wantW, wantH;
    bool changed;
  } cases[] = {
      {200, 40, 70, 40, 70, 14, true}, {35, 20, 70, 40, 70, 40, true}, {280, 40, 70, 40, 70, 10, true},
      {50, 50, 70, 40, 40, 40, true},  {0, 30, 70, 40, 0, 30, false},  {30, 0, 70, 40, 30, 0, false},
      {0, 0, 70, 40, 0, 0, false},     {50, 50, 0, 40, 50, 50, false},
  };
  for (const Case& c : cases) {
    TImage image(nullptr);
    // Starts with AutoSize on, so that the check below can see a fit switch it off.
    image.SetAutoSize(true);
    image.SetBounds(3, 4, c.w, c.h);
    FitImage(&image, c.boxW, c.boxH);
    EXPECT_EQ(image.Width(), c.wantW) << c.w << "x" << c.h;
    EXPECT_EQ(image.Height(), c.wantH) << c.w << "x" << c.h;
    EXPECT_EQ(image.Stretch(), c.changed);
    EXPECT_EQ(image.AutoSize(), !c.changed);
    EXPECT_EQ(image.Left(), 3);
  }
  FitImage(nullptr, 70, 40);
}

TEST(Imageutil, LoadImageFittedScalesLogosOutsideTheBoundsIntoSeventyByForty) {
  // 100x30 lies within the limits and keeps its size. The others are fitted into 70x40, the
  // narrowest width by the tallest height.
  struct Case {
    const wchar_t* file;
    int w, h;
    bool stretched;
  } cases[] = {
      {L"logo200x40.bmp", 70, 14, true}, {L"logo35x20.bmp", 70, 40, true}, {L"logo100x30.bmp", 100, 30, false},
      {L"logo280x40.jpg", 70, 10, true}, {L"logo50x50.bmp", 40, 40, true},
  };
  for (const Case& c : cases) {
    TImage image(nullptr);
    EXPECT_TRUE(LoadImageFitted(&image, c.file, 140, 70, 40, 20)) << c.file;
    EXPECT_EQ(image.Width(), c.w) << c.file;
    EXPECT_EQ(image.Height(), c.h) << c.file;
    EXPECT_EQ(image.Stretch(), c.stretched) << c.file;
  }
}

TEST(Imageutil, BareNamesComeFromTheProgramFolderOtherNamesAsGiven) {
  wchar_t saved[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, saved);
  TImage image(nullptr);
  image.SetBounds(0, 0, 5, 6);
  // Somewhere else as the current folder: a bare name still means the program's folder.
  ASSERT_TRUE(SetCurrentDirectoryW((Folder() + L"logos").c_str()));
  EXPECT_TRUE(LoadImageFile(&image, L"logo100x30.bmp"));
  EXPECT_EQ(image.Width(), 100);
  EXPECT_TRUE(image.AutoSize());
  EXPECT_FALSE(LoadImageFile(&image, L"only-here.bmp"));  // lies in the current folder only
  // A name with a folder part is taken as it stands, relative to the current folder.
  EXPECT_TRUE(LoadImageFile(&image, L".\\only-here.bmp"));
  EXPECT_EQ(image.Width(), 33);
  // The current folder is still logos, so this name would mean logos\logos\only-here.bmp.
  EXPECT_FALSE(LoadImageFile(&image, L"logos\\only-here.bmp"));
  ASSERT_TRUE(SetCurrentDirectoryW(Folder().c_str()));
  EXPECT_TRUE(LoadImageFile(&image, L"logos\\only-here.bmp"));
  EXPECT_TRUE(LoadImageFile(&image, Folder() + L"logo200x40.bmp"));
  EXPECT_EQ(image.Width(), 200);
  // Failures leave the image as it was.
  for (const wchar_t* bad : {L"", L"missing.bmp", L"logos", L"notapicture.bmp"}) {
    EXPECT_FALSE(LoadImageFile(&image, bad)) << bad;
    EXPECT_EQ(image.Width(), 200);
  }
  EXPECT_FALSE(LoadImageFile(nullptr, L"logo200x40.bmp"));
  EXPECT_FALSE(LoadImageFitted(&image, L"missing.bmp", 140, 70, 40, 20));
  // The current folder belongs to the whole process, so it is put back for the tests that follow.
  SetCurrentDirectoryW(saved);
}

}  // namespace
