#pragma once

// Reading and saving files, for the engine and both programs: what io/ holds, and where.
//
// Where things are:
//   PositionedReader.h   a file (or a block of bytes in memory) read by explicit offsets, the
//                        size taken once and zeros past the end; every reader in formats/ and
//                        remap/ takes one. Pipes and standard input ("-") are read whole first.
//                        PositionedReader.cpp holds what does not touch the system;
//                        PositionedReaderPosix.cpp (pread) and PositionedReaderWindows.cpp
//                        (ReadFile at an offset) the rest.
//   AtomicWriter.h       saving: writeFileAtomically (a file replaced whole or not at all,
//                        with the rules for links, devices, read-only folders and "-") and
//                        ProgressiveWriter (an image's rows written and flushed while the
//                        re-map still runs, put in place at the end). AtomicWriterPosix.cpp
//                        (an unnamed temporary file, fsync, rename; termination signals held
//                        while a name is half done) and AtomicWriterWindows.cpp (a temporary
//                        file marked delete-on-close, FlushFileBuffers, ReplaceFileW) each do
//                        it their system's way; AtomicWriter.cpp holds what both share.
//   this file            what the two systems' layers share: reading a pipe whole, the two
//                        messages of a failed save, the in-place write that puts the old bytes
//                        back, how a save through a temporary file went.
//   Pieces.h             how far a gathered read or write over a list of pieces has got.
//   ByteOrder.h          little- and big-endian numbers in byte buffers, for readers and
//                        writers alike.
//   LargeBuffer.h        image-sized buffers on large pages, where the system has them.
//   Utf16.h, WindowsFiles.h
//                        the Windows border: names are UTF-8 inside and UTF-16 at the wide
//                        file API; handles that close themselves.
//
// Only the *Posix.cpp and *Windows.cpp files (and LargeBuffer.cpp) call the system; the
// build takes one of each pair. A save that fails gives a Result with the message the user
// sees (model/Result.h); a file that cannot be opened gives no reader, and the caller shows
// OpenFailedMessage. What cannot be read inside an open file reads as zeros, so the readers
// above judge a short file by its contents.
//
// What the POSIX and the Windows file layers share inside io/:

#include <algorithm>
#include <cstdint>
#include <new>
#include <optional>
#include <span>
#include <vector>

#include "io/AtomicWriter.h"
#include "io/PositionedReader.h"

namespace tintwell {

// Everything a pipe gives until its writer closes it, through readSome(dst, room): the bytes
// it read, 0 at the end, below 0 on an error. Nothing when that is no byte at all (no program
// writes to it), more than `limit`, or more than there is memory for. The bytes come in
// pieces that grow with what has come, up to 64 MB each, so that a stream refused at the
// limit holds the limit and one byte, never a buffer grown by copying it.
template <class ReadSome>
std::optional<PositionedReader::BytePieces> readStream(uint64_t limit, ReadSome readSome) {
    constexpr uint64_t FirstPiece = 65536, LargestPiece = uint64_t(64) << 20;
    PositionedReader::BytePieces pieces;
    uint64_t total = 0;
    size_t used = 0;  // of the last piece
    try {
        for (;;) {
            if (pieces.empty() || used == pieces.back().size()) {
                // One byte more than the limit is room enough to see that it is passed.
                if (total > limit) return std::nullopt;
                const uint64_t size =
                    std::min({std::max(FirstPiece, total), LargestPiece, limit + 1 - total});
                pieces.emplace_back(static_cast<size_t>(size));
                used = 0;
            }
            const int64_t got = readSome(pieces.back().data() + used, pieces.back().size() - used);
            if (got < 0) return std::nullopt;
            if (got == 0) break;
            used += static_cast<size_t>(got);
            total += static_cast<uint64_t>(got);
        }
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    if (total == 0 || total > limit) return std::nullopt;
    pieces.back().resize(used);
    return pieces;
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
