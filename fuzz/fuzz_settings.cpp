// The settings loader over a registry key whose values come from the input: each record is a
// name index (its high bit asks for a DWORD), a length and that many bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "model/RecentFiles.h"
#include "model/Settings.h"

using namespace tintwell;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first nine keep the indices they had, so that saved inputs mean what they did.
    static const char* names[] = {
        "Blank",          "Windows colors", "RGB levels",    "Color mode",   "Effect",
        "Selection mode", "Window width",   "Window height", "Palette size", "Recent files",
        "Reduce method",  "Remap distance", "Dither kind",   "Serpentine",   "Dither strength"};
    constexpr size_t nameCount = std::size(names);
    constexpr size_t recentFiles = 9;
    MemoryRegistryKey key;
    size_t i = 0;
    int dpi = 96;
    if (size > 0) dpi = 1 + data[i++];
    while (i + 2 <= size) {
        const size_t index = (data[i] & 0x7F) % nameCount;
        const auto type = (data[i] & 0x80) ? RegistryKey::Type::Dword : RegistryKey::Type::Binary;
        // The list of recent files is text, and longer than any other value.
        size_t length = index == recentFiles ? data[i + 1] : data[i + 1] % 9;
        i += 2;
        length = std::min(length, size - i);
        key.set(names[index], type, std::vector<uint8_t>(data + i, data + i + length));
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
    if (settings.reduceMethod > 1 || settings.remapDistance > 1 || settings.ditherKind > 9 ||
        settings.serpentine > 1)
        __builtin_trap();
    const auto& recent = settings.recentFiles;
    if (recent.size() > MaxRecentFiles) __builtin_trap();
    for (auto name = recent.begin(); name != recent.end(); ++name)
        if (name->empty() || name->find('\0') != std::string::npos ||
            std::find(recent.begin(), name, *name) != name)
            __builtin_trap();
    // What is stored reads back as it was.
    MemoryRegistryKey out;
    storeSettings(out, settings, window.width, window.height);
    Settings again;
    if (loadSettings(&out, dpi, again) != window || again != settings) __builtin_trap();
    return 0;
}
