/*
 * Adjusts window sizes with plain arithmetic, without touching a window: one rule enlarges a
 * rectangle during a drag, the other shrinks a first size to the screen.
 */
#include "shell/SizingRule.h"

#include <algorithm>

#include "model/Settings.h"

namespace tintwell {

void applyMinimumSize(EdgeRect& r, SizingEdge edge, int dpi) {
    const WindowSize min = minimumWindowSize(dpi);
    const bool left =
        edge == SizingEdge::Left || edge == SizingEdge::TopLeft || edge == SizingEdge::BottomLeft;
    const bool right = edge == SizingEdge::Right || edge == SizingEdge::TopRight ||
                       edge == SizingEdge::BottomRight;
    const bool top =
        edge == SizingEdge::Top || edge == SizingEdge::TopLeft || edge == SizingEdge::TopRight;
    const bool bottom = edge == SizingEdge::Bottom || edge == SizingEdge::BottomLeft ||
                        edge == SizingEdge::BottomRight;
    // With a minimum width of 436, dragging the left edge to 500 while the right is at 800 puts
    // left at 364. Dragging only the top or bottom leaves the width alone.
    if (r.right - r.left < min.width) {
        if (left) r.left = r.right - min.width;
        if (right) r.right = r.left + min.width;
    }
    if (r.bottom - r.top < min.height) {
        if (top) r.top = r.bottom - min.height;
        if (bottom) r.bottom = r.top + min.height;
    }
}

WindowSize firstSizeWithin(WindowSize size, int32_t areaWidth, int32_t areaHeight) {
    // The minimum isn't applied here, so a small area can cut below it.
    if (areaWidth > 0) size.width = std::min(size.width, areaWidth);
    if (areaHeight > 0) size.height = std::min(size.height, areaHeight);
    return size;
}

}  // namespace tintwell
