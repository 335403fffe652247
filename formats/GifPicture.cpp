/*
 * Decodes the first image of a GIF through giflib into palette indices, a palette and, on request,
 * an alpha channel. decodeGif opens the stream with readData as the source, and firstFrame walks
 * the records until an image or the end. skipExtension runs on the records before the image and
 * carries the transparent index to it; readFrame then fetches the pixels and colours. The helpers
 * that return a string use nullptr for success and a message for failure.
 */
#include <gif_lib.h>

#include <algorithm>
#include <new>

#include "formats/PictureFiles.h"

namespace tintwell {

namespace {

namespace m = picture_messages;

int readData(GifFileType* gif, GifByteType* out, int n) {
    auto* in = static_cast<StreamReader*>(gif->UserData);
    // A negative length would become huge as size_t, so it is stopped here.
    return n <= 0 ? 0 : static_cast<int>(in->take(out, static_cast<size_t>(n)));
}

constexpr int GraphicControl = 0xF9;

// Steps over an extension; a graphic control block's transparent index (-1 for none) is noted,
// since it applies to the frame that follows.
bool skipExtension(GifFileType* gif, int& transparent) {
    int code = 0;
    GifByteType* data = nullptr;
    if (DGifGetExtension(gif, &code, &data) == GIF_ERROR) return false;
    // The block: its length (4), flags (bit 0: a transparent index is given), delay, index.
    if (code == GraphicControl && data != nullptr && data[0] >= 4)
        transparent = (data[1] & 1) != 0 ? data[4] : -1;
    // The remaining sub-blocks must be consumed before the next record type can be read; giflib
    // sets data to null at the end.
    while (data != nullptr)
        if (DGifGetExtensionNext(gif, &data) == GIF_ERROR) return false;
    return true;
}

// The rows of an interlaced frame arrive in four passes: every eighth row from 0, every
// eighth from 4, every fourth from 2, every second from 1.
const char* readFrame(GifFileType* gif, DecodedPicture& picture) {
    const GifImageDesc& frame = gif->Image;
    // The frame's own colours take precedence over the file's shared ones.
    const ColorMapObject* colors = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (colors == nullptr || colors->ColorCount < 1) return m::GifWithoutColors;
    if (const char* refusal = allocatePicture(picture, frame.Width, frame.Height, 1))
        return refusal;
    const int32_t width = picture.width, height = picture.height;
    const auto line = [&](int32_t y) {
        return DGifGetLine(gif, picture.pixels.data() + size_t(y) * size_t(width), width) !=
               GIF_ERROR;
    };
    if (frame.Interlace) {
        static const int32_t start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
        // Rows must be requested in stream order; only their destination changes. With 10 rows the
        // passes fill 0 and 8, then 4, then 2 and 6, then 1, 3, 5, 7 and 9.
        for (int pass = 0; pass < 4; ++pass)
            for (int32_t y = start[pass]; y < height; y += step[pass])
                if (!line(y)) return m::DamagedGif;
    } else {
        for (int32_t y = 0; y < height; ++y)
            if (!line(y)) return m::DamagedGif;
    }
    const int count = colors->ColorCount > 256 ? 256 : colors->ColorCount;
    picture.palette.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const GifColorType& c = colors->Colors[i];
        picture.palette[static_cast<size_t>(i)] = Rgb{c.Red, c.Green, c.Blue};
    }
    return nullptr;
}

const char* firstFrame(GifFileType* gif, DecodedPicture& picture, Alpha alpha) {
    int transparent = -1;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) return m::DamagedGif;
        switch (type) {
            case IMAGE_DESC_RECORD_TYPE: {
                if (DGifGetImageDesc(gif) == GIF_ERROR) return m::DamagedGif;
                const char* failure = readFrame(gif, picture);
                if (failure || alpha == Alpha::Drop || transparent < 0) return failure;
                const auto index = static_cast<uint8_t>(transparent);
                // Alpha stays empty when no pixel uses the transparent index, so a fully opaque
                // picture carries no channel.
                if (std::find(picture.pixels.begin(), picture.pixels.end(), index) !=
                    picture.pixels.end()) {
                    picture.alpha.resize(picture.pixels.size());
                    std::transform(picture.pixels.begin(), picture.pixels.end(),
                                   picture.alpha.begin(),
                                   [index](uint8_t p) { return p == index ? 0 : 255; });
                }
                return nullptr;
            }
            case EXTENSION_RECORD_TYPE:
                if (!skipExtension(gif, transparent)) return m::DamagedGif;
                break;
            case TERMINATE_RECORD_TYPE:
                return m::GifWithoutImage;
            default:
                return m::DamagedGif;
        }
    }
}

}  // namespace

Result<DecodedPicture> decodeGif(const PositionedReader& file, Alpha alpha) {
    DecodedPicture picture;
    StreamReader in(file);
    int error = 0;
    GifFileType* gif = DGifOpen(&in, readData, &error);
    // Stands as the result when the open fails and the block below is skipped.
    const char* failure = m::DamagedGif;
    if (gif != nullptr) {
        try {
            failure = firstFrame(gif, picture, alpha);
        } catch (const std::bad_alloc&) {
            failure = m::NoMemory;
        }
        DGifCloseFile(gif, &error);
    }
    if (failure) return Failure{failure};
    return picture;
}

}  // namespace tintwell
