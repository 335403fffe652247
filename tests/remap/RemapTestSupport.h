#pragma once

// Small documents and images for the re-mapping tests.

#include <memory>
#include <vector>

#include "model/PaletteDocument.h"
#include "remap/Image.h"

namespace tintwell::testing {

inline std::unique_ptr<PaletteDocument> documentOf(const std::vector<Rgb>& colors) {
    auto palette = std::make_unique<Palette>(static_cast<int32_t>(colors.size()));
    for (size_t i = 0; i < colors.size(); ++i) palette->setColor(static_cast<int32_t>(i), colors[i]);
    return std::make_unique<PaletteDocument>(std::move(palette), false, std::nullopt, 0);
}

// A direct image from colours given row by row, top row first.
inline Image directImage(int32_t width, int32_t height, const std::vector<Rgb>& colors) {
    Image image;
    image.width = width;
    image.height = height;
    for (const Rgb& c : colors) image.pixels.insert(image.pixels.end(), {c.blue, c.green, c.red});
    return image;
}

inline Image uniformImage(int32_t width, int32_t height, Rgb color) {
    return directImage(width, height, std::vector<Rgb>(size_t(width) * height, color));
}

inline Image indexedImage(int32_t width, int32_t height, std::vector<uint8_t> indices,
                          const std::vector<Rgb>& colors) {
    Image image;
    image.width = width;
    image.height = height;
    image.pixels = std::move(indices);
    image.palette = std::make_unique<Palette>(static_cast<int32_t>(colors.size()));
    for (size_t i = 0; i < colors.size(); ++i) image.palette->setColor(static_cast<int32_t>(i), colors[i]);
    return image;
}

// The result without its row padding.
inline std::vector<uint8_t> resultPixels(const RemapResult& r) {
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < r.height; ++y)
        out.insert(out.end(), r.pixels.begin() + size_t(y) * r.stride,
                   r.pixels.begin() + size_t(y) * r.stride + r.width);
    return out;
}

}  // namespace tintwell::testing
