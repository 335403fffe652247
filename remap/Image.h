#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
inline constexpr const char* TooSmall = "The image is too small.";
inline constexpr const char* TooLarge = "The image is too large.";
inline constexpr const char* NoMemory = "There is not enough free memory to load this image.";
inline constexpr const char* NoMemoryDeinterleave =
    "There is not enough free memory to de-interleave this image.";
}  // namespace image_messages

inline constexpr int64_t MaxImageSide = 262144;
inline constexpr int64_t MaxImagePixels = 268435456;

// The size rules every image reader applies before the page's image is replaced. The side
// test is left out by readers whose sizes come from 16-bit fields. Nothing when acceptable.
inline std::optional<std::string> checkImageSize(int64_t width, int64_t height,
                                                 bool checkSide = true) {
    if (width < 1 || height < 1) return std::string(image_messages::TooSmall);
    if (checkSide && (width > MaxImageSide || height > MaxImageSide))
        return std::string(image_messages::TooLarge);
    // Both factors are below 2^32 here, so the 64-bit product cannot overflow.
    if (width * height > MaxImagePixels) return std::string(image_messages::TooLarge);
    return std::nullopt;
}

}  // namespace tintwell
