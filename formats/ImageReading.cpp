/*
 * Copies fixed-stride colour entries into a new palette and scans a file for a four-byte tag,
 * whose offset a reader can use to work out where its table starts.
 */
#include "formats/ImageReading.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tintwell {

std::unique_ptr<Palette> readEntryTable(const PositionedReader& file, uint64_t offset,
                                        int32_t count, EntryLayout layout) {
    auto palette = std::make_unique<Palette>(count);
    const auto bytes = file.read(offset, static_cast<size_t>(count) * layout.stride);
    for (int32_t i = 0; i < count; ++i) {
        // With BgrxEntries, entry 2 starts at byte 8 and its red is byte 10.
        const uint8_t* e = bytes.data() + static_cast<size_t>(i) * layout.stride;
        palette->setColor(i, Rgb{e[layout.red], e[layout.green], e[layout.blue]});
    }
    return palette;
}

std::optional<uint64_t> findTag(const PositionedReader& file, uint64_t from, const char* tag) {
    // Blocks overlap by three bytes, so that a tag across a block edge is still seen.
    constexpr size_t Block = 65536;
    const uint64_t size = file.size();
    std::vector<uint8_t> buffer;
    for (uint64_t start = from; start + 4 <= size; start += Block) {
        // A tag at from + 65534 still fits the first full read of 65539 bytes; one at from + 65536
        // is met at i = 0 of the next.
        const size_t n = static_cast<size_t>(std::min<uint64_t>(Block + 3, size - start));
        buffer.resize(n);
        file.read(start, buffer.data(), n);
        for (size_t i = 0; i + 4 <= n; ++i) {
            if (std::memcmp(buffer.data() + i, tag, 4) == 0) return start + i;
        }
    }
    return std::nullopt;
}

}  // namespace tintwell
