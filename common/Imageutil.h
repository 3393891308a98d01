// Loading pictures into images and fitting them into a box (the branding logos).
#pragma once

#include <string>

class TImage;

// Loads a .bmp or .jpg/.jpeg file into the image and turns AutoSize on. A name without
// a folder part is taken from the program's own folder. False, with the image as it
// was, for a null image, an empty name, a missing file or one that cannot be read.
bool LoadImageFile(TImage* image, const std::wstring& fileName);
// Whether the image's size lies within the bounds (both ends included).
bool IsImageSizeWithin(const TImage* image, int maxWidth, int minWidth, int maxHeight, int minHeight);
// Scales the image, keeping its proportions, so that it fits the box exactly in one
// direction (growing when it was smaller), and stretches the picture to it. An image
// or a box without width or height is left as it is.
void FitImage(TImage* image, int boxWidth, int boxHeight);
// LoadImageFile; a picture outside the bounds is then fitted into the box of the
// minimum width by the maximum height.
bool LoadImageFitted(TImage* image, const std::wstring& fileName, int maxWidth, int minWidth, int maxHeight,
                     int minHeight);
