#pragma once
#include <cstdint>
#include <vector>

#include "platform/Ui.h"

namespace cwx::device {

// A picture of 0x00BBGGRR pixels, row by row from the top left.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<platform::ColorRef> pixels;

    Image() = default;
    Image(int w, int h, platform::ColorRef fill) : width(w), height(h), pixels(std::size_t(w) * std::size_t(h), fill) {}
    [[nodiscard]] bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    [[nodiscard]] platform::ColorRef at(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
    // Pixels outside the image are left out.
    void set(int x, int y, platform::ColorRef color) {
        if (contains(x, y))
            pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] = color;
    }
    void fill(platform::Rect rect, platform::ColorRef color);
    void frame(platform::Rect rect, platform::ColorRef color);
};

}  // namespace cwx::device
