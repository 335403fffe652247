#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "io/Processors.h"
#include "model/PaletteDocument.h"
#include "remap/Image.h"
#include "remap/NearestEntry.h"

namespace tintwell {

enum RemapMode : int32_t { MaintainMapping = 0, NearestMatch = 1, Dither = 2 };

// How Dither mode dithers: error diffusion by one of these kernels, or ordered by a Bayer
// matrix. Floyd-Steinberg is the default and, not serpentine, the page's own dither.
enum class DitherKind : int32_t {
    FloydSteinberg = 0,
    Atkinson = 1,
    Sierra = 2,  // three rows
    SierraLite = 3,
    JarvisJudiceNinke = 4,
    Stucki = 5,
    Burkes = 6,
    Bayer2 = 7,
    Bayer4 = 8,
    Bayer8 = 9,
};
inline constexpr int32_t DitherKindCount = 10;
// The kinds' names on the command line and in the settings, in the enum's order.
inline constexpr const char* DitherKindNames[DitherKindCount] = {
    "floyd-steinberg", "atkinson", "sierra", "sierra-lite", "jarvis-judice-ninke",
    "stucki",          "burkes",   "bayer2", "bayer4",      "bayer8"};
inline bool orderedDither(DitherKind kind) {
    return kind == DitherKind::Bayer2 || kind == DitherKind::Bayer4 || kind == DitherKind::Bayer8;
}
// How far ordered dithering moves a channel at most: strength / 2 either way.
inline constexpr int32_t MaxOrderedStrength = 255;
inline constexpr int32_t DefaultOrderedStrength = 64;

// What the page's controls say when "&Process" is pressed. The protections only act in
// Dither mode.
struct RemapSettings {
    RemapMode mode = MaintainMapping;
    bool protectColor = false;
    int32_t protectIndex = 0;
    bool protectGrid = false;
    int32_t cellWidth = 32;
    int32_t cellHeight = 32;
    // How nearest match and dither measure the nearest entry; the errors a dither passes on
    // stay differences of red, green and blue either way.
    RemapDistance distance = RemapDistance::Rgb;
    // Dither mode only. Serpentine: error diffusion runs every other row right to left.
    // Strength: ordered dithering only, 0 to MaxOrderedStrength.
    DitherKind ditherKind = DitherKind::FloydSteinberg;
    bool serpentine = false;
    int32_t strength = DefaultOrderedStrength;
    // Threads that share a nearest match or a dither of a direct or indexed image: 0 lets
    // process choose (several only for images large enough to pay for them, never more than
    // the cores it may run on), 1 keeps it on the calling thread, more asks for that many (up
    // to MaxRemapThreads). The result is the same for every choice.
    int32_t threads = 0;
};

inline constexpr int32_t MaxRemapThreads = 8;

// How a caller stops process's worker threads from inside a progress step, before it lets
// go of the image or the result there. While worker threads run beside the step, process
// sets `stop`: it returns once no worker touches the image, the result or the document any
// more, and process then returns Stopped as soon as the step returns. Empty otherwise.
struct RemapStopper {
    std::function<void()> stop;
};

// How process reaches its caller while it runs.
struct RemapHooks {
    // A new result buffer (first result or another image size) was made; the page puts its
    // scroll position back to 0 and updates its scroll bars.
    std::function<void()> resultReplaced;
    // After rows 0, 16, 32 ... of a direct-image nearest match or a dither, with the result
    // as far as it got. The document may change meanwhile (new colours are picked up by the
    // following rows); returning false stops processing at once, and the document is not
    // looked at again, since it may be gone.
    std::function<bool(int32_t row)> progress;
    // Whether worker threads go on with later rows while a progress step runs, instead of
    // waiting at every step, when process runs on several threads. Then a step for row y
    // stands for every step since the last one: rows up to y are finished, rows below may be
    // in the making (the step must not read them), and stopping leaves some of those done.
    // Colours changed in a step are taken from row 16k + 1 on, the first such row after y
    // that no worker has started, as if they had changed in the step for row 16k; the bytes
    // without a change are the same as ever.
    bool stepsAlongside = false;
    // Set up by process while worker threads run beside the progress step; see RemapStopper.
    RemapStopper* stopper = nullptr;
    // Rows first .. first + count - 1 of the result are final: this call writes them no more.
    // Called as rows finish, on any of process's threads and on several at once, so it must
    // be safe for that and must not throw; every row of a finished run is given once. What
    // the rows are for can start meanwhile (writing them out, say).
    std::function<void(int32_t first, int32_t count)> rowsDone;
};

enum class ProcessOutcome {
    NoImage,      // nothing was done
    Finished,     // the result holds the whole re-mapped image
    Stopped,      // the progress step asked to stop; the result is unfinished
    OutOfMemory,  // the result or the working rows could not be had; the result is empty
};

// Re-maps `image` onto the document's first colorCount entries into `result`, reusing its
// buffer when the size is unchanged. A direct image in MaintainMapping mode is matched as
// the page would have switched it to NearestMatch.
ProcessOutcome process(const PaletteDocument& document, const Image& image, RemapResult& result,
                       const RemapSettings& settings, const RemapHooks& hooks = {});

// Whether the progress step that finished rows first .. last (one row, y, unless it stands
// for several steps) copies the partial result to the screen: only while one of the rows
// lies in or just below the visible part of the preview.
inline bool progressRedrawsRows(int32_t first, int32_t last, int32_t scrollY, int32_t pageHeight,
                                int32_t dpi) {
    return scrollY <= last && first < scrollY + (pageHeight - dpi / 4) + 16;
}

// The nearest entry by the defining linear scan, for a target that may lie outside 0..255.
inline int32_t nearestEntry(const PaletteDocument& document, int32_t r, int32_t g, int32_t b) {
    return nearestEntryScan(document, r, g, b);
}

// The bitmap information header (40 bytes, rows top first) and colour table of colorCount
// entries (blue, green, red, 0 each, from the document now) with which the result is shown.
std::vector<uint8_t> displayHeader(const PaletteDocument& document, const RemapResult& result);

}  // namespace tintwell
