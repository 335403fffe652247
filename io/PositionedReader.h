#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tintwell {

// What to tell the user when open() gives nothing.
inline constexpr const char* OpenFailedMessage = "Could not open the file.";

// Reads a file (or a block of bytes) by explicit offsets. The size is taken once; bytes asked
// for beyond the end read as zero, so a short or empty file is never an error in itself.
class PositionedReader {
  public:
    // Nothing when the file cannot be opened for reading. Opening never waits: a pipe (a FIFO
    // with a program writing to it, or "-" for standard input) is read whole as it comes, up
    // to MaxStreamBytes; one that gives nothing, or more than that, is refused, and so is
    // anything else that is not a regular file (a terminal, a device, a folder).
    static std::optional<PositionedReader> open(const std::string& path);
    // The largest file any reader takes: a 32-bit bitmap of the largest image, with room for
    // its headers.
    static constexpr uint64_t MaxStreamBytes = (uint64_t(1) << 30) + (uint64_t(1) << 20);
    static PositionedReader fromBytes(std::vector<uint8_t> bytes);
    // Bytes held in pieces that follow one another, as a stream is read: gathering them into
    // one buffer would hold them twice while it copies.
    using BytePieces = std::vector<std::vector<uint8_t>>;
    static PositionedReader fromPieces(BytePieces pieces);

    PositionedReader(PositionedReader&&) noexcept;
    PositionedReader& operator=(PositionedReader&&) noexcept;
    ~PositionedReader();

    uint64_t size() const { return size_; }

    // Fills dst[0..n) from `offset`; what lies past the end (or cannot be read) is zero.
    void read(uint64_t offset, uint8_t* dst, size_t n) const;
    std::vector<uint8_t> read(uint64_t offset, size_t n) const;
    // Fills the pieces one after another from `offset`, as one read of their total length
    // would, in few calls: rows of an image straight into their places.
    void readScattered(uint64_t offset, std::span<const std::span<uint8_t>> pieces) const;

    uint8_t u8(uint64_t offset) const;
    uint16_t u16le(uint64_t offset) const;
    uint32_t u32le(uint64_t offset) const;
    uint16_t u16be(uint64_t offset) const;
    uint32_t u32be(uint64_t offset) const;

  private:
    PositionedReader() = default;

    // The system's part (PositionedReaderPosix.cpp, PositionedReaderWindows.cpp).
    static void closeFile(intptr_t file);
    // Up to n bytes from `offset` of the file; how many it got.
    size_t readFromFile(uint64_t offset, uint8_t* dst, size_t n) const;
    // readScattered from the file.
    void readScatteredFromFile(uint64_t offset, std::span<const std::span<uint8_t>> pieces) const;

    // Copies [offset, offset + n) of the bytes in memory, all of which lie inside them.
    void readFromMemory(uint64_t offset, uint8_t* dst, size_t n) const;

    struct Memory {
        BytePieces pieces;
        std::vector<uint64_t> starts;  // the offset of each piece's first byte
    };

    intptr_t file_ = -1;  // a descriptor, or on Windows a HANDLE; -1 (invalid) on both: none
    uint64_t size_ = 0;
    std::shared_ptr<const Memory> bytes_;  // set when reading from memory
};

}  // namespace tintwell
