#include <gtest/gtest.h>

#if defined(_WIN32)
#include "io/WindowsFiles.h"
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/Unprivileged.h"
#endif

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include "io/AtomicWriter.h"
#include "support/TestFiles.h"

namespace tintwell {
namespace {

using testing::fsPath;
using testing::readFile;
using testing::TempDir;
using testing::writeFile;
#if !defined(_WIN32)
using testing::asTestUser;
using testing::giveToTestUser;
using testing::runningAsRoot;
using testing::testUser;
#endif

// What a write came to, told apart by its message.
enum class Written { Ok, CreateFailed, WriteFailed, OtherMessage };

Written outcomeOf(const Result<void>& result) {
    if (result) return Written::Ok;
    if (result.error() == CreateFailedMessage) return Written::CreateFailed;
    if (result.error() == WriteFailedMessage) return Written::WriteFailed;
    return Written::OtherMessage;
}

const std::vector<uint8_t> OldBytes = {'o', 'l', 'd', '\n'};
const std::vector<uint8_t> NewBytes(100, 'x');

size_t filesIn(const std::filesystem::path& dir) {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir),
                                             std::filesystem::directory_iterator()));
}

#if defined(_WIN32)
size_t linkCount(const std::string& path) {
    const windows::Handle file(::CreateFileW(windows::widePath(path)->c_str(), 0,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    return ::GetFileInformationByHandle(file.get(), &info) ? info.nNumberOfLinks : 0;
}
#else
struct stat statOf(const std::string& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st;
}

size_t linkCount(const std::string& path) {
    return statOf(path).st_nlink;
}

// Runs `body` in a child process and returns what its write came to (as exit status), so
// that resource limits do not leak into the test runner.
int inChild(const std::function<Result<void>()>& body) {
    pid_t pid = ::fork();
    if (pid == 0) _exit(static_cast<int>(outcomeOf(body())));
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void limitFileSize(rlim_t bytes) {
    struct rlimit limit {
        bytes, bytes
    };
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

// A folder the test user owns, holding p.pal with the old bytes, also the test user's.
struct UserFolder {
    TempDir dir;
    std::string target = dir.file("p.pal");
    UserFolder() {
        giveToTestUser(dir.path(), 0755);
        writeFile(target, OldBytes);
        giveToTestUser(target, 0644);
    }
};
#endif

TEST(AtomicWriterTest, ReplacesTheTargetAndLeavesNoTemporaryFile) {
    TempDir dir;
    writeFile(dir.file("p.pal"), OldBytes);
#if !defined(_WIN32)
    ::chmod(dir.file("p.pal").c_str(), 0640);
    const ino_t before = statOf(dir.file("p.pal")).st_ino;
#endif
    const std::vector<uint8_t> fresh = {1, 2, 3};
    EXPECT_EQ(outcomeOf(writeFileAtomically(dir.file("p.pal"), fresh)), Written::Ok);
    EXPECT_EQ(readFile(dir.file("p.pal")), fresh);
    EXPECT_EQ(filesIn(dir.path()), 1u);
#if !defined(_WIN32)
    EXPECT_NE(statOf(dir.file("p.pal")).st_ino, before);  // a new file, renamed into place
    EXPECT_EQ(statOf(dir.file("p.pal")).st_mode & 0777, 0640u);
#endif

    EXPECT_EQ(outcomeOf(writeFileAtomically(dir.file("new.pal"), fresh)), Written::Ok);
    EXPECT_EQ(readFile(dir.file("new.pal")), fresh);
}

TEST(AtomicWriterTest, PiecesAreWrittenInOrder) {
    // More pieces than one gathered write takes, empty ones among them.
    std::vector<std::vector<uint8_t>> parts;
    for (int i = 0; i < 700; ++i)
        parts.push_back(std::vector<uint8_t>(size_t(i % 5) * 3, uint8_t(i)));
    std::vector<ByteSpan> pieces(parts.begin(), parts.end());
    std::vector<uint8_t> whole;
    for (const auto& p : parts) whole.insert(whole.end(), p.begin(), p.end());
    TempDir dir;
    EXPECT_EQ(outcomeOf(writeFileAtomically(dir.file("p.bmp"), pieces)), Written::Ok);
    EXPECT_EQ(readFile(dir.file("p.bmp")), whole);
    EXPECT_EQ(outcomeOf(writeFileAtomically(dir.file("none.bmp"), std::span<const ByteSpan>())),
              Written::Ok);
    EXPECT_TRUE(readFile(dir.file("none.bmp")).empty());
}

TEST(AtomicWriterTest, TargetsThatAreNoFileToCreate) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "folder");
    writeFile(dir.file("plain.pal"), OldBytes);
    std::vector<std::string> paths = {std::string(),
                                      dir.file("folder"),
                                      dir.file("folder/"),
                                      dir.file("missing/"),
                                      dir.file("no/such/folder/p.pal"),
                                      dir.file("plain.pal/x")};
#if defined(_WIN32)
    paths.push_back("p\xff.pal");  // no UTF-8, so no name Windows could take
#else
    std::filesystem::create_symlink("loop2", dir.path() / "loop1");
    std::filesystem::create_symlink("loop1", dir.path() / "loop2");
    paths.push_back(dir.file("loop1"));
#endif
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        EXPECT_EQ(outcomeOf(writeFileAtomically(path, NewBytes)), Written::CreateFailed);
        EXPECT_EQ(writeFileAtomically(path, NewBytes).error(), "Could not create the file.");
    }
#if defined(_WIN32)
    EXPECT_EQ(filesIn(dir.path()), 2u);
#else
    EXPECT_EQ(filesIn(dir.path()), 4u);
#endif
    EXPECT_EQ(filesIn(dir.path() / "folder"), 0u);
    EXPECT_EQ(readFile(dir.file("plain.pal")), OldBytes);
}

TEST(AtomicWriterTest, SymbolicLinksAreFollowed) {
#if defined(_WIN32)
    GTEST_SKIP() << "symbolic links are a POSIX matter: Windows makes them only with a privilege";
#else
    TempDir dir;
    writeFile(dir.file("real.pal"), OldBytes);
    std::filesystem::create_symlink(dir.file("real.pal"), dir.file("link.pal"));
    EXPECT_EQ(outcomeOf(writeFileAtomically(dir.file("link.pal"), std::vector<uint8_t>{5})),
              Written::Ok);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.pal")));
    EXPECT_EQ(readFile(dir.file("real.pal")), std::vector<uint8_t>{5});

    // A dangling link, relative and through a second link, creates the file it names.
    std::filesystem::create_directory(dir.path() / "sub");
    std::filesystem::create_symlink("sub/hop", dir.path() / "dangling.pal");
    std::filesystem::create_symlink("../made.pal", dir.path() / "sub" / "hop");
    EXPECT_EQ(outcomeOf(writeFileAtomically(dir.file("dangling.pal"), NewBytes)), Written::Ok);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("dangling.pal")));
    EXPECT_EQ(readFile(dir.file("made.pal")), NewBytes);
    EXPECT_EQ(filesIn(dir.path()), 5u);
#endif
}

TEST(AtomicWriterTest, DevicesAndPipesAreWrittenIntoNotReplaced) {
#if defined(_WIN32)
    GTEST_SKIP() << "mknod devices, FIFOs and /proc/self/fd are POSIX; "
                    "NulAndStandardOutputAreWrittenInto is the Windows case";
#else
    TempDir dir;
    // Root could replace the system's own devices, so as root the test makes its own.
    const std::string null = testing::deviceNode(dir, "null", 3);
    const std::string full = testing::deviceNode(dir, "full", 7);
    if (!null.empty() && !full.empty()) {
        EXPECT_EQ(outcomeOf(writeFileAtomically(null, NewBytes)), Written::Ok);
        EXPECT_TRUE(S_ISCHR(statOf(null).st_mode));
        EXPECT_EQ(outcomeOf(writeFileAtomically(full, NewBytes)), Written::WriteFailed);
        EXPECT_EQ(writeFileAtomically(full, NewBytes).error(), "Could not write the file.");
        EXPECT_TRUE(S_ISCHR(statOf(full).st_mode));
    }
    const size_t devices = filesIn(dir.path());

    // With its reader already there, a FIFO takes the bytes without waiting.
    const std::string fifo = dir.file("f.pal");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(outcomeOf(writeFileAtomically(fifo, NewBytes)), Written::Ok);
    std::vector<uint8_t> received(NewBytes.size() + 1);
    received.resize(static_cast<size_t>(
        std::max<ssize_t>(::read(reader, received.data(), received.size()), 0)));
    ::close(reader);
    EXPECT_EQ(received, NewBytes);
    EXPECT_TRUE(S_ISFIFO(statOf(fifo).st_mode));

    // A link to an open pipe, as /proc/self/fd/N is, reaches the pipe; so does "-" when
    // standard output is one.
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const std::string link = dir.file("out.pal");
    std::filesystem::create_symlink("/proc/self/fd/" + std::to_string(pipeEnds[1]), link);
    EXPECT_EQ(outcomeOf(writeFileAtomically(link, std::vector<uint8_t>{1, 2})), Written::Ok);
    const int status = inChild([&] {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        return writeFileAtomically("-", std::vector<uint8_t>{3});
    });
    EXPECT_EQ(status, static_cast<int>(Written::Ok));
    ::close(pipeEnds[1]);
    std::vector<uint8_t> got(4);
    got.resize(static_cast<size_t>(std::max<ssize_t>(::read(pipeEnds[0], got.data(), 4), 0)));
    EXPECT_EQ(got, (std::vector<uint8_t>{1, 2, 3}));
    ::close(pipeEnds[0]);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(filesIn(dir.path()), 2u + devices);
#endif
}

TEST(AtomicWriterTest, FilesTheUserMayNotWriteAreRefused) {
#if defined(_WIN32)
    GTEST_SKIP() << "dropping to another uid is POSIX; ReadOnlyFileIsRefused is the Windows case";
#else
    struct Case {
        const char* name;
        bool rootsFile;  // the file belongs to root (0644) instead of the user (0444)
    };
    for (const Case& c : {Case{"read-only file of the user", false},
                          Case{"root's file in the user's folder", true}}) {
        SCOPED_TRACE(c.name);
        if (c.rootsFile && !runningAsRoot()) continue;  // no file of root's can be made
        UserFolder folder;
        if (c.rootsFile) {
            ::chown(folder.target.c_str(), 0, 0);
        } else {
            ::chmod(folder.target.c_str(), 0444);
        }
        const struct stat before = statOf(folder.target);
        const int result = asTestUser([&] {
            return static_cast<int>(outcomeOf(writeFileAtomically(folder.target, NewBytes)));
        });
        EXPECT_EQ(result, static_cast<int>(Written::CreateFailed));
        EXPECT_EQ(readFile(folder.target), OldBytes);
        const struct stat after = statOf(folder.target);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(filesIn(folder.dir.path()), 1u);
    }
#endif
}

TEST(AtomicWriterTest, FileInAReadOnlyFolderIsWrittenInPlace) {
#if defined(_WIN32)
    GTEST_SKIP() << "folder modes and another uid are POSIX";
#else
    UserFolder folder;
    ::chmod(folder.dir.path().c_str(), 0555);
    const ino_t inode = statOf(folder.target).st_ino;
    EXPECT_EQ(asTestUser([&] {
                  return static_cast<int>(outcomeOf(writeFileAtomically(folder.target, NewBytes)));
              }),
              static_cast<int>(Written::Ok));
    EXPECT_EQ(readFile(folder.target), NewBytes);
    EXPECT_EQ(statOf(folder.target).st_ino, inode);

    // A shorter file after a longer one: nothing of the old one is left at the end.
    EXPECT_EQ(asTestUser([&] {
                  return static_cast<int>(outcomeOf(writeFileAtomically(folder.target, OldBytes)));
              }),
              static_cast<int>(Written::Ok));
    EXPECT_EQ(readFile(folder.target), OldBytes);

    // A new file cannot be made there at all.
    EXPECT_EQ(asTestUser([&] {
                  return static_cast<int>(
                      outcomeOf(writeFileAtomically(folder.dir.file("new.pal"), NewBytes)));
              }),
              static_cast<int>(Written::CreateFailed));

    // A failed write in place puts the old bytes back.
    const int limited = asTestUser([&] {
        limitFileSize(50);
        return static_cast<int>(outcomeOf(writeFileAtomically(folder.target, NewBytes)));
    });
    EXPECT_EQ(limited, static_cast<int>(Written::WriteFailed));
    EXPECT_EQ(readFile(folder.target), OldBytes);
    EXPECT_EQ(statOf(folder.target).st_ino, inode);
    EXPECT_EQ(filesIn(folder.dir.path()), 1u);
#endif
}

TEST(AtomicWriterTest, HardLinkedFileStaysOneFile) {
    TempDir dir;
    writeFile(dir.file("a.pal"), OldBytes);
    std::filesystem::create_hard_link(dir.file("a.pal"), dir.file("b.pal"));
    EXPECT_EQ(outcomeOf(writeFileAtomically(dir.file("a.pal"), NewBytes)), Written::Ok);
    EXPECT_EQ(readFile(dir.file("b.pal")), NewBytes);
    EXPECT_EQ(linkCount(dir.file("a.pal")), 2u);
#if !defined(_WIN32)
    // A failed write in place puts the old bytes back (a file-size limit makes it fail).
    const int limited = inChild([&] {
        limitFileSize(50);
        return writeFileAtomically(dir.file("b.pal"), std::vector<uint8_t>(200, 'y'));
    });
    EXPECT_EQ(limited, static_cast<int>(Written::WriteFailed));
    EXPECT_EQ(readFile(dir.file("a.pal")), NewBytes);
#endif
    EXPECT_EQ(filesIn(dir.path()), 2u);
}

TEST(AtomicWriterTest, OwnerGroupAndModeSurvive) {
#if defined(_WIN32)
    GTEST_SKIP() << "owners, groups and modes are POSIX";
#else
    const auto user = testUser();
    if (!runningAsRoot() && user.otherGroup == static_cast<gid_t>(-1))
        GTEST_SKIP() << "as an ordinary user this needs a second group";
    UserFolder folder;
    ::chown(folder.target.c_str(), user.uid, user.otherGroup);
    ::chmod(folder.target.c_str(), 0640);
    // The user replaces a file of one of their other groups: a new file would get their
    // first group.
    EXPECT_EQ(asTestUser([&] {
                  return static_cast<int>(outcomeOf(writeFileAtomically(folder.target, NewBytes)));
              }),
              static_cast<int>(Written::Ok));
    struct stat st = statOf(folder.target);
    EXPECT_EQ(readFile(folder.target), NewBytes);
    EXPECT_EQ(st.st_gid, user.otherGroup);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    if (runningAsRoot()) {
        // Root saving the user's file leaves it the user's.
        EXPECT_EQ(outcomeOf(writeFileAtomically(folder.target, OldBytes)), Written::Ok);
        st = statOf(folder.target);
        EXPECT_EQ(st.st_uid, user.uid);
        EXPECT_EQ(st.st_gid, user.otherGroup);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
    }
#endif
}

// A user who may not give files away rewriting a file whose owner or group they cannot give
// to a new one: the file is written in place, as a redirection would, and keeps both.
TEST(AtomicWriterTest, OwnerAndGroupAreKeptWhereTheUserCannotGiveThem) {
#if defined(_WIN32)
    GTEST_SKIP() << "owners and groups are POSIX";
#else
    if (!runningAsRoot()) GTEST_SKIP() << "files of another owner or group need root to make";
    const auto user = testUser();
    struct Case {
        const char* name;
        uid_t owner;
        gid_t group;
        bool progressive;  // through ProgressiveWriter rather than writeFileAtomically
        bool limited;      // the write fails half-way: the old bytes are put back
    };
    const Case cases[] = {
        {"root's file of the user's group", 0, user.otherGroup, false, false},
        {"the user's file of root's group", user.uid, 0, false, false},
        {"root's file, written early", 0, user.otherGroup, true, false},
        {"root's file, the write failing", 0, user.otherGroup, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserFolder folder;
        ::chown(folder.target.c_str(), c.owner, c.group);
        ::chmod(folder.target.c_str(), 0666);
        const ino_t inode = statOf(folder.target).st_ino;
        const int result = asTestUser([&] {
            if (c.limited) limitFileSize(50);
            if (!c.progressive)
                return static_cast<int>(outcomeOf(writeFileAtomically(folder.target, NewBytes)));
            ProgressiveWriter writer(folder.target, NewBytes.size());
            if (writer.early()) return -1;
            const ByteSpan whole[1] = {NewBytes};
            return static_cast<int>(outcomeOf(writer.finish(whole)));
        });
        EXPECT_EQ(result, static_cast<int>(c.limited ? Written::WriteFailed : Written::Ok));
        EXPECT_EQ(readFile(folder.target), c.limited ? OldBytes : NewBytes);
        const struct stat st = statOf(folder.target);
        EXPECT_EQ(st.st_ino, inode);
        EXPECT_EQ(st.st_uid, c.owner);
        EXPECT_EQ(st.st_gid, c.group);
        EXPECT_EQ(st.st_mode & 07777, 0666u);
        EXPECT_EQ(filesIn(folder.dir.path()), 1u);
    }
#endif
}

TEST(AtomicWriterTest, NamesInAnyScript) {
    TempDir dir;
    for (const std::string name :
         {"caf\u00e9.pal", "\u65e5\u672c\u8a9e.gpl", "\U0001F3A8 \u0416.act"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(outcomeOf(writeFileAtomically(dir.file(name), NewBytes)), Written::Ok);
        EXPECT_EQ(outcomeOf(writeFileAtomically(dir.file(name), OldBytes)), Written::Ok);
        EXPECT_TRUE(std::filesystem::is_regular_file(fsPath(dir.file(name))));
        EXPECT_EQ(readFile(dir.file(name)), OldBytes);
    }
    EXPECT_EQ(filesIn(dir.path()), 3u);
}

#if defined(_WIN32)
TEST(AtomicWriterTest, ReadOnlyFileIsRefused) {
    TempDir dir;
    const std::string target = dir.file("p.pal");
    writeFile(target, OldBytes);
    namespace fs = std::filesystem;
    fs::permissions(fsPath(target),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    EXPECT_EQ(outcomeOf(writeFileAtomically(target, NewBytes)), Written::CreateFailed);
    EXPECT_EQ(readFile(target), OldBytes);
    EXPECT_EQ(filesIn(dir.path()), 1u);
    fs::permissions(fsPath(target), fs::perms::owner_write, fs::perm_options::add);
}

TEST(AtomicWriterTest, FilesOtherProgramsHoldOpen) {
    TempDir dir;
    const std::string target = dir.file("p.pal");
    writeFile(target, OldBytes);
    const auto name = windows::widePath(target);
    auto holdOpen = [&](DWORD share) {
        return windows::Handle(::CreateFileW(name->c_str(), GENERIC_READ, share, nullptr,
                                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    };
    {
        // Open for reading and writing by others, but not for deleting: the file cannot be
        // replaced, and is written in place.
        const windows::Handle held = holdOpen(FILE_SHARE_READ | FILE_SHARE_WRITE);
        ASSERT_TRUE(held);
        EXPECT_EQ(outcomeOf(writeFileAtomically(target, NewBytes)), Written::Ok);
    }
    EXPECT_EQ(readFile(target), NewBytes);
    {
        // Locked against writing: refused, and left as it was.
        const windows::Handle held = holdOpen(FILE_SHARE_READ);
        ASSERT_TRUE(held);
        EXPECT_EQ(outcomeOf(writeFileAtomically(target, OldBytes)), Written::CreateFailed);
    }
    EXPECT_EQ(readFile(target), NewBytes);
    EXPECT_EQ(filesIn(dir.path()), 1u);
}

// Whether a temporary file beside `target` has bytes in it, or can no longer be looked at because
// its deletion is pending. Either means the writer is past marking it to go with its handle; a
// program ended between creating the file and marking it (a few instructions) would leave it.
bool writingHasBegun(const std::filesystem::path& folder, const char* target) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename() == target) continue;
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!::GetFileAttributesExW(entry.path().c_str(), GetFileExInfoStandard, &data))
            return true;
        if (data.nFileSizeLow != 0 || data.nFileSizeHigh != 0) return true;
    }
    return false;
}

// A save cut short by the end of the program (Ctrl+C, the task manager) leaves the old file
// and no temporary file. The death test's child runs this test again from its start, so the
// folder is handed to it by name.
TEST(AtomicWriterTest, InterruptedSaveLeavesNothingBehindOnWindows) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    constexpr const char* Shared = "TINTWELL_INTERRUPTED_SAVE_DIR";
    const char* given = std::getenv(Shared);
    std::optional<TempDir> own;
    if (!given) own.emplace();
    const std::string folder = given ? std::string(given) : testing::utf8Of(own->path());
    const std::string target = folder + "\\p.pal";
    if (!given) {
        writeFile(target, OldBytes);
        ::_putenv_s(Shared, folder.c_str());
    }
    EXPECT_EXIT(
        {
            static const std::vector<uint8_t> chunk(1 << 20, 'x');
            std::thread writer([&] {
                const std::vector<ByteSpan> pieces(256, ByteSpan(chunk));
                (void)writeFileAtomically(target, pieces);
            });
            for (int waited = 0; waited < 20000; ++waited) {
                if (writingHasBegun(fsPath(folder), "p.pal"))
                    ::TerminateProcess(::GetCurrentProcess(), 7);
                ::Sleep(1);
            }
            ::TerminateProcess(::GetCurrentProcess(), 8);  // the write ended first
        },
        ::testing::ExitedWithCode(7), "");
    ::_putenv_s(Shared, "");
    EXPECT_EQ(readFile(target), OldBytes);
    // The system closes a terminated program's handles, and so deletes its temporary file,
    // a moment after the program has ended; under load that moment can be long.
    for (int waited = 0; waited < 5000 && filesIn(fsPath(folder)) > 1; ++waited) ::Sleep(1);
    EXPECT_EQ(filesIn(fsPath(folder)), 1u);
}

TEST(AtomicWriterTest, NulAndStandardOutputAreWrittenInto) {
    EXPECT_EQ(outcomeOf(writeFileAtomically("NUL", NewBytes)), Written::Ok);
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    ASSERT_TRUE(::CreatePipe(&readEnd, &writeEnd, nullptr, 0));
    const HANDLE previous = ::GetStdHandle(STD_OUTPUT_HANDLE);
    ::SetStdHandle(STD_OUTPUT_HANDLE, writeEnd);
    const Written result = outcomeOf(writeFileAtomically("-", std::vector<uint8_t>{1, 2, 3}));
    ::SetStdHandle(STD_OUTPUT_HANDLE, previous);
    ::CloseHandle(writeEnd);
    EXPECT_EQ(result, Written::Ok);
    std::vector<uint8_t> got(4);
    DWORD n = 0;
    EXPECT_TRUE(::ReadFile(readEnd, got.data(), 4, &n, nullptr));
    got.resize(n);
    ::CloseHandle(readEnd);
    EXPECT_EQ(got, (std::vector<uint8_t>{1, 2, 3}));
}
#endif

TEST(AtomicWriterTest, LongestNamesCanBeSaved) {
    TempDir dir;
    for (size_t length : {244u, 250u, 255u}) {
        const std::string path = dir.file(std::string(length - 4, 'n') + ".pal");
        writeFile(path, OldBytes);
        EXPECT_EQ(outcomeOf(writeFileAtomically(path, NewBytes)), Written::Ok) << length;
        EXPECT_EQ(readFile(path), NewBytes);
    }
    EXPECT_EQ(filesIn(dir.path()), 3u);
}

TEST(AtomicWriterTest, FileSizeLimitIsAWriteError) {
#if defined(_WIN32)
    GTEST_SKIP() << "file-size limits (prlimit, SIGXFSZ) are POSIX";
#else
    TempDir dir;
    const std::string target = dir.file("p.pal");
    writeFile(target, OldBytes);
    // SIGXFSZ is left as it comes: the writer must keep it from ending the program.
    const int result = inChild([&] {
        limitFileSize(1000);
        return writeFileAtomically(target, std::vector<uint8_t>(5000, 'x'));
    });
    EXPECT_EQ(result, static_cast<int>(Written::WriteFailed));
    EXPECT_EQ(readFile(target), OldBytes);
    EXPECT_EQ(filesIn(dir.path()), 1u);
#endif
}

TEST(AtomicWriterTest, InterruptedSaveLeavesNothingBehind) {
#if defined(_WIN32)
    GTEST_SKIP() << "fork, signals and /proc are POSIX";
#else
    // The child writes 256 MB (one buffer, many times over); once it holds the temporary
    // file open, it gets the signal.
    static const std::vector<uint8_t> chunk(1 << 20, 'x');
    for (int sig : {SIGKILL, SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        TempDir dir;
        const std::string target = dir.file("p.pal");
        writeFile(target, OldBytes);
        const pid_t pid = ::fork();
        if (pid == 0) {
            std::vector<ByteSpan> pieces(256, ByteSpan(chunk));
            _exit(static_cast<int>(outcomeOf(writeFileAtomically(target, pieces))));
        }
        const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
        bool caught = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!caught && std::chrono::steady_clock::now() < deadline) {
            std::error_code ec;
            for (const auto& fd : std::filesystem::directory_iterator(fds, ec)) {
                const auto to = std::filesystem::read_symlink(fd.path(), ec).string();
                if (!ec && to.rfind(dir.path().string(), 0) == 0 && to != target) {
                    caught = ::kill(pid, sig) == 0;
                    break;
                }
            }
            if (ec) break;  // the child is gone
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(caught) << "the write ended before it could be interrupted";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig);
        EXPECT_EQ(readFile(target), OldBytes);
        EXPECT_EQ(filesIn(dir.path()), 1u);
    }
#endif
}

#if !defined(_WIN32)
// Early writing exists on POSIX systems only; elsewhere ProgressiveWriter is the ordinary save.

// The bytes 0, 1, 2 ... of a file of `size` bytes, written early in the stretches given.
std::vector<uint8_t> counting(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(i * 7);
    return bytes;
}

void writeStretches(ProgressiveWriter& writer, const std::vector<uint8_t>& bytes,
                    const std::vector<std::pair<size_t, size_t>>& stretches) {
    for (const auto& [from, to] : stretches) {
        const ByteSpan piece[1] = {ByteSpan(bytes.data() + from, to - from)};
        writer.writeAt(from, piece);
    }
}

TEST(ProgressiveWriterTest, EarlyBytesReplaceTheTargetOnlyAtFinish) {
    TempDir dir;
    const std::string target = dir.file("p.bmp");
    writeFile(target, OldBytes);
    ::chmod(target.c_str(), 0640);
    const std::vector<uint8_t> bytes = counting(10000);
    {
        ProgressiveWriter writer(target, bytes.size());
        ASSERT_TRUE(writer.early());
        // Out of order, as rows finish on several threads.
        writeStretches(writer, bytes, {{6000, 10000}, {0, 1000}, {1000, 6000}});
        EXPECT_EQ(readFile(target), OldBytes);
        EXPECT_EQ(filesIn(dir.path()), 1u);  // the early bytes have no name yet
        const ByteSpan whole[1] = {bytes};
        EXPECT_EQ(outcomeOf(writer.finish(whole)), Written::Ok);
    }
    EXPECT_EQ(readFile(target), bytes);
    EXPECT_EQ(statOf(target).st_mode & 0777, 0640u);
    EXPECT_EQ(filesIn(dir.path()), 1u);

    // A new file, and one through a link, whose target is written.
    ::symlink("p.bmp", dir.file("link.bmp").c_str());
    for (const std::string& name : {dir.file("new.bmp"), dir.file("link.bmp")}) {
        ProgressiveWriter writer(name, 3);
        EXPECT_TRUE(writer.early()) << name;
        const std::vector<uint8_t> three = {1, 2, 3};
        writeStretches(writer, three, {{0, 3}});
        const ByteSpan whole[1] = {three};
        EXPECT_EQ(outcomeOf(writer.finish(whole)), Written::Ok);
        EXPECT_EQ(readFile(name), three);
    }
    EXPECT_TRUE(S_ISLNK(statOf(dir.file("link.bmp")).st_mode));
    EXPECT_EQ(readFile(target), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(ProgressiveWriterTest, DroppedWithoutFinishLeavesTheTargetAsItWas) {
    TempDir dir;
    writeFile(dir.file("p.bmp"), OldBytes);
    {
        ProgressiveWriter writer(dir.file("p.bmp"), 100);
        writeStretches(writer, NewBytes, {{0, 100}});
    }
    {
        ProgressiveWriter writer(dir.file("new.bmp"), 100);
        writeStretches(writer, NewBytes, {{0, 50}});
    }
    EXPECT_EQ(readFile(dir.file("p.bmp")), OldBytes);
    EXPECT_EQ(filesIn(dir.path()), 1u);
}

// Whatever was written early, the whole bytes given to finish are what the file holds: early
// bytes that do not cover the file, or that a write refused, are written again.
TEST(ProgressiveWriterTest, FinishWritesTheWholeBytesWhenTheEarlyOnesFallShort) {
    const std::vector<uint8_t> bytes = counting(4000);
    const ByteSpan whole[1] = {bytes};
    struct Case {
        const char* name;
        std::vector<std::pair<size_t, size_t>> stretches;
        size_t announced;
    };
    for (const Case& c : {Case{"a stretch missing", {{0, 1000}, {2000, 4000}}, 4000},
                          Case{"nothing early", {}, 4000},
                          Case{"past the announced size", {{0, 4000}, {3000, 4000}}, 3500},
                          Case{"another size announced", {{0, 4000}}, 5000}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeFile(dir.file("p.bmp"), OldBytes);
        ProgressiveWriter writer(dir.file("p.bmp"), c.announced);
        writeStretches(writer, bytes, c.stretches);
        EXPECT_EQ(outcomeOf(writer.finish(whole)), Written::Ok);
        EXPECT_EQ(readFile(dir.file("p.bmp")), bytes);
        EXPECT_EQ(filesIn(dir.path()), 1u);
    }

    // A write past the file-size limit: the ordinary write then fails too, and the target
    // keeps its bytes.
    TempDir dir;
    writeFile(dir.file("p.bmp"), OldBytes);
    const int limited = inChild([&] {
        limitFileSize(2000);
        ProgressiveWriter writer(dir.file("p.bmp"), bytes.size());
        writeStretches(writer, bytes, {{0, 4000}});
        return writer.finish(whole);
    });
    EXPECT_EQ(limited, static_cast<int>(Written::WriteFailed));
    EXPECT_EQ(readFile(dir.file("p.bmp")), OldBytes);
    EXPECT_EQ(filesIn(dir.path()), 1u);
}

// Targets written another way get nothing early, and finish writes them as
// writeFileAtomically does, with its outcome.
TEST(ProgressiveWriterTest, OtherTargetsAreWrittenTheOrdinaryWay) {
    // A file with two names stays one file with both.
    {
        TempDir dir;
        writeFile(dir.file("a.bmp"), OldBytes);
        std::filesystem::create_hard_link(dir.file("a.bmp"), dir.file("b.bmp"));
        ProgressiveWriter writer(dir.file("a.bmp"), NewBytes.size());
        EXPECT_FALSE(writer.early());
        writeStretches(writer, NewBytes, {{0, NewBytes.size()}});
        const ByteSpan whole[1] = {NewBytes};
        EXPECT_EQ(outcomeOf(writer.finish(whole)), Written::Ok);
        EXPECT_EQ(readFile(dir.file("b.bmp")), NewBytes);
        EXPECT_EQ(statOf(dir.file("a.bmp")).st_nlink, 2u);
    }
    // A file the user may not write is refused; one in a folder that takes no new names is
    // written in place.
    for (const bool readOnlyFile : {true, false}) {
        SCOPED_TRACE(readOnlyFile ? "read-only file" : "read-only folder");
        UserFolder folder;
        if (readOnlyFile) {
            ::chmod(folder.target.c_str(), 0444);
        } else {
            ::chmod(folder.dir.path().c_str(), 0555);
        }
        const ino_t inode = statOf(folder.target).st_ino;
        const int result = asTestUser([&] {
            ProgressiveWriter writer(folder.target, NewBytes.size());
            if (writer.early()) return -1;
            const ByteSpan whole[1] = {NewBytes};
            return static_cast<int>(outcomeOf(writer.finish(whole)));
        });
        EXPECT_EQ(result, static_cast<int>(readOnlyFile ? Written::CreateFailed : Written::Ok));
        EXPECT_EQ(readFile(folder.target), readOnlyFile ? OldBytes : NewBytes);
        EXPECT_EQ(statOf(folder.target).st_ino, inode);
        EXPECT_EQ(filesIn(folder.dir.path()), 1u);
    }
}

// finishEarly has only the early bytes: whole, they are the file, read back for the ordinary
// write where the target changed meanwhile; short of the file, nothing is written.
TEST(ProgressiveWriterTest, FinishEarlyWritesTheEarlyBytesOrNothing) {
    const std::vector<uint8_t> bytes = counting(5000);
    struct Case {
        const char* name;
        std::vector<std::pair<size_t, size_t>> stretches;
        bool tighten;  // the mode changes meanwhile
        Written outcome;
    };
    for (const Case& c : {Case{"whole", {{2000, 5000}, {0, 2000}}, false, Written::Ok},
                          Case{"whole, the target changed", {{0, 5000}}, true, Written::Ok},
                          Case{"a stretch missing", {{0, 4000}}, false, Written::WriteFailed}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string target = dir.file("p.bmp");
        writeFile(target, OldBytes);
        ::chmod(target.c_str(), 0644);
        {
            ProgressiveWriter writer(target, bytes.size());
            ASSERT_TRUE(writer.early());
            writeStretches(writer, bytes, c.stretches);
            if (c.tighten) ::chmod(target.c_str(), 0600);
            EXPECT_EQ(outcomeOf(writer.finishEarly()), c.outcome);
        }
        EXPECT_EQ(readFile(target), c.outcome == Written::Ok ? bytes : OldBytes);
        EXPECT_EQ(statOf(target).st_mode & 0777, c.tighten ? 0600u : 0644u);
        EXPECT_EQ(filesIn(dir.path()), 1u);
    }
}

// The target changed between the start and finish (while a large re-map ran): finish writes
// what it finds then as the ordinary write would, not the file it saw at the start.
TEST(ProgressiveWriterTest, TargetChangedMeanwhileIsWrittenAsItIsNow) {
    enum Change { ReadOnly, Tightened, SecondName, Fifo, Removed };
    struct Case {
        const char* name;
        Change change;
        Written outcome;
        mode_t mode;  // the target's afterwards
        nlink_t links;
    };
    const Case cases[] = {
        {"made read-only", ReadOnly, Written::CreateFailed, 0444, 1},
        {"mode tightened", Tightened, Written::Ok, 0600, 1},
        {"a second name", SecondName, Written::Ok, 0644, 2},
        {"swapped for a FIFO", Fifo, Written::Ok, 0640, 1},
        {"removed", Removed, Written::Ok, 0644, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserFolder folder;
        const std::string& target = folder.target;
        const int result = asTestUser([&] {
            ::umask(022);
            ProgressiveWriter writer(target, NewBytes.size());
            if (!writer.early()) return -1;
            writeStretches(writer, NewBytes, {{0, NewBytes.size()}});
            // The FIFO's reader is open before the write, and a second writer keeps it from
            // seeing the end until finish is done, so a write that wrongly replaced the FIFO
            // shows as a reader that got nothing rather than one waiting for ever.
            int readEnd = -1, keepOpen = -1;
            switch (c.change) {
                case ReadOnly:
                    ::chmod(target.c_str(), 0444);
                    break;
                case Tightened:
                    ::chmod(target.c_str(), 0600);
                    break;
                case SecondName:
                    ::link(target.c_str(), folder.dir.file("b.bmp").c_str());
                    break;
                case Fifo:
                    ::unlink(target.c_str());
                    ::mkfifo(target.c_str(), 0640);
                    readEnd = ::open(target.c_str(), O_RDONLY | O_NONBLOCK);
                    keepOpen = ::open(target.c_str(), O_WRONLY);
                    ::fcntl(readEnd, F_SETFL, 0);
                    break;
                case Removed:
                    ::unlink(target.c_str());
                    break;
            }
            std::vector<uint8_t> got;
            std::thread reader;
            if (readEnd >= 0) {
                reader = std::thread([&] {
                    uint8_t buffer[4096];
                    for (ssize_t n; (n = ::read(readEnd, buffer, sizeof buffer)) > 0;)
                        got.insert(got.end(), buffer, buffer + n);
                });
            }
            const ByteSpan whole[1] = {NewBytes};
            const Written written = outcomeOf(writer.finish(whole));
            if (reader.joinable()) {
                ::close(keepOpen);
                reader.join();
                ::close(readEnd);
                if (got != NewBytes) return -2;
            }
            return static_cast<int>(written);
        });
        EXPECT_EQ(result, static_cast<int>(c.outcome));
        const struct stat st = statOf(target);
        EXPECT_EQ(S_ISFIFO(st.st_mode), c.change == Fifo);
        EXPECT_EQ(st.st_mode & 0777, c.mode);
        EXPECT_EQ(st.st_nlink, c.links);
        if (c.change == Fifo) continue;
        EXPECT_EQ(readFile(target), c.outcome == Written::Ok ? NewBytes : OldBytes);
        if (c.change == SecondName) {
            EXPECT_EQ(readFile(folder.dir.file("b.bmp")), NewBytes);
        }
    }
}
#endif

}  // namespace
}  // namespace tintwell
