#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <thread>

#include "model/Result.h"

namespace tintwell {

// Saves `bytes` at `path` the way a careful `cp` or shell redirection would, and gives the
// message to show the user when it cannot:
// - a regular file is replaced atomically: the bytes go to a temporary file in its folder
//   (unnamed where the system allows, so that nothing is left behind even if the program is
//   killed), are flushed and then renamed over it; the file keeps its mode, owner and group
//   where the process may set them;
// - a file the process may not write is refused (CreateFailedMessage), whatever its folder
//   allows;
// - where no temporary file can be made beside it (a read-only folder), or where the rename
//   would cut it off from its other hard links, the file is written in place, and its old
//   bytes are put back if that fails;
// - a symbolic link is followed: its target is written (or created, when it dangles);
// - an existing target that is not a regular file (a device, a FIFO) is written into, never
//   replaced;
// - "-" is standard output.
// Termination signals that arrive while a name or an in-place write is half done are held
// until it is whole again, and a file-size limit is an error instead of ending the program.
// CreateFailedMessage: the target cannot be written at all (no permission, folder missing, a
// folder or an empty name, a loop of links), and nothing was touched. WriteFailedMessage:
// writing, flushing or renaming failed (disk full, size limit, I/O error), and an existing
// target keeps its old bytes.
Result<void> writeFileAtomically(const std::string& path, std::span<const uint8_t> bytes);

// The same with the file's bytes given in pieces, written one after another; large files
// then need not be put together in memory first.
using ByteSpan = std::span<const uint8_t>;
Result<void> writeFileAtomically(const std::string& path, std::span<const ByteSpan> pieces);

// A file whose bytes go to their places while they are still being made (the rows of an
// image as they are finished), and are flushed to the disk meanwhile, so that the flush at
// the end has little left to wait for: flushing 16 MB at once takes some 20 ms, the last few
// kilobytes well under one. `finish` then puts the file in place as writeFileAtomically
// would; until then the target is untouched. Where the target is written another way
// (standard output, a device, a file with other names, one that may not be written, one whose
// owner or group the process may not give, a folder where no unnamed temporary file can be
// made), nothing is written early and `finish` writes the whole bytes as writeFileAtomically
// does. So does `finish` when the target has changed meanwhile (another mode, owner or group,
// a second name, another file or something else in its place): the early bytes were made for
// a file that is no longer there. Dropped without `finish`, the early bytes are thrown away.
class ProgressiveWriter {
  public:
    // `size`: the file's, or UnknownSize for one whose size is known only at the end (then
    // given by setSize before finishing).
    ProgressiveWriter(const std::string& path, uint64_t size);
    static constexpr uint64_t UnknownSize = ~uint64_t(0);
    void setSize(uint64_t size) { size_ = size; }
    ~ProgressiveWriter();
    ProgressiveWriter(const ProgressiveWriter&) = delete;
    ProgressiveWriter& operator=(const ProgressiveWriter&) = delete;

    // Whether writeAt takes bytes at all; without it, only `finish` writes.
    bool early() const { return fd_ >= 0; }
    // Bytes at their offset. Any thread, at once with others, ranges in any order; they must
    // not overlap. A failure is kept for `finish`.
    void writeAt(uint64_t offset, std::span<const ByteSpan> pieces);
    // `pieces`: the whole file. Those bytes are what the target holds afterwards: when the
    // early bytes did not cover the file exactly, or a write of them failed, they are written
    // again the ordinary way.
    Result<void> finish(std::span<const ByteSpan> pieces);
    // The same where the early bytes are the whole file and no copy of it is at hand (the
    // rows of a stream, gone once written): where the target must be written the ordinary way
    // after all, the early bytes are read back for it. Early bytes that did not cover the file
    // exactly, or a write of them that failed: WriteFailedMessage, and the target is untouched.
    Result<void> finishEarly();

  private:
    void stopFlushing();
    // Puts the flushed early bytes in place when they are the whole file and the target is
    // as it was; nothing when the ordinary write must do it.
    std::optional<Result<void>> placeEarly(bool whole);

    // What the target was when writing began, for `finish` to compare with what it is then.
    struct Seen {
        bool exists = false;
        uint64_t device = 0, inode = 0;
        uint32_t mode = 0, owner = 0, group = 0;
        bool operator==(const Seen&) const = default;
    };

    std::string path_;
    std::string target_;
    Seen seen_;
    uint64_t size_;
    int fd_ = -1;
    std::atomic<uint64_t> written_{0};
    std::atomic<bool> failed_{false};
    // A thread that flushes what has been written every few megabytes, waiting on the disk
    // rather than on a processor; raised to wake it, and once more to end it.
    std::thread flusher_;
    std::atomic<uint32_t> wakeups_{0};
    std::atomic<bool> stopping_{false};
};

inline constexpr const char* StandardStreamPath = "-";
inline constexpr const char* CreateFailedMessage = "Could not create the file.";
inline constexpr const char* WriteFailedMessage = "Could not write the file.";

}  // namespace tintwell
