#include <cstdio>  // jpeglib.h needs FILE

#include <jpeglib.h>

#include <jerror.h>  // after jpeglib.h, which it needs

#include <csetjmp>
#include <new>

#include "formats/PictureFiles.h"

namespace tintwell {

namespace {

namespace m = picture_messages;

struct JpegRead {
    jpeg_error_mgr errors;
    jpeg_source_mgr source;
    std::jmp_buf jump;
    StreamReader in;
    DecodedPicture& picture;
    std::vector<uint8_t> inkRow;  // CMYK samples of one row before conversion
};

JpegRead& readOf(j_common_ptr info) {
    return *static_cast<JpegRead*>(info->client_data);
}

[[noreturn]] void errorExit(j_common_ptr info) {
    std::longjmp(readOf(info).jump, 1);
}

void ignoreMessage(j_common_ptr, int) {}
void noOutput(j_common_ptr) {}

void initSource(j_decompress_ptr) {}
void termSource(j_decompress_ptr) {}

// A file that ends before its image does is an error here: the library would otherwise fill
// the rest with grey and call it a warning.
boolean fillInput(j_decompress_ptr info) {
    JpegRead& read = readOf(reinterpret_cast<j_common_ptr>(info));
    size_t n = 0;
    const uint8_t* data = read.in.next(n);
    if (data == nullptr) ERREXIT(info, JERR_INPUT_EOF);
    read.source.next_input_byte = data;
    read.source.bytes_in_buffer = n;
    return TRUE;
}

void skipInput(j_decompress_ptr info, long count) {
    JpegRead& read = readOf(reinterpret_cast<j_common_ptr>(info));
    while (count > 0) {
        if (read.source.bytes_in_buffer == 0) fillInput(info);
        const size_t step = static_cast<size_t>(count) < read.source.bytes_in_buffer
                                ? static_cast<size_t>(count)
                                : read.source.bytes_in_buffer;
        read.source.next_input_byte += step;
        read.source.bytes_in_buffer -= step;
        count -= static_cast<long>(step);
    }
}

bool makeInkRow(JpegRead& read, size_t bytes) {
    try {
        read.inkRow.resize(bytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Adobe's CMYK JPEGs store the inks inverted (255 is no ink); others store them plainly.
void inksToBgr(const uint8_t* ink, uint8_t* out, size_t width, bool inverted) {
    for (size_t x = 0; x < width; ++x, ink += 4, out += 3) {
        uint32_t c = ink[0], mg = ink[1], y = ink[2], k = ink[3];
        if (!inverted) c = 255 - c, mg = 255 - mg, y = 255 - y, k = 255 - k;
        out[0] = static_cast<uint8_t>((y * k + 127) / 255);
        out[1] = static_cast<uint8_t>((mg * k + 127) / 255);
        out[2] = static_cast<uint8_t>((c * k + 127) / 255);
    }
}

const char* decode(jpeg_decompress_struct& info, JpegRead& read) {
    if (setjmp(read.jump)) {
        return read.errors.msg_code == JERR_OUT_OF_MEMORY ? m::NoMemory : m::DamagedJpeg;
    }
    jpeg_create_decompress(&info);
    info.src = &read.source;
    jpeg_read_header(&info, TRUE);
    // Progressive files keep every coefficient until the end; a bound on that memory turns a
    // file that claims too much into a message rather than a stalled machine.
    info.mem->max_memory_to_use = long(1) << 31;

    const bool inks = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = inks ? JCS_CMYK : JCS_EXT_BGR;
    if (const char* refusal = allocatePicture(read.picture, info.image_width, info.image_height, 3))
        return refusal;
    if (inks && !makeInkRow(read, size_t(info.image_width) * 4)) return m::NoMemory;
    jpeg_start_decompress(&info);
    if (info.output_components != (inks ? 4 : 3)) return m::DamagedJpeg;

    const size_t stride = size_t(info.image_width) * 3;
    while (info.output_scanline < info.output_height) {
        uint8_t* row = read.picture.pixels.data() + size_t(info.output_scanline) * stride;
        JSAMPROW target = inks ? read.inkRow.data() : row;
        if (jpeg_read_scanlines(&info, &target, 1) != 1) return m::DamagedJpeg;
        if (inks) inksToBgr(read.inkRow.data(), row, info.image_width, info.saw_Adobe_marker);
    }
    return nullptr;
}

}  // namespace

Result<DecodedPicture> decodeJpeg(const PositionedReader& file) {
    DecodedPicture picture;
    JpegRead read{{}, {}, {}, StreamReader(file), picture, {}};
    jpeg_decompress_struct info{};
    info.err = jpeg_std_error(&read.errors);
    info.client_data = &read;
    read.errors.error_exit = errorExit;
    read.errors.emit_message = ignoreMessage;
    read.errors.output_message = noOutput;
    read.source.init_source = initSource;
    read.source.fill_input_buffer = fillInput;
    read.source.skip_input_data = skipInput;
    read.source.resync_to_restart = jpeg_resync_to_restart;
    read.source.term_source = termSource;

    const char* failure = decode(info, read);
    jpeg_destroy_decompress(&info);
    if (failure) return Failure{failure};
    return picture;
}

}  // namespace tintwell
