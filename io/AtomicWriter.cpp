#include "io/AtomicWriter.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

#include "io/Pieces.h"

namespace tintwell {

namespace {

// Where the bytes really go: the file a symbolic link names, so that renaming over it keeps
// the link instead of replacing it with a plain file.
std::string resolveTarget(const std::string& path) {
    char resolved[PATH_MAX];
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) &&
        ::realpath(path.c_str(), resolved) != nullptr) {
        return resolved;
    }
    return path;
}

mode_t modeForNewFile(const std::string& target) {
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) return st.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Writes the pieces in order, as many at a time as one call takes, following short writes.
bool writeAll(int fd, std::span<const ByteSpan> pieces) {
    PiecesProgress at;
    for (at.advance(pieces, 0); at.next < pieces.size();) {
        iovec batch[256];
        int count = 0;
        for (size_t p = at.next; p < pieces.size() && count < 256; ++p, ++count) {
            const size_t skip = p == at.next ? at.within : 0;
            batch[count].iov_base = const_cast<uint8_t*>(pieces[p].data() + skip);
            batch[count].iov_len = pieces[p].size() - skip;
        }
        const ssize_t n = ::writev(fd, batch, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at.advance(pieces, static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

WriteResult writeFileAtomically(const std::string& path, std::span<const uint8_t> bytes) {
    const ByteSpan whole[1] = {bytes};
    return writeFileAtomically(path, std::span<const ByteSpan>(whole));
}

WriteResult writeFileAtomically(const std::string& path, std::span<const ByteSpan> pieces) {
    const std::string target = resolveTarget(path);
    const size_t slash = target.find_last_of('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

    std::string pattern = folder + "." + base + ".tmp-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) return WriteResult::CreateFailed;
    const std::string temp(name.data());

    bool ok = writeAll(fd, pieces) && ::fchmod(fd, modeForNewFile(target)) == 0 && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return WriteResult::WriteFailed;
    }
    return WriteResult::Ok;
}

std::optional<std::string> writeFileReportingFailure(const std::string& path,
                                                     std::span<const uint8_t> bytes) {
    const ByteSpan whole[1] = {bytes};
    return writeFileReportingFailure(path, std::span<const ByteSpan>(whole));
}

std::optional<std::string> writeFileReportingFailure(const std::string& path,
                                                     std::span<const ByteSpan> pieces) {
    switch (writeFileAtomically(path, pieces)) {
        case WriteResult::Ok:
            return std::nullopt;
        case WriteResult::CreateFailed:
            return std::string(CreateFailedMessage);
        case WriteResult::WriteFailed:
            break;
    }
    return std::string(WriteFailedMessage);
}

}  // namespace tintwell
