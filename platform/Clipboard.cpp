#include "platform/Clipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QColor>
#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>

#include "formats/ClipboardPalette.h"

namespace tintwell {

namespace {
constexpr const char* BmpMimeType = "image/bmp";
constexpr size_t BmpFileHeaderSize = 14;

uint32_t le32(std::span<const uint8_t> b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}
}  // namespace

void putPaletteOnClipboard(std::span<const Rgb> colors) {
    auto* mime = new QMimeData;
    const std::vector<uint8_t> block = encodeClipboardPalette(colors);
    mime->setData(PaletteMimeType, QByteArray(reinterpret_cast<const char*>(block.data()),
                                              static_cast<qsizetype>(block.size())));
    mime->setText(QString::fromStdString(colorText(colors)));
    QGuiApplication::clipboard()->setMimeData(mime);
}

std::optional<std::vector<Rgb>> paletteFromClipboard() {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!mime) return std::nullopt;
    if (mime->hasFormat(PaletteMimeType)) {
        const QByteArray data = mime->data(PaletteMimeType);
        auto colors = decodeClipboardPalette(
            std::span(reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size())));
        if (!colors.empty()) return colors;
    }
    if (mime->hasColor()) {
        const QColor color = qvariant_cast<QColor>(mime->colorData());
        if (color.isValid())
            return std::vector<Rgb>{Rgb{static_cast<uint8_t>(color.red()),
                                        static_cast<uint8_t>(color.green()),
                                        static_cast<uint8_t>(color.blue())}};
    }
    if (mime->hasText()) {
        auto colors = parseColorText(mime->text().toStdString());
        if (!colors.empty()) return colors;
    }
    return std::nullopt;
}

std::optional<std::vector<uint8_t>> dibFromBmpFile(std::span<const uint8_t> bmp) {
    if (bmp.size() < BmpFileHeaderSize + 4 || bmp[0] != 'B' || bmp[1] != 'M') return std::nullopt;
    return std::vector<uint8_t>(bmp.begin() + BmpFileHeaderSize, bmp.end());
}

std::vector<uint8_t> bmpFileFromDib(std::span<const uint8_t> dib) {
    // The pixels follow the header and the colour table; the offset tells readers where.
    uint32_t offBits = BmpFileHeaderSize;
    if (dib.size() >= 40) {
        const uint32_t headerSize = le32(dib, 0);
        const uint32_t bitCount = uint32_t(dib[14]) | uint32_t(dib[15]) << 8;
        const uint32_t compression = le32(dib, 16);
        uint32_t used = le32(dib, 32);
        if (used == 0 && bitCount <= 8) used = 1u << bitCount;
        const uint32_t masks = (compression == 3 && headerSize == 40) ? 12 : 0;
        const uint64_t off = uint64_t(BmpFileHeaderSize) + headerSize + masks + uint64_t(used) * 4;
        offBits = off > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(off);
    }
    const uint64_t total = uint64_t(BmpFileHeaderSize) + dib.size();
    const uint32_t size = total > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(total);
    std::vector<uint8_t> file(BmpFileHeaderSize + dib.size(), 0);
    const auto put32 = [&file](size_t at, uint32_t v) {
        for (size_t i = 0; i < 4; ++i) file[at + i] = uint8_t(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, size);
    put32(10, offBits);
    std::copy(dib.begin(), dib.end(), file.begin() + BmpFileHeaderSize);
    return file;
}

void putDibOnClipboard(const std::vector<uint8_t>& dib, const QImage& image) {
    auto* mime = new QMimeData;
    const std::vector<uint8_t> file = bmpFileFromDib(dib);
    mime->setData(BmpMimeType, QByteArray(reinterpret_cast<const char*>(file.data()),
                                          static_cast<qsizetype>(file.size())));
    if (!image.isNull()) mime->setImageData(image);
    QGuiApplication::clipboard()->setMimeData(mime);
}

std::optional<std::vector<uint8_t>> dibFromClipboard() {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!mime) return std::nullopt;
    if (mime->hasFormat(BmpMimeType)) {
        const QByteArray data = mime->data(BmpMimeType);
        const std::span bytes(reinterpret_cast<const uint8_t*>(data.constData()),
                              size_t(data.size()));
        if (auto dib = dibFromBmpFile(bytes)) return dib;
    }
    if (mime->hasImage()) {
        const QImage image = qvariant_cast<QImage>(mime->imageData());
        if (image.isNull()) return std::nullopt;
        QByteArray bmp;
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        if (!image.convertToFormat(QImage::Format_RGB888).save(&buffer, "BMP")) return std::nullopt;
        return dibFromBmpFile(
            std::span(reinterpret_cast<const uint8_t*>(bmp.constData()), size_t(bmp.size())));
    }
    return std::nullopt;
}

}  // namespace tintwell
