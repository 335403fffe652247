/*
 * Tells PNG, JPEG and GIF files apart by their first bytes and passes each to its decoder. It also
 * holds what decoders share: a reader that serves a file front to back in blocks, and the step
 * that checks an image's size and allocates its pixels.
 */
#include "formats/PictureFiles.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "formats/ImageReading.h"
#include "io/LargeBuffer.h"

namespace tintwell {

namespace {
constexpr size_t BlockSize = size_t{1} << 18;
}

PictureKind pictureKind(const uint8_t b[4]) {
    if (b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G') return PictureKind::Png;
    if (b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return PictureKind::Jpeg;
    if (std::memcmp(b, "GIF8", 4) == 0) return PictureKind::Gif;
    return PictureKind::None;
}

Result<DecodedPicture> decodePicture(const PositionedReader& file, Alpha alpha) {
    uint8_t first[4];
    file.read(0, first, 4);
    switch (pictureKind(first)) {
        case PictureKind::Png:
            return decodePng(file, alpha);
        case PictureKind::Jpeg:
            return decodeJpeg(file);
        case PictureKind::Gif:
            return decodeGif(file, alpha);
        case PictureKind::None:
            break;
    }
    return Failure{read_messages::Unrecognised};
}

// Call this only when the block is used up, as whatever is left in it is dropped. A file of 300000
// bytes gives blocks of 262144 and 37856, then false; both positions are then zero, so later calls
// find the end again.
bool StreamReader::refill() {
    at_ = length_ = 0;
    if (pos_ >= file_.size()) return false;
    const uint64_t left = file_.size() - pos_;
    length_ = left < BlockSize ? static_cast<size_t>(left) : BlockSize;
    if (block_.size() < BlockSize) block_.resize(BlockSize);
    file_.read(pos_, block_.data(), length_);
    pos_ += length_;
    return true;
}

// The pointer leads into the reader's own block and holds only until the next refill, by this
// method or by take.
const uint8_t* StreamReader::next(size_t& n) {
    if (at_ == length_ && !refill()) {
        n = 0;
        return nullptr;
    }
    n = length_ - at_;
    const uint8_t* data = block_.data() + at_;
    at_ = length_;
    return data;
}

size_t StreamReader::take(uint8_t* out, size_t n) {
    size_t done = 0;
    while (done < n) {
        if (at_ == length_ && !refill()) break;
        const size_t piece = std::min(n - done, length_ - at_);
        std::memcpy(out + done, block_.data() + at_, piece);
        at_ += piece;
        done += piece;
    }
    return done;
}

const char* allocatePicture(DecodedPicture& picture, int64_t width, int64_t height,
                            size_t bytesPerPixel) {
    // The size must pass before width and height are multiplied. Exceptions are turned into
    // messages here, so that none travels through a decoder's C library.
    if (const char* refusal = checkImageSize(width, height)) return refusal;
    try {
        assignLarge<uint8_t>(picture.pixels, static_cast<size_t>(width * height) * bytesPerPixel,
                             0);
    } catch (const std::bad_alloc&) {
        picture.pixels = {};
        return picture_messages::NoMemory;
    } catch (const std::length_error&) {
        picture.pixels = {};
        return picture_messages::NoMemory;
    }
    picture.width = static_cast<int32_t>(width);
    picture.height = static_cast<int32_t>(height);
    return nullptr;
}

}  // namespace tintwell
