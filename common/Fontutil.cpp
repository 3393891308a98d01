#include "common/Fontutil.h"

#include <algorithm>
#include <cwctype>
#include <set>
#include <vector>

namespace {

// Characters that draw nothing by design.
bool IsBlank(wchar_t c) { return c < 0x20 || std::iswspace(c) || c == 0x3000 || c == 0x200B || c == 0xFEFF; }

int CALLBACK CollectFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM faces) {
  if ((type & TRUETYPE_FONTTYPE) && font->lfFaceName[0] != L'@') {
    reinterpret_cast<std::vector<std::wstring>*>(faces)->push_back(font->lfFaceName);
  }
  return 1;
}

}  // namespace

bool FontDrawsEveryCharacter(HFONT font, const wchar_t* text) {
  if (!font || !text) return true;
  std::set<wchar_t> characters;
  for (const wchar_t* c = text; *c; ++c) {
    if (!IsBlank(*c)) characters.insert(*c);
  }
  if (characters.empty()) return true;

  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return true;  // nothing to measure with: the font stays
  HGDIOBJ oldFont = SelectObject(dc, font);
  TEXTMETRICW metrics = {};
  GetTextMetricsW(dc, &metrics);
  // One character at a time on white, in a bitmap with room around it.
  const int width = metrics.tmMaxCharWidth * 2 + 8, height = metrics.tmHeight + 8;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool all = true;
  if (bitmap && bits) {
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    const RECT whole = {0, 0, width, height};
    auto* pixels = static_cast<const DWORD*>(bits);
    for (wchar_t c : characters) {
      FillRect(dc, &whole, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      // Straight to the font, past the script shaping of the language, which has no part
      // in whether a character leaves ink (and which under Wine frees a block of the
      // wrong heap for Thai).
      ExtTextOutW(dc, 4, 4, ETO_IGNORELANGUAGE, nullptr, &c, 1, nullptr);
      GdiFlush();
      const bool ink = std::any_of(pixels, pixels + width * height, [](DWORD p) { return (p & 0xFFFFFF) != 0xFFFFFF; });
      if (!ink) {
        all = false;
        break;
      }
    }
    SelectObject(dc, oldBitmap);
  }
  if (bitmap) DeleteObject(bitmap);
  SelectObject(dc, oldFont);
  DeleteDC(dc);
  return all;
}

std::wstring FindFaceThatDrawsEveryCharacter(BYTE charset, int height, const wchar_t* text) {
  std::vector<std::wstring> faces;
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return std::wstring();
  LOGFONTW wanted = {};
  wanted.lfCharSet = charset;
  EnumFontFamiliesExW(dc, &wanted, &CollectFace, reinterpret_cast<LPARAM>(&faces), 0);
  DeleteDC(dc);
  std::sort(faces.begin(), faces.end());
  faces.erase(std::unique(faces.begin(), faces.end()), faces.end());
  for (const std::wstring& face : faces) {
    LOGFONTW font = {};
    font.lfHeight = height;
    font.lfCharSet = charset;
    lstrcpynW(font.lfFaceName, face.c_str(), LF_FACESIZE);
    HFONT handle = CreateFontIndirectW(&font);
    const bool draws = handle && FontDrawsEveryCharacter(handle, text);
    if (handle) DeleteObject(handle);
    if (draws) return face;
  }
  return std::wstring();
}
