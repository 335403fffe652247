#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "formats/ImageReading.h"
#include "model/Palette.h"

namespace tintwell {

// The image of the Use Palette page. Indexed when `palette` is present (one index byte per
// pixel), direct otherwise (blue, green, red per pixel). Rows run from the top down with no
// padding, whatever order the file stored them in.
struct Image {
    std::vector<uint8_t> pixels;
    std::unique_ptr<Palette> palette;
    int32_t width = 0;
    int32_t height = 0;
    // One opacity a pixel (0 to 255), only for a file with transparent pixels; the re-map
    // itself never reads it, so it changes no entry an opaque pixel gets.
    std::vector<uint8_t> alpha;

    bool indexed() const { return palette != nullptr; }
    bool empty() const { return pixels.empty(); }
};

// The re-mapped image: one index into the document palette per pixel, rows from the top,
// each row `stride` bytes (the width rounded up to 4) with zero padding.
struct RemapResult {
    std::vector<uint8_t> pixels;
    int32_t width = 0;
    int32_t stride = 0;
    int32_t height = 0;

    bool empty() const { return pixels.empty(); }
    void clear() {
        pixels = {};
        width = stride = height = 0;
    }
};

namespace image_messages {
inline constexpr const char* TooSmall = read_messages::TooSmall;
inline constexpr const char* TooLarge = read_messages::TooLarge;
inline constexpr const char* NoMemory = read_messages::NoMemory;
inline constexpr const char* NoMemoryDeinterleave =
    "There is not enough free memory to de-interleave this image.";
}  // namespace image_messages

}  // namespace tintwell
