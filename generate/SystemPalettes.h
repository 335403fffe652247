#pragma once

// The ready-made palettes of the "New system palette" commands: the display adapters of the
// past (CGA, EGA, VGA), the web-safe set, the sixteen Windows colours and a halftone palette.

#include <cstdint>
#include <memory>
#include <vector>

#include "model/CommandIds.h"
#include "model/Palette.h"
#include "model/Rgb.h"
#include "model/Workspace.h"

namespace tintwell {

// The command identifiers that choose a system palette.
enum SystemPaletteId : int32_t {
    CgaColdPalette = CommandId::CgaCold,           // "CGA (cold 2-bit)", 4 entries
    CgaWarmPalette = CommandId::CgaWarm,           // "CGA (warm 2-bit)", 4 entries
    CgaMode5Palette = CommandId::CgaMode5,         // "CGA (mode 5 2-bit)", 4 entries
    Cga4BitPalette = CommandId::Cga4Bit,           // "&CGA (4-bit)", 16 entries
    EgaPalette = CommandId::Ega,                   // "&EGA", 64 entries
    VgaPalette = CommandId::Vga,                   // "&VGA", 256 entries
    WebSafePalette = CommandId::WebSafe,           // "Web &safe", 256 entries
    Windows4BitPalette = CommandId::Windows4Bit,   // "&Windows (4-bit)", 16 entries
    HalftonePalette = CommandId::WindowsHalftone,  // "Windows &halftone", 256 entries
};

// A new palette for command 2..10, nothing selected; any other identifier gives the Windows
// 4-bit palette.
std::unique_ptr<Palette> systemPalette(int32_t id);

// Our halftone palette, standing in for the one the Windows graphics system supplies: the
// twenty Windows colours at the two ends, a 6 x 6 x 6 colour cube and twenty greys between.
std::vector<Rgb> halftoneColors();

// The halftone palette of the "Windows &halftone" command: on Windows the one the graphics
// system supplies for the screen, elsewhere halftoneColors().
std::vector<Rgb> systemHalftoneColors();

// Copies colours handed over by a palette source: at most 1024 entries, and one black entry
// when there are none.
std::unique_ptr<Palette> paletteFromColors(const std::vector<Rgb>& colors);

// The command: installs the palette as an unmodified, untitled document with no save format.
// The save question is the caller's.
void installSystemPalette(Workspace& workspace, int32_t id);

}  // namespace tintwell
