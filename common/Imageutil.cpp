/*
 * Loads a picture file into an image control and scales the control to a box when its size is out
 * of bounds. LoadImageFitted chains the steps: LoadImageFile must succeed first, because the size
 * check and FitImage both work from the control's width and height.
 */
#include "common/Imageutil.h"

#include <windows.h>

#include <algorithm>

#include "ui/Image.h"

namespace {

std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring p(path, n);
  // Keeps the trailing separator, so a file name can be appended directly. If no path was
  // obtained, npos + 1 wraps to 0 and the folder is empty.
  return p.substr(0, p.find_last_of(L"\\/:") + 1);
}

// True when a file, not a folder, stands at the path.
bool IsExistingFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

bool LoadImageFile(TImage* image, const std::wstring& fileName) {
  if (!image || fileName.empty()) return false;
  std::wstring path = fileName;
  if (fileName.find_first_of(L"\\/:") == std::wstring::npos) path = ProgramFolder() + fileName;
  if (!IsExistingFile(path)) return false;
  if (!image->Picture()->LoadFromFile(path)) return false;
  image->SetAutoSize(true);
  return true;
}

bool IsImageSizeWithin(const TImage* image, int maxWidth, int minWidth, int maxHeight, int minHeight) {
  if (!image) return false;
  const int w = image->Width(), h = image->Height();
  return minWidth <= w && w <= maxWidth && minHeight <= h && h <= maxHeight;
}

void FitImage(TImage* image, int boxWidth, int boxHeight) {
  if (!image) return;
  const int w = image->Width(), h = image->Height();
  // Nothing to scale (and no division by zero) without a width and a height.
  if (w <= 0 || h <= 0 || boxWidth <= 0 || boxHeight <= 0) return;
  // The larger ratio decides, so neither side exceeds the box; below 1 it enlarges: 50 x 20 into
  // 100 x 100 gives ratios 0.5 and 0.2, hence 100 x 40.
  const float ratio = std::max(static_cast<float>(w) / static_cast<float>(boxWidth),
                               static_cast<float>(h) / static_cast<float>(boxHeight));
  // Single precision throughout: 200 x 40 into 70 x 40 gives exactly 70 x 14.
  const float width = static_cast<float>(w) / ratio;
  const float height = static_cast<float>(h) / ratio;
  // LoadImageFile turned AutoSize on, which would tie the control to the picture's own size
  // instead of the bounds set next.
  image->SetAutoSize(false);
  image->SetBounds(image->Left(), image->Top(), static_cast<int>(width), static_cast<int>(height));
  image->SetStretch(true);
}

bool LoadImageFitted(TImage* image, const std::wstring& fileName, int maxWidth, int minWidth, int maxHeight,
                     int minHeight) {
  if (!LoadImageFile(image, fileName)) return false;
  // With widths 70 to 200 and heights 10 to 40, a 280 x 40 picture is too wide and is fitted into
  // 70 x 40: ratio 4, result 70 x 10.
  if (!IsImageSizeWithin(image, maxWidth, minWidth, maxHeight, minHeight)) FitImage(image, minWidth, maxHeight);
  return true;
}
