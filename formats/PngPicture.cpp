#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <memory>
#include <new>

#include "formats/PictureFiles.h"

namespace tintwell {

namespace {

namespace m = picture_messages;

// What the decoding function shares with the callbacks and with the code outside the jump
// buffer; nothing in that function's own frame needs destroying when libpng jumps out of it.
struct PngRead {
    StreamReader in;
    DecodedPicture& picture;
    std::vector<png_bytep> rows;
    bool keepAlpha = false;
    bool fourBytes = false;  // the pixels were read as blue, green, red, alpha
    std::array<uint8_t, 256> entryAlpha{};
    int alphaEntries = 0;  // of an indexed image's transparency chunk
    bool interlaced = false;
};

void readData(png_structp png, png_bytep out, size_t n) {
    auto* read = static_cast<PngRead*>(png_get_io_ptr(png));
    if (read->in.take(out, n) != n) png_error(png, "the file ends early");
}

void ignoreWarning(png_structp, png_const_charp) {}

// libpng's own error handler prints the error first; the message is ours to give.
[[noreturn]] void quietError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

bool makeRows(PngRead& read, size_t stride) {
    try {
        read.rows.resize(static_cast<size_t>(read.picture.height));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (size_t y = 0; y < read.rows.size(); ++y)
        read.rows[y] = read.picture.pixels.data() + y * stride;
    return true;
}

void copyPalette(png_structp png, png_infop info, DecodedPicture& picture) {
    png_colorp entries = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &entries, &count) == 0 || count < 1) return;
    picture.palette.resize(static_cast<size_t>(count > 256 ? 256 : count));
    for (size_t i = 0; i < picture.palette.size(); ++i)
        picture.palette[i] = Rgb{entries[i].red, entries[i].green, entries[i].blue};
}

// libpng reads a chunk it knows whole, into memory of the size the file declares: one
// text chunk claiming 2 GB in a file of a hundred bytes took that much. The image needs its
// header, palette, transparency and pixels (the pixel chunks are read in small steps), so
// every other chunk is skipped unread, and what is still held whole is kept to the size
// the largest of them takes (a palette of 256 entries, 768 bytes), with room to spare.
void limitChunks(png_structp png) {
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_chunk_malloc_max(png, 65536);
}

// Everything before the rows: the picture's size (and, with `allocate`, its pixels), its
// colour table, and the transforms to one index, or blue, green, red (and alpha), a pixel.
// The message on a refusal. Under the caller's jump buffer, and with nothing of its own to
// destroy, since libpng may jump out of it.
const char* prepare(png_structp png, png_infop info, PngRead& read, bool allocate) {
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int type = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);

    const bool indexed = type == PNG_COLOR_TYPE_PALETTE;
    const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    read.fourBytes =
        read.keepAlpha && !indexed && ((type & PNG_COLOR_MASK_ALPHA) != 0 || transparency);
    const size_t bytesPerPixel = indexed ? 1 : read.fourBytes ? 4 : 3;
    if (allocate) {
        if (const char* refusal = allocatePicture(read.picture, width, height, bytesPerPixel))
            return refusal;
    } else {
        if (const char* refusal = checkStreamedImageSize(width, height)) return refusal;
        read.picture.width = static_cast<int32_t>(width);
        read.picture.height = static_cast<int32_t>(height);
    }
    read.interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    if (indexed) {
        // One index a byte, whatever the stored depth; the transparency chunk stays a table.
        png_set_packing(png);
        png_bytep alpha = nullptr;
        int count = 0;
        if (read.keepAlpha && transparency &&
            png_get_tRNS(png, info, &alpha, &count, nullptr) != 0 && alpha != nullptr) {
            read.alphaEntries = std::clamp(count, 0, 256);
            std::copy_n(alpha, read.alphaEntries, read.entryAlpha.begin());
        }
    } else {
        if (depth == 16) png_set_scale_16(png);
        if (depth < 8) png_set_expand_gray_1_2_4_to_8(png);
        if ((type & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
        if (!read.fourBytes)
            png_set_strip_alpha(png);
        else if (transparency)
            png_set_tRNS_to_alpha(png);  // the one transparent colour of a grey or RGB image
        png_set_bgr(png);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * bytesPerPixel) return m::DamagedPng;
    if (indexed) {
        copyPalette(png, info, read.picture);
        if (read.picture.palette.empty()) return m::DamagedPng;
    }
    return nullptr;
}

const char* decode(png_structp png, png_infop info, PngRead& read) {
    if (setjmp(png_jmpbuf(png))) return m::DamagedPng;
    if (const char* refusal = prepare(png, info, read, true)) return refusal;
    const size_t rowBytes = size_t(read.picture.width) * (read.picture.indexed() ? 1 : 3);
    if (!makeRows(read, read.fourBytes ? size_t(read.picture.width) * 4 : rowBytes))
        return m::NoMemory;
    png_read_image(png, read.rows.data());
    return nullptr;
}

const char* prepareRows(png_structp png, png_infop info, PngRead& read) {
    if (setjmp(png_jmpbuf(png))) return m::DamagedPng;
    return prepare(png, info, read, false);
}

const char* readRows(png_structp png, uint8_t* out, int32_t count, size_t rowBytes) {
    if (setjmp(png_jmpbuf(png))) return m::DamagedPng;
    for (int32_t k = 0; k < count; ++k) png_read_row(png, out + size_t(k) * rowBytes, nullptr);
    return nullptr;
}

// The opacity read with the pixels as a plane of its own, the pixels back to three bytes; or
// from the indexed image's table. An image that turns out wholly opaque keeps no plane, so
// it goes the way of every opaque image.
void separateAlpha(PngRead& read) {
    DecodedPicture& picture = read.picture;
    const size_t count = size_t(picture.width) * size_t(picture.height);
    if (read.fourBytes) {
        picture.alpha.resize(count);
        uint8_t* p = picture.pixels.data();
        for (size_t i = 0; i < count; ++i) {
            // Forward in place: pixel i's three bytes go where pixel i's four started or earlier.
            picture.alpha[i] = p[4 * i + 3];
            p[3 * i] = p[4 * i];
            p[3 * i + 1] = p[4 * i + 1];
            p[3 * i + 2] = p[4 * i + 2];
        }
        picture.pixels.resize(3 * count);
        picture.pixels.shrink_to_fit();
    } else if (read.alphaEntries > 0) {
        picture.alpha.resize(count);
        for (size_t i = 0; i < count; ++i) {
            const uint8_t index = picture.pixels[i];
            picture.alpha[i] = index < read.alphaEntries ? read.entryAlpha[index] : 255;
        }
    }
    if (std::all_of(picture.alpha.begin(), picture.alpha.end(), [](uint8_t a) { return a == 255; }))
        picture.alpha = {};
}

}  // namespace

Result<DecodedPicture> decodePng(const PositionedReader& file, Alpha alpha) {
    DecodedPicture picture;
    PngRead read{StreamReader(file), picture, {}};
    read.keepAlpha = alpha == Alpha::Keep;
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, quietError, ignoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const char* failure = m::NoMemory;
    if (png && info) {
        png_set_read_fn(png, &read, readData);
        limitChunks(png);
        failure = decode(png, info, read);
    }
    png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
    if (failure) return Failure{failure};
    try {
        separateAlpha(read);
    } catch (const std::bad_alloc&) {
        return Failure{m::NoMemory};
    }
    return picture;
}

struct PngRows::State {
    DecodedPicture picture;
    PngRead read;
    png_structp png = nullptr;
    png_infop info = nullptr;

    explicit State(const PositionedReader& file) : read{StreamReader(file), picture, {}} {}
    ~State() { png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr); }
};

PngRows::PngRows(std::unique_ptr<State> state) : state_(std::move(state)) {}
PngRows::~PngRows() = default;

Result<std::unique_ptr<PngRows>> PngRows::open(const PositionedReader& file) {
    std::unique_ptr<State> state;
    try {
        state = std::make_unique<State>(file);
    } catch (const std::bad_alloc&) {
        return Failure{m::NoMemory};
    }
    state->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, quietError, ignoreWarning);
    state->info = state->png ? png_create_info_struct(state->png) : nullptr;
    if (!state->png || !state->info) return Failure{m::NoMemory};
    png_set_read_fn(state->png, &state->read, readData);
    limitChunks(state->png);
    if (const char* refusal = prepareRows(state->png, state->info, state->read))
        return Failure{refusal};
    // An interlaced image's rows come in passes over the whole image.
    if (state->read.interlaced) return std::unique_ptr<PngRows>();
    return std::unique_ptr<PngRows>(new PngRows(std::move(state)));
}

int32_t PngRows::width() const {
    return state_->picture.width;
}
int32_t PngRows::height() const {
    return state_->picture.height;
}
const std::vector<Rgb>& PngRows::palette() const {
    return state_->picture.palette;
}

Result<void> PngRows::read(int32_t count, uint8_t* out) {
    const size_t rowBytes = size_t(width()) * (palette().empty() ? 3 : 1);
    if (const char* failure = readRows(state_->png, out, count, rowBytes)) return Failure{failure};
    return {};
}

}  // namespace tintwell
