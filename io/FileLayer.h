#pragma once

// What the POSIX and the Windows file layers share inside io/.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "io/AtomicWriter.h"

namespace tintwell {

// Everything a pipe gives until its writer closes it, through readSome(dst, room): the bytes
// it read, 0 at the end, below 0 on an error. Nothing when that is no byte at all (no program
// writes to it), or more than `limit`.
template <class ReadSome>
std::optional<std::vector<uint8_t>> readStream(uint64_t limit, ReadSome readSome) {
    std::vector<uint8_t> bytes;
    size_t used = 0;
    for (;;) {
        if (used == bytes.size()) {
            // One byte more than the limit is room enough to see that it is passed.
            if (bytes.size() > limit) return std::nullopt;
            bytes.resize(static_cast<size_t>(
                std::min<uint64_t>(std::max<size_t>(65536, bytes.size() * 2), limit + 1)));
        }
        const int64_t got = readSome(bytes.data() + used, bytes.size() - used);
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        used += static_cast<size_t>(got);
    }
    if (used == 0 || used > limit) return std::nullopt;
    bytes.resize(used);
    bytes.shrink_to_fit();
    return bytes;
}

// Writes the file's new bytes in place with writeWhole(pieces), which rewrites it from the
// start; when that fails, the old bytes are put back the same way.
template <class WriteWhole>
WriteResult writeOrRestore(const std::vector<uint8_t>& old, std::span<const ByteSpan> pieces,
                           WriteWhole writeWhole) {
    if (writeWhole(pieces)) return WriteResult::Ok;
    const ByteSpan whole[1] = {old};
    (void)writeWhole(std::span<const ByteSpan>(whole));
    return WriteResult::WriteFailed;
}

// How a save through a temporary file beside the target went.
enum class TempOutcome { Ok, NoTemporaryFile, Failed, RenameRefused };

// The result of such a save; nothing when the file is to be written in place instead.
inline std::optional<WriteResult> settled(TempOutcome outcome) {
    switch (outcome) {
        case TempOutcome::Ok:
            return WriteResult::Ok;
        case TempOutcome::Failed:
            return WriteResult::WriteFailed;
        case TempOutcome::NoTemporaryFile:
        case TempOutcome::RenameRefused:
            break;
    }
    return std::nullopt;
}

}  // namespace tintwell
