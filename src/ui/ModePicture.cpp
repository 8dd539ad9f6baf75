/*
 * Finds, measures and paints the picture of a mode, preferring a file in the CWXIcons folder to
 * the built-in resource. Nothing is cached: painting and measuring each load the picture and
 * release it again, so a replaced file shows at the next paint.
 */
#include "ui/ModePicture.h"

#include <array>

#include "store/WideText.h"

namespace cwx {

namespace {
platform::Picture loadModePictureFile(UiContext& context, int mode) {
    static constexpr std::array<const wchar_t*, 4> extensions{L".bmp", L".gif", L".jpg", L".png"};
    for (const wchar_t* extension : extensions) {
        std::wstring path = context.folder + L"\\CWXIcons\\" + decimalText(mode) + extension;
        if (platform::Picture picture = context.platform.ui.loadImageFile(path))
            return picture;
    }
    return 0;
}
}  // namespace

platform::Picture loadModePicture(UiContext& context, int mode) {
    if (platform::Picture picture = loadModePictureFile(context, mode))
        return picture;
    // Tested after the file search, so a number outside 1 to 7 can still have a picture file but
    // has no resource. Mode 3 maps to 119 below 192 DPI and to 126 from there on.
    if (mode < 1 || mode > 7)
        return 0;
    return context.platform.ui.loadImageResource(context.dpi.x < 192 ? mode + 116 : mode + 123);
}

void drawModePicture(UiContext& context, platform::Hwnd window, int mode, int x, int y) {
    int s = displayScale(context.dpi);
    platform::Picture picture = loadModePicture(context, mode);
    if (picture == 0)
        return;
    // Each coordinate is replaced on its own, so (0, 50) paints at the default margin across and
    // at 50 down.
    context.platform.ui.drawPicture(window, picture, x == 0 ? 10 * s : x, y == 0 ? 10 * s : y);
    context.platform.ui.releasePicture(picture);
}

int modePictureWidth(UiContext& context, int selector) {
    int width = context.dpi.x < 192 ? 32 : 64;
    int height = width;
    // Built-in pictures are not measured. If the file loads but its size cannot be had, the
    // defaults stand, and the picture is released in both cases.
    if (platform::Picture picture = loadModePictureFile(context, 1)) {
        if (auto size = context.platform.ui.pictureSize(picture)) {
            width = size->width;
            height = size->height;
        }
        context.platform.ui.releasePicture(picture);
    }
    return selector == 1 ? height : width;
}

}  // namespace cwx
