#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/RegistryKey.h"
#include "model/Rgb.h"

namespace tintwell {

// The persisted preferences. Read once at start-up, changed in place by the parts that own
// each choice, written back once when the main window goes away.
struct Settings {
    Rgb blank{0, 0, 0};         // fills every new entry no other rule fills
    uint8_t windowsColors = 0;  // 0 or 1
    Rgb rgbLevels{6, 7, 6};     // level counts; 256 is stored as 0
    uint8_t colorMode = 4;      // 0..8
    uint8_t effect = 5;         // 0..14
    uint8_t selectionMode = 0;  // 0 free, 1 row, 2 range
    int32_t paletteSize = 256;  // at most 1024; no lower bound here
    // How "Reduce colors" chooses the entries: 0 median cut, 1 the best method (the
    // ReduceMethod of formats/TrueColor.h). Stored only once it is not 0, or was stored.
    uint8_t reduceMethod = 0;
    // The palettes last opened or saved, most recent first (model/RecentFiles.h).
    std::vector<std::string> recentFiles;
    // The Use page's choices beside its method buttons, as the re-map takes them
    // (remap/Remap.h): the distance (0 RGB, 1 OKLab), the dither kind (a DitherKind, 0
    // Floyd-Steinberg), whether error diffusion runs serpentine (0 or 1) and the strength of
    // ordered dithering. Each is stored only once it is not its default, or was stored.
    uint8_t remapDistance = 0;
    uint8_t ditherKind = 0;
    uint8_t serpentine = 0;
    uint8_t ditherStrength = 64;

    friend bool operator==(const Settings&, const Settings&) = default;
};

struct WindowSize {
    int32_t width;
    int32_t height;
    friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

// The smallest outer size of the main window at a DPI (436 x 376 at 96 DPI).
WindowSize minimumWindowSize(int dpi);

// Fills `settings` from `key` (null: the key could not be opened, every value absent) and
// returns the main window's size.
WindowSize loadSettings(const RegistryKey* key, int dpi, Settings& settings);

// Writes every value in the fixed order: the six binary values, then the window size and
// the palette size as 32-bit values. The recent files, the reduce method and the Use page's
// choices follow as binary values, each only once it differs from its default (or was
// stored before, so that going back to the default is stored too).
void storeSettings(RegistryKey& key, const Settings& settings, int32_t width, int32_t height);

}  // namespace tintwell
