/*
 * Turns palette indices into 32-bit screen pixels for the part of a view being repainted. With a
 * screen copy, freshen converts the missing columns of finished rows and the paint reads from the
 * copy; without one, the pixels are converted into blockPixels on each paint. Zoomed paints go
 * through blockPixels in both cases and are enlarged by the painter. The display colours must be
 * taken before the copy is made, which is filled with colour 0, and rows already converted keep
 * their old colours until staleRows or a new copy.
 */
#include "remap/ui/ResultScreenCopy.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <new>

#include "io/LargeBuffer.h"

namespace tintwell {

void ResultScreenCopy::takeDisplayColors(const PaletteDocument* doc) {
    // Entries the document lacks stay opaque black, so every 8-bit index has a colour.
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
    // Without a copy the drawing methods convert what they paint, so a large result costs time and
    // not memory.
    if (pixels == 0 || pixels > bitmapLimit) return;
    try {
        assignLarge(resultBitmap, pixels, displayColors[0]);
        freshColumns.assign(size_t(result.height), FreshColumns{});
    } catch (const std::bad_alloc&) {
        // Both go together: a copy without its row spans could not be brought up to date.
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
    // Clamping lets a caller pass any range; with no copy there are no rows and nothing happens.
    for (int32_t y = std::max(first, 0); y < std::min(end, rows); ++y)
        freshColumns[size_t(y)] = FreshColumns{};
}

void ResultScreenCopy::freshen(const RemapResult& result, int32_t y, int32_t from, int32_t to) {
    FreshColumns& fresh = freshColumns[size_t(y)];
    // Nothing to convert when the wanted columns lie within the fresh ones.
    if (fresh.from <= from && to <= fresh.to) return;
    // One span a row: what was up to date and what is wanted, and anything between.
    if (fresh.from < fresh.to) {
        from = std::min(from, fresh.from);
        to = std::max(to, fresh.to);
    }
    const uint8_t* in = result.pixels.data() + size_t(y) * size_t(result.stride);
    uint32_t* out = resultBitmap.data() + size_t(y) * size_t(result.width);
    // The widened span is converted whole, fresh columns included: with [0, 100) fresh and [100,
    // 110) wanted, 110 columns are written.
    for (int32_t x = from; x < to; ++x) out[x] = displayColors[in[x]];
    fresh = {from, to};
}

namespace {

// The part of `target` the paint on `canvas` covers: the engine holds the part being
// repainted in device coordinates.
QRect paintedPart(Canvas& canvas, const QRect& target) {
    QRect area = target;
    QPainter& painter = canvas.painter();
    if (QPaintEngine* engine = painter.paintEngine()) {
        // The inverse transform brings the clip from device coordinates into those of target.
        const QRect dirty =
            painter.deviceTransform().inverted().mapRect(engine->systemClip().boundingRect());
        // An empty clip is taken as no limit, so the whole target is painted.
        if (!dirty.isEmpty()) area = area.intersected(dirty);
    }
    return area;
}

}  // namespace

std::optional<ResultScreenCopy::ZoomedArea> ResultScreenCopy::zoomedArea(
    Canvas& canvas, const QRect& target, int32_t width, int32_t height, int32_t scrollX,
    int32_t scrollY, int32_t zoom) {
    const QRect area = paintedPart(canvas, target);
    if (area.isEmpty()) return std::nullopt;
    // The start rounds down and the end rounds up, so pixels partly in view are included; right()
    // and bottom() are inclusive, hence the + 1. With zoom 4, scrollX 10, target.left() 0 and an
    // area from 6 to 13, x0 is 10 + 6 / 4 = 11 and x1 is 10 + 17 / 4 = 14.
    ZoomedArea z{area, scrollX + (area.left() - target.left()) / zoom,
                 scrollY + (area.top() - target.top()) / zoom,
                 scrollX + (area.right() + 1 - target.left() + zoom - 1) / zoom,
                 scrollY + (area.bottom() + 1 - target.top() + zoom - 1) / zoom};
    // The target may reach past the image; pixels beyond its edge are left out, and if none remain
    // nothing is drawn.
    z.x1 = std::min(z.x1, width);
    z.y1 = std::min(z.y1, height);
    if (z.x1 <= z.x0 || z.y1 <= z.y0) return std::nullopt;
    return z;
}

void ResultScreenCopy::drawBlockZoomed(Canvas& canvas, const QRect& target, const ZoomedArea& z,
                                       int32_t scrollX, int32_t scrollY, int32_t zoom) {
    const int w = z.x1 - z.x0;
    const int h = z.y1 - z.y0;
    // The QImage only wraps blockPixels, which must not be resized before the drawing is done.
    const QImage block(reinterpret_cast<const uchar*>(blockPixels.data()), w, h, w * 4,
                       QImage::Format_RGB32);
    QPainter& painter = canvas.painter();
    painter.save();
    // Nearest neighbour, so that pixel art stays sharp; nothing spills past the shown part.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setClipRect(z.area, Qt::IntersectClip);
    // The block starts on a whole pixel's corner, which may lie outside the area: x0 = 11 with
    // scrollX 10 and zoom 4 starts at 4 for an area from 6. The clip cuts off the excess.
    painter.drawImage(QRect(target.left() + (z.x0 - scrollX) * zoom,
                            target.top() + (z.y0 - scrollY) * zoom, w * zoom, h * zoom),
                      block);
    painter.restore();
}

void ResultScreenCopy::drawOriginal(Canvas& canvas, const QRect& target, const Image& image,
                                    int32_t scrollX, int32_t scrollY, int32_t zoom) {
    const auto z = zoomedArea(canvas, target, image.width, image.height, scrollX, scrollY, zoom);
    if (!z) return;
    const int w = z->x1 - z->x0;
    const int h = z->y1 - z->y0;
    blockPixels.resize(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        uint32_t* out = blockPixels.data() + size_t(y) * size_t(w);
        // Image rows follow each other without padding, unlike a result's, which are a stride
        // apart.
        const size_t row = size_t(z->y0 + y) * size_t(image.width);
        for (int x = 0; x < w; ++x) {
            const size_t at = row + size_t(z->x0 + x);
            Rgb c{};
            if (image.indexed()) {
                const int32_t index = image.pixels[at];
                // An index past the palette's end keeps the default colour instead of reading
                // outside the palette.
                if (index < image.palette->size()) c = image.palette->color(index);
            } else {
                // Blue, green, red.
                c = {image.pixels[3 * at + 2], image.pixels[3 * at + 1], image.pixels[3 * at]};
            }
            out[x] = 0xFF000000u | uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue;
        }
    }
    drawBlockZoomed(canvas, target, *z, scrollX, scrollY, zoom);
}

void ResultScreenCopy::drawResult(Canvas& canvas, const QRect& target, const RemapResult& result,
                                  int32_t scrollX, int32_t scrollY, int32_t finished,
                                  int32_t zoom) {
    if (zoom > 1) {
        const auto z =
            zoomedArea(canvas, target, result.width, result.height, scrollX, scrollY, zoom);
        if (!z) return;
        const int w = z->x1 - z->x0;
        const int h = z->y1 - z->y0;
        // The size is the only test that the copy belongs to this result, so a result of other
        // dimensions needs a new makeResultBitmap call.
        const bool copied = resultBitmap.size() == size_t(result.width) * size_t(result.height);
        blockPixels.resize(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y) {
            uint32_t* out = blockPixels.data() + size_t(y) * size_t(w);
            const int32_t row = z->y0 + y;
            // A row not finished yet may be being written: shown as the cleared result.
            if (row >= finished) {
                std::fill(out, out + w, displayColors[0]);
                continue;
            }
            if (copied) {
                // Only finished rows get here, so freshen never reads a row that may still be
                // being written.
                freshen(result, row, z->x0, z->x1);
                const uint32_t* in =
                    resultBitmap.data() + size_t(row) * size_t(result.width) + size_t(z->x0);
                std::copy(in, in + w, out);
                continue;
            }
            const uint8_t* in = result.pixels.data() + size_t(row) * size_t(result.stride) + z->x0;
            for (int x = 0; x < w; ++x) out[x] = displayColors[in[x]];
        }
        drawBlockZoomed(canvas, target, *z, scrollX, scrollY, zoom);
        return;
    }
    // Only the part of the block that this paint covers is turned into screen pixels.
    const QRect area = paintedPart(canvas, target);
    if (area.isEmpty()) return;
    const int w = area.width();
    const int h = area.height();
    // Unlike zoomedArea, nothing here trims the span to the result, so at zoom 1 the target must
    // not reach past its edges.
    const int32_t sx = scrollX + (area.left() - target.left());
    const int32_t sy = scrollY + (area.top() - target.top());
    const size_t width = size_t(result.width);
    if (resultBitmap.size() == width * size_t(result.height)) {
        // Rows from finished on are not converted; they are painted as the copy last held them,
        // where the paths without the copy show colour 0.
        for (int32_t y = sy; y < std::min(sy + h, finished); ++y) freshen(result, y, sx, sx + w);
        const uint32_t* from = resultBitmap.data() + size_t(sy) * width + size_t(sx);
        // The view points straight into the copy, and a line length of the full result width steps
        // from row to row, so no pixels are gathered first.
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
        // The result's rows are stride bytes apart, while the block's are packed at w pixels.
        const uint8_t* in = result.pixels.data() + size_t(sy + y) * size_t(result.stride) + sx;
        for (int x = 0; x < w; ++x) out[x] = displayColors[in[x]];
    }
    const QImage block(reinterpret_cast<const uchar*>(blockPixels.data()), w, h, w * 4,
                       QImage::Format_RGB32);
    canvas.drawImage(area.left(), area.top(), block);
}

}  // namespace tintwell
