#include <png.h>

#include <csetjmp>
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

const char* decode(png_structp png, png_infop info, PngRead& read) {
    if (setjmp(png_jmpbuf(png))) return m::DamagedPng;
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int type = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);

    const bool indexed = type == PNG_COLOR_TYPE_PALETTE;
    if (const char* refusal = allocatePicture(read.picture, width, height, indexed ? 1 : 3))
        return refusal;
    if (indexed) {
        // One index a byte, whatever the stored depth; the transparency chunk is not applied.
        png_set_packing(png);
    } else {
        if (depth == 16) png_set_scale_16(png);
        if (depth < 8) png_set_expand_gray_1_2_4_to_8(png);
        if ((type & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
        png_set_strip_alpha(png);
        png_set_bgr(png);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * (indexed ? 1 : 3)) return m::DamagedPng;
    if (!makeRows(read, size_t(width) * (indexed ? 1 : 3))) return m::NoMemory;
    if (indexed) {
        copyPalette(png, info, read.picture);
        if (read.picture.palette.empty()) return m::DamagedPng;
    }
    png_read_image(png, read.rows.data());
    return nullptr;
}

}  // namespace

Result<DecodedPicture> decodePng(const PositionedReader& file) {
    DecodedPicture picture;
    PngRead read{StreamReader(file), picture, {}};
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, quietError, ignoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const char* failure = m::NoMemory;
    if (png && info) {
        png_set_read_fn(png, &read, readData);
        failure = decode(png, info, read);
    }
    png_destroy_read_struct(png ? &png : nullptr, info ? &info : nullptr, nullptr);
    if (failure) return Failure{failure};
    return picture;
}

}  // namespace tintwell
