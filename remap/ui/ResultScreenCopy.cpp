#include "remap/ui/ResultScreenCopy.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <new>

#include "io/LargeBuffer.h"

namespace tintwell {

void ResultScreenCopy::takeDisplayColors(const PaletteDocument* doc) {
    displayColors.fill(0xFF000000u);
    if (!doc) return;
    const int32_t count = std::min<int32_t>(doc->size(), 256);
    for (int32_t i = 0; i < count; ++i)
        displayColors[size_t(i)] =
            0xFF000000u | uint32_t(doc->red(i)) << 16 | uint32_t(doc->green(i)) << 8 | doc->blue(i);
}

void ResultScreenCopy::makeResultBitmap(const RemapResult& result) {
    resultBitmap = {};
    freshColumns = {};
    const size_t pixels = size_t(result.width) * size_t(result.height);
    if (pixels == 0 || pixels > bitmapLimit) return;
    try {
        assignLarge(resultBitmap, pixels, displayColors[0]);
        freshColumns.assign(size_t(result.height), FreshColumns{});
    } catch (const std::bad_alloc&) {
        resultBitmap = {};
        freshColumns = {};
    }
}

void ResultScreenCopy::drop() {
    resultBitmap = {};
    freshColumns = {};
}

void ResultScreenCopy::staleRows(int32_t first, int32_t end) {
    const int32_t rows = int32_t(freshColumns.size());
    for (int32_t y = std::max(first, 0); y < std::min(end, rows); ++y)
        freshColumns[size_t(y)] = FreshColumns{};
}

void ResultScreenCopy::freshen(const RemapResult& result, int32_t y, int32_t from, int32_t to) {
    FreshColumns& fresh = freshColumns[size_t(y)];
    if (fresh.from <= from && to <= fresh.to) return;
    // One span a row: what was up to date and what is wanted, and anything between.
    if (fresh.from < fresh.to) {
        from = std::min(from, fresh.from);
        to = std::max(to, fresh.to);
    }
    const uint8_t* in = result.pixels.data() + size_t(y) * size_t(result.stride);
    uint32_t* out = resultBitmap.data() + size_t(y) * size_t(result.width);
    for (int32_t x = from; x < to; ++x) out[x] = displayColors[in[x]];
    fresh = {from, to};
}

void ResultScreenCopy::drawResult(Canvas& canvas, const QRect& target, const RemapResult& result,
                                  int32_t scrollX, int32_t scrollY, int32_t finished) {
    // Only the part of the block that this paint covers is turned into screen pixels.
    QRect area = target;
    QPainter& painter = canvas.painter();
    if (QPaintEngine* engine = painter.paintEngine()) {
        // The part being repainted, which the engine holds in device coordinates.
        const QRect dirty =
            painter.deviceTransform().inverted().mapRect(engine->systemClip().boundingRect());
        if (!dirty.isEmpty()) area = area.intersected(dirty);
    }
    if (area.isEmpty()) return;
    const int w = area.width();
    const int h = area.height();
    const int32_t sx = scrollX + (area.left() - target.left());
    const int32_t sy = scrollY + (area.top() - target.top());
    const size_t width = size_t(result.width);
    if (resultBitmap.size() == width * size_t(result.height)) {
        for (int32_t y = sy; y < std::min(sy + h, finished); ++y) freshen(result, y, sx, sx + w);
        const uint32_t* from = resultBitmap.data() + size_t(sy) * width + size_t(sx);
        const QImage view(reinterpret_cast<const uchar*>(from), w, h, qsizetype(width * 4),
                          QImage::Format_RGB32);
        canvas.drawImage(area.left(), area.top(), view);
        return;
    }
    blockPixels.resize(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        uint32_t* out = blockPixels.data() + size_t(y) * size_t(w);
        // A row not finished yet may be being written: shown as the cleared result would be.
        if (sy + y >= finished) {
            std::fill(out, out + w, displayColors[0]);
            continue;
        }
        const uint8_t* in = result.pixels.data() + size_t(sy + y) * size_t(result.stride) + sx;
        for (int x = 0; x < w; ++x) out[x] = displayColors[in[x]];
    }
    const QImage block(reinterpret_cast<const uchar*>(blockPixels.data()), w, h, w * 4,
                       QImage::Format_RGB32);
    canvas.drawImage(area.left(), area.top(), block);
}

}  // namespace tintwell
