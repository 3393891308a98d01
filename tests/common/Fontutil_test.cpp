/*
 * Checks whether a font leaves ink for the characters of a text, and the search for a face that
 * does. The fonts are real ones, so the first test depends on what is installed on the machine.
 */
#include "common/Fontutil.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

// A negative height asks for the character height, without the internal leading. The caller owns
// the font and must delete it.
HFONT MakeFont(const wchar_t* face, BYTE charset, int height) {
  LOGFONTW font = {};
  font.lfHeight = height;
  font.lfCharSet = charset;
  lstrcpynW(font.lfFaceName, face, LF_FACESIZE);
  return CreateFontIndirectW(&font);
}

// Gives the face that GDI really selected, which can differ from the one asked for. The old font
// goes back into the device context before that is deleted, leaving the caller's font free to be
// deleted.
std::wstring FaceOf(HFONT font) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  wchar_t face[LF_FACESIZE] = {};
  GetTextFaceW(dc, LF_FACESIZE, face);
  SelectObject(dc, old);
  DeleteDC(dc);
  return face;
}

// The fonts of this machine: IPAGothic (fonts-ipafont-gothic) draws no pixel of an
// underscore at 12 pixels; its proportional sister IPAPGothic does.
TEST(Fontutil, FindsAFaceOfTheCharsetThatDrawsWhatTheSubstituteDoesNot) {
  const wchar_t* path = L"C:\\Photos\\IMG_0001.JPG";
  HFONT substitute = MakeFont(L"MS Sans Serif", SHIFTJIS_CHARSET, -12);
  ASSERT_NE(substitute, nullptr);
  EXPECT_FALSE(FontDrawsEveryCharacter(substitute, path)) << "the substitute is " << FaceOf(substitute).size()
                                                         << " characters long; it now draws the underscore";
  EXPECT_FALSE(FontDrawsEveryCharacter(substitute, L"_"));
  EXPECT_TRUE(FontDrawsEveryCharacter(substitute, L"IMG 0001.JPG")) << "blanks need no ink";
  DeleteObject(substitute);

  const std::wstring face = FindFaceThatDrawsEveryCharacter(SHIFTJIS_CHARSET, -12, path);
  ASSERT_FALSE(face.empty());
  HFONT found = MakeFont(face.c_str(), SHIFTJIS_CHARSET, -12);
  // Equal names show that the face exists and was not itself substituted.
  EXPECT_EQ(FaceOf(found), face);
  EXPECT_TRUE(FontDrawsEveryCharacter(found, path));
  DeleteObject(found);
}

TEST(Fontutil, BlankTextsAndMissingFontsNeedNothing) {
  HFONT font = MakeFont(L"MS Sans Serif", ANSI_CHARSET, -12);
  EXPECT_TRUE(FontDrawsEveryCharacter(font, L" \t\r\n"));
  EXPECT_TRUE(FontDrawsEveryCharacter(font, L""));
  EXPECT_TRUE(FontDrawsEveryCharacter(font, nullptr));
  EXPECT_TRUE(FontDrawsEveryCharacter(font, L"Backup File [C:\\x_y.txt] fail(5)"));
  DeleteObject(font);
  EXPECT_TRUE(FindFaceThatDrawsEveryCharacter(ANSI_CHARSET, -12, L"abc_").size() > 0);
}

}  // namespace
