#pragma once

// New blank, greyscale and RGB-level palettes, the rules of the new-palette dialog ("DBNEW")
// and the Resize command. Everything the dialog decides lives here as plain functions, so the
// dialog window only lays out its controls, forwards their values and shows what it is told:
//
//   open:   caption = newPaletteCaption(mode); fields = initialFields(mode, settings)
//   paint:  if (auto m = minimumDisplay(mode, currentFields)) draw m->text, red if m->aboveSize
//   OK:     auto outcome = pressOk(mode, currentFields, settings);
//           if (outcome.error) { showError(*outcome.error); stay open; } else close
//   after:  installNewPalette(workspace, kind, outcome.result)  or  resizeDocument(...)
//
// Cancel and the close box leave the result size 0, which both commands treat as "stop".

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "model/Palette.h"
#include "model/Result.h"
#include "model/Rgb.h"
#include "model/Settings.h"
#include "model/Workspace.h"

namespace tintwell {

// ---- Generators -------------------------------------------------------------------------

// `size` entries of `blank`; with the Windows colours in entries 0..9 and size-10..size-1.
// Windows colours need 16 or at least 20 entries; on fewer than 10 they are left out.
std::unique_ptr<Palette> blankPalette(int32_t size, bool withWindowsColors, Rgb blank);

// Entry i is (255 i / (n - 1)) in all three channels: black at 0, white at n - 1. One entry
// gives a single black entry.
std::unique_ptr<Palette> greyscalePalette(int32_t size);

// A colour cube of red x green x blue levels, red varying fastest, from entry 10 with the
// Windows colours or entry 0 without. Entries the cube does not reach keep `blank`. A level
// below 1 counts as 1; cube entries that would fall outside the palette are not written (the
// dialog refuses such sizes, so this only guards direct callers).
std::unique_ptr<Palette> rgbPalette(int32_t size, int32_t redLevels, int32_t greenLevels,
                                    int32_t blueLevels, bool withWindowsColors, Rgb blank);

// ---- The new-palette dialog -------------------------------------------------------------

inline constexpr uint32_t WindowsColorsBit = 1;  // shows "Include Windows colors" and the minimum
inline constexpr uint32_t LevelsBit = 2;         // shows the three level fields

// The three ways the dialog is opened (a bit set of the two bits above).
enum class NewPaletteMode : uint32_t {
    SizeOnly = 0,                               // new greyscale palette, Resize
    WithWindowsColors = WindowsColorsBit,       // new blank palette
    WithLevels = WindowsColorsBit | LevelsBit,  // new RGB palette
};

inline bool hasWindowsColorsOption(NewPaletteMode mode) {
    return (static_cast<uint32_t>(mode) & WindowsColorsBit) != 0;
}
inline bool hasLevelFields(NewPaletteMode mode) {
    return (static_cast<uint32_t>(mode) & LevelsBit) != 0;
}

// Ranges of the up-down controls.
inline constexpr int32_t MinPaletteSize = 1;
inline constexpr int32_t MaxPaletteSize = 1024;
inline constexpr int32_t MinLevels = 1;
inline constexpr int32_t MaxLevels = 256;
inline constexpr int32_t WindowsColorCount = 20;

inline constexpr const char* NotEnoughForColorsMessage =
    "The chosen palette size is not large enough to contain the specified colors.";
inline constexpr const char* NotEnoughForWindowsColorsMessage =
    "The chosen palette size is not large enough to contain the Windows colors.";

// "New palette properties" for the modes with the check box, "Palette size" otherwise.
std::string newPaletteCaption(NewPaletteMode mode);

// What the dialog's controls hold: the size up-down, the check box, the three level up-downs.
// Fields the mode does not show are ignored.
struct NewPaletteFields {
    int32_t size = 256;
    bool windowsColors = false;
    int32_t redLevels = 6;
    int32_t greenLevels = 7;
    int32_t blueLevels = 6;
};

// The values the controls start with. A level stored as 0 (it was 256, which does not fit the
// setting's byte) starts at 0; pressOk reads it as 1. The size is brought into the up-down's
// range, since the stored size has no lower bound.
NewPaletteFields initialFields(const Settings& settings);

// The "(min. %d)" text drawn next to the size, in pure red when `aboveSize`.
struct MinimumDisplay {
    int32_t minimum = 1;
    bool aboveSize = false;
    std::string text;
};

// Nothing in a mode without the Windows-colours bit. Uses the values the controls hold at the
// moment (levels of 0 count as 0 here).
std::optional<MinimumDisplay> minimumDisplay(NewPaletteMode mode, const NewPaletteFields& fields);

// What the caller reads after the dialog closed. Size 0 means cancelled or refused.
struct NewPaletteResult {
    int32_t size = 0;
    int32_t windowsColors = 0;  // 20 when the box was ticked, else 0
    int32_t redLevels = 1;
    int32_t greenLevels = 1;
    int32_t blueLevels = 1;
};

// Pressing OK: clamps the size into 1..1024 and the levels into 1..256, and stores the size,
// the check box and the levels in `settings` before deciding, so a refused OK (and a later
// Cancel) still leaves the new values there. A level of 256 is stored as 0. A refusal's
// message is shown with showError, and the dialog then stays open; a size-only OK is never
// refused.
Result<NewPaletteResult> pressOk(NewPaletteMode mode, const NewPaletteFields& fields,
                                 Settings& settings);

// ---- The commands -----------------------------------------------------------------------

enum class NewPaletteKind { Blank, Greyscale, Rgb };

// The dialog mode each command opens; Resize uses NewPaletteMode::SizeOnly.
NewPaletteMode dialogModeFor(NewPaletteKind kind);

// The palette a confirmed dialog describes, filled with the blank colour of `settings` where
// no other rule fills it. Null when `result.size` is 0.
std::unique_ptr<Palette> buildNewPalette(NewPaletteKind kind, const NewPaletteResult& result,
                                         const Settings& settings);

// Installs the new palette as a modified, untitled document with no save format. Does nothing
// when `result.size` is 0. The save question is the caller's, before the dialog opens.
// Returns whether a document was installed.
bool installNewPalette(Workspace& workspace, NewPaletteKind kind, const NewPaletteResult& result);

// Resize: one undoable step to `result.size` entries, new entries taking the blank colour, then
// the current screen rebuilds its pages. Does nothing when `result.size` is 0 or there is no
// document. Returns whether the document was resized.
bool resizeDocument(Workspace& workspace, const NewPaletteResult& result);

}  // namespace tintwell
