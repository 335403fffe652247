// The clipboard palette block and the colour text that other programs put on the clipboard.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "formats/ClipboardPalette.h"

using namespace tintwell;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto colors = decodeClipboardPalette(std::span<const uint8_t>(data, size));
    if (colors.size() > 1024) __builtin_trap();
    auto again = decodeClipboardPalette(encodeClipboardPalette(colors));
    if (again != colors) __builtin_trap();
    auto parsed = parseColorText(std::string(reinterpret_cast<const char*>(data), size));
    if (parseColorText(colorText(parsed)) != parsed) __builtin_trap();
    return 0;
}
