#include <gtest/gtest.h>

#if defined(_WIN32)
#include "io/WindowsFiles.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <functional>
#include <span>
#include <string>

#include "io/PositionedReader.h"
#include "support/TestFiles.h"

namespace tintwell {
namespace {

using testing::TempDir;
using testing::writeFile;

TEST(PositionedReaderTest, BytesPastTheEndReadAsZero) {
    TempDir dir;
    writeFile(dir.file("f"), std::vector<uint8_t>{1, 2, 3, 4, 5});
    auto file = PositionedReader::open(dir.file("f"));
    ASSERT_TRUE(file);
    auto memory = PositionedReader::fromBytes({1, 2, 3, 4, 5});
    for (const PositionedReader* r : {&*file, &memory}) {
        EXPECT_EQ(r->size(), 5u);
        EXPECT_EQ(r->read(3, 4), (std::vector<uint8_t>{4, 5, 0, 0}));
        EXPECT_EQ(r->read(5, 2), (std::vector<uint8_t>{0, 0}));
        EXPECT_EQ(r->read(UINT64_MAX - 1, 3), (std::vector<uint8_t>{0, 0, 0}));
        EXPECT_EQ(r->u32le(0), 0x04030201u);
        EXPECT_EQ(r->u32be(1), 0x02030405u);
        EXPECT_EQ(r->u16le(4), 0x0005u);
        EXPECT_EQ(r->u16be(4), 0x0500u);
    }
}

TEST(PositionedReaderTest, PiecesReadAsTheirBytesInARow) {
    // A stream's bytes are kept in the pieces they came in; every read that spans, starts or
    // ends at their borders must give what one buffer would.
    const std::vector<uint8_t> whole = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const auto one = PositionedReader::fromBytes(whole);
    const auto pieces = PositionedReader::fromPieces({{1, 2, 3}, {}, {4}, {5, 6, 7, 8}, {9}});
    ASSERT_EQ(pieces.size(), whole.size());
    for (uint64_t offset = 0; offset <= whole.size() + 1; ++offset) {
        for (size_t n = 0; n <= whole.size() + 2; ++n) {
            SCOPED_TRACE(std::to_string(offset) + "+" + std::to_string(n));
            EXPECT_EQ(pieces.read(offset, n), one.read(offset, n));
            std::vector<uint8_t> a(2, 0xEE), b(n, 0xEE);
            const std::span<uint8_t> parts[] = {a, b};
            pieces.readScattered(offset, parts);
            EXPECT_EQ(a, one.read(offset, 2));
            EXPECT_EQ(b, one.read(offset + 2, n));
        }
    }
    EXPECT_EQ(pieces.u32be(2), 0x03040506u);
    EXPECT_EQ(PositionedReader::fromPieces({}).read(0, 2), (std::vector<uint8_t>{0, 0}));
}

TEST(PositionedReaderTest, EmptyFileIsNotAnErrorMissingFileIs) {
    TempDir dir;
    writeFile(dir.file("empty"), std::vector<uint8_t>{});
    auto empty = PositionedReader::open(dir.file("empty"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->size(), 0u);
    EXPECT_EQ(empty->read(0, 4), (std::vector<uint8_t>(4, 0)));

    EXPECT_FALSE(PositionedReader::open(dir.file("missing")));
    EXPECT_FALSE(PositionedReader::open(dir.path().string()));  // a folder is no file
}

TEST(PositionedReaderTest, ZeroLengthReadsIntoNothing) {
    // Readers size their buffers from header fields; a zero size must not touch the pointer.
    auto r = PositionedReader::fromBytes({1, 2});
    r.read(0, nullptr, 0);
    EXPECT_TRUE(r.read(1, 0).empty());
}

TEST(PositionedReaderTest, SizeIsTakenOnce) {
    TempDir dir;
    writeFile(dir.file("f"), std::vector<uint8_t>{7, 7});
    auto r = PositionedReader::open(dir.file("f"));
    ASSERT_TRUE(r);
    writeFile(dir.file("f"), std::vector<uint8_t>{9, 9, 9, 9});  // same inode, now longer
    EXPECT_EQ(r->size(), 2u);
    EXPECT_EQ(r->read(0, 3), (std::vector<uint8_t>{9, 9, 0}));
}

}  // namespace
}  // namespace tintwell

namespace tintwell {
namespace {

// Scattered reads must give what one plain read of the same length gives, from a file and
// from bytes alike: more pieces than one call takes, empty pieces, and a file that ends in
// the middle of them.
TEST(PositionedReaderTest, ScatteredReadsMatchOnePlainRead) {
    std::vector<uint8_t> content(5000);
    for (size_t i = 0; i < content.size(); ++i) content[i] = uint8_t(i * 7 + 1);
    testing::TempDir dir;
    testing::writeFile(dir.file("f.bin"), content);
    auto file = PositionedReader::open(dir.file("f.bin"));
    ASSERT_TRUE(file);
    const PositionedReader bytes = PositionedReader::fromBytes(content);
    const PositionedReader* readers[] = {&*file, &bytes};
    for (uint64_t offset : {uint64_t(0), uint64_t(3), uint64_t(4990), uint64_t(6000)}) {
        for (const PositionedReader* reader : readers) {
            std::vector<std::vector<uint8_t>> parts;
            for (int i = 0; i < 600; ++i) parts.emplace_back(size_t(i % 4) * 5, uint8_t(0xEE));
            std::vector<std::span<uint8_t>> pieces(parts.begin(), parts.end());
            reader->readScattered(offset, pieces);
            std::vector<uint8_t> got;
            for (const auto& p : parts) got.insert(got.end(), p.begin(), p.end());
            EXPECT_EQ(got, reader->read(offset, got.size())) << "offset " << offset;
        }
    }
}

#if defined(_WIN32)

// Opens "-" with standard input set to `input` for the moment: 0 when nothing opens, else 1 +
// the size read, when the first byte is `first`.
int openStandardInput(HANDLE input, uint8_t first) {
    const HANDLE previous = ::GetStdHandle(STD_INPUT_HANDLE);
    ::SetStdHandle(STD_INPUT_HANDLE, input);
    auto r = PositionedReader::open("-");
    ::SetStdHandle(STD_INPUT_HANDLE, previous);
    if (!r) return 0;
    return r->u8(0) == first ? static_cast<int>(1 + std::min<uint64_t>(r->size(), 200)) : 250;
}

TEST(PositionedReaderTest, PipesAreReadAsStreamsWithoutWaitingToOpen) {
    // Standard input as another program's output through a pipe, a file, or the NUL device.
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    ASSERT_TRUE(::CreatePipe(&readEnd, &writeEnd, nullptr, 0));
    DWORD wrote = 0;
    ASSERT_TRUE(::WriteFile(writeEnd, "\x07\x01\x02", 3, &wrote, nullptr));
    ::CloseHandle(writeEnd);
    EXPECT_EQ(openStandardInput(readEnd, 7), 4);
    ::CloseHandle(readEnd);

    TempDir dir;
    writeFile(dir.file("in"), std::vector<uint8_t>(50, 9));
    const auto name = windows::widePath(dir.file("in"));
    const HANDLE file = ::CreateFileW(name->c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(openStandardInput(file, 9), 51);
    ::CloseHandle(file);

    const HANDLE null = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(openStandardInput(null, 0), 0);
    ::CloseHandle(null);
    EXPECT_FALSE(PositionedReader::open("NUL"));
}

#else

// Opens with standard input taken from `input` in a child process (which an alarm ends
// should the open hang), and tells by the exit status: 0 nothing, else 1 + the size read,
// when the first byte is `first`.
int openStandardInputInChild(int input, uint8_t first, const std::string& path = "-") {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(10);
        ::dup2(input, STDIN_FILENO);
        auto r = PositionedReader::open(path);
        if (!r) _exit(0);
        _exit(r->u8(0) == first ? static_cast<int>(1 + std::min<uint64_t>(r->size(), 200)) : 250);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PositionedReaderTest, PipesAreReadAsStreamsWithoutWaitingToOpen) {
    TempDir dir;
    const std::string fifo = dir.file("f.pal");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // Nobody writes to it: refused at once instead of waiting for a writer.
    EXPECT_FALSE(PositionedReader::open(fifo));

    // A writer came, wrote and went; what it wrote is there to read.
    const int keeper = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    const int writer = ::open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, "JASC", 4), 4);
    ::close(writer);
    auto fromFifo = PositionedReader::open(fifo);
    ::close(keeper);
    ASSERT_TRUE(fromFifo);
    EXPECT_EQ(fromFifo->size(), 4u);
    EXPECT_EQ(fromFifo->u32be(0), 0x4A415343u);

    // "-" and /dev/stdin: another program's output through a pipe, a file, or nothing.
    for (const char* name : {"-", "/dev/stdin"}) {
        SCOPED_TRACE(name);
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        ASSERT_EQ(::write(ends[1], "\x07\x01\x02", 3), 3);
        ::close(ends[1]);
        EXPECT_EQ(openStandardInputInChild(ends[0], 7, name), 4);
        ::close(ends[0]);

        writeFile(dir.file("in"), std::vector<uint8_t>(50, 9));
        const int file = ::open(dir.file("in").c_str(), O_RDONLY);
        EXPECT_EQ(openStandardInputInChild(file, 9, name), 51);
        ::close(file);

        const int null = ::open("/dev/null", O_RDONLY);
        EXPECT_EQ(openStandardInputInChild(null, 0, name), 0);
        ::close(null);
    }
}

TEST(PositionedReaderTest, ALongStreamIsReadWholeAcrossItsPieces) {
    std::vector<uint8_t> content(3000017);
    for (size_t i = 0; i < content.size(); ++i) content[i] = uint8_t(i * 131 + i / 251);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ends[0]);
        size_t done = 0;
        while (done < content.size()) {
            const ssize_t n = ::write(ends[1], content.data() + done, content.size() - done);
            if (n <= 0) _exit(1);
            done += static_cast<size_t>(n);
        }
        _exit(0);
    }
    ::close(ends[1]);
    auto r = PositionedReader::open("/dev/fd/" + std::to_string(ends[0]));
    ::close(ends[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->size(), content.size());
    EXPECT_TRUE(r->read(0, content.size()) == content);
    EXPECT_EQ(r->read(65530, 12),
              std::vector<uint8_t>(content.begin() + 65530, content.begin() + 65542));
}

#endif

}  // namespace
}  // namespace tintwell
