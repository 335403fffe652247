#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "io/ByteOrder.h"
#include "remap/ImageFiles.h"
#include "remap/Remap.h"

namespace tintwell {

namespace {

// The rows are compressed in bands of at least this many rows, as many as the height holds
// whole. The bands, and so the file's bytes, follow from the image's size alone: every
// machine writes the same file, whatever number of threads compresses them.
constexpr size_t RowsPerBand = 256;

int pngDepth(int32_t entries) {
    return entries <= 2 ? 1 : entries <= 4 ? 2 : entries <= 16 ? 4 : 8;
}

void appendChunk(std::vector<uint8_t>& out, const char* type, const uint8_t* data, size_t n) {
    appendU32be(out, static_cast<uint32_t>(n));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + n);
    appendU32be(out, static_cast<uint32_t>(crc32(0, out.data() + start, uInt(4 + n))));
}

// One band of rows as a piece of the image's deflate stream: each band is compressed on its
// own and ends on a byte boundary (a sync flush), so that the pieces, laid end to end, are one
// valid stream; only the last band finishes it. The piece is framed as an IDAT chunk.
struct Band {
    size_t firstRow = 0, rows = 0;
    std::vector<uint8_t> chunk;  // the IDAT chunk: length, type, compressed bytes, check sum
    uLong adler = 1;
    size_t rawLength = 0;
    bool failed = false;
};

// A band's rows as the stream's raw bytes: a filter byte (0, none) and the row's indices,
// `depth` bits each, packed from the high bits down.
void packRows(const uint8_t* rows, size_t stride, size_t count, size_t width, int depth,
              size_t rowBytes, uint8_t* raw) {
    const uint8_t mask = static_cast<uint8_t>((1u << depth) - 1);
    for (size_t r = 0; r < count; ++r) {
        const uint8_t* in = rows + r * stride;
        uint8_t* out = raw + r * (1 + rowBytes);
        std::fill(out, out + 1 + rowBytes, 0);
        ++out;
        if (depth == 8) {
            std::copy(in, in + width, out);
            continue;
        }
        const int perByte = 8 / depth;
        for (size_t x = 0; x < width; ++x) {
            const int shift = 8 - depth * (1 + static_cast<int>(x % perByte));
            out[x / perByte] |= static_cast<uint8_t>((in[x] & mask) << shift);
        }
    }
}

// Compresses the band's raw bytes into its chunk (without the chunk's length and check sum,
// which are put in once the stream's check sum is known).
void compressRaw(const std::vector<uint8_t>& raw, bool first, bool last, Band& band) {
    band.rawLength = raw.size();
    band.adler = adler32(1, raw.data(), uInt(raw.size()));
    z_stream z{};
    // A raw stream: the zlib header and check sum are the image's, not the band's. Level 4
    // deflates re-mapped images twice as fast as the default 6 for 2% more bytes.
    if (deflateInit2(&z, 4, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        band.failed = true;
        return;
    }
    const size_t bound = deflateBound(&z, uLong(raw.size())) + 16;
    band.chunk.assign(8 + 2 + bound + 4, 0);
    size_t at = 8;
    if (first) {
        band.chunk[at++] = 0x78;
        band.chunk[at++] = 0x9C;
    }
    z.next_in = const_cast<uint8_t*>(raw.data());
    z.avail_in = uInt(raw.size());
    z.next_out = band.chunk.data() + at;
    z.avail_out = uInt(bound);
    const int status = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    at += bound - z.avail_out;
    deflateEnd(&z);
    if (status != (last ? Z_STREAM_END : Z_OK) || z.avail_in != 0) {
        band.failed = true;
        return;
    }
    band.chunk.resize(at);
    band.chunk[4] = 'I', band.chunk[5] = 'D', band.chunk[6] = 'A', band.chunk[7] = 'T';
    if (last) appendU32be(band.chunk, 0);  // room for the stream's check sum
}

void compressBand(const RemapResult& result, int depth, size_t rowBytes, bool first, bool last,
                  Band& band) {
    try {
        std::vector<uint8_t> raw((1 + rowBytes) * band.rows, 0);
        packRows(result.pixels.data() + band.firstRow * static_cast<size_t>(result.stride),
                 static_cast<size_t>(result.stride), band.rows, static_cast<size_t>(result.width),
                 depth, rowBytes, raw.data());
        compressRaw(raw, first, last, band);
    } catch (const std::bad_alloc&) {
        band.failed = true;
    }
}

// The chunk's length in front and its check sum after.
void frameChunk(std::vector<uint8_t>& chunk) {
    const size_t n = chunk.size() - 8;
    putU32be(chunk, 0, static_cast<uint32_t>(n));
    appendU32be(chunk, static_cast<uint32_t>(crc32(0, chunk.data() + 4, uInt(n + 4))));
}

// The signature, the header and the colour table (and the transparency table).
std::vector<uint8_t> pngHead(const Palette& palette, int32_t width, int32_t height,
                             std::optional<int32_t> transparent) {
    const int32_t entries = palette.size() < 256 ? palette.size() : 256;
    const int depth = pngDepth(entries);
    std::vector<uint8_t> head = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    appendU32be(ihdr, static_cast<uint32_t>(width));
    appendU32be(ihdr, static_cast<uint32_t>(height));
    ihdr.insert(ihdr.end(), {uint8_t(depth), 3, 0, 0, 0});  // palette colour, no interlace
    appendChunk(head, "IHDR", ihdr.data(), ihdr.size());
    std::vector<uint8_t> plte;
    for (int32_t i = 0; i < entries; ++i) {
        const Rgb c = palette.color(i);
        plte.insert(plte.end(), {c.red, c.green, c.blue});
    }
    appendChunk(head, "PLTE", plte.data(), plte.size());
    if (transparent && *transparent >= 0 && *transparent < entries) {
        // Opaque entries after the transparent one need no place in the table.
        std::vector<uint8_t> trns(static_cast<size_t>(*transparent) + 1, 255);
        trns.back() = 0;
        appendChunk(head, "tRNS", trns.data(), trns.size());
    }
    return head;
}

size_t bandCountFor(size_t height) {
    return std::max<size_t>(height / RowsPerBand, 1);
}

size_t bandStart(size_t height, size_t band) {
    return height * band / bandCountFor(height);
}

}  // namespace

bool namesPngFile(const std::string& path) {
    if (path.size() < 4) return false;
    std::string end = path.substr(path.size() - 4);
    for (char& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return end == ".png";
}

Result<void> saveResultPng(const std::string& path, const Palette& palette,
                           const RemapResult& result, int32_t threads,
                           std::optional<int32_t> transparent) {
    if (result.empty()) return Failure{image_messages::CannotWrite};
    const int32_t entries = palette.size() < 256 ? palette.size() : 256;
    const int depth = pngDepth(entries);
    const size_t width = static_cast<size_t>(result.width);
    const size_t height = static_cast<size_t>(result.height);
    const size_t rowBytes = (width * static_cast<size_t>(depth) + 7) / 8;
    const std::vector<uint8_t> head = pngHead(palette, result.width, result.height, transparent);

    if (threads <= 0) threads = availableCores();
    const size_t bandCount = bandCountFor(height);
    std::vector<Band> bands;
    try {
        bands.resize(bandCount);
    } catch (const std::bad_alloc&) {
        return Failure{image_messages::NoMemory};
    }
    for (size_t b = 0; b < bandCount; ++b) {
        bands[b].firstRow = bandStart(height, b);
        bands[b].rows = bandStart(height, b + 1) - bands[b].firstRow;
    }
    // Each thread takes the next band not yet taken.
    std::atomic<size_t> nextBand{0};
    const auto run = [&] {
        for (size_t b; (b = nextBand.fetch_add(1, std::memory_order_relaxed)) < bandCount;)
            compressBand(result, depth, rowBytes, b == 0, b + 1 == bandCount, bands[b]);
    };
    std::vector<std::thread> workers;
    const size_t helpers = std::min<size_t>(static_cast<size_t>(threads), bandCount) - 1;
    for (size_t t = 0; t < helpers; ++t) {
        try {
            workers.emplace_back(run);
        } catch (const std::system_error&) {
            break;  // no more threads to be had: those there are do the bands
        }
    }
    run();
    for (std::thread& t : workers) t.join();

    uLong adler = 1;
    for (const Band& band : bands) {
        if (band.failed) return Failure{"There is not enough free memory to save this image."};
        adler = adler32_combine(adler, band.adler, z_off_t(band.rawLength));
    }
    // The last band's data ends with the stream's check sum; every chunk, with its own.
    std::vector<uint8_t>& last = bands.back().chunk;
    putU32be(last, last.size() - 4, static_cast<uint32_t>(adler));
    for (Band& band : bands) frameChunk(band.chunk);
    std::vector<uint8_t> tail;
    appendChunk(tail, "IEND", nullptr, 0);

    std::vector<ByteSpan> pieces;
    pieces.emplace_back(head);
    for (const Band& band : bands) pieces.emplace_back(band.chunk);
    pieces.emplace_back(tail);
    return writeFileAtomically(path, pieces);
}

namespace {

// The bands a streamed PNG holds at a time, raw and compressed, take about this much at most
// (and at least one band): the helpers have bands to take while the file's memory stays flat.
constexpr size_t HeldBandBytes = size_t(32) << 20;

}  // namespace

struct StreamedPng::Pending {
    std::vector<uint8_t> raw;
    bool first = false, last = false;
    Band band;
    bool compressed = false;  // under lock_

    // The band's chunk, framed unless it is the last, whose data ends with the stream's check
    // sum, known only once every band before it is.
    void compress() {
        try {
            compressRaw(raw, first, last, band);
            if (!band.failed && !last) frameChunk(band.chunk);
        } catch (const std::bad_alloc&) {
            band.failed = true;
        }
        raw = {};
    }
};

StreamedPng::StreamedPng(const std::string& path, const Palette& palette, int32_t width,
                         int32_t height)
    : width_(width), height_(height) {
    const int32_t entries = palette.size() < 256 ? palette.size() : 256;
    depth_ = pngDepth(entries);
    rowBytes_ = (static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(depth_) + 7) / 8;
    if (width < 1 || height < 1) return;
    head_ = pngHead(palette, width, height, std::nullopt);
    writer_.emplace(path, ProgressiveWriter::UnknownSize);
    if (!writer_->early()) return;
    const ByteSpan piece[1] = {head_};
    writer_->writeAt(0, piece);
    at_ = head_.size();
    // What a held band may take, counted generously: its raw rows, a chunk of up to as many
    // bytes while it is compressed, and as much again for deflate's own buffers.
    const size_t bands = bandCountFor(static_cast<size_t>(height));
    const size_t bandBytes = 4 * (1 + rowBytes_) * (static_cast<size_t>(height) / bands + 1);
    const size_t helpers = std::min<size_t>(
        {static_cast<size_t>(availableCores()), static_cast<size_t>(MaxRemapThreads), bands});
    keep_ = std::clamp<size_t>(HeldBandBytes / bandBytes, 1, helpers + 1);
    if (helpers < 2) return;
    for (size_t t = 0; t < helpers; ++t) {
        try {
            helpers_.emplace_back([this] { help(); });
        } catch (const std::system_error&) {
            break;  // those there are compress the bands
        }
    }
}

StreamedPng::~StreamedPng() {
    {
        std::lock_guard<std::mutex> held(lock_);
        ending_ = true;
    }
    compressible_.notify_all();
    for (std::thread& t : helpers_) t.join();
}

void StreamedPng::help() {
    std::unique_lock<std::mutex> held(lock_);
    for (;;) {
        compressible_.wait(held, [&] { return ending_ || taken_ < written_ + pending_.size(); });
        if (ending_) return;
        Pending& band = *pending_[taken_++ - written_];
        held.unlock();
        band.compress();
        held.lock();
        band.compressed = true;
        compressed_.notify_one();
    }
}

bool StreamedPng::early() const {
    return writer_ && writer_->early();
}

void StreamedPng::handOn() {
    auto band = std::make_unique<Pending>();
    band->raw = std::move(raw_);
    raw_ = {};
    band->first = band_ == 0;
    band->last = band_ + 1 == bandCountFor(static_cast<size_t>(height_));
    if (helpers_.empty()) {
        band->compress();
        band->compressed = true;
    }
    {
        std::lock_guard<std::mutex> held(lock_);
        pending_.push_back(std::move(band));
    }
    compressible_.notify_one();
    ++band_;
}

Result<void> StreamedPng::writeOut(size_t keep) {
    for (;;) {
        std::unique_ptr<Pending> band;
        {
            std::unique_lock<std::mutex> held(lock_);
            if (pending_.empty()) return {};
            if (!pending_.front()->compressed) {
                if (pending_.size() <= keep) return {};
                compressed_.wait(held, [&] { return pending_.front()->compressed; });
            }
            band = std::move(pending_.front());
            pending_.pop_front();
            ++written_;
        }
        Band& done = band->band;
        if (done.failed) return Failure{"There is not enough free memory to save this image."};
        adler_ = adler32_combine(adler_, done.adler, z_off_t(done.rawLength));
        if (band->last) {
            putU32be(done.chunk, done.chunk.size() - 4, static_cast<uint32_t>(adler_));
            frameChunk(done.chunk);
            appendChunk(done.chunk, "IEND", nullptr, 0);
        }
        const ByteSpan piece[1] = {done.chunk};
        writer_->writeAt(at_, piece);
        at_ += done.chunk.size();
    }
}

Result<void> StreamedPng::write(int32_t first, int32_t count, const uint8_t* rows, size_t stride) {
    if (!early() || first != next_ || count < 1 || count > height_ - first)
        return Failure{image_messages::CannotWrite};
    const size_t height = static_cast<size_t>(height_);
    try {
        for (int32_t k = 0; k < count;) {
            const size_t bandEnd = bandStart(height, band_ + 1);
            const size_t rowsInBand = bandEnd - bandStart(height, band_);
            raw_.resize((1 + rowBytes_) * rowsInBand);
            const size_t row = static_cast<size_t>(next_);
            const size_t take = std::min(bandEnd - row, static_cast<size_t>(count - k));
            packRows(rows + static_cast<size_t>(k) * stride, stride, take,
                     static_cast<size_t>(width_), depth_, rowBytes_,
                     raw_.data() + (row - bandStart(height, band_)) * (1 + rowBytes_));
            next_ += static_cast<int32_t>(take);
            k += static_cast<int32_t>(take);
            if (static_cast<size_t>(next_) < bandEnd) continue;
            handOn();
            if (auto wrote = writeOut(keep_); !wrote) return wrote;
        }
    } catch (const std::bad_alloc&) {
        return Failure{"There is not enough free memory to save this image."};
    }
    return {};
}

Result<void> StreamedPng::finish() {
    if (!early() || next_ != height_) return Failure{image_messages::CannotWrite};
    if (auto wrote = writeOut(0); !wrote) return wrote;
    writer_->setSize(at_);
    return writer_->finishEarly();
}

}  // namespace tintwell
