/*
 * Fills and outlines rectangles pixel by pixel through set, so whatever hangs over the edge is
 * clipped.
 */
#include "device/screen/Image.h"


namespace cwx::device {

void Image::fill(platform::Rect rect, platform::ColorRef color) {
    for (int y = rect.y; y < rect.y + rect.height; ++y)
        for (int x = rect.x; x < rect.x + rect.width; ++x)
            set(x, y, color);
}

// The border lies inside rect: with x = 10 and width = 5 the right edge is column 14.
void Image::frame(platform::Rect rect, platform::ColorRef color) {
    fill({rect.x, rect.y, rect.width, 1}, color);
    fill({rect.x, rect.y + rect.height - 1, rect.width, 1}, color);
    fill({rect.x, rect.y, 1, rect.height}, color);
    fill({rect.x + rect.width - 1, rect.y, 1, rect.height}, color);
}

}  // namespace cwx::device
