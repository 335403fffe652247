/*
 * Converts palettes to and from binary layouts whose fields sit at set offsets. A reader takes its
 * entry count from the file's size, a stored field or the layout itself, then usually leaves the
 * copying to readEntryTable; readDrHalo and readMsDraw build their palettes here, since their
 * entries need extra handling. The result is a palette with its PaletteFormat value, or a message
 * when a check fails. A writer computes the total size first, fills a Layout of that size and
 * returns its bytes. Reader and writer of one format rely on the same offsets, so both must change
 * together.
 */
#include "formats/BinaryFormats.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "formats/ImageReading.h"
#include "formats/PaletteFormat.h"
#include "formats/PaletteLoader.h"
#include "io/ByteOrder.h"

namespace tintwell {

namespace {

// Upper limit on the entries taken from a file. The exponent limit in readCmp (2^10 = 1024) and
// the size limit in readRawPalette (3 * 1024 = 3072 bytes) express the same number, so all three
// must change together.
constexpr int32_t MaxEntries = 1024;

// Writers build the whole file in memory, zero-filled, and place every field at its offset.
class Layout {
  public:
    // The buffer never grows, so the size given here must cover the highest offset written. Bytes
    // that no setter touches stay zero, which is how writers leave padding and unused fields.
    explicit Layout(size_t size) : bytes_(size, 0) {}
    void u8(size_t at, uint8_t v) { bytes_[at] = v; }
    void u16le(size_t at, uint32_t v) { putU16le(bytes_, at, v); }
    void u16be(size_t at, uint32_t v) { putU16be(bytes_, at, v); }
    void u32le(size_t at, uint32_t v) { putU32le(bytes_, at, v); }
    // Copies the characters without the terminating NUL, so a tag takes exactly its own length.
    void text(size_t at, const char* s) { std::memcpy(bytes_.data() + at, s, std::strlen(s)); }
    // Writes three bytes only; in layouts with four bytes per entry the fourth keeps its zero
    // unless set separately.
    void rgb(size_t at, Rgb c) {
        bytes_[at] = c.red;
        bytes_[at + 1] = c.green;
        bytes_[at + 2] = c.blue;
    }
    // Moves the buffer out, so this has to be the last call on a Layout.
    std::vector<uint8_t> take() { return std::move(bytes_); }

  private:
    std::vector<uint8_t> bytes_;
};

// The palette's colour for index i, or the blank colour past its end (fixed-size layouts).
Rgb entryOrBlank(const Palette& palette, int32_t i, Rgb blank) {
    return i < palette.size() ? palette.color(i) : blank;
}

// Dr. Halo keeps each entry inside one 512-byte block: 78 entries after the 40-byte header,
// then 85 per block.
size_t drHaloOffset(int32_t k) {
    // Entry 77 occupies bytes 502 to 507. Entry 78 would run from 508 to 513 and cross the
    // boundary, so it starts the next block at 512. Entry 255 starts at 1578 and ends at 1584, the
    // size writeDrHalo allocates.
    if (k < 78) return 40 + 6 * size_t(k);
    if (k < 163) return 512 + 6 * size_t(k - 78);
    if (k < 248) return 1024 + 6 * size_t(k - 163);
    return 1536 + 6 * size_t(k - 248);
}

}  // namespace

ReaderResult readAct(const PositionedReader& file, const ReadContext&) {
    if (file.size() < 768)
        return ReaderResult::failure("This Adobe Color Table file is too small.");
    // Only the 772-byte form carries a count; any other accepted size yields 256 entries, and so
    // does a stored zero.
    int32_t count = 256;
    if (file.size() == 772) {
        // The table always holds 256 entries, so a stored count above that cannot name more;
        // it is read as the full table rather than past the colours the file has.
        const uint16_t stored = file.u16be(768);
        if (stored != 0 && stored <= 256) count = stored;
    }
    return ReaderResult::success(readEntryTable(file, 0, count, RgbEntries), PaletteFormat::Act);
}

ReaderResult readCmp(const PositionedReader& file, const ReadContext&) {
    // The header stores the power of two, not the count: 5 means 32 entries. Checking it before
    // the shift also keeps the shift within the range of int32_t.
    const uint8_t exponent = file.u8(12);
    if (exponent > 10) return ReaderResult::failure("This CMP palette is too large.");
    return ReaderResult::success(readEntryTable(file, 14, int32_t(1) << exponent, RgbEntries),
                                 PaletteFormat::Cmp);
}

ReaderResult readColorTable(const PositionedReader& file, const ReadContext&) {
    // There is no count field to consult, so the size decides. writeColorTable produces 72 bytes
    // for 16 entries and 1032 for 256, one on each side of the threshold.
    const int32_t count = file.size() >= 701 ? 256 : 16;
    return ReaderResult::success(readEntryTable(file, 4, count, RgbxEntries),
                                 PaletteFormat::ColorTable);
}

ReaderResult readDrHalo(const PositionedReader& file, const ReadContext&) {
    // Covers the file from the end of the header to byte 1584. The loop below reaches index 1542
    // of this buffer (1578 - 40 + 4), so it depends on getting all 1544 bytes.
    const std::vector<uint8_t> bytes = file.read(40, 1544);
    auto palette = std::make_unique<Palette>(256);
    for (int32_t k = 0; k < 256; ++k) {
        const uint8_t* entry = bytes.data() + (drHaloOffset(k) - 40);
        // Each component takes two bytes and the value is in the first, hence the steps of two.
        palette->setColor(k, {entry[0], entry[2], entry[4]});
    }
    return ReaderResult::success(std::move(palette), PaletteFormat::DrHalo);
}

ReaderResult readMsDraw(const PositionedReader& file, const ReadContext&) {
    // The size test comes first because the subtraction is unsigned and would wrap for a file
    // shorter than the header. A trailing partial entry is dropped by the division.
    const uint64_t stored = file.size() > 54 ? (file.size() - 54) / 4 : 0;
    const int32_t inFile = static_cast<int32_t>(std::min<uint64_t>(stored, MaxEntries));
    std::vector<uint8_t> bytes;
    if (inFile > 0) bytes = file.read(54, static_cast<size_t>(inFile) * 4);

    // Colours in file order, each once; the format leaves black implicit.
    std::vector<Rgb> colors;
    colors.reserve(MaxEntries);
    bool hasBlack = false;
    for (int32_t i = 0; i < inFile; ++i) {
        const uint8_t* e = bytes.data() + 4 * static_cast<size_t>(i);
        const Rgb c{e[0], e[1], e[2]};
        // Dropping repeats means that later indices shift down: red, red, blue becomes red at 0
        // and blue at 1.
        if (std::find(colors.begin(), colors.end(), c) != colors.end()) continue;
        colors.push_back(c);
        if (c == Rgb{}) hasBlack = true;
    }
    if (!hasBlack) {
        // A file of 1024 different colours without black would need 1025 entries; the implicit
        // black keeps its place at index 0 and the last colour does not fit.
        if (colors.size() == MaxEntries) colors.pop_back();
        // Undoes the saving made by writeMsDraw. Sixteen different colours starting with black are
        // written as 114 bytes, (114 - 54) / 4 finds 15 of them, and this puts black back at index
        // 0.
        colors.insert(colors.begin(), Rgb{});
    }
    auto palette = std::make_unique<Palette>(static_cast<int32_t>(colors.size()));
    for (size_t i = 0; i < colors.size(); ++i)
        palette->setColor(static_cast<int32_t>(i), colors[i]);
    return ReaderResult::success(std::move(palette), PaletteFormat::MsDraw);
}

ReaderResult readRiff(const PositionedReader& file, const ReadContext&) {
    const int32_t dataSize = file.u16le(16);
    // Floor division: a data size below 8 gives a negative count.
    int32_t count = dataSize >= 8 ? (dataSize - 8) / 4 : (dataSize - 8 - 3) / 4;
    // The editor's own files count four bytes more than the palette record; a file from
    // elsewhere stores the record alone (4 + 4 * n), and its stored n is then the true count.
    const int32_t stored = file.u16le(22);
    // With 16 entries stored alone the data size is 68; the division above gives 15, but 4 * 16 +
    // 4 matches 68 and restores 16. A file from writeRiff has 72 here, which does not match, and
    // keeps its 16.
    if (dataSize == 4 * stored + 4) count = stored;
    if (count < 1 || count > MaxEntries)
        return ReaderResult::failure("This RIFF palette file is too large.");
    return ReaderResult::success(readEntryTable(file, 24, count, RgbxEntries), PaletteFormat::Riff);
}

ReaderResult readClipboardFile(const PositionedReader& file, const ReadContext&) {
    const char* const noPalette = "This Windows Clipboard file has no recognisable palette.";
    const uint32_t records = file.u16le(2);
    if (records == 0) return ReaderResult::failure(noPalette);

    auto recordId = [&](uint32_t r) { return file.u16le(clipboard_file::recordAt(r)); };
    // Offsets are unsigned and added in 64 bits: a huge offset reads zeros, never wraps.
    auto dataOffset = [&](uint32_t r) -> uint64_t {
        return file.u32le(clipboard_file::recordAt(r) + clipboard_file::DataOffsetAt);
    };

    // A palette record is preferred wherever it stands, so all records are searched for one before
    // any bitmap is considered. A record with an unusable count is passed over, not treated as an
    // error.
    for (uint32_t r = 0; r < records; ++r) {
        if (recordId(r) != clipboard_file::PaletteId) continue;
        const uint64_t data = dataOffset(r);
        const int32_t count = file.u16le(data + 2);
        if (count < 1 || count > MaxEntries) continue;
        return ReaderResult::success(readEntryTable(file, data + 4, count, RgbxEntries),
                                     PaletteFormat::Clipboard | PaletteFormat::ExtraDataFlag);
    }
    for (uint32_t r = 0; r < records; ++r) {
        if (recordId(r) != clipboard_file::BitmapId) continue;
        const uint64_t data = dataOffset(r);
        // The data is a Windows bitmap header of 40 bytes with its colour table behind it. Depths
        // above 10, such as 24-bit images, are skipped; 8 bits give 256 entries, stored blue
        // first.
        const uint8_t bits = file.u8(data + 14);
        if (bits > 10) continue;
        const int32_t count = int32_t(1) << bits;
        return ReaderResult::success(readEntryTable(file, data + 40, count, BgrxEntries),
                                     PaletteFormat::None);
    }
    return ReaderResult::failure(noPalette);
}

ReaderResult readAaPro(const PositionedReader& file, const ReadContext&) {
    const uint64_t data = file.size() > 8 ? file.size() - 8 : 0;
    // A file under 8 bytes needs its own test: its data length was set to 0, which divides by 3
    // and would pass the second one.
    if (file.size() < 8 || data % 3 != 0)
        return ReaderResult::failure("This is not a valid AA Pro palette file.");
    const uint64_t count = data / 3;
    if (count < 1 || count > MaxEntries)
        return ReaderResult::failure("This AA Pro palette file is too large.");
    return ReaderResult::success(readEntryTable(file, 8, static_cast<int32_t>(count), RgbEntries),
                                 PaletteFormat::None);
}

ReaderResult readRawPalette(const PositionedReader& file, const ReadContext& context) {
    // Affects the wording of the messages only; the bytes are read the same way for either kind.
    const bool aa = fileNameEndsWith(context.path, "COL");
    if (file.size() <= 2)
        return ReaderResult::failure(aa ? "This AA palette file is too small."
                                        : "This palette file is too small.");
    if (file.size() > 3072)
        return ReaderResult::failure(aa ? "This AA palette file is too large."
                                        : "This palette file is too large.");
    // One or two leftover bytes are ignored, so 770 bytes still give 256 entries.
    const int32_t count = static_cast<int32_t>(file.size() / 3);
    return ReaderResult::success(readEntryTable(file, 0, count, RgbEntries), PaletteFormat::None);
}

std::vector<uint8_t> writeAct(const Palette& palette, Rgb blank) {
    // A full table needs no count and ends at 768 bytes, leaving out colours past the 256th. A
    // smaller one is padded with blanks, and the count at 768 lets readAct drop them again.
    const bool full = palette.size() >= 256;
    Layout out(full ? 768 : 772);
    for (int32_t i = 0; i < 256; ++i) out.rgb(3 * size_t(i), entryOrBlank(palette, i, blank));
    if (!full) {
        out.u16be(768, static_cast<uint32_t>(palette.size()));
        out.u16be(770, 0xFFFF);  // no transparent entry
    }
    return out.take();
}

std::vector<uint8_t> writeCmp(const Palette& palette, Rgb blank) {
    // Picks the smallest power of two from 16 to 128 that holds the palette, otherwise 256. Twenty
    // colours give exponent 5, so 32 entries of which 12 are blank, and readCmp returns all 32.
    int exponent = 8;
    for (int e = 4; e <= 7; ++e) {
        if (palette.size() <= (1 << e)) {
            exponent = e;
            break;
        }
    }
    const int32_t count = 1 << exponent;
    Layout out(14 + 3 * size_t(count));
    out.text(0, "ALCHCMPW");
    out.u8(9, 1);
    out.u8(12, static_cast<uint8_t>(exponent));
    for (int32_t i = 0; i < count; ++i)
        out.rgb(14 + 3 * size_t(i), entryOrBlank(palette, i, blank));
    return out.take();
}

std::vector<uint8_t> writeColorTable(const Palette& palette, Rgb blank) {
    const int32_t count = palette.size() <= 16 ? 16 : 256;
    Layout out(8 + 4 * size_t(count));
    out.u8(1, 3);
    out.u8(3, 1);
    for (int32_t i = 0; i < count; ++i) out.rgb(4 + 4 * size_t(i), entryOrBlank(palette, i, blank));
    return out.take();
}

std::vector<uint8_t> writeDrHalo(const Palette& palette, Rgb blank) {
    Layout out(1584);
    out.text(0, "AH");
    out.u8(2, 0xE3);
    for (size_t at : {11, 13, 15, 17}) out.u8(at, 0xFF);
    for (int32_t k = 0; k < 256; ++k) {
        const Rgb c = entryOrBlank(palette, k, blank);
        const size_t at = drHaloOffset(k);
        out.u8(at, c.red);
        out.u8(at + 2, c.green);
        out.u8(at + 4, c.blue);
    }
    return out.take();
}

std::vector<uint8_t> writeMsDraw(const Palette& palette, Rgb) {
    const size_t n = static_cast<size_t>(palette.size());
    // Black is implicit in this format: a black entry 0 lands on the last four header bytes,
    // which are zero anyway, and saves four bytes.
    const Rgb first = palette.color(0);
    // The components are summed as int, so the total is zero only for black. The palette must not
    // be empty, because entry 0 is read here and n - 1 is stored below.
    const size_t table = first.red + first.green + first.blue == 0 ? 50 : 54;
    Layout out(table + 4 * n);
    out.u8(0, 'C');
    out.u8(1, static_cast<uint8_t>(n - 1));
    for (size_t i = 0; i < n; ++i) out.rgb(table + 4 * i, palette.color(static_cast<int32_t>(i)));
    return out.take();
}

std::vector<uint8_t> writeRiff(const Palette& palette, Rgb) {
    const size_t n = static_cast<size_t>(palette.size());
    Layout out(4 * n + 29);
    out.text(0, "RIFF");
    out.u32le(4, static_cast<uint32_t>(4 * n + 20));
    out.text(8, "PAL data");
    // Four more than the record's 4 + 4 * n bytes; readRiff subtracts 8 and divides by 4 to get n
    // back.
    out.u32le(16, static_cast<uint32_t>(4 * n + 8));
    out.u16le(20, 0x0300);
    out.u16le(22, static_cast<uint32_t>(n));
    for (size_t i = 0; i < n; ++i) out.rgb(24 + 4 * i, palette.color(static_cast<int32_t>(i)));
    return out.take();
}

std::vector<uint8_t> writeClipboardFile(const Palette& palette, Rgb) {
    const size_t n = static_cast<size_t>(palette.size());
    Layout out(4 * n + 101);
    out.u16le(0, 0xC350);
    out.u16le(2, 1);
    out.u16le(4, clipboard_file::PaletteId);
    out.u32le(6, static_cast<uint32_t>(4 * n + 8));
    // Offset of the palette data, which readClipboardFile follows to find the count at 95 and the
    // entries from 97. The length stored above, 4 * n + 8, runs from here to the end of the
    // buffer.
    out.u32le(10, 93);
    out.text(16, "Pal&ette");
    out.u16le(93, 0x0300);
    out.u16le(95, static_cast<uint32_t>(n));
    for (size_t i = 0; i < n; ++i) {
        out.rgb(97 + 4 * i, palette.color(static_cast<int32_t>(i)));
        out.u8(97 + 4 * i + 3, 1);
    }
    return out.take();
}

}  // namespace tintwell
