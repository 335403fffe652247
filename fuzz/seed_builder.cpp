// Writes the hand-made part of the fuzz seed corpora: every writable palette format from the
// engine's own writers, small IFF and clipboard images, settings records and clipboard
// palettes. make_seeds.sh adds images made by ImageMagick.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/ClipboardPalette.h"
#include "formats/PaletteFormat.h"
#include "formats/Saving.h"
#include "generate/SystemPalettes.h"
#include "io/ByteOrder.h"
#include "model/Palette.h"

using namespace tintwell;
using Bytes = std::vector<uint8_t>;

namespace {

std::filesystem::path root;

void put(const std::string& target, const std::string& name, const Bytes& bytes, int prefix = -1) {
    std::filesystem::create_directories(root / target);
    std::ofstream out(root / target / name, std::ios::binary);
    if (prefix >= 0) out.put(static_cast<char>(prefix));
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

constexpr auto le16 = appendU16le;
constexpr auto le32 = appendU32le;
constexpr auto be16 = appendU16be;
constexpr auto be32 = appendU32be;
void text(Bytes& b, const char* s) {
    while (*s) b.push_back(uint8_t(*s++));
}

Palette rampPalette(int32_t n) {
    Palette p(n);
    for (int32_t i = 0; i < n; ++i)
        p.setColor(i, {uint8_t(i * 7), uint8_t(255 - i), uint8_t(i * 3)});
    return p;
}

// A 16 x 2 IFF picture with a 4-colour map: ILBM (8 planes) or chunky PBM, stored or ByteRun1.
Bytes iffImage(const char* kind, bool compressed) {
    Bytes body;
    const size_t raw = 32;  // 16 bytes per row either way: 8 planes x 2 bytes, or 16 pixels
    if (compressed) {
        for (int row = 0; row < 2; ++row) {
            body.push_back(uint8_t(-15));  // repeat the next byte 16 times
            body.push_back(uint8_t(1 + row));
        }
    } else {
        for (size_t i = 0; i < raw; ++i) body.push_back(uint8_t(i % 3));
    }
    Bytes chunks;
    text(chunks, kind);
    text(chunks, "BMHD");
    be32(chunks, 20);
    be16(chunks, 16);
    be16(chunks, 2);
    be16(chunks, 0);
    be16(chunks, 0);
    chunks.insert(chunks.end(), {8, 0, uint8_t(compressed ? 1 : 0), 0});
    be16(chunks, 0);
    chunks.insert(chunks.end(), {10, 11});
    be16(chunks, 16);
    be16(chunks, 2);
    text(chunks, "CMAP");
    be32(chunks, 12);
    chunks.insert(chunks.end(), {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255});
    text(chunks, "BODY");
    be32(chunks, uint32_t(body.size()));
    chunks.insert(chunks.end(), body.begin(), body.end());
    if (body.size() & 1) chunks.push_back(0);
    Bytes file;
    text(file, "FORM");
    be32(file, uint32_t(chunks.size()));
    file.insert(file.end(), chunks.begin(), chunks.end());
    return file;
}

// An 8-bit device-independent bitmap block, 5 x 3, with a 4-entry colour table.
Bytes dibBlock() {
    Bytes b;
    le32(b, 40);
    le32(b, 5);
    le32(b, 3);
    le16(b, 1);
    le16(b, 8);
    le32(b, 0);
    le32(b, 0);
    le32(b, 0);
    le32(b, 0);
    le32(b, 4);
    le32(b, 0);
    for (int i = 0; i < 4; ++i) b.insert(b.end(), {uint8_t(i * 60), uint8_t(255 - i * 60), 9, 0});
    for (int row = 0; row < 3; ++row) {
        for (int x = 0; x < 5; ++x) b.push_back(uint8_t((x + row) % 4));
        b.insert(b.end(), {0, 0, 0});  // rows padded to 4 bytes
    }
    return b;
}

// A Windows Clipboard file holding one DIB record (format 8).
Bytes clipboardFile(const Bytes& dib) {
    Bytes b;
    le16(b, 0xC350);
    le16(b, 1);
    le16(b, 8);
    le32(b, uint32_t(dib.size()));
    le32(b, 4 + 89);
    b.resize(b.size() + 79, 0);
    b.insert(b.end(), dib.begin(), dib.end());
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: seed_builder OUTPUT_DIR\n");
        return 1;
    }
    root = argv[1];

    // Palette loader: the first byte names the file (0 x.pal, 1 x.col, 3 x.map, 4 x.csv, 9 x,
    // 12 x.hex, 13 x.txt, 14 x.aco).
    for (int32_t size : {1, 16, 101, 256, 300}) {
        Palette p = rampPalette(size);
        for (uint32_t format = 1; format <= PaletteFormat::LastFormat; ++format) {
            if (!saveAllowed(format, size)) continue;
            put("palette_loader", "f" + std::to_string(format) + "-" + std::to_string(size),
                encodePalette(p, format, Rgb{}),
                format == 8                    ? 3
                : format == 4                  ? 4
                : format >= 12 && format <= 14 ? int(format)
                                               : 0);
        }
    }
    put("palette_loader", "ega-jasc", encodePalette(*systemPalette(EgaPalette), 7, Rgb{}), 0);
    Bytes raw = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    put("palette_loader", "raw-pal", raw, 0);
    put("palette_loader", "raw-col", raw, 1);
    for (const char* kind : {"ILBM", "PBM "}) {
        for (bool compressed : {false, true}) {
            const std::string name = std::string(kind, 3) + (compressed ? "-packed" : "-stored");
            put("palette_loader", name, iffImage(kind, compressed), 9);
            put("image_readers", name, iffImage(kind, compressed), 0);
        }
    }
    const Bytes dib = dibBlock();
    put("dib_block", "p8", dib);
    put("image_readers", "dib.clp", clipboardFile(dib), 0);
    put("palette_loader", "dib.clp", clipboardFile(dib), 9);
    Bytes bmp = {'B', 'M'};
    le32(bmp, uint32_t(14 + dib.size()));
    le32(bmp, 0);
    le32(bmp, 14 + 40 + 16);
    bmp.insert(bmp.end(), dib.begin(), dib.end());
    put("image_readers", "p8.bmp", bmp, 0);
    put("palette_loader", "p8.bmp", bmp, 9);

    // Settings: a DPI byte, then records of (name index | 0x80 for a DWORD, length, bytes).
    put("settings", "all", {95, 0, 3, 1, 2, 3, 0x83, 4, 0, 16, 0, 0, 0x88, 4, 0x88, 0x13, 0, 0});
    put("settings", "window", {47, 0x86, 4, 0xFF, 0xFF, 0, 0, 0x87, 2, 16, 0});
    // The values written after the first nine: two recent files (one twice), the reduce
    // method and the Use page's distance, dither kind, serpentine and strength.
    put("settings", "later",
        {96, 9, 13, 'a', '.', 'g', 'p', 'l', 0, 'b', 0, 'a', '.', 'g', 'p', 'l',
         10, 1, 1,  11,  1,   1,   12,  1,   9, 13,  1, 1,   14,  1,   200});

    const std::vector<Rgb> colors = {{1, 2, 3}, {255, 128, 0}};
    put("clipboard_palette", "two", encodeClipboardPalette(colors));
    const std::string list = colorText(colors) + "#abc\n";
    put("clipboard_palette", "text", Bytes(list.begin(), list.end()));
    return 0;
}
