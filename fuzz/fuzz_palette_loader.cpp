// Every palette reader behind the detection. The first input byte picks the file name, so
// that the name-based steps (MAP, CSV, TGA, ACT, PAL, COL, HEX, TXT, ACO) are reached as well as
// the signature-based ones; the rest is the file.

#include <cstddef>
#include <cstdint>
#include <variant>
#include <vector>

#include "formats/PaletteFormat.h"
#include "formats/PaletteLoader.h"
#include "formats/Saving.h"
#include "formats/TrueColor.h"
#include "fuzz/ClaimedSize.h"

using namespace tintwell;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* names[] = {"x.pal", "x.col", "x.act", "x.map", "x.csv",
                                  "x.tga", "xmap",  "X.PAL", "x.bmp", "x",
                                  "x.gif", "x.Csv", "x.hex", "x.txt", "x.aco"};
    if (size == 0 || fuzzing::claimedPixels(data + 1, size - 1) > fuzzing::FastPixelLimit) return 0;
    const char* name = names[data[0] % (sizeof names / sizeof names[0])];
    auto file = PositionedReader::fromBytes(std::vector<uint8_t>(data + 1, data + size));
    LoadOutcome outcome = readPaletteFrom(file, name, Rgb{1, 2, 3});
    if (!outcome) return 0;

    if (auto* loaded = std::get_if<LoadedPalette>(&*outcome)) {
        // Whatever was read must be writable wherever saving allows it.
        for (uint32_t format = 1; format <= PaletteFormat::LastFormat; ++format) {
            if (saveAllowed(format, loaded->palette->size()))
                (void)encodePalette(*loaded->palette, format, Rgb{0, 0, 0});
        }
    } else if (auto* pixels = std::get_if<TrueColorPixels>(&*outcome)) {
        if (!pixels->pixels.empty() && pixels->pixels.size() <= (1u << 16)) {
            countImageColors(pixels->pixels);
            (void)reduceColors(1 + data[0] % 64, pixels->pixels, Rgb{0, 0, 0});
        }
    }
    return 0;
}
