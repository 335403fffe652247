#pragma once

// PNG files made by libpng's own simplified writer, for the tests that need a direct-colour
// or transparent PNG of a few pixels.

#include <png.h>

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace tintwell::testing {

// `pixels`, rows from the top, in libpng's `format` (PNG_FORMAT_RGB, PNG_FORMAT_RGBA, ...).
inline std::vector<uint8_t> libpngFile(uint32_t width, uint32_t height, uint32_t format,
                                       const std::vector<uint8_t>& pixels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = format;
    png_alloc_size_t size = 0;
    EXPECT_NE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr), 0);
    std::vector<uint8_t> out(size);
    EXPECT_NE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr),
              0);
    out.resize(size);
    return out;
}

}  // namespace tintwell::testing
