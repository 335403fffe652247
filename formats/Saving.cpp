/*
 * Decides whether and how a palette may be saved, encodes it and writes the file. A chosen filter
 * place or format code is first reduced to a kind, which picks the extension, the size limit and
 * the writer. savePaletteFile runs the whole chain: saveAllowed checks the code and size,
 * encodePalette builds all the bytes in memory, writeFileAtomically puts them on disk, and only
 * then is the document marked saved. The list from saveFilters is shared by position, so its order
 * must match the places PaletteFormat uses.
 */
#include "formats/Saving.h"

#include <filesystem>

#include "formats/BinaryFormats.h"
#include "formats/KritaPalette.h"
#include "formats/PaletteFormat.h"
#include "formats/SwatchFormats.h"
#include "formats/TextFormats.h"
#include "io/AtomicWriter.h"

namespace tintwell {

namespace {

bool isWritable(uint32_t format) {
    return PaletteFormat::filterOfKind(PaletteFormat::kindOf(format)) != 0;
}

// Number of characters (not bytes) in a UTF-8 name, and the byte where the k-th character from
// the end starts, so that names with non-ASCII letters count as the user sees them.
size_t characterStartFromEnd(const std::string& s, size_t k, size_t& characters) {
    // Walks backwards and counts a character at each byte that is not a continuation byte. For
    // "é.pal" (6 bytes) and k = 4 it gives byte 2, the dot, and 5 characters.
    characters = 0;
    size_t start = s.size();
    size_t found = std::string::npos;
    for (size_t i = s.size(); i > 0; --i) {
        const unsigned char b = static_cast<unsigned char>(s[i - 1]);
        if ((b & 0xC0) == 0x80) continue;  // continuation byte
        ++characters;
        start = i - 1;
        // The loop runs on past the k-th character because the caller also needs the total; with
        // fewer than k characters the result stays npos.
        if (characters == k) found = start;
    }
    return found;
}

}  // namespace

const std::array<SaveFilter, PaletteFormat::SaveFilterCount>& saveFilters() {
    // Five rows share "*.pal", so the extension cannot tell the kinds apart and only the row's
    // place does. A new row must go where filterOfKind expects it; one row too few would still
    // compile and leave null pointers in the last place.
    static const std::array<SaveFilter, PaletteFormat::SaveFilterCount> filters = {{
        {"Adobe Color Table (*.act)", "*.act", "act"},
        {"CMP Palette (*.cmp)", "*.cmp", "cmp"},
        {"Color Table (*.pal)", "*.pal", "pal"},
        {"Comma-separated values (*.csv)", "*.csv", "csv"},
        {"Dr. Halo Palette (*.pal)", "*.pal", "pal"},
        {"Gimp Palette", "*", ""},
        {"JASC Palette (*.pal)", "*.pal", "pal"},
        {"MAP Palette (*.map)", "*.map", "map"},
        {"MS Draw Palette (*.pal)", "*.pal", "pal"},
        {"RIFF Palette (*.pal)", "*.pal", "pal"},
        {"Windows Clipboard File (*.clp)", "*.clp", "clp"},
        {"Lospec Hex Palette (*.hex)", "*.hex", "hex"},
        {"Paint.NET Palette (*.txt)", "*.txt", "txt"},
        {"Adobe Swatches (*.aco)", "*.aco", "aco"},
        {"Adobe Swatch Exchange (*.ase)", "*.ase", "ase"},
        {"Krita Palette (*.kpl)", "*.kpl", "kpl"},
    }};
    return filters;
}

uint32_t proposedSaveFilter(uint32_t saveFormat) {
    const uint32_t f = PaletteFormat::filterOfKind(PaletteFormat::kindOf(saveFormat));
    // RIFF's code can stand in for a filter here because its code and its place in the list are
    // both 10.
    return f != 0 ? f : PaletteFormat::Riff;
}

bool saveWritesInPlace(uint32_t saveFormat) {
    return saveFormat != PaletteFormat::None;
}

std::string withSaveExtension(const std::string& name, uint32_t filter) {
    if (filter == PaletteFormat::Gimp || PaletteFormat::kindOfFilter(filter) == 0) return name;
    size_t characters = 0;
    const size_t fourthFromEnd = characterStartFromEnd(name, 4, characters);
    // Whatever three characters follow the dot count as an extension: "sky.pal" stays as it is
    // under the *.act filter, while "sky.jpeg" becomes "sky.jpeg.act". The test for more than 4
    // characters makes a bare ".pal" a name that still gets an extension.
    if (characters > 4 && fourthFromEnd != std::string::npos && name[fourthFromEnd] == '.')
        return name;
    return name + "." + saveFilters()[filter - 1].extension;
}

bool overwriteQuestionNeeded(const std::string& path) {
    std::error_code ec;
    // A dangling symbolic link counts: writing would create the file it names.
    // The name is UTF-8; as a plain string Windows would read it in its ANSI code page.
    const std::filesystem::path name(std::u8string(path.begin(), path.end()));
    // The error_code overload keeps a failed lookup from throwing; a missing file, or a status
    // that cannot be read, gives false.
    return std::filesystem::exists(std::filesystem::symlink_status(name, ec));
}

Result<void> saveAllowed(uint32_t format, int32_t size) {
    // The flag is tested first, so a flagged code gets this message whatever the size, and the
    // comparisons below can use the bare kind codes.
    if (format & PaletteFormat::ExtraDataFlag) return Failure{ExtraDataMessage};
    if (!isWritable(format)) return Failure{UnknownSaveFormatMessage};
    if (format == PaletteFormat::MsDraw && size > 101)
        return Failure{size <= 256 ? MsDrawTooLargeMessage : MsDrawFarTooLargeMessage};
    // The later kinds take the editor's whole 1024 entries.
    if (format != PaletteFormat::Gimp && format != PaletteFormat::Riff &&
        format != PaletteFormat::Clipboard && format <= PaletteFormat::Count && size > 256)
        return Failure{FormatTooLargeMessage};
    return {};
}

std::string droppedOnSave(const Palette& palette, uint32_t format) {
    const uint32_t f = PaletteFormat::kindOf(format);
    const bool names = f == PaletteFormat::Gimp || f == PaletteFormat::Aco ||
                       f == PaletteFormat::Ase || f == PaletteFormat::Kpl;
    const bool groups = f == PaletteFormat::Ase;
    const bool paletteName = f == PaletteFormat::Gimp || f == PaletteFormat::Kpl;
    std::vector<std::string> dropped;
    if (!names && palette.hasNames()) dropped.push_back("the colour names");
    bool grouped = false;
    // One grouped entry is enough, so the scan stops at the first.
    for (int32_t i = 0; i < palette.size() && !grouped; ++i) grouped = palette.label(i).grouped;
    if (!groups && grouped) dropped.push_back("the groups");
    if (!paletteName && !palette.info().name.empty()) dropped.push_back("the palette's name");
    if (!paletteName && palette.info().columns > 0) dropped.push_back("the column count");
    if (dropped.empty()) return {};
    std::string text = "Saved without ";
    for (size_t i = 0; i < dropped.size(); ++i) {
        // The last part is joined with " and ", earlier ones with a comma: three parts read "the
        // colour names, the groups and the palette's name".
        if (i > 0) text += i + 1 == dropped.size() ? " and " : ", ";
        text += dropped[i];
    }
    return text + ", which this kind of file cannot hold.";
}

std::vector<uint8_t> encodePalette(const Palette& palette, uint32_t format, Rgb blank) {
    // The CSV, GIMP, JASC and MAP writers take no blank colour because they write just one line
    // per entry. An empty result is not by itself a sign of an unknown code: writeCsv gives no
    // bytes for a palette without entries.
    switch (PaletteFormat::kindOf(format)) {
        case PaletteFormat::Act:
            return writeAct(palette, blank);
        case PaletteFormat::Cmp:
            return writeCmp(palette, blank);
        case PaletteFormat::ColorTable:
            return writeColorTable(palette, blank);
        case PaletteFormat::Csv:
            return writeCsv(palette);
        case PaletteFormat::DrHalo:
            return writeDrHalo(palette, blank);
        case PaletteFormat::Gimp:
            return writeGimp(palette);
        case PaletteFormat::Jasc:
            return writeJasc(palette);
        case PaletteFormat::Map:
            return writeMap(palette);
        case PaletteFormat::MsDraw:
            return writeMsDraw(palette, blank);
        case PaletteFormat::Riff:
            return writeRiff(palette, blank);
        case PaletteFormat::Clipboard:
            return writeClipboardFile(palette, blank);
        case PaletteFormat::Hex:
            return writeHexPalette(palette);
        case PaletteFormat::PaintNet:
            return writePaintNetPalette(palette);
        case PaletteFormat::Aco:
            return writeAcoPalette(palette);
        case PaletteFormat::Ase:
            return writeAsePalette(palette);
        case PaletteFormat::Kpl:
            return writeKritaPalette(palette);
        default:
            return {};
    }
}

Result<void> writePaletteFile(const Palette& palette, const std::string& path, uint32_t format,
                              Rgb blank) {
    // This check must come before encoding: an unknown code encodes to no bytes, and writing those
    // would replace the file with an empty one.
    if (auto allowed = saveAllowed(format, palette.size()); !allowed) return allowed;
    const std::vector<uint8_t> bytes = encodePalette(palette, format, blank);
    return writeFileAtomically(path, bytes);
}

Result<void> savePaletteFile(PaletteDocument& document, const std::string& path, uint32_t format,
                             Rgb blank) {
    // Returning here leaves the document's path, format and change count untouched, so a failed
    // save still counts as unsaved work.
    if (auto written = writePaletteFile(document.palette(), path, format, blank); !written)
        return written;
    document.markSaved(path, PaletteFormat::kindOf(format));
    return {};
}

}  // namespace tintwell
