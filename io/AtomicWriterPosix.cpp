#if !defined(_WIN32)

// The POSIX writer; AtomicWriterWindows.cpp is the one on the wide-character file API, and
// AtomicWriter.cpp holds what both share.

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <random>
#include <system_error>
#include <utility>
#include <vector>

#include "io/AtomicWriter.h"
#include "io/FileLayer.h"
#include "io/Pieces.h"

namespace tintwell {

namespace {

// Writes the pieces in order through put(iovecs, count, done), which writes from the first
// of `count` iovecs on, `done` bytes into the whole, and returns what the call returns; as
// many pieces at a time as one call takes, following short writes.
template <class Put>
bool writeGathered(int fd, std::span<const ByteSpan> pieces, Put put) {
    PiecesProgress at;
    uint64_t done = 0;
    for (at.advance(pieces, 0); at.next < pieces.size();) {
        iovec batch[256];
        int count = 0;
        for (size_t p = at.next; p < pieces.size() && count < 256; ++p, ++count) {
            const size_t skip = p == at.next ? at.within : 0;
            batch[count].iov_base = const_cast<uint8_t*>(pieces[p].data() + skip);
            batch[count].iov_len = pieces[p].size() - skip;
        }
        const ssize_t n = put(batch, count, done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A pipe or terminal some other program left non-blocking: wait for room.
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, -1) < 0 && errno != EINTR) return false;
            continue;
        }
        if (n <= 0) return false;
        at.advance(pieces, static_cast<size_t>(n));
        done += static_cast<uint64_t>(n);
    }
    return true;
}

bool writeAll(int fd, std::span<const ByteSpan> pieces) {
    return writeGathered(
        fd, pieces, [fd](iovec* batch, int count, uint64_t) { return ::writev(fd, batch, count); });
}

// Termination signals that can be caught are held back while this lives, so that no
// temporary name and no half-written file outlasts the program; they take effect as soon
// as the file is whole again. (Only SIGKILL cannot be held; against it the temporary file
// has no name while it is being written.)
class HeldSignals {
  public:
    HeldSignals() {
        sigset_t held;
        sigemptyset(&held);
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGTSTP})
            sigaddset(&held, s);
        ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
    }
    ~HeldSignals() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;

  private:
    sigset_t previous_;
};

// By default a write past the file-size limit (RLIMIT_FSIZE) ends the program with SIGXFSZ,
// leaving the user without a message. Ignored, the write fails with EFBIG and is reported
// like a full disk. A handler the program installed itself is left alone.
void reportFileSizeLimitAsError() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction current {};
        if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            sigemptyset(&ignore.sa_mask);
            ::sigaction(SIGXFSZ, &ignore, nullptr);
        }
    });
}

class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(Descriptor&& o) noexcept {
        std::swap(fd_, o.fd_);
        return *this;
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    explicit operator bool() const { return fd_ >= 0; }
    // Closes now, reporting what close reports (a delayed write error on some systems).
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

  private:
    int fd_;
};

std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A short temporary name for the folder, so that even a target of the longest name the
// system allows has a temporary companion.
std::string temporaryName(const std::string& folder) {
    static constexpr char Letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<size_t> pick(0, sizeof Letters - 2);
    std::string name = folder + "/.tw";
    for (int i = 0; i < 6; ++i) name += Letters[pick(random)];
    return name;
}

// Follows symbolic links by their text, as opening would, to the name that is to be
// created when the last link dangles. Nothing when the links go round in a loop.
std::optional<std::string> danglingLinkTarget(std::string path) {
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::vector<char> text(static_cast<size_t>(std::max<off_t>(st.st_size, 0)) + PATH_MAX);
        const ssize_t n = ::readlink(path.c_str(), text.data(), text.size() - 1);
        if (n <= 0) return std::nullopt;
        const std::string link(text.data(), static_cast<size_t>(n));
        path = link[0] == '/' ? link : folderOf(path) + "/" + link;
    }
    return std::nullopt;
}

// The file an existing regular target really is: renaming over a link would replace the
// link with a plain file.
std::string linkTarget(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved) != nullptr) return resolved;
    }
    return path;
}

// The temporary file is given the old file's owner, group and mode (or, for a new file,
// the mode a redirection would give it) before anything is written to it, so that the
// target never has other rights, not even for a moment. A user who may not give files away
// cannot give it another's owner, nor a group they are not in: then OwnerNotKept, and the
// old file is written in place instead, as a redirection or cp would, which keeps both.
TempOutcome takeOwnerAndMode(int fd, const struct stat* old) {
    if (!old) return TempOutcome::Ok;
    if (::fchown(fd, old->st_uid, old->st_gid) != 0) {
        // The group alone may be ours to give, where we belong to it.
        (void)::fchown(fd, static_cast<uid_t>(-1), old->st_gid);
    }
    // What the file now has decides, not what fchown said: a file system without owners
    // refuses the call but gives every file the same ones.
    struct stat now {};
    if (::fstat(fd, &now) != 0) return TempOutcome::Failed;
    if (now.st_uid != old->st_uid || now.st_gid != old->st_gid) return TempOutcome::OwnerNotKept;
    return ::fchmod(fd, old->st_mode & 07777) == 0 ? TempOutcome::Ok : TempOutcome::Failed;
}

TempOutcome nameAndReplace(Descriptor& fd, const std::string& folder, const std::string& target);
TempOutcome replaceByName(Descriptor& fd, const std::string& name, const std::string& folder,
                          const std::string& target);

// Writes, flushes and names a temporary file in `folder`, then renames it over `target`.
TempOutcome replaceThroughTemporary(const std::string& target, const struct stat* old,
                                    std::span<const ByteSpan> pieces, bool unnamed) {
    const std::string folder = folderOf(target);
    std::optional<HeldSignals> held;
    std::string name;
    Descriptor fd;
    if (unnamed) {
#if defined(O_TMPFILE)
        fd = Descriptor(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
#endif
        if (!fd) return TempOutcome::NoTemporaryFile;
    } else {
        // A named file exists from the start, so from its creation to its rename no caught
        // signal may end the program.
        held.emplace();
        for (int attempt = 0; attempt < 100 && !fd; ++attempt) {
            name = temporaryName(folder);
            fd = Descriptor(
                ::open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0666));
            if (!fd && errno != EEXIST) break;
        }
        if (!fd) return TempOutcome::NoTemporaryFile;
    }
    auto discard = [&](TempOutcome outcome) {
        if (!name.empty()) ::unlink(name.c_str());
        return outcome;
    };

    if (const TempOutcome owner = takeOwnerAndMode(fd.get(), old); owner != TempOutcome::Ok)
        return discard(owner);
    if (!writeAll(fd.get(), pieces) || ::fsync(fd.get()) != 0) return discard(TempOutcome::Failed);
    if (unnamed) return nameAndReplace(fd, folder, target);
    return replaceByName(fd, name, folder, target);
}

// Gives the flushed unnamed temporary file `fd` a name in `folder`, for the moment until the
// rename over `target`.
TempOutcome nameAndReplace(Descriptor& fd, const std::string& folder, const std::string& target) {
    HeldSignals held;
    const std::string self = "/proc/self/fd/" + std::to_string(fd.get());
    std::string name;
    bool linked = false;
    for (int attempt = 0; attempt < 100 && !linked; ++attempt) {
        name = temporaryName(folder);
        linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
        if (!linked && errno != EEXIST) break;
    }
    if (!linked) return TempOutcome::NoTemporaryFile;  // no /proc: a named file does it instead
    return replaceByName(fd, name, folder, target);
}

// Renames the flushed temporary file `name` (open as `fd`) over `target`; caught signals are
// held by the caller.
TempOutcome replaceByName(Descriptor& fd, const std::string& name, const std::string& folder,
                          const std::string& target) {
    auto discard = [&](TempOutcome outcome) {
        ::unlink(name.c_str());
        return outcome;
    };
    if (!fd.close()) return discard(TempOutcome::Failed);
    if (::rename(name.c_str(), target.c_str()) != 0) {
        const int error = errno;
        discard(TempOutcome::Failed);
        // A file mounted on its own, or one in a sticky folder that is someone else's, can be
        // written but not renamed over.
        const bool refused = error == EBUSY || error == EXDEV || error == EPERM || error == EACCES;
        return refused ? TempOutcome::RenameRefused : TempOutcome::Failed;
    }
    // The rename is only lasting once the folder is.
    Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir) (void)::fsync(dir.get());
    return TempOutcome::Ok;
}

bool readWhole(int fd, std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool writeInPlace(int fd, std::span<const ByteSpan> pieces) {
    uint64_t total = 0;
    for (const ByteSpan& p : pieces) total += p.size();
    return ::lseek(fd, 0, SEEK_SET) == 0 && writeAll(fd, pieces) &&
           ::ftruncate(fd, static_cast<off_t>(total)) == 0 && ::fsync(fd) == 0;
}

// Overwrites the file itself: its folder takes no new names, or a rename would cut it off
// from its other names. The old bytes are kept aside and put back if the write fails.
Result<void> overwriteInPlace(const std::string& target, int writable,
                              std::span<const ByteSpan> pieces) {
    struct stat st {};
    if (::fstat(writable, &st) != 0) return writeFailed();
    std::vector<uint8_t> old;
    bool haveOld = false;
    Descriptor readable(::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (readable) {
        try {
            old.resize(static_cast<size_t>(st.st_size));
            haveOld = readWhole(readable.get(), old);
        } catch (const std::bad_alloc&) {
        }
    }
    // A write that may not be undone is not begun.
    if (!haveOld) return writeFailed();
    HeldSignals held;
    return writeOrRestore(old, pieces, [writable](std::span<const ByteSpan> bytes) {
        return writeInPlace(writable, bytes);
    });
}

// A target that exists and is not a regular file: a device, a FIFO, a terminal, or standard
// output. It is written into as it is.
Result<void> writeInto(int fd, std::span<const ByteSpan> pieces) {
    if (!writeAll(fd, pieces)) return writeFailed();
    // A device that buffers reports its errors on flushing; pipes and terminals cannot be
    // flushed, which is no error.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP)
        return writeFailed();
    return {};
}

Result<void> writeRegular(const std::string& target, const struct stat* old,
                          std::span<const ByteSpan> pieces) {
    if (baseOf(target).empty()) return createFailed();
    Descriptor writable;
    if (old) {
        // Whether the file may be written is asked of the file itself, as a redirection
        // does; that its folder allows replacing it is not enough.
        writable = Descriptor(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
        if (!writable) return createFailed();
        if (old->st_nlink > 1) return overwriteInPlace(target, writable.get(), pieces);
    }
    TempOutcome outcome = replaceThroughTemporary(target, old, pieces, true);
    if (outcome == TempOutcome::NoTemporaryFile)
        outcome = replaceThroughTemporary(target, old, pieces, false);
    if (const auto result = settled(outcome)) return *result;
    if (!old) return createFailed();
    return overwriteInPlace(target, writable.get(), pieces);
}

}  // namespace

Result<void> writeFileAtomically(const std::string& path, std::span<const ByteSpan> pieces) {
    reportFileSizeLimitAsError();
    if (path.empty()) return createFailed();
    if (path == StandardStreamPath) {
        // Whatever the program printed before comes first.
        std::fflush(stdout);
        return writeInto(STDOUT_FILENO, pieces);
    }

    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return createFailed();
        if (S_ISREG(st.st_mode)) return writeRegular(linkTarget(path), &st, pieces);
        // Opened by its own name, a link such as /proc/self/fd/1 reaches the open pipe or
        // terminal behind it. A FIFO waits for its reader here, as a redirection does.
        Descriptor fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
        if (!fd) return createFailed();
        return writeInto(fd.get(), pieces);
    }
    if (errno != ENOENT) return createFailed();  // a loop of links, no access ...
    // Missing: create it, or the file a dangling link names.
    const auto target = danglingLinkTarget(path);
    if (!target) return createFailed();
    return writeRegular(*target, nullptr, pieces);
}

namespace {

// The target as far as early writing goes: only the common case is written early, a regular
// file that may be written and has no other names (its name past any links), or a new one
// (the name a dangling link gives). Nothing for every other case, which is left to the
// ordinary write at the end, since that knows them all.
struct EarlyTarget {
    std::string name;
    std::optional<struct stat> old;  // nothing for a new file
};

std::optional<EarlyTarget> earlyTarget(const std::string& path) {
    if (path.empty() || path == StandardStreamPath) return std::nullopt;
    EarlyTarget target;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode) || st.st_nlink > 1) return std::nullopt;
        target.name = linkTarget(path);
        // Whether it may be written is asked of the file, as the ordinary write does.
        Descriptor writable(::open(target.name.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
        if (!writable) return std::nullopt;
        target.old = st;
    } else {
        if (errno != ENOENT) return std::nullopt;
        auto name = danglingLinkTarget(path);
        if (!name) return std::nullopt;
        target.name = std::move(*name);
    }
    if (baseOf(target.name).empty()) return std::nullopt;
    return target;
}

// What finish compares (ProgressiveWriter::Seen): the same file, with the same rights.
template <class Seen>
Seen seenOf(const EarlyTarget& target) {
    if (!target.old) return Seen{};
    const struct stat& st = *target.old;
    return Seen{true,
                static_cast<uint64_t>(st.st_dev),
                static_cast<uint64_t>(st.st_ino),
                static_cast<uint32_t>(st.st_mode),
                static_cast<uint32_t>(st.st_uid),
                static_cast<uint32_t>(st.st_gid)};
}

}  // namespace

ProgressiveWriter::ProgressiveWriter(const std::string& path, uint64_t size)
    : path_(path), size_(size) {
    reportFileSizeLimitAsError();
#if defined(O_TMPFILE)
    const auto target = earlyTarget(path);
    if (!target) return;
    target_ = target->name;
    seen_ = seenOf<Seen>(*target);
    const struct stat* old = target->old ? &*target->old : nullptr;
    // Readable as well, for finishEarly to read the bytes back.
    fd_ = ::open(folderOf(target_).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd_ >= 0 && takeOwnerAndMode(fd_, old) != TempOutcome::Ok) {
        ::close(fd_);
        fd_ = -1;
    }
    if (fd_ < 0) return;
    try {
        flusher_ = std::thread([this] {
            for (uint32_t seen = 0;;) {
                wakeups_.wait(seen, std::memory_order_acquire);
                seen = wakeups_.load(std::memory_order_acquire);
                if (stopping_.load(std::memory_order_acquire)) return;
                // What is lasting now need not be waited for at the end. A failure shows again
                // in the final flush.
                (void)::fdatasync(fd_);
            }
        });
    } catch (const std::system_error&) {
        // Without the thread everything is flushed at the end.
    }
#endif
}

ProgressiveWriter::~ProgressiveWriter() {
    stopFlushing();
    if (fd_ >= 0) ::close(fd_);
}

void ProgressiveWriter::stopFlushing() {
    if (!flusher_.joinable()) return;
    stopping_.store(true, std::memory_order_release);
    wakeups_.fetch_add(1, std::memory_order_release);
    wakeups_.notify_one();
    flusher_.join();
}

void ProgressiveWriter::writeAt(uint64_t offset, std::span<const ByteSpan> pieces) {
    if (fd_ < 0 || failed_.load(std::memory_order_relaxed)) return;
    uint64_t bytes = 0;
    for (const ByteSpan& p : pieces) bytes += p.size();
    if (offset > size_ || bytes > size_ - offset) {
        failed_.store(true, std::memory_order_relaxed);
        return;
    }
    const int fd = fd_;
    const bool wrote =
        writeGathered(fd, pieces, [fd, offset](iovec* batch, int count, uint64_t done) {
            return ::pwritev(fd, batch, count, static_cast<off_t>(offset + done));
        });
    if (!wrote) {
        failed_.store(true, std::memory_order_relaxed);
        return;
    }
    // Every few megabytes the flusher is woken.
    constexpr uint64_t Step = uint64_t(4) << 20;
    const uint64_t total = written_.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    if (total / Step != (total - bytes) / Step) {
        wakeups_.fetch_add(1, std::memory_order_release);
        wakeups_.notify_one();
    }
}

std::optional<Result<void>> ProgressiveWriter::placeEarly(bool whole) {
    stopFlushing();
    Descriptor fd(fd_);
    fd_ = -1;
    if (!whole || !fd || failed_.load(std::memory_order_acquire) ||
        written_.load(std::memory_order_acquire) != size_)
        return std::nullopt;
    // The target is looked at again: made read-only meanwhile, given another mode or owner, a
    // second name, or swapped for another file or a FIFO, it is written as the ordinary write
    // writes what it finds now.
    const auto now = earlyTarget(path_);
    if (!now || now->name != target_ || seenOf<Seen>(*now) != seen_) {
        fd_ = fd.release();  // for finishEarly to read back
        return std::nullopt;
    }
    if (::fsync(fd.get()) != 0) return Result<void>{writeFailed()};
    // Otherwise the ordinary write knows the other ways.
    return settled(nameAndReplace(fd, folderOf(target_), target_));
}

Result<void> ProgressiveWriter::finish(std::span<const ByteSpan> pieces) {
    uint64_t bytes = 0;
    for (const ByteSpan& p : pieces) bytes += p.size();
    // The early bytes are the file only when they covered it exactly, and all were written.
    if (auto placed = placeEarly(bytes == size_)) return *placed;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    return writeFileAtomically(path_, pieces);
}

Result<void> ProgressiveWriter::finishEarly() {
    if (auto placed = placeEarly(true)) return *placed;
    Descriptor fd(fd_);
    fd_ = -1;
    // Whole, but for a target that changed: the early file is this process's alone and
    // unnamed, so no other program can shorten it under the mapping.
    if (!fd || size_ == 0 || size_ > SIZE_MAX) return writeFailed();
    void* bytes = ::mmap(nullptr, static_cast<size_t>(size_), PROT_READ, MAP_SHARED, fd.get(), 0);
    if (bytes == MAP_FAILED) return writeFailed();
    const ByteSpan whole[1] = {ByteSpan(static_cast<const uint8_t*>(bytes), size_)};
    Result<void> result = writeFileAtomically(path_, whole);
    ::munmap(bytes, static_cast<size_t>(size_));
    return result;
}

}  // namespace tintwell

#endif
