#pragma once

#include <QRect>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "model/PaletteDocument.h"
#include "platform/Canvas.h"
#include "remap/Image.h"
#include "remap/Remap.h"

namespace tintwell {

// How the "Use Palette" page shows a result. The result is shown through a colour table: the
// document's first 256 entries, taken when processing starts and ends and when the colours
// change. A result small enough has a screen copy, brought up to date where it is painted:
// each row knows which of its columns show the result in the display colours. So a scroll,
// which paints only the strip it uncovers, or a re-map, which repaints only rows in view,
// converts only those. Rows that processing has not finished keep what they showed.
class ResultScreenCopy {
  public:
    // The colours the result is shown with: the document's first 256 entries, now.
    void takeDisplayColors(const PaletteDocument* doc);
    const std::array<uint32_t, 256>& colors() const { return displayColors; }

    // A screen copy of the whole result for results small enough, entry 0 throughout, none
    // of it up to date yet.
    void makeResultBitmap(const RemapResult& result);
    // No screen copy, until the next makeResultBitmap.
    void drop();
    bool hasBitmap() const { return !resultBitmap.empty(); }
    // Rows [first, end) of the screen copy no longer show the result as it is.
    void staleRows(int32_t first, int32_t end);

    // Paints `result`, scrolled to (scrollX, scrollY), into `target` of the canvas; rows from
    // `finished` on may be being written and are shown as the cleared result would be. At a
    // zoom above 1 each result pixel is a square of zoom x zoom screen pixels.
    void drawResult(Canvas& canvas, const QRect& target, const RemapResult& result, int32_t scrollX,
                    int32_t scrollY, int32_t finished, int32_t zoom = 1);
    // The original image in the same place, as drawResult shows the result.
    void drawOriginal(Canvas& canvas, const QRect& target, const Image& image, int32_t scrollX,
                      int32_t scrollY, int32_t zoom);

    // Results of more pixels than this are painted without a screen copy of their own.
    void setBitmapLimit(size_t pixels) { bitmapLimit = pixels; }

  private:
    // The part of `target` this paint covers, and the result pixels [x0, x1) x [y0, y1) under
    // it, for a zoom above 1; nothing when the paint covers none of it.
    struct ZoomedArea {
        QRect area;
        int32_t x0, y0, x1, y1;
    };
    static std::optional<ZoomedArea> zoomedArea(Canvas& canvas, const QRect& target, int32_t width,
                                                int32_t height, int32_t scrollX, int32_t scrollY,
                                                int32_t zoom);
    // blockPixels, of the result pixels of `z`, drawn each as a square zoom x zoom.
    void drawBlockZoomed(Canvas& canvas, const QRect& target, const ZoomedArea& z, int32_t scrollX,
                         int32_t scrollY, int32_t zoom);
    // Columns [from, to) of row y of the screen copy brought up to date.
    void freshen(const RemapResult& result, int32_t y, int32_t from, int32_t to);

    std::array<uint32_t, 256> displayColors{};
    struct FreshColumns {
        int32_t from = 0, to = 0;
    };
    std::vector<uint32_t> resultBitmap;
    std::vector<FreshColumns> freshColumns;
    // Four bytes a pixel: 256 MB at most.
    size_t bitmapLimit = size_t(64) << 20;
    // Screen pixels of the part of a result without a screen copy being painted.
    std::vector<uint32_t> blockPixels;
};

}  // namespace tintwell
