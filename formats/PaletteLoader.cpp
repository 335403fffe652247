/*
 * Works out a file's kind from its first four bytes, size and name, runs the matching reader, and
 * hands back a palette or, for true-colour images, the pixels to build one from. Opening by path
 * leads into readPaletteFrom, which runs the detection; reading by format code skips it and goes
 * straight to the table of readers. Results of those readers pass through finish, which turns them
 * into the shared outcome type. PNG images without a palette, JPEG images and bitmaps are handled
 * inside readPaletteFrom, since they can yield pixels.
 */
#include "formats/PaletteLoader.h"

#include <cstring>
#include <new>
#include <utility>

#include "formats/BinaryFormats.h"
#include "formats/ImageReading.h"
#include "formats/ImageTables.h"
#include "formats/KritaPalette.h"
#include "formats/PaletteFormat.h"
#include "formats/PictureFiles.h"
#include "formats/SwatchFormats.h"
#include "formats/TextFormats.h"
#include "formats/TrueColor.h"
#include "io/ByteOrder.h"

namespace tintwell {
namespace {

using Reader = ReaderResult (*)(const PositionedReader&, const ReadContext&);

constexpr size_t MaxPaletteColors = 1024;

// The format code comes from the reader, the name from the detection. `kind` must not be null,
// since a std::string is built from it.
LoadOutcome finish(ReaderResult result, const char* kind) {
    if (!result) {
        // Every reader names its failure; an empty text would show an empty message box.
        if (result.error().empty()) return Failure{"Tintwell could not read this file."};
        return result.failure();
    }
    return LoadedPalette{std::move(result->palette), result->format, kind};
}

// Files whose pixels, not a colour table, make the palette (through "Create from image").
enum class Pixels { None, Bitmap, Png, Jpeg };

// A recognised kind sets either the reader or the pixels, never both. With neither set the file is
// unrecognised, and the name is null too.
struct Detected {
    Reader reader = nullptr;
    const char* kind = nullptr;
    Pixels pixels = Pixels::None;
};

// A PNG without a palette has only its pixels to give.
bool pngWithoutPalette(const PositionedReader& file) {
    // The header chunk comes first in a PNG: 8 signature bytes, 4 of length, 4 of type, 4 each of
    // width and height and 1 of depth put the colour type at offset 25, where 3 means indexed.
    return file.u8(25) != 3;
}

// The reader of every format code, 1 to 15 and Kpl, and what it is called.
const Detected& ofFormat(uint32_t format) {
    // Kpl is 32, past the end of the table below, so it must be answered before the index is
    // taken.
    static const Detected krita = {readKritaPalette, "Krita palette"};
    if (format == PaletteFormat::Kpl) return krita;
    static const Detected kinds[PaletteFormat::LastFormat] = {
        {readAct, "Adobe Color Table"},
        {readCmp, "CMP palette"},
        {readColorTable, "Color Table"},
        {readCsv, "CSV palette"},
        {readDrHalo, "Dr. Halo palette"},
        {readGimp, "GIMP palette"},
        {readJasc, "JASC palette"},
        {readMap, "MAP palette"},
        {readMsDraw, "MS Draw palette"},
        {readRiff, "RIFF palette"},
        {readClipboardFile, "Windows Clipboard file"},
        {readHexPalette, "hex palette"},
        {readPaintNetPalette, "Paint.NET palette"},
        {readAcoPalette, "Adobe swatches"},
        {readAsePalette, "Adobe Swatch Exchange"},
    };
    // Code 1 takes entry 0 and code 15 entry 14, so the table must keep the order of the
    // PaletteFormat codes. Zero, or a code still carrying ExtraDataFlag, would index outside it
    // and must not be passed.
    return kinds[format - 1];
}

// The detection table. Signatures come first and are never overruled by the name; the name
// tests apply only to files that carry no signature at all.
Detected detect(const PositionedReader& file, const uint8_t b[4], uint64_t size,
                const std::string& path) {
    // Compares exactly four bytes without stopping at a zero, which the TIFF marks below rely on.
    const auto is = [&](const char* four) { return std::memcmp(b, four, 4) == 0; };
    if (is("JASC")) return ofFormat(PaletteFormat::Jasc);
    if (is("GIMP")) return ofFormat(PaletteFormat::Gimp);
    if (is("gimp")) return {readXcf, "GIMP image (XCF)"};
    if (is("RIFF")) return ofFormat(PaletteFormat::Riff);
    if (b[0] == 0x00 && b[1] == 0x03 && b[2] == 0x00 && b[3] == 0x01)
        return ofFormat(PaletteFormat::ColorTable);
    if (is("ALCH")) return ofFormat(PaletteFormat::Cmp);
    if (b[0] == 'B' && b[1] == 'M') return {nullptr, "Windows bitmap", Pixels::Bitmap};
    if (is("GIF8")) return {readGif, "GIF image"};
    if (b[0] == 0x50 && b[1] == 0xC3) return ofFormat(PaletteFormat::Clipboard);
    if (b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G') {
        if (pngWithoutPalette(file)) return {nullptr, "true-color PNG image", Pixels::Png};
        return {readPng, "PNG image"};
    }
    if (b[0] == 'C' && b[2] == 0 && b[3] == 0) return ofFormat(PaletteFormat::MsDraw);
    if (is("FORM")) return {readIlbm, "IFF ILBM image"};
    if (b[0] == 'A' && b[1] == 'H' && b[2] == 0xE3 && b[3] == 0x00)
        return ofFormat(PaletteFormat::DrHalo);
    if (b[0] == 0x0A && (b[1] == 2 || b[1] == 5) && b[2] == 1) return {readPcx, "PCX image"};
    if (is("II*\0") || is("MM\0*")) return {readTiff, "TIFF image"};
    if (is("LPF ")) return {readLpf, "LPF animation"};
    // These files begin with their own length, low byte first: one of 1000 bytes starts E8 03 00
    // 00.
    const uint32_t first = getU32le(b);
    if (size > 8 && first == size) return {readAaPro, "AA Pro palette"};

    if (fileNameEndsWith(path, "MAP")) return ofFormat(PaletteFormat::Map);
    if (fileNameEndsWith(path, "CSV")) return ofFormat(PaletteFormat::Csv);
    if (fileNameEndsWith(path, "TGA") && b[0] == 0) return {readTga, "Targa image"};
    if (fileNameEndsWith(path, "ACT")) return ofFormat(PaletteFormat::Act);
    if (fileNameEndsWith(path, "PAL") || fileNameEndsWith(path, "COL"))
        return {readRawPalette, "raw RGB palette"};

    // Kinds added later come after every older test, so no file that opened before changes
    // its meaning: a file named x.pal that starts with "ASEF" is still a raw palette.
    if (is("ASEF")) return ofFormat(PaletteFormat::Ase);
    if (b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return {nullptr, "JPEG image", Pixels::Jpeg};
    if (fileNameEndsWith(path, "HEX")) return ofFormat(PaletteFormat::Hex);
    if (fileNameEndsWith(path, "TXT")) return ofFormat(PaletteFormat::PaintNet);
    if (fileNameEndsWith(path, "ACO")) return ofFormat(PaletteFormat::Aco);
    // This mark opens ordinary ZIP archives too, so one that no earlier test claimed also goes to
    // the Krita reader.
    if (b[0] == 'P' && b[1] == 'K' && b[2] == 3 && b[3] == 4) return ofFormat(PaletteFormat::Kpl);
    return {};
}

}  // namespace

// The suffix must be given in capitals, as only the name's letters are folded. No dot is asked
// for, so a file called roadmap passes the test for MAP.
bool fileNameEndsWith(const std::string& path, const char* suffix) {
    const size_t n = std::strlen(suffix);
    if (path.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
        char c = path[path.size() - n + i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != suffix[i]) return false;
    }
    return true;
}

LoadOutcome readPaletteFrom(const PositionedReader& file, const std::string& path, Rgb blank) {
    uint8_t first[4];
    file.read(0, first, 4);
    const Detected d = detect(file, first, file.size(), path);
    const ReadContext context{path, blank};
    if (d.pixels == Pixels::Png || d.pixels == Pixels::Jpeg) {
        auto picture = d.pixels == Pixels::Png ? decodePng(file) : decodeJpeg(file);
        if (!picture) return picture.failure();
        TrueColorPixels out{{}, d.kind, {}};
        try {
            out.pixels.resize(static_cast<size_t>(picture->width) * size_t(picture->height));
        } catch (const std::bad_alloc&) {
            return Failure{picture_messages::NoMemory};
        }
        const uint8_t* bgr = picture->pixels.data();
        // Blue, green, red bytes 10 20 30 become 0x00302010. The step of three relies on the
        // picture being direct, not indexed, and on alpha being dropped, which is decodePng's
        // default.
        for (size_t i = 0; i < out.pixels.size(); ++i, bgr += 3)
            out.pixels[i] = uint32_t(bgr[2]) << 16 | uint32_t(bgr[1]) << 8 | bgr[0];
        try {
            out.firstAppearance = colorsInReadingOrder(out.pixels, MaxPaletteColors);
        } catch (const std::bad_alloc&) {
            // Without the memory to note the order, the colours come sorted as for a bitmap.
        }
        return out;
    }
    if (d.pixels == Pixels::Bitmap) {
        auto bitmap = readBmp(file, context);
        if (!bitmap) return bitmap.failure();
        // Only reading the bitmap shows whether it has a colour table, so the name for the
        // true-colour case is given here and not by the detection.
        if (bitmap->trueColor())
            return TrueColorPixels{std::move(bitmap->pixels), "true-color Windows bitmap", {}};
        return LoadedPalette{std::move(bitmap->table), PaletteFormat::None, d.kind};
    }
    // This test must follow the pixel kinds, which have no reader either.
    if (!d.reader) return Failure{read_messages::Unrecognised};
    return finish(d.reader(file, context), d.kind);
}

LoadOutcome readPaletteAs(const PositionedReader& file, uint32_t format, const std::string& path,
                          Rgb blank) {
    const Detected& d = ofFormat(format);
    return finish(d.reader(file, ReadContext{path, blank}), d.kind);
}

LoadOutcome readPaletteFile(const std::string& path, Rgb blank) {
    auto file = PositionedReader::open(path);
    if (!file) return Failure{OpenFailedMessage};
    return readPaletteFrom(*file, path, blank);
}

}  // namespace tintwell
