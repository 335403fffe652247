#if !defined(_WIN32)

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "io/FileLayer.h"
#include "io/Pieces.h"
#include "io/PositionedReader.h"

namespace tintwell {

namespace {

// A pipe's bytes as they come, waiting for them when it was opened without waiting.
std::optional<PositionedReader::BytePieces> readPipe(int fd, uint64_t limit) {
    return readStream(limit, [fd](uint8_t* dst, size_t room) -> int64_t {
        for (;;) {
            const ssize_t got = ::read(fd, dst, room);
            if (got >= 0) return got;
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
            // A writer is there but has not written yet: waiting for its bytes is reading,
            // not opening.
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, -1) < 0 && errno != EINTR) return -1;
        }
    });
}

}  // namespace

std::optional<PositionedReader> PositionedReader::open(const std::string& path) {
    const bool standardInput = path == "-";
    // Without O_NONBLOCK, opening a FIFO would wait for a writer that may never come.
    int fd = standardInput ? ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0)
                           : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
        auto bytes = readPipe(fd, MaxStreamBytes);
        ::close(fd);
        if (!bytes) return std::nullopt;
        return fromPieces(std::move(*bytes));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    PositionedReader r;
    r.file_ = fd;
    r.size_ = static_cast<uint64_t>(st.st_size);
    return r;
}

void PositionedReader::closeFile(intptr_t file) {
    ::close(static_cast<int>(file));
}

size_t PositionedReader::readFromFile(uint64_t offset, uint8_t* dst, size_t n) const {
    const int fd = static_cast<int>(file_);
    size_t done = 0;
    while (done < n) {
        ssize_t got = ::pread(fd, dst + done, n - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    return done;
}

void PositionedReader::readScatteredFromFile(uint64_t offset,
                                             std::span<const std::span<uint8_t>> pieces) const {
    PiecesProgress progress;
    uint64_t at = offset;
    for (progress.advance(pieces, 0); progress.next < pieces.size() && at < size_;) {
        // Reads stop at the size taken when the file was opened, as `read` does.
        uint64_t room = size_ - at;
        iovec batch[256];
        int count = 0;
        for (size_t p = progress.next; p < pieces.size() && count < 256 && room > 0; ++p, ++count) {
            const size_t skip = p == progress.next ? progress.within : 0;
            const size_t length =
                static_cast<size_t>(std::min<uint64_t>(pieces[p].size() - skip, room));
            batch[count].iov_base = pieces[p].data() + skip;
            batch[count].iov_len = length;
            room -= length;
        }
        const ssize_t got = ::preadv(static_cast<int>(file_), batch, count, static_cast<off_t>(at));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;  // the file shrank or cannot be read: the rest is zero
        at += static_cast<uint64_t>(got);
        progress.advance(pieces, static_cast<size_t>(got));
    }
    for (size_t p = progress.next; p < pieces.size(); ++p) {
        const size_t skip = p == progress.next ? progress.within : 0;
        if (pieces[p].size() > skip)
            std::memset(pieces[p].data() + skip, 0, pieces[p].size() - skip);
    }
}

}  // namespace tintwell

#endif
