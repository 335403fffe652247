/*
 * Serves reads by offset from bytes in memory or from an open file. fromBytes and fromPieces set
 * bytes_, and that pointer decides in read and readScattered which source is used. The number
 * getters go through read, so its clipping and zero filling hold for them too. A reader owns its
 * file handle, which passes along in a move and is closed by the last holder.
 */
#include "io/PositionedReader.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "io/ByteOrder.h"

namespace tintwell {

PositionedReader PositionedReader::fromBytes(std::vector<uint8_t> bytes) {
    BytePieces pieces;
    pieces.push_back(std::move(bytes));
    return fromPieces(std::move(pieces));
}

PositionedReader PositionedReader::fromPieces(BytePieces pieces) {
    auto memory = std::make_shared<Memory>();
    uint64_t size = 0;
    for (std::vector<uint8_t>& piece : pieces) {
        // Without empty pieces the starts strictly rise, so an offset inside the data belongs to
        // exactly one piece: sizes 3, 0, 5 give starts 0 and 3.
        if (piece.empty()) continue;
        memory->starts.push_back(size);
        size += piece.size();
        memory->pieces.push_back(std::move(piece));
    }
    PositionedReader r;
    r.size_ = size;
    r.bytes_ = std::move(memory);
    return r;
}

void PositionedReader::readFromMemory(uint64_t offset, uint8_t* dst, size_t n) const {
    // read() calls this only with offset < size_ and n > 0, so the search below finds a piece.
    const Memory& memory = *bytes_;
    // The last piece that starts at or before `offset`.
    size_t p =
        static_cast<size_t>(std::upper_bound(memory.starts.begin(), memory.starts.end(), offset) -
                            memory.starts.begin() - 1);
    while (n > 0) {
        const std::vector<uint8_t>& piece = memory.pieces[p];
        // After the first piece this is 0, as offset has reached the next start. With pieces of 3
        // and 5 bytes, 4 bytes from offset 2 come as 1 and then 3.
        const size_t within = static_cast<size_t>(offset - memory.starts[p]);
        const size_t step = std::min(n, piece.size() - within);
        std::memcpy(dst, piece.data() + within, step);
        dst += step;
        offset += step;
        n -= step;
        ++p;
    }
}

// The source's file_ becomes -1 so that its destructor does not close the handle taken here.
PositionedReader::PositionedReader(PositionedReader&& o) noexcept
    : file_(std::exchange(o.file_, -1)), size_(o.size_), bytes_(std::move(o.bytes_)) {}

PositionedReader& PositionedReader::operator=(PositionedReader&& o) noexcept {
    if (this != &o) {
        if (file_ != -1) closeFile(file_);
        file_ = std::exchange(o.file_, -1);
        size_ = o.size_;
        bytes_ = std::move(o.bytes_);
    }
    return *this;
}

PositionedReader::~PositionedReader() {
    if (file_ != -1) closeFile(file_);
}

void PositionedReader::read(uint64_t offset, uint8_t* dst, size_t n) const {
    if (n == 0) return;  // dst may then be null (an empty vector's data)
    // Zeroing first means a return below, or a short file read, leaves zeros wherever nothing was
    // filled in.
    std::memset(dst, 0, n);
    if (offset >= size_) return;
    // The check above keeps the subtraction from wrapping; size 10, offset 8 and n 4 give 2.
    const size_t available = static_cast<size_t>(std::min<uint64_t>(n, size_ - offset));
    if (bytes_) {
        readFromMemory(offset, dst, available);
        return;
    }
    // What the file no longer holds (it shrank) or cannot give stays zero.
    (void)readFromFile(offset, dst, available);
}

void PositionedReader::readScattered(uint64_t offset,
                                     std::span<const std::span<uint8_t>> pieces) const {
    if (bytes_) {
        for (const std::span<uint8_t>& piece : pieces) {
            read(offset, piece.data(), piece.size());
            offset += piece.size();
        }
        return;
    }
    readScatteredFromFile(offset, pieces);
}

std::vector<uint8_t> PositionedReader::read(uint64_t offset, size_t n) const {
    std::vector<uint8_t> out(n);
    read(offset, out.data(), n);
    return out;
}

uint8_t PositionedReader::u8(uint64_t offset) const {
    uint8_t b = 0;
    read(offset, &b, 1);
    return b;
}

namespace {
// An N-byte number at `offset`, in the order `decode` reads it.
template <size_t N, class Decode>
auto numberAt(const PositionedReader& file, uint64_t offset, Decode decode) {
    // A number cut off by the end is decoded with zeros for its missing bytes.
    uint8_t b[N];
    file.read(offset, b, N);
    return decode(b);
}
}  // namespace

uint16_t PositionedReader::u16le(uint64_t offset) const {
    return numberAt<2>(*this, offset, getU16le);
}
uint32_t PositionedReader::u32le(uint64_t offset) const {
    return numberAt<4>(*this, offset, getU32le);
}
uint16_t PositionedReader::u16be(uint64_t offset) const {
    return numberAt<2>(*this, offset, getU16be);
}
uint32_t PositionedReader::u32be(uint64_t offset) const {
    return numberAt<4>(*this, offset, getU32be);
}

}  // namespace tintwell
