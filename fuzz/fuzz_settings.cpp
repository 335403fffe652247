// The settings loader over a registry key whose values come from the input: each record is a
// name index, a type, a length and that many bytes.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/Settings.h"

using namespace tintwell;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* names[] = {"Blank",        "Windows colors", "RGB levels",
                                  "Color mode",   "Effect",         "Selection mode",
                                  "Window width", "Window height",  "Palette size"};
    MemoryRegistryKey key;
    size_t i = 0;
    int dpi = 96;
    if (size > 0) dpi = 1 + data[i++];
    while (i + 2 <= size) {
        const char* name = names[data[i] % 9];
        const auto type = (data[i] & 0x80) ? RegistryKey::Type::Dword : RegistryKey::Type::Binary;
        size_t length = data[i + 1] % 9;
        i += 2;
        length = std::min(length, size - i);
        key.set(name, type, std::vector<uint8_t>(data + i, data + i + length));
        i += length;
    }
    Settings settings;
    WindowSize window = loadSettings(&key, dpi, settings);
    const WindowSize minimum = minimumWindowSize(dpi);
    // The rules promise these whatever the key holds.
    if (window.width < minimum.width || window.height < minimum.height) __builtin_trap();
    if (settings.colorMode > 8 || settings.effect > 14 || settings.selectionMode > 2 ||
        settings.paletteSize > 1024)
        __builtin_trap();
    MemoryRegistryKey out;
    storeSettings(out, settings, window.width, window.height);
    return 0;
}
