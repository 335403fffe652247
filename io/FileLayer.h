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

// The two ways a save fails, as writeFileAtomically tells them.
inline Failure createFailed() {
    return Failure{CreateFailedMessage};
}
inline Failure writeFailed() {
    return Failure{WriteFailedMessage};
}

// Writes the file's new bytes in place with writeWhole(pieces), which rewrites it from the
// start; when that fails, the old bytes are put back the same way.
template <class WriteWhole>
Result<void> writeOrRestore(const std::vector<uint8_t>& old, std::span<const ByteSpan> pieces,
                            WriteWhole writeWhole) {
    if (writeWhole(pieces)) return {};
    const ByteSpan whole[1] = {old};
    (void)writeWhole(std::span<const ByteSpan>(whole));
    return writeFailed();
}

// How a save through a temporary file beside the target went. OwnerNotKept: a new file cannot
// be given the old one's owner or group (only the owner's own rewrite, or a privileged one,
// can), so the old file is to be written in place, which keeps them.
enum class TempOutcome { Ok, NoTemporaryFile, Failed, RenameRefused, OwnerNotKept };

// The result of such a save; nothing when the file is to be written in place instead.
inline std::optional<Result<void>> settled(TempOutcome outcome) {
    switch (outcome) {
        case TempOutcome::Ok:
            return Result<void>{};
        case TempOutcome::Failed:
            return Result<void>{writeFailed()};
        case TempOutcome::NoTemporaryFile:
        case TempOutcome::RenameRefused:
        case TempOutcome::OwnerNotKept:
            break;
    }
    return std::nullopt;
}

}  // namespace tintwell
