/*
 * Builds blank, greyscale and RGB-level palettes, and holds the rules of the dialog that asks for
 * their properties. The kind picks the dialog mode, the settings fill its fields, and pressing OK
 * turns the fields into a checked result while storing them back in the settings. That result then
 * either builds a palette that replaces the workspace's document or resizes the document already
 * there. The blank colour is read from the settings at that last step, not carried in the result.
 */
#include "generate/NewPalette.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace tintwell {

std::unique_ptr<Palette> blankPalette(int32_t size, bool withWindowsColors, Rgb blank) {
    auto palette = std::make_unique<Palette>(size, blank);
    if (withWindowsColors) placeWindowsColors(*palette);
    return palette;
}

// Entry 0 stays black from the constructor, and the loop spreads the rest up to white: four
// entries give 0, 85, 170, 255. With one entry the loop never runs, so n - 1 is never a zero
// divisor.
std::unique_ptr<Palette> greyscalePalette(int32_t size) {
    auto palette = std::make_unique<Palette>(size, 0, 0, 0);
    const int32_t n = palette->size();
    for (int32_t i = 1; i < n; ++i) {
        const auto v = static_cast<uint8_t>(255 * i / (n - 1));
        palette->setColor(i, {v, v, v});
    }
    return palette;
}

namespace {

// The value of level `step` out of `levels`, spread evenly over 0..255.
uint8_t levelValue(int64_t step, int32_t levels) {
    // A single level has no range to spread over and would divide by zero. With 6 levels the steps
    // are 51 apart: 0, 51, up to 255.
    if (levels < 2) return 0;
    return static_cast<uint8_t>(step * 255 / (levels - 1));
}

}  // namespace

std::unique_ptr<Palette> rgbPalette(int32_t size, int32_t redLevels, int32_t greenLevels,
                                    int32_t blueLevels, bool withWindowsColors, Rgb blank) {
    // A level of 0 would divide by zero in the cube index below.
    const int32_t r = std::max(1, redLevels);
    const int32_t g = std::max(1, greenLevels);
    const int32_t b = std::max(1, blueLevels);
    auto palette = std::make_unique<Palette>(size, blank);
    // The cube starts after the first ten entries when the Windows colours are wanted.
    const int64_t offset = withWindowsColors ? 10 : 0;
    const int64_t count = int64_t{r} * g * b;
    // Cuts the cube off at the palette's end. Below ten entries with the offset, this is negative
    // and the loop does nothing. Entries past a short cube keep the blank colour.
    const int64_t end = std::min<int64_t>(count, palette->size() - offset);
    // k counts through the cube with red changing fastest, then green, then blue. For 2 x 2 x 2
    // levels, k = 5 gives red 1, green 0, blue 1, which is the colour (255, 0, 255).
    for (int64_t k = 0; k < end; ++k) {
        palette->setColor(
            static_cast<int32_t>(offset + k),
            {levelValue(k % r, r), levelValue((k / r) % g, g), levelValue((k / r / g) % b, b)});
    }
    // Placed last, so that the Windows colours win over any cube entry in the same place.
    if (withWindowsColors) placeWindowsColors(*palette);
    return palette;
}

std::string newPaletteCaption(NewPaletteMode mode) {
    return mode == NewPaletteMode::SizeOnly ? "Palette size" : "New palette properties";
}

NewPaletteFields initialFields(const Settings& settings) {
    NewPaletteFields fields;
    // Stored settings may lie outside the dialog's range, so the size is clamped here; the levels
    // are passed on as stored and clamped when OK is pressed.
    fields.size = std::clamp(settings.paletteSize, MinPaletteSize, MaxPaletteSize);
    fields.windowsColors = settings.windowsColors != 0;
    fields.redLevels = settings.rgbLevels.red;
    fields.greenLevels = settings.rgbLevels.green;
    fields.blueLevels = settings.rgbLevels.blue;
    return fields;
}

// Works on the fields as typed, before any clamping, and gives nothing for modes without the
// Windows colours option. For example, 6 x 6 x 6 levels without Windows colours show "(min. 216)",
// and a size of 200 sets `aboveSize`.
std::optional<MinimumDisplay> minimumDisplay(NewPaletteMode mode, const NewPaletteFields& fields) {
    if (!hasWindowsColorsOption(mode)) return std::nullopt;
    const int64_t windows = fields.windowsColors ? WindowsColorCount : 0;
    int64_t minimum;
    if (hasLevelFields(mode)) {
        // 64 bits: three level fields of up to 256 and the Windows colours fit easily, but the
        // fields may hold whatever was typed before the up-downs bring them into range.
        minimum = windows + int64_t{fields.redLevels} * fields.greenLevels * fields.blueLevels;
        // A level field of 0 without Windows colours would otherwise ask for no entries at all.
        if (minimum == 0) minimum = 1;
    } else {
        minimum = fields.windowsColors ? WindowsColorCount : 1;
    }
    MinimumDisplay display;
    display.minimum = static_cast<int32_t>(std::clamp<int64_t>(minimum, INT32_MIN, INT32_MAX));
    // Compares the 64-bit value, not the one narrowed for display.
    display.aboveSize = minimum > fields.size;
    display.text = "(min. " + std::to_string(display.minimum) + ")";
    return display;
}

// Clamps the fields, stores them in the settings and then checks that the colours fit. The
// settings are written before the checks, so they keep the new values even when a Failure is
// returned.
Result<NewPaletteResult> pressOk(NewPaletteMode mode, const NewPaletteFields& fields,
                                 Settings& settings) {
    NewPaletteResult result;

    const int32_t size = std::clamp(fields.size, MinPaletteSize, MaxPaletteSize);
    settings.paletteSize = size;

    // Stays 0 in modes without the option, whatever the field holds, and the stored choice is then
    // left alone.
    int32_t windows = 0;
    if (hasWindowsColorsOption(mode)) {
        windows = fields.windowsColors ? WindowsColorCount : 0;
        settings.windowsColors = fields.windowsColors ? 1 : 0;
    }
    result.windowsColors = windows;

    if (hasLevelFields(mode)) {
        result.redLevels = std::clamp(fields.redLevels, MinLevels, MaxLevels);
        result.greenLevels = std::clamp(fields.greenLevels, MinLevels, MaxLevels);
        result.blueLevels = std::clamp(fields.blueLevels, MinLevels, MaxLevels);
        // One byte each: 256 becomes 0, and is read back as 1 the next time OK is pressed.
        settings.rgbLevels = {static_cast<uint8_t>(result.redLevels),
                              static_cast<uint8_t>(result.greenLevels),
                              static_cast<uint8_t>(result.blueLevels)};
        // Uses the clamped levels, not the bytes stored above, where 256 has become 0. An exact
        // fit is accepted: 8 x 8 x 4 levels without Windows colours need 256 entries and pass at
        // size 256.
        const int64_t needed =
            int64_t{result.redLevels} * result.greenLevels * result.blueLevels + windows;
        if (needed > size) return Failure{NotEnoughForColorsMessage};
    } else if (size < windows) {
        return Failure{NotEnoughForWindowsColorsMessage};
    }
    result.size = size;
    return result;
}

NewPaletteMode dialogModeFor(NewPaletteKind kind) {
    switch (kind) {
        case NewPaletteKind::Blank:
            return NewPaletteMode::WithWindowsColors;
        case NewPaletteKind::Rgb:
            return NewPaletteMode::WithLevels;
        case NewPaletteKind::Greyscale:
            break;
    }
    // Greyscale ends up here: it takes neither levels nor Windows colours, so only the size is
    // asked for.
    return NewPaletteMode::SizeOnly;
}

std::unique_ptr<Palette> buildNewPalette(NewPaletteKind kind, const NewPaletteResult& result,
                                         const Settings& settings) {
    // Size 0 means there is nothing to build; callers must be ready for null.
    if (result.size == 0) return nullptr;
    const bool windows = result.windowsColors != 0;
    switch (kind) {
        case NewPaletteKind::Blank:
            return blankPalette(result.size, windows, settings.blank);
        case NewPaletteKind::Greyscale:
            return greyscalePalette(result.size);
        case NewPaletteKind::Rgb:
            return rgbPalette(result.size, result.redLevels, result.greenLevels, result.blueLevels,
                              windows, settings.blank);
    }
    return nullptr;
}

bool installNewPalette(Workspace& workspace, NewPaletteKind kind, const NewPaletteResult& result) {
    auto palette = buildNewPalette(kind, result, workspace.settings);
    // Checked before the replacement, so the current document stays when nothing was built.
    if (!palette) return false;
    replaceDocument(workspace, std::move(palette), true, std::nullopt, 0);
    return true;
}

bool resizeDocument(Workspace& workspace, const NewPaletteResult& result) {
    if (result.size == 0 || !workspace.document) return false;
    workspace.document->resize(result.size, workspace.settings.blank);
    // The host is optional, and is told only after the document has its new size.
    if (workspace.host) workspace.host->paletteChanged();
    return true;
}

}  // namespace tintwell
