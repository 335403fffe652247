#pragma once

// Small helpers for the palette format tests: files built from bytes in the test, and
// palettes compared as lists of (red, green, blue) so that a mismatch prints readably.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "io/PositionedReader.h"
#include "model/Palette.h"

namespace tintwell::testing {

using Triple = std::array<int, 3>;

inline std::vector<uint8_t> bytesOf(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

inline PositionedReader fileOf(const std::string& text) {
    return PositionedReader::fromBytes(bytesOf(text));
}

inline std::vector<Triple> triplesOf(const Palette& palette) {
    std::vector<Triple> out;
    for (int32_t i = 0; i < palette.size(); ++i) {
        const Rgb c = palette.color(i);
        out.push_back({c.red, c.green, c.blue});
    }
    return out;
}

inline std::unique_ptr<Palette> paletteOf(std::initializer_list<Triple> colors) {
    auto palette = std::make_unique<Palette>(static_cast<int32_t>(colors.size()));
    int32_t i = 0;
    for (const Triple& t : colors)
        palette->setColor(i++, Rgb{uint8_t(t[0]), uint8_t(t[1]), uint8_t(t[2])});
    return palette;
}

// Entry 0 black, every other entry a different colour that is not black: survives every
// format, including MS Draw's de-duplication and implicit black.
inline std::unique_ptr<Palette> distinctPalette(int32_t size) {
    auto palette = std::make_unique<Palette>(size);
    for (int32_t i = 1; i < size; ++i)
        palette->setColor(i, Rgb{uint8_t(i % 256), uint8_t(i / 256 + 1), uint8_t(255 - i % 256)});
    return palette;
}

// Little builder for binary fixtures: a zero-filled block with fields placed at offsets.
class Bytes {
  public:
    explicit Bytes(size_t size) : bytes_(size, 0) {}
    Bytes& u8(size_t at, uint8_t v) {
        bytes_.at(at) = v;
        return *this;
    }
    Bytes& u16le(size_t at, uint32_t v) { return u8(at, uint8_t(v)).u8(at + 1, uint8_t(v >> 8)); }
    Bytes& u16be(size_t at, uint32_t v) { return u8(at, uint8_t(v >> 8)).u8(at + 1, uint8_t(v)); }
    Bytes& u32le(size_t at, uint32_t v) { return u16le(at, v & 0xFFFF).u16le(at + 2, v >> 16); }
    Bytes& text(size_t at, const std::string& s) {
        for (size_t i = 0; i < s.size(); ++i) u8(at + i, uint8_t(s[i]));
        return *this;
    }
    Bytes& rgb(size_t at, Triple c) {
        return u8(at, uint8_t(c[0])).u8(at + 1, uint8_t(c[1])).u8(at + 2, uint8_t(c[2]));
    }
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    PositionedReader reader() const { return PositionedReader::fromBytes(bytes_); }

  private:
    std::vector<uint8_t> bytes_;
};

}  // namespace tintwell::testing
