// A device-independent bitmap block as another program may put it on the clipboard.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/ClaimedSize.h"
#include "remap/ImageFiles.h"

using namespace tintwell;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Reads width and height at offsets 4 and 8. The limit is 2^18 pixels: 512 x 512 still runs,
    // 512 x 513 is passed over.
    if (fuzzing::dibPixels(data, size, 0) > fuzzing::FastPixelLimit) return 0;
    auto block = PositionedReader::fromBytes(std::vector<uint8_t>(data, data + size));
    ImageRead read = readDibBlock(block);
    if (read.ok()) {
        const Image& image = *read;
        const size_t pixels = size_t(image.width) * size_t(image.height);
        // An indexed image holds one byte per pixel, others three: 5 x 3 means 15 or 45 bytes.
        if (image.pixels.size() != pixels * (image.indexed() ? 1 : 3)) __builtin_trap();
    }
    return 0;
}
