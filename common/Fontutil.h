// Fonts that must show every character of a text. A face that lacks the language's
// characters ("MS Sans Serif" with the Japanese character set) is replaced by the
// system with a font of its choosing, and such a font may draw some character as
// nothing at a small size: IPAGothic, which Wine takes for Japanese on Debian, keeps its
// underscore (a stroke a third of a pixel high) between two pixel rows at 11, 12 and 16
// pixels, and its own table of rendering rules forbids the grey pixels that would
// show it. A path with IMG_0001.JPG in it would read IMG 0001.JPG. The check draws each
// character and looks for ink; the fallback is another face of the same character set.
#pragma once

#include <windows.h>

#include <string>

// True when every character of text that is neither blank nor a control character
// leaves at least one pixel when drawn with the font on its own.
bool FontDrawsEveryCharacter(HFONT font, const wchar_t* text);
// The first face, in name order, of the TrueType fonts of the character set (vertical
// "@" faces left out) that draws every character of text at the height; empty when none
// does.
std::wstring FindFaceThatDrawsEveryCharacter(BYTE charset, int height, const wchar_t* text);
