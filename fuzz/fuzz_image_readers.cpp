// The image readers of the Use Palette page (bitmap/DIB, clipboard file, LBM, PCX, and PNG,
// JPEG and GIF through their libraries): the
// first input byte picks the reader, or lets the first bytes pick it as "&Load..." does. A
// small image that reads is then re-mapped, which walks every pixel and index it holds.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/ClaimedSize.h"
#include "model/PaletteDocument.h"
#include "remap/ImageFiles.h"
#include "remap/Remap.h"

using namespace tintwell;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || fuzzing::claimedPixels(data + 1, size - 1) > fuzzing::FastPixelLimit) return 0;
    auto file = PositionedReader::fromBytes(std::vector<uint8_t>(data + 1, data + size));
    const ImageRead read = [&]() -> ImageRead {
        switch (data[0] % 6) {
            case 0:
                return readImage(file);
            case 1:
                return readBitmapImage(file);
            case 2:
                return readClipboardImage(file);
            case 3:
                return readLbmImage(file);
            case 4:
                return readPcxImage(file);
            default:
                return readPictureImage(file);
        }
    }();
    if (!read.ok()) return 0;
    const Image& image = *read;
    const size_t pixels = size_t(image.width) * size_t(image.height);
    if (image.pixels.size() != pixels * (image.indexed() ? 1 : 3)) __builtin_trap();
    if (pixels > (1u << 14)) return 0;

    auto palette = std::make_unique<Palette>(1 + data[0] % 40);
    for (int32_t i = 0; i < palette->size(); ++i)
        palette->setColor(i, {uint8_t(i * 37), uint8_t(i * 91), uint8_t(i * 13)});
    PaletteDocument document(std::move(palette), false, std::nullopt, 0);
    for (RemapMode mode : {MaintainMapping, NearestMatch, Dither}) {
        RemapSettings settings;
        settings.mode = mode;
        settings.protectColor = true;
        settings.protectIndex = data[0] % 64;
        settings.protectGrid = (data[0] & 1) != 0;
        settings.cellWidth = 1 + data[0] % 7;
        settings.cellHeight = 1 + data[0] % 5;
        RemapResult result;
        process(document, image, result, settings);
        (void)buildResultBitmap(document.palette(), result, Rgb{0, 0, 0});
    }
    return 0;
}
