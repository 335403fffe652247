#pragma once

#include <cstdint>

#include "model/Settings.h"

namespace tintwell {

// The edge being dragged while the window is resized, numbered as the platform numbers them.
enum class SizingEdge {
    Left = 1,
    Right = 2,
    Top = 3,
    TopLeft = 4,
    TopRight = 5,
    Bottom = 6,
    BottomLeft = 7,
    BottomRight = 8,
};

struct EdgeRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    friend bool operator==(const EdgeRect&, const EdgeRect&) = default;
};

// Keeps the outer window at least 436 x 376 (scaled to the DPI) by moving the edge being
// dragged, so the opposite edge stays where it is.
void applyMinimumSize(EdgeRect& rect, SizingEdge edge, int dpi);

// The first outer size of the window on a screen whose free area (less panels and docks) is
// `areaWidth` x `areaHeight`: the stored or default size, cut down to what fits. An area of
// unknown size (0) cuts nothing.
WindowSize firstSizeWithin(WindowSize size, int32_t areaWidth, int32_t areaHeight);

}  // namespace tintwell
