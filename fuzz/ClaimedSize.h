#pragma once

// The image size a header claims, read the way the readers read it, so that the image
// targets can pass over inputs whose (legal) size would only make an execution slow: a
// 20-byte header may claim 2^28 pixels, and filling those with zeros takes a second.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tintwell::fuzzing {

inline constexpr uint64_t FastPixelLimit = uint64_t(1) << 18;

inline uint64_t le32At(const uint8_t* d, size_t size, size_t at) {
    if (at + 4 > size) return 0;
    return uint64_t(d[at]) | uint64_t(d[at + 1]) << 8 | uint64_t(d[at + 2]) << 16 |
           uint64_t(d[at + 3]) << 24;
}

inline uint64_t magnitude32(uint64_t v) {
    const int32_t s = static_cast<int32_t>(static_cast<uint32_t>(v));
    return s < 0 ? uint64_t(-int64_t(s)) : uint64_t(s);
}

// Width x height of a device-independent bitmap header at `at`.
inline uint64_t dibPixels(const uint8_t* d, size_t size, size_t at) {
    return magnitude32(le32At(d, size, at + 4)) * magnitude32(le32At(d, size, at + 8));
}

inline uint64_t be16At(const uint8_t* d, size_t size, size_t at) {
    return at + 2 > size ? 0 : uint64_t(d[at]) << 8 | d[at + 1];
}

// The first frame of a GIF: past the screen, its colour table and any extensions.
inline uint64_t gifFramePixels(const uint8_t* d, size_t size) {
    if (size < 13 || std::memcmp(d, "GIF8", 4) != 0) return 0;
    size_t at = 13 + ((d[10] & 0x80) ? 3 * (size_t(2) << (d[10] & 7)) : 0);
    while (at < size && d[at] == 0x21) {
        at += 2;
        while (at < size && d[at] != 0) at += size_t(d[at]) + 1;
        ++at;
    }
    if (at + 9 > size || d[at] != 0x2C) return 0;
    return (uint64_t(d[at + 5]) | uint64_t(d[at + 6]) << 8) *
           (uint64_t(d[at + 7]) | uint64_t(d[at + 8]) << 8);
}

// The largest size any header in the input could claim: bitmap file and DIB headers, every
// 16-bit width/height pair of an IFF "BMHD" chunk, the PCX window, a PNG header, every JPEG
// frame header and a GIF's first frame.
inline uint64_t claimedPixels(const uint8_t* d, size_t size) {
    uint64_t most = 0;
    auto consider = [&](uint64_t v) { most = v > most ? v : most; };
    consider(dibPixels(d, size, 0));   // a DIB block
    consider(dibPixels(d, size, 14));  // a bitmap file
    if (size >= 12) {
        // The reader takes the last column and row plus one: up to 65536 each.
        const uint64_t w = uint64_t(d[8] | d[9] << 8) + 1;
        const uint64_t h = uint64_t(d[10] | d[11] << 8) + 1;
        consider(w * h);
    }
    for (size_t i = 0; i + 12 <= size; ++i) {
        if (std::memcmp(d + i, "BMHD", 4) == 0)
            consider(uint64_t(d[i + 8] << 8 | d[i + 9]) * uint64_t(d[i + 10] << 8 | d[i + 11]));
    }
    if (size >= 24 && std::memcmp(d + 12, "IHDR", 4) == 0) {
        const auto be32 = [&](size_t at) {
            return be16At(d, size, at) << 16 | be16At(d, size, at + 2);
        };
        consider(be32(16) * be32(20));
    }
    for (size_t i = 0; i + 9 <= size; ++i) {
        if (d[i] == 0xFF && d[i + 1] >= 0xC0 && d[i + 1] <= 0xCF && d[i + 1] != 0xC4 &&
            d[i + 1] != 0xC8 && d[i + 1] != 0xCC)
            consider(be16At(d, size, i + 5) * be16At(d, size, i + 7));
    }
    consider(gifFramePixels(d, size));
    // A clipboard file's DIB sits at an offset its record gives; any record may point anywhere.
    for (size_t r = 4; r + 10 <= size && r < 4 + 89 * 64; r += 89)
        consider(dibPixels(d, size, static_cast<size_t>(le32At(d, size, r + 6))));
    return most;
}

}  // namespace tintwell::fuzzing
