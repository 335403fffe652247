#include "io/AtomicWriter.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

namespace tintwell {

namespace {

// Where the bytes really go: the file a symbolic link names, so that renaming over it keeps
// the link instead of replacing it with a plain file.
std::string resolveTarget(const std::string& path) {
    char resolved[PATH_MAX];
    struct stat st{};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) &&
        ::realpath(path.c_str(), resolved) != nullptr) {
        return resolved;
    }
    return path;
}

mode_t modeForNewFile(const std::string& target) {
    struct stat st{};
    if (::stat(target.c_str(), &st) == 0) return st.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool writeAll(int fd, std::span<const uint8_t> bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

WriteResult writeFileAtomically(const std::string& path, std::span<const uint8_t> bytes) {
    const std::string target = resolveTarget(path);
    const size_t slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

    std::string pattern = folder + "." + base + ".tmp-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) return WriteResult::CreateFailed;
    const std::string temp(name.data());

    bool ok = writeAll(fd, bytes) && ::fchmod(fd, modeForNewFile(target)) == 0 && ::fsync(fd) == 0;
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
    switch (writeFileAtomically(path, bytes)) {
        case WriteResult::Ok: return std::nullopt;
        case WriteResult::CreateFailed: return std::string(CreateFailedMessage);
        case WriteResult::WriteFailed: break;
    }
    return std::string(WriteFailedMessage);
}

}  // namespace tintwell
