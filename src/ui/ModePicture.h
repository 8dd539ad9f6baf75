#pragma once
#include "ui/DialogFramework.h"

namespace cwx {

// The picture of mode N: the first of "%s\CWXIcons\%d.bmp", ".gif", ".jpg", ".png" that
// decodes, else the built-in picture (ids 117 to 123 below 192 DPI, 124 to 130 from it on).
// 0 when there is none. The caller releases it.
[[nodiscard]] platform::Picture loadModePicture(UiContext& context, int mode);

// Paints the picture of mode N into the window at (x, y); 0 stands for 10 x displayScale.
// Called while the window handles WM_PAINT.
void drawModePicture(UiContext& context, platform::Hwnd window, int mode, int x, int y);

// The width (selector 0) or height (selector 1) of mode 1's picture file; 32, or 64 from
// 192 DPI on, when it has none.
[[nodiscard]] int modePictureWidth(UiContext& context, int selector);

}  // namespace cwx
