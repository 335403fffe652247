/*
 * Moves blocks, text, colours and bitmaps between the program and the Qt clipboard, and converts
 * between DIB blocks, BMP files and QImage. Copying a bitmap offers the same picture in three
 * forms; pasting prefers the program's own block and otherwise decodes a BMP or image and rebuilds
 * it with dibFromImage. Readers return an empty optional when the wanted form is absent.
 */
#include "platform/Clipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QColor>
#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>

#include "io/ByteOrder.h"
#include "platform/Canvas.h"

namespace tintwell {

namespace {
constexpr const char* BmpMimeType = "image/bmp";
// Our own DIB block, exactly as the page made it.
constexpr const char* OwnDibMimeType = "application/x-tintwell-dib";
constexpr size_t BmpFileHeaderSize = 14;

QByteArray toBytes(const std::vector<uint8_t>& v) {
    return QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size()));
}

std::vector<uint8_t> fromBytes(const QByteArray& data) {
    return std::vector<uint8_t>(data.begin(), data.end());
}

}  // namespace

void putOnClipboard(const std::vector<ClipboardBlock>& blocks, const QString& text,
                    const QImage& image) {
    // All forms go into one object because setMimeData replaces the whole clipboard content;
    // separate calls would leave only the last. The clipboard takes ownership, so it is not
    // deleted here.
    auto* mime = new QMimeData;
    for (const ClipboardBlock& block : blocks)
        mime->setData(QString::fromStdString(block.mimeType), toBytes(block.bytes));
    if (!text.isEmpty()) mime->setText(text);
    if (!image.isNull()) mime->setImageData(image);
    QGuiApplication::clipboard()->setMimeData(mime);
}

std::optional<std::vector<uint8_t>> clipboardBlock(const std::string& mimeType) {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    const QString type = QString::fromStdString(mimeType);
    // Asking for the format first tells a missing block from one that is present but empty.
    if (!mime || !mime->hasFormat(type)) return std::nullopt;
    return fromBytes(mime->data(type));
}

std::optional<Rgb> clipboardColor() {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!mime || !mime->hasColor()) return std::nullopt;
    const QColor color = qvariant_cast<QColor>(mime->colorData());
    if (!color.isValid()) return std::nullopt;
    return toRgb(color);
}

std::optional<QString> clipboardText() {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!mime || !mime->hasText()) return std::nullopt;
    return mime->text();
}

std::optional<std::vector<uint8_t>> dibFromBmpFile(std::span<const uint8_t> bmp) {
    // Requires the 14-byte file header plus the 4-byte size field that starts every DIB header.
    if (bmp.size() < BmpFileHeaderSize + 4 || bmp[0] != 'B' || bmp[1] != 'M') return std::nullopt;
    return std::vector<uint8_t>(bmp.begin() + BmpFileHeaderSize, bmp.end());
}

std::vector<uint8_t> bmpFileFromDib(std::span<const uint8_t> dib) {
    // The pixels follow the header and the colour table; the offset tells readers where.
    uint32_t offBits = BmpFileHeaderSize;
    // The fields read below end at byte 36, so 40 bytes cover them. A shorter block keeps the
    // offset at 14.
    if (dib.size() >= 40) {
        const uint32_t headerSize = getU32le(&dib[0]);
        const uint32_t bitCount = getU16le(&dib[14]);
        const uint32_t compression = getU32le(&dib[16]);
        uint32_t used = getU32le(&dib[32]);
        // Zero colours used means a full table at 8 bits or fewer: 8 bits give 256 entries.
        if (used == 0 && bitCount <= 8) used = 1u << bitCount;
        // Compression 3 is BI_BITFIELDS: with a 40-byte header, three 4-byte colour masks follow
        // it.
        const uint32_t masks = (compression == 3 && headerSize == 40) ? 12 : 0;
        // Summed in 64 bits so that large header values cannot wrap, then capped. An 8-bit DIB
        // with a full table gives 14 + 40 + 1024 = 1078.
        const uint64_t off = uint64_t(BmpFileHeaderSize) + headerSize + masks + uint64_t(used) * 4;
        offBits = off > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(off);
    }
    const uint64_t total = uint64_t(BmpFileHeaderSize) + dib.size();
    const uint32_t size = total > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(total);
    std::vector<uint8_t> file(BmpFileHeaderSize + dib.size(), 0);
    file[0] = 'B';
    file[1] = 'M';
    putU32le(file, 2, size);
    putU32le(file, 10, offBits);
    std::copy(dib.begin(), dib.end(), file.begin() + BmpFileHeaderSize);
    return file;
}

std::vector<uint8_t> dibFromImage(const QImage& source) {
    const bool indexed = source.format() == QImage::Format_Indexed8 && source.colorCount() > 0;
    // Anything without a usable colour table becomes RGB888, whose three bytes per pixel the copy
    // loop below relies on.
    const QImage image = indexed ? source : source.convertToFormat(QImage::Format_RGB888);
    const int64_t w = image.width();
    const int64_t h = image.height();
    const int bits = indexed ? 8 : 24;
    // Rows are padded to a multiple of 4 bytes: 5 pixels at 24 bits take 15 bytes and get 16.
    const int64_t stride = (w * bits + 31) / 32 * 4;
    const int64_t colors = indexed ? image.colorCount() : 0;
    const size_t header = 40 + size_t(colors) * 4;
    // Zero filling also sets the fields not written below, such as compression, the fourth byte of
    // each table entry and the row padding.
    std::vector<uint8_t> dib(header + size_t(stride * h), 0);
    putU32le(dib, 0, 40);
    putU32le(dib, 4, uint32_t(w));
    // A positive height marks the rows as bottom-up, which the copy loop must match.
    putU32le(dib, 8, uint32_t(h));
    putU16le(dib, 12, 1);
    putU16le(dib, 14, uint32_t(bits));
    putU32le(dib, 20, uint32_t(stride * h));
    putU32le(dib, 32, uint32_t(colors));
    for (int64_t i = 0; i < colors; ++i) {
        const QRgb c = image.color(int(i));
        // Table entries are stored blue, green, red.
        dib[40 + size_t(i) * 4] = uint8_t(qBlue(c));
        dib[41 + size_t(i) * 4] = uint8_t(qGreen(c));
        dib[42 + size_t(i) * 4] = uint8_t(qRed(c));
    }
    for (int64_t y = 0; y < h; ++y) {
        // Bottom-up: the image's last row comes first.
        uint8_t* row = dib.data() + header + size_t((h - 1 - y) * stride);
        const uchar* src = image.constScanLine(int(y));
        if (indexed) {
            // Copies w bytes rather than the source's line length, since the two paddings may
            // differ.
            std::copy(src, src + w, row);
            continue;
        }
        for (int64_t x = 0; x < w; ++x) {
            // RGB888 holds red first and a DIB blue first, so the outer two bytes swap places.
            row[x * 3] = src[x * 3 + 2];
            row[x * 3 + 1] = src[x * 3 + 1];
            row[x * 3 + 2] = src[x * 3];
        }
    }
    return dib;
}

void putDibOnClipboard(const std::vector<uint8_t>& dib, const QImage& image) {
    // The program's own type carries the block unchanged, so pasting it back needs no decoding.
    putOnClipboard({{OwnDibMimeType, dib}, {BmpMimeType, bmpFileFromDib(dib)}}, {}, image);
}

std::optional<std::vector<uint8_t>> dibFromClipboard() {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!mime) return std::nullopt;
    // Only our own block is known to be laid out as the readers expect; anything else is
    // decoded first.
    if (mime->hasFormat(OwnDibMimeType)) return fromBytes(mime->data(OwnDibMimeType));
    QImage image;
    if (mime->hasFormat(BmpMimeType)) image = QImage::fromData(mime->data(BmpMimeType), "BMP");
    // Reached with a null image both when there is no BMP and when decoding it failed, so the
    // image form serves as a fallback for either.
    if (image.isNull() && mime->hasImage()) image = qvariant_cast<QImage>(mime->imageData());
    if (image.isNull()) return std::nullopt;
    return dibFromImage(image);
}

}  // namespace tintwell
