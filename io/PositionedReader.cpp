#include "io/PositionedReader.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "io/ByteOrder.h"

namespace tintwell {

PositionedReader PositionedReader::fromBytes(std::vector<uint8_t> bytes) {
    PositionedReader r;
    r.size_ = bytes.size();
    r.bytes_ = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
    return r;
}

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
    std::memset(dst, 0, n);
    if (offset >= size_) return;
    const size_t available = static_cast<size_t>(std::min<uint64_t>(n, size_ - offset));
    if (bytes_) {
        std::memcpy(dst, bytes_->data() + offset, available);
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
