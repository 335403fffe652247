#pragma once

// Small documents and images for the re-mapping tests.

#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <vector>

#include "io/ByteOrder.h"
#include "model/PaletteDocument.h"
#include "remap/Image.h"
#include "remap/Remap.h"

namespace tintwell::testing {

// A bitmap information block: header, `table` as given, then the file rows (first row is the
// image's bottom row), each padded to 4 bytes.
inline std::vector<uint8_t> dibBlock(int bits, int32_t width, int32_t height,
                                     const std::vector<uint8_t>& table,
                                     const std::vector<std::vector<uint8_t>>& rows) {
    std::vector<uint8_t> b;
    appendU32le(b, 40);
    appendU32le(b, uint32_t(width));
    appendU32le(b, uint32_t(height));
    appendU16le(b, 1);
    appendU16le(b, uint16_t(bits));
    b.resize(40, 0);
    b.insert(b.end(), table.begin(), table.end());
    for (std::vector<uint8_t> row : rows) {
        while (row.size() % 4) row.push_back(0);
        b.insert(b.end(), row.begin(), row.end());
    }
    return b;
}

inline std::unique_ptr<PaletteDocument> documentOf(const std::vector<Rgb>& colors) {
    auto palette = std::make_unique<Palette>(static_cast<int32_t>(colors.size()));
    for (size_t i = 0; i < colors.size(); ++i)
        palette->setColor(static_cast<int32_t>(i), colors[i]);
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
    for (size_t i = 0; i < colors.size(); ++i)
        image.palette->setColor(static_cast<int32_t>(i), colors[i]);
    return image;
}

inline std::vector<Rgb> randomColors(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(0, 255);
    std::vector<Rgb> colors(n);
    for (Rgb& c : colors) c = {uint8_t(d(rng)), uint8_t(d(rng)), uint8_t(d(rng))};
    return colors;
}

inline Image randomImage(int32_t width, int32_t height, unsigned seed) {
    return directImage(width, height, randomColors(size_t(width) * height, seed));
}

inline Image gradientImage(int32_t width, int32_t height) {
    std::vector<Rgb> colors;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            colors.push_back({uint8_t(x * 255 / std::max(width - 1, 1)),
                              uint8_t(y * 255 / std::max(height - 1, 1)),
                              uint8_t((x + y) * 127 / std::max(width + height - 2, 1))});
    return directImage(width, height, colors);
}

inline Image indexedRandom(int32_t width, int32_t height, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> indices(size_t(width) * height);
    for (uint8_t& i : indices) i = uint8_t(rng());
    return indexedImage(width, height, std::move(indices), randomColors(256, seed + 1));
}

// Puts the colour `c` on every seventh pixel, so colour protection has pixels to act on.
inline Image withColor(Image image, Rgb c) {
    const int32_t step = image.indexed() ? 1 : 3;
    for (size_t p = 0; p * step < image.pixels.size(); p += 7) {
        if (image.indexed()) {
            image.pixels[p] = 0;
            image.palette->setColor(0, c);
        } else {
            image.pixels[3 * p] = c.blue;
            image.pixels[3 * p + 1] = c.green;
            image.pixels[3 * p + 2] = c.red;
        }
    }
    return image;
}

// What the page's controls would say: a grid when cellWidth is above 0.
inline RemapSettings remapSettings(RemapMode mode, bool protect, int32_t protectIndex,
                                   int32_t cellWidth, int32_t cellHeight) {
    RemapSettings s;
    s.mode = mode;
    s.protectColor = protect;
    s.protectIndex = protectIndex;
    s.protectGrid = cellWidth > 0;
    if (s.protectGrid) {
        s.cellWidth = cellWidth;
        s.cellHeight = cellHeight;
    }
    return s;
}

// Pixel (x, y) as red, green, blue, as a re-map reads it: an index past a short image
// palette reads as black.
inline std::array<int64_t, 3> pixelColor(const Image& image, int32_t x, int32_t y) {
    const size_t p = size_t(y) * image.width + x;
    if (!image.indexed())
        return {image.pixels[3 * p + 2], image.pixels[3 * p + 1], image.pixels[3 * p]};
    const uint8_t i = image.pixels[p];
    if (i >= image.palette->size()) return {0, 0, 0};
    const Rgb c = image.palette->color(i);
    return {c.red, c.green, c.blue};
}

// The defining scan for the settings' distance.
inline int32_t nearestScan(const PaletteDocument& doc, const RemapSettings& s, int64_t r, int64_t g,
                           int64_t b) {
    return s.distance == RemapDistance::Oklab ? nearestEntryOklabScan(doc, r, g, b)
                                              : nearestEntryScan(doc, r, g, b);
}

// A result of the image's size, its rows padded to four bytes, as process makes it before
// re-mapping into it.
inline RemapResult blankResult(const Image& image) {
    RemapResult r;
    r.width = image.width;
    r.height = image.height;
    r.stride = (image.width + 3) & ~3;
    r.pixels.assign(size_t(r.stride) * size_t(image.height), 0);
    return r;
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
