/*
 * Builds small test files in memory at a fixed or given size and writes just the fields and
 * colours a test relies on. everyKind() pairs the results with a path and the kind, format and
 * entry count expected, and LoaderTest passes file and path to readPaletteFrom to compare. The
 * failure tests start from the same builders and patch single fields, so an offset moved here must
 * move there too.
 */
#pragma once

// One small file of every kind the palette loader detects, built from bytes, with what the
// loader must make of it. Shared by the loader tests and the end-to-end tests of the CLI.

#include <string>
#include <vector>

#include "formats/PaletteFixtures.h"

namespace tintwell::testing {

inline Bytes fromText(const std::string& text) {
    Bytes b(text.size());
    b.text(0, text);
    return b;
}

// Takes the bytes by value, so a caller must keep the result, as in b = u32be(b, 8, 3). The high
// half goes first: 0x3B808081 is stored as 0x3B80, then 0x8081.
inline Bytes u32be(Bytes b, size_t at, uint32_t v) {
    return b.u16be(at, v >> 16).u16be(at + 2, v & 0xFFFF);
}

inline Bytes xcfFile() {
    return Bytes(44).text(0, "gimp xcf v011").u8(25, 2).u8(29, 1).u16be(36, 2).rgb(38, {1, 2, 3});
}
inline Bytes riffFile() {
    return Bytes(37)
        .text(0, "RIFF")
        .text(8, "PAL data")
        .u32le(16, 16)
        .u16le(20, 0x300)
        .u16le(22, 2)
        .rgb(24, {1, 2, 3});
}
inline Bytes colorTableFile() {
    return Bytes(72).u8(1, 3).u8(3, 1).rgb(4, {1, 2, 3});
}
inline Bytes cmpFile() {
    return Bytes(20).text(0, "ALCHCMPW").u8(9, 1).u8(12, 1).rgb(14, {1, 2, 3});
}
inline Bytes bmpFile(uint8_t bits) {
    // Entries are four bytes with blue first, so 3, 2, 1 reads as (1, 2, 3), and 1024 bytes hold
    // 256 of them.
    return Bytes(54 + 1024).text(0, "BM").u32le(14, 40).u8(28, bits).u8(54, 3).u8(55, 2).u8(56, 1);
}
inline Bytes gifFile() {
    // The top bit of 0xF0 announces a global table and its low three bits, 0, mean two entries: 13
    // + 2 * 3 = 19 bytes.
    return Bytes(19).text(0, "GIF89a").u8(10, 0xF0).rgb(13, {1, 2, 3});
}
inline Bytes clipboardFile() {
    return Bytes(109)
        .u16le(0, 0xC350)
        .u16le(2, 1)
        .u16le(4, 9)
        .u32le(6, 16)
        .u32le(10, 93)
        .u16le(93, 0x300)
        .u16le(95, 2)
        .rgb(97, {1, 2, 3});
}
inline Bytes pngFile() {
    Bytes b(50);
    b.u8(0, 0x89).text(1, "PNG").u8(25, 3).text(37, "PLTE").rgb(41, {1, 2, 3});
    return u32be(b, 33, 6);
}
inline Bytes msDrawFile() {
    return Bytes(62).u8(0, 'C').u8(1, 1).rgb(58, {1, 2, 3});
}
inline Bytes ilbmFile() {
    Bytes b(54);
    b.text(0, "FORM").text(8, "ILBM").text(40, "CMAP").rgb(48, {1, 2, 3});
    return u32be(b, 44, 6);
}
inline Bytes drHaloFile() {
    return Bytes(1584).text(0, "AH").u8(2, 0xE3).u8(40, 1).u8(42, 2).u8(44, 3);
}
inline Bytes pcxFile() {
    return Bytes(128).u8(0, 0x0A).u8(1, 2).u8(2, 1).rgb(16, {1, 2, 3});
}
inline Bytes tiffFile() {
    // 1 bit per sample, palette colour, map at 64: two entries.
    Bytes b(80);
    // The explicit length keeps the zero byte, where a plain literal would end after three
    // characters.
    b.text(0, std::string("II*\0", 4)).u32le(4, 8).u16le(8, 3);
    // Directory entries are 12 bytes each, at 10, 22 and 34, with the value 8 bytes in: 18, 30 and
    // 42.
    b.u16le(10, 258).u16le(18, 1).u16le(22, 262).u16le(30, 3).u16le(34, 320).u32le(42, 64);
    // The map stores 16-bit values, all reds, then greens, then blues, so with two entries the
    // channels start at 64, 68 and 72.
    b.u8(65, 1).u8(69, 2).u8(73, 3);  // high bytes of red[0], green[0], blue[0]
    return b;
}
inline Bytes lpfFile() {
    return Bytes(1280).text(0, "LPF ").rgb(256, {1, 2, 3});
}
inline Bytes aaProFile(uint32_t size) {
    // The file opens with its own size, which is how the kind is detected. Entries follow from
    // byte 8, so 14 gives (14 - 8) / 3 = 2, while 13 leaves a partial entry and is refused.
    return Bytes(size).u32le(0, size).rgb(8, {1, 2, 3});
}
inline Bytes tgaFile(uint8_t idLength) {
    return Bytes(18 + 768).u8(0, idLength).u8(1, 1).u8(18, 3).u8(19, 2).u8(20, 1);
}
inline Bytes actFile(size_t size) {
    return Bytes(size).rgb(0, {1, 2, 3});
}
inline Bytes rawFile(size_t size) {
    Bytes b(size);
    // A colour needs three bytes, so the shorter files used for the "too small" cases stay without
    // one.
    return size >= 3 ? b.rgb(0, {1, 2, 3}) : b;
}

// Adobe swatches, version 1: (1, 2, 3) as 16-bit RGB and a 50% grey.
inline Bytes acoFile() {
    // Multiplying by 257 spreads 0..255 over 0..65535. Each swatch takes 10 bytes after the 4-byte
    // header, so the grey starts at 14.
    return Bytes(24)
        .u16be(0, 1)
        .u16be(2, 2)
        .u16be(6, 257)
        .u16be(8, 2 * 257)
        .u16be(10, 3 * 257)
        .u16be(14, 8)
        .u16be(16, 5000);
}
// Adobe Swatch Exchange: a group holding one RGB colour (1, 2, 3).
inline Bytes aseFile() {
    Bytes b(56);
    b.text(0, "ASEF").u16be(4, 1);
    b = u32be(b, 8, 3);
    b.u16be(12, 0xC001);
    b = u32be(b, 14, 4);
    b.u16be(18, 1);  // a name of one unit: its terminator
    b.u16be(22, 0x0001);
    // The length counts from after itself: 28 + 22 = 50, where the group's closing block begins.
    b = u32be(b, 24, 22);
    b.u16be(28, 1).text(32, "RGB ");
    b = u32be(b, 36, 0x3B808081);  // 1 / 255 as a float
    b = u32be(b, 40, 0x3C008081);  // 2 / 255
    b = u32be(b, 44, 0x3C40C0C1);  // 3 / 255
    b.u16be(48, 2).u16be(50, 0xC002);
    return b;
}

struct KindCase {
    const char* path;
    Bytes file;
    const char* kind;
    uint32_t format;
    int32_t entries;
};

// Every kind once; each palette holds (1, 2, 3) in one of its first two entries.
inline std::vector<KindCase> everyKind() {
    return {
        {"a.pal", fromText("JASC-PAL\r\n0100\r\n2\r\n1 2 3\r\n4 5 6\r\n"), "JASC palette", 7, 2},
        {"a.gpl", fromText("GIMP Palette\n1 2 3\n4 5 6\n"), "GIMP palette", 22, 2},
        {"a.xcf", xcfFile(), "GIMP image (XCF)", 0, 2},
        {"a.pal", riffFile(), "RIFF palette", 10, 2},
        {"a.pal", colorTableFile(), "Color Table", 3, 16},
        {"a.cmp", cmpFile(), "CMP palette", 2, 2},
        {"a.bmp", bmpFile(8), "Windows bitmap", 0, 256},
        {"a.gif", gifFile(), "GIF image", 0, 2},
        {"a.clp", clipboardFile(), "Windows Clipboard file", 27, 2},
        {"a.png", pngFile(), "PNG image", 0, 2},
        {"a.pal", msDrawFile(), "MS Draw palette", 9, 2},
        {"a.lbm", ilbmFile(), "IFF ILBM image", 0, 2},
        {"a.pal", drHaloFile(), "Dr. Halo palette", 5, 256},
        {"a.pcx", pcxFile(), "PCX image", 0, 16},
        {"a.tif", tiffFile(), "TIFF image", 0, 2},
        {"a.lpf", lpfFile(), "LPF animation", 0, 256},
        {"a.pal", aaProFile(14), "AA Pro palette", 0, 2},
        {"a.map", fromText("1 2 3\r\n4 5 6\r\n"), "MAP palette", 8, 2},
        {"a.csv", fromText("1,2,3\r\n4,5,6\r\n"), "CSV palette", 20, 2},
        {"a.tga", tgaFile(0), "Targa image", 0, 256},
        {"a.act", actFile(768), "Adobe Color Table", 1, 256},
        {"a.pal", rawFile(6), "raw RGB palette", 0, 2},
        {"a.col", rawFile(6), "raw RGB palette", 0, 2},
        {"a.ase", aseFile(), "Adobe Swatch Exchange", 31, 1},
        {"a.hex", fromText("010203\n040506\n"), "hex palette", 12, 2},
        {"a.txt", fromText("; Paint.NET\r\nFF010203\r\nFF040506\r\n"), "Paint.NET palette", 13, 2},
        {"a.aco", acoFile(), "Adobe swatches", 14, 2},
    };
}

}  // namespace tintwell::testing
