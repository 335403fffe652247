#pragma once

// What the readers of palettes in image files and the Use Palette page's image readers share:
// the size rule with its limits, the messages of a failed read, the colour tables stored as
// runs of entries, the search for a chunk's tag and the record layout of clipboard files.

#include <cstdint>
#include <memory>
#include <optional>

#include "io/PositionedReader.h"
#include "model/Palette.h"

namespace tintwell {

namespace read_messages {
inline constexpr const char* Unrecognised = "Tintwell could not recognise this file type.";
inline constexpr const char* TooSmall = "The image is too small.";
inline constexpr const char* TooLarge = "The image is too large.";
inline constexpr const char* NoMemory = "There is not enough free memory to load this image.";
inline constexpr const char* LbmPaletteTooLarge = "The palette in this LBM file is too large.";
}  // namespace read_messages

inline constexpr int64_t MaxImageSide = 262144;
inline constexpr int64_t MaxImagePixels = 268435456;

// The size rule every image must meet before its pixels are collected. The side test is left
// out by readers whose sizes come from 16-bit fields. The message, or null when acceptable.
inline const char* checkImageSize(int64_t width, int64_t height, bool checkSide = true) {
    if (width < 1 || height < 1) return read_messages::TooSmall;
    if (checkSide && (width > MaxImageSide || height > MaxImageSide))
        return read_messages::TooLarge;
    // Both factors are below 2^32 here, so the 64-bit product cannot overflow.
    if (width * height > MaxImagePixels) return read_messages::TooLarge;
    return nullptr;
}

// The size rule of an image the command line re-maps as a stream, which never holds its
// pixels: the sides as ever, and no more rows than the bitmap written can hold, whose size
// field has 32 bits (8-bit rows padded to 4 bytes, after the headers and a 256-entry table).
inline constexpr int64_t MaxStreamedRowBytes = int64_t(0xFFFFFFFF) - 1078;
inline const char* checkStreamedImageSize(int64_t width, int64_t height) {
    if (width < 1 || height < 1) return read_messages::TooSmall;
    if (width > MaxImageSide || height > MaxImageSide) return read_messages::TooLarge;
    if (((width + 3) & ~int64_t(3)) * height > MaxStreamedRowBytes) return read_messages::TooLarge;
    return nullptr;
}

// A 5-bit channel of a 16-bit pixel to 8 bits, spreading the top bits into the low ones so
// that 31 becomes 255.
inline uint8_t widen5(uint32_t c) {
    return static_cast<uint8_t>(c * 8 + c % 8);
}

// Byte positions of red, green and blue inside one stored colour-table entry.
struct EntryLayout {
    uint32_t stride;
    uint32_t red, green, blue;
};
inline constexpr EntryLayout RgbEntries{3, 0, 1, 2};
inline constexpr EntryLayout BgrEntries{3, 2, 1, 0};
inline constexpr EntryLayout RgbxEntries{4, 0, 1, 2};
inline constexpr EntryLayout BgrxEntries{4, 2, 1, 0};

// A palette of `count` entries (1..1024) read in one piece from `offset`; whatever lies past
// the end of the file reads as zero, which leaves those entries black.
std::unique_ptr<Palette> readEntryTable(const PositionedReader& file, uint64_t offset,
                                        int32_t count, EntryLayout layout);

// The first offset >= `from` at which the four bytes `tag` lie wholly inside the file, testing
// every byte offset; nothing when absent.
std::optional<uint64_t> findTag(const PositionedReader& file, uint64_t from, const char* tag);

// A Windows Clipboard file: after a 4-byte header (its record count at offset 2), records of
// 89 bytes, each with its format id at 0 and the 32-bit offset of its data at 6.
namespace clipboard_file {
inline constexpr uint64_t RecordsAt = 4;
inline constexpr uint64_t RecordSize = 89;
inline constexpr uint64_t DataOffsetAt = 6;
inline constexpr uint16_t BitmapId = 8;
inline constexpr uint16_t PaletteId = 9;
inline constexpr uint64_t recordAt(uint64_t record) {
    return RecordsAt + RecordSize * record;
}
}  // namespace clipboard_file

}  // namespace tintwell
