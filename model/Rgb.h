#pragma once

#include <cstdint>

namespace tintwell {

// One colour: red, green, blue, 0 to 255 each. Also stands in for the platform's solid brushes.
struct Rgb {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;

    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The colour channels an operation or effect may change.
using ChannelMask = uint32_t;
inline constexpr ChannelMask RedChannel = 1;
inline constexpr ChannelMask GreenChannel = 2;
inline constexpr ChannelMask BlueChannel = 4;
inline constexpr ChannelMask AllChannels = 7;

}  // namespace tintwell
