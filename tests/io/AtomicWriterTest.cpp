#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "io/AtomicWriter.h"
#include "support/TestFiles.h"

namespace tintwell {
namespace {

using testing::readFile;
using testing::TempDir;
using testing::writeFile;

const std::vector<uint8_t> OldBytes = {'o', 'l', 'd', '\n'};

size_t filesIn(const std::filesystem::path& dir) {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir),
                                             std::filesystem::directory_iterator()));
}

// Runs `body` in a child process and returns its WriteResult (as exit status), so that
// resource limits and lost privileges do not leak into the test runner.
int inChild(const std::function<WriteResult()>& body) {
    pid_t pid = ::fork();
    if (pid == 0) _exit(static_cast<int>(body()));
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(AtomicWriterTest, ReplacesTheTargetAndLeavesNoTemporaryFile) {
    TempDir dir;
    writeFile(dir.file("p.pal"), OldBytes);
    ::chmod(dir.file("p.pal").c_str(), 0640);
    const std::vector<uint8_t> fresh = {1, 2, 3};
    EXPECT_EQ(writeFileAtomically(dir.file("p.pal"), fresh), WriteResult::Ok);
    EXPECT_EQ(readFile(dir.file("p.pal")), fresh);
    EXPECT_EQ(filesIn(dir.path()), 1u);
    struct stat st {};
    ::stat(dir.file("p.pal").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);  // the file keeps its permissions

    EXPECT_EQ(writeFileAtomically(dir.file("new.pal"), fresh), WriteResult::Ok);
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
    EXPECT_EQ(writeFileAtomically(dir.file("p.bmp"), pieces), WriteResult::Ok);
    EXPECT_EQ(readFile(dir.file("p.bmp")), whole);
    EXPECT_EQ(writeFileAtomically(dir.file("none.bmp"), std::span<const ByteSpan>()),
              WriteResult::Ok);
    EXPECT_TRUE(readFile(dir.file("none.bmp")).empty());
}

TEST(AtomicWriterTest, SymbolicLinkStaysALink) {
    TempDir dir;
    writeFile(dir.file("real.pal"), OldBytes);
    std::filesystem::create_symlink(dir.file("real.pal"), dir.file("link.pal"));
    EXPECT_EQ(writeFileAtomically(dir.file("link.pal"), std::vector<uint8_t>{5}), WriteResult::Ok);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.pal")));
    EXPECT_EQ(readFile(dir.file("real.pal")), std::vector<uint8_t>{5});
}

TEST(AtomicWriterTest, MissingFolderIsACreationFailure) {
    TempDir dir;
    EXPECT_EQ(writeFileAtomically(dir.file("no/such/folder/p.pal"), OldBytes),
              WriteResult::CreateFailed);
}

TEST(AtomicWriterTest, FolderWithoutWritePermissionKeepsTheOldFile) {
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);  // only the inner folder is closed to the writer
    const auto folder = dir.path() / "locked";
    std::filesystem::create_directory(folder);
    writeFile((folder / "p.pal").string(), OldBytes);
    ::chmod(folder.c_str(), 0555);
    if (::geteuid() == 0) ::chown(folder.c_str(), 0, 0);

    const std::string target = (folder / "p.pal").string();
    int result = inChild([&] {
        // Root ignores permissions; take on an ordinary user's rights first.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(99);
        return writeFileAtomically(target, std::vector<uint8_t>(100, 'x'));
    });
    EXPECT_EQ(result, static_cast<int>(WriteResult::CreateFailed));
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(readFile(target), OldBytes);
    EXPECT_EQ(filesIn(folder), 1u);
}

TEST(AtomicWriterTest, WriteBeyondFileSizeLimitKeepsTheOldFile) {
    TempDir dir;
    const std::string target = dir.file("p.pal");
    writeFile(target, OldBytes);
    int result = inChild([&] {
        ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
        struct rlimit limit {
            1000, 1000
        };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        return writeFileAtomically(target, std::vector<uint8_t>(5000, 'x'));
    });
    EXPECT_EQ(result, static_cast<int>(WriteResult::WriteFailed));
    EXPECT_EQ(readFile(target), OldBytes);
    EXPECT_EQ(filesIn(dir.path()), 1u);
}

}  // namespace
}  // namespace tintwell
