#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/PaletteFormat.h"
#include "io/AtomicWriter.h"
#include "model/Palette.h"
#include "model/PaletteDocument.h"
#include "model/Result.h"
#include "model/Rgb.h"

namespace tintwell {

// The questions and refusals the editor's shell shows around saving.
inline constexpr const char* ExtraDataMessage =
    "This file might contain additional information which would be removed.\n"
    "Choose \"Save as...\" to overwrite or to select a different file.";
inline constexpr const char* MsDrawTooLargeMessage =
    "The palette is too large for the MS Draw format.\nUse another format instead.";
inline constexpr const char* MsDrawFarTooLargeMessage =
    "The palette is too large for the MS Draw format.\n"
    "Use the Gimp, RIFF, or Windows Clipboard format instead.";
inline constexpr const char* FormatTooLargeMessage =
    "The palette is too large for the selected format.\n"
    "Use the Gimp, RIFF, or Windows Clipboard format instead.";
inline constexpr const char* UnknownSaveFormatMessage = "This palette format cannot be written.";
inline constexpr const char* OverwriteQuestion =
    "This file already exists.\nDo you want to replace it?";
inline constexpr const char* OverwriteQuestionTitle = "Save As";
inline constexpr const char* SaveChangesQuestion = "Do you want to save the current palette?";
inline constexpr const char* SaveChangesCaption = "Warning";

// One line of the Save As dialog's type list; its 1-based position is the format code.
struct SaveFilter {
    const char* text;
    const char* pattern;
    const char* extension;  // appended to a name without one; "" for Gimp
};

// The Save As list in order (index 0 is format code 1): the eleven older kinds, then hex,
// Paint.NET, Adobe swatches and Swatch Exchange (codes 12 to 15), then Krita palettes (code
// Kpl: PaletteFormat's kindOfFilter and filterOfKind go between places and codes).
const std::array<SaveFilter, PaletteFormat::SaveFilterCount>& saveFilters();

// The filter Save As proposes for a document's format code: the place of its kind, or RIFF
// (10) for a document without a format of its own.
uint32_t proposedSaveFilter(uint32_t saveFormat);

// Whether Save writes straight to the document's file (any code but 0). A code with the
// extra-data flag still goes to savePaletteFile, which refuses with ExtraDataMessage.
bool saveWritesInPlace(uint32_t saveFormat);

// The name Save As writes for a typed `name` and chosen filter (1..16): unless the filter is
// Gimp, a name whose fourth character from the end is not "." (or which has at most four
// characters) gets "." and the filter's extension appended.
std::string withSaveExtension(const std::string& name, uint32_t filter);

// Whether Save As must ask OverwriteQuestion before writing `path`.
bool overwriteQuestionNeeded(const std::string& path);

// Whether `format` may be written for a palette of `size` entries: the message of the first
// saving rule that refuses it (extra-data flag, MS Draw's 101, 256 for all but
// Gimp/RIFF/Clipboard), if any.
Result<void> saveAllowed(uint32_t format, int32_t size);

// What saving `palette` in `format` leaves out because the kind cannot hold it (colour names,
// groups, the palette's name or columns), as the editor's status bar says it; "" when nothing.
std::string droppedOnSave(const Palette& palette, uint32_t format);

// The bytes of `palette` in format 1..11 (the flag bits ignored); empty for any other code.
std::vector<uint8_t> encodePalette(const Palette& palette, uint32_t format, Rgb blank);

// Checks and writes a palette to `path`; the message on refusal or failure. The file is
// replaced only once all of it has been written.
Result<void> writePaletteFile(const Palette& palette, const std::string& path, uint32_t format,
                              Rgb blank);

// savePaletteFile: writes the document and, on success only, marks it saved (change count
// 0, format code without the flag, file name); the message to show on failure.
Result<void> savePaletteFile(PaletteDocument& document, const std::string& path, uint32_t format,
                             Rgb blank);

}  // namespace tintwell
