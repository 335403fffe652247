#pragma once

// One row of a dither, a pixel at a time: where a pixel's target, its entry and the errors it
// passes on are computed. Dither.cpp runs these rows in pairs and fours and on several
// threads; DitherReferenceTest holds the bytes they give to a plain transcription of the
// rules, one pixel at a time in 64 bits.

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "model/Rgb.h"
#include "remap/Image.h"
#include "remap/NearestSearch.h"
#include "remap/RemapParts.h"

namespace tintwell {

struct EntryColors {
    // Blue, green, red and 0 of each entry, as the 32-bit lanes of a narrow dither hold them.
    alignas(16) std::array<std::array<int32_t, 4>, 256> lanes{};
    void read(const PaletteDocument& document) {
        const int32_t n = colorCount(document);
        for (int32_t i = 0; i < n; ++i)
            lanes[i] = {document.blue(i), document.green(i), document.red(i), 0};
    }
};

// What every row of a dither reads and nothing writes while rows are being dithered.
struct DitherRows {
    int32_t width = 0, height = 0;
    // The image's rows as Image holds them (one index or blue, green, red a pixel, no
    // padding) and the result's, `stride` bytes apart. Row y lies at y mod `held`: all the
    // rows of a whole image, or the ring of rows a stream holds at a time.
    const uint8_t* in = nullptr;
    uint8_t* out = nullptr;
    size_t stride = 0;
    int32_t held = 1;
    const SourceColors* colors = nullptr;  // an indexed image's colours, else null
    const EntryColors* entries = nullptr;
    bool protectNow = false;
    int32_t protectIndex = 0;
    Rgb protectedColor{};
    int32_t cellWidth = 1;
    int32_t cellHeight = 1;

    // Row y of the image as blue, green, red bytes: a direct image's own row, an indexed
    // image's colours put into `directRow`.
    const uint8_t* sourceRow(int32_t y, uint8_t* directRow) const {
        const size_t w = static_cast<size_t>(width);
        const size_t at = static_cast<size_t>(y % held);
        if (!colors) return in + at * 3 * w;
        const uint8_t* row = in + at * w;
        for (size_t x = 0; x < w; ++x) {
            directRow[3 * x] = colors->blue[row[x]];
            directRow[3 * x + 1] = colors->green[row[x]];
            directRow[3 * x + 2] = colors->red[row[x]];
        }
        return directRow;
    }
    uint8_t* resultRow(int32_t y) const { return out + static_cast<size_t>(y % held) * stride; }
};

// One row of a dither, a pixel at a time: from the errors `current` that the row above left
// for it into the errors `next` for the row below (each three planes of width values).
// `ready` is how many values of `current` are known final; waitAbove(x) waits until value x
// is and returns the new count. publish(n) tells the row below that the first n values of
// `next` are final.
//
// A `Plain` row is one of the common kind, which the narrow row can run with less work: it
// takes errors from above, is not the last, has no protected colour and no grid across it.
//
// This is the wide row: 64-bit errors, one channel at a time, for images of any height. The
// narrow row below (32-bit errors, the channels side by side) repeats it for speed and is the
// one nearly every image runs; a change to the rules goes into both. DitherReferenceTest runs
// both on every one of its images (DitherRowsChoice), so neither can drift from the rules.
template <class Value, class WaitAbove, class Publish, bool Plain = false>
class RowDither {
  public:
    static_assert(std::is_same_v<Value, int64_t>);
    static constexpr size_t ValuesPerPixel = 3;

    RowDither(const DitherRows& rows, NearestSearch& search, int32_t y, const int64_t* current,
              int64_t* next, uint8_t* directRow, int32_t ready, WaitAbove waitAbove,
              Publish publish)
        : search_(search),
          entries_(*rows.entries),
          width_(rows.width),
          cellWidth_(rows.cellWidth),
          protectNow_(rows.protectNow),
          protectIndex_(rows.protectIndex),
          protectedColor_(rows.protectedColor),
          takesFromAbove_(y % rows.cellHeight != 0),
          last_(y == rows.height - 1),
          ready_(ready),
          waitAbove_(waitAbove),
          publish_(publish) {
        curR_ = current;
        curG_ = current + width_;
        curB_ = current + 2 * static_cast<size_t>(width_);
        nextR_ = next;
        nextG_ = next + width_;
        nextB_ = next + 2 * static_cast<size_t>(width_);
        source_ = rows.sourceRow(y, directRow);
        out_ = rows.resultRow(y);
    }

    // Pixel x; pixels come in order from 0.
    void step(int32_t x) {
        // Every row waits, even where it takes nothing from above (a grid's top row, a
        // protected pixel): staying behind the row above is what keeps buffers in turn safe.
        if (x >= ready_) ready_ = waitAbove_(x);
        const int32_t sb = source_[3 * x], sg = source_[3 * x + 1], sr = source_[3 * x + 2];
        int32_t index;
        if (protectNow_ && sr == protectedColor_.red && sg == protectedColor_.green &&
            sb == protectedColor_.blue) {
            index = protectIndex_;
            eR_ = eG_ = eB_ = 0;
        } else {
            if (cellX_ == 0) eR_ = eG_ = eB_ = 0;
            if (takesFromAbove_) {
                eR_ += curR_[x];
                eG_ += curG_[x];
                eB_ += curB_[x];
            }
            index = search_.find(sr + (eR_ >> 4), sg + (eG_ >> 4), sb + (eB_ >> 4));
        }
        out_[x] = static_cast<uint8_t>(index);

        const std::array<int32_t, 4>& entry = entries_.lanes[index];
        const int64_t errR = eR_ + 16 * (sr - entry[2]);
        const int64_t errG = eG_ + 16 * (sg - entry[1]);
        const int64_t errB = eB_ + 16 * (sb - entry[0]);
        eR_ = (7 * errR) >> 4;
        eG_ = (7 * errG) >> 4;
        eB_ = (7 * errB) >> 4;
        if (!last_) {
            // The row below gets 3/16 at x - 1, 5/16 at x and 1/16 at x + 1 of each error.
            // Its values are gathered here as they complete, so each is written once.
            // The diagonal shares stay inside the pixel's cell: without this the row
            // below would take error from the neighbouring cell and identical cells would
            // not dither alike. Without a grid the cell is the whole row and only the
            // image edges limit them.
            if (cellX_ != 0) {
                pendingR_ += (3 * errR) >> 4;
                pendingG_ += (3 * errG) >> 4;
                pendingB_ += (3 * errB) >> 4;
            }
            if (x > 0) {
                nextR_[x - 1] = pendingR_;
                nextG_[x - 1] = pendingG_;
                nextB_[x - 1] = pendingB_;
                // Values 0 .. x-1 are final now; telling the row below in steps of 64 keeps
                // it close behind without an atomic store for every pixel.
                if ((x & 63) == 0) publish_(x);
            }
            pendingR_ = aheadR_ + ((5 * errR) >> 4);
            pendingG_ = aheadG_ + ((5 * errG) >> 4);
            pendingB_ = aheadB_ + ((5 * errB) >> 4);
            const bool right = x < width_ - 1 && cellX_ != cellWidth_ - 1;
            aheadR_ = right ? errR >> 4 : 0;
            aheadG_ = right ? errG >> 4 : 0;
            aheadB_ = right ? errB >> 4 : 0;
        }
        // x modulo the cell width, counted rather than divided for every pixel.
        cellX_ = cellX_ + 1 == cellWidth_ ? 0 : cellX_ + 1;
    }

    // After the last pixel.
    void finish() {
        if (!last_) {
            nextR_[width_ - 1] = pendingR_;
            nextG_[width_ - 1] = pendingG_;
            nextB_[width_ - 1] = pendingB_;
        }
        publish_(width_);
    }

  private:
    NearestSearch& search_;
    const EntryColors& entries_;
    const int32_t width_;
    const int32_t cellWidth_;
    const bool protectNow_;
    const int32_t protectIndex_;
    const Rgb protectedColor_;
    const bool takesFromAbove_;
    const bool last_;
    int32_t ready_;
    WaitAbove waitAbove_;
    Publish publish_;
    const int64_t *curR_, *curG_, *curB_;
    int64_t *nextR_, *nextG_, *nextB_;
    const uint8_t* source_;
    uint8_t* out_;
    int64_t eR_ = 0, eG_ = 0, eB_ = 0;
    // The row below at x - 1 (still open to the share of pixel x) and at x.
    int64_t pendingR_ = 0, pendingG_ = 0, pendingB_ = 0;
    int64_t aheadR_ = 0, aheadG_ = 0, aheadB_ = 0;
    int32_t cellX_ = 0;
};

// How many pixels ahead of itself a row asks for the error buffers' lines.
inline constexpr size_t PrefetchAhead = 32;

// Images of at most this many rows can be dithered with 32-bit errors. A pixel's error is
// what it took from the left (7/16 of the one before, rounded down) and from above, plus 16
// times the difference of two colours (at most 4080). So if the values row y takes from
// above are at most M_y, its errors are at most (M_y + 4081) 16/9, and the values it leaves
// (9/16 of those, with three roundings) at most M_y + 4084: M_y < 4084 y. For y < 32768
// the largest intermediate, 8 times an error, stays below 2^31.
inline constexpr int32_t NarrowRows = 32768;

#if defined(__SSE2__)
// The same row with 32-bit errors and the three channels side by side, as blue, green, red
// and 0 in the lanes of one register and in the error buffers (four values a pixel): a
// quarter of the work and two thirds of the memory. Exact for images of at most NarrowRows
// rows, where no value can pass 32 bits. Its members repeat the wide row's rather than come
// from a shared base: measured, a base cost the hot loop a twentieth more instructions.
template <class WaitAbove, class Publish, bool Plain>
class RowDither<int32_t, WaitAbove, Publish, Plain> {
  public:
    static constexpr size_t ValuesPerPixel = 4;

    RowDither(const DitherRows& rows, NearestSearch& search, int32_t y, const int32_t* current,
              int32_t* next, uint8_t* directRow, int32_t ready, WaitAbove waitAbove,
              Publish publish)
        : search_(search),
          colors_(reinterpret_cast<const __m128i*>(rows.entries->lanes.data())),
          width_(rows.width),
          cellWidth_(rows.cellWidth),
          protectNow_(rows.protectNow),
          protectIndex_(rows.protectIndex),
          protectedColor_(packColor(rows.protectedColor.blue, rows.protectedColor.green,
                                    rows.protectedColor.red)),
          takesFromAbove_(y % rows.cellHeight != 0),
          last_(y == rows.height - 1),
          ready_(ready),
          waitAbove_(waitAbove),
          publish_(publish),
          current_(current),
          next_(next) {
        source_ = rows.sourceRow(y, directRow);
        out_ = rows.resultRow(y);
    }

    // Inlined, so that the two rows of a pair interleave in one loop.
    [[gnu::always_inline]] void step(int32_t x) {
        if (x >= ready_) ready_ = waitAbove_(x);
        // The row above was written on another core, and a line fetched from there when it
        // is needed stalls for longer than several pixels take; the buffer below lives on in
        // the caches of the rows that used it before. So both are asked for well ahead.
        // What lies ahead above is already final, since the row above waits to be far enough
        // ahead.
        if ((x & 3) == 0) {
            __builtin_prefetch(current_ + 4 * (static_cast<size_t>(x) + PrefetchAhead), 0, 3);
            __builtin_prefetch(next_ + 4 * (static_cast<size_t>(x) + PrefetchAhead), 1, 3);
        }
        const uint8_t* p = source_ + 3 * static_cast<size_t>(x);
        const uint32_t packed = packColor(p[0], p[1], p[2]);
        const __m128i zero = _mm_setzero_si128();
        const __m128i s = _mm_unpacklo_epi16(
            _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int32_t>(packed)), zero), zero);
        // A plain row's cell is the whole row, so it starts at x = 0 only, where the carry
        // from the left is still zero.
        const bool cellStart = Plain ? x == 0 : cellX_ == 0;
        int32_t index;
        if (!Plain && protectNow_ && packed == protectedColor_) {
            index = protectIndex_;
            e_ = zero;
        } else {
            if (!Plain && cellStart) e_ = zero;
            if (Plain || takesFromAbove_) {
                e_ = _mm_add_epi32(e_,
                                   _mm_load_si128(reinterpret_cast<const __m128i*>(current_) + x));
            }
            index = search_.find(_mm_add_epi32(s, _mm_srai_epi32(e_, 4)));
        }
        out_[x] = static_cast<uint8_t>(index);

        const __m128i err = _mm_add_epi32(e_, _mm_slli_epi32(_mm_sub_epi32(s, colors_[index]), 4));
        e_ = _mm_srai_epi32(_mm_sub_epi32(_mm_slli_epi32(err, 3), err), 4);
        if (Plain || !last_) {
            // As in the wide row: 3/16 at x - 1 within the cell, 5/16 at x, 1/16 at x + 1.
            if (!cellStart)
                pending_ = _mm_add_epi32(
                    pending_, _mm_srai_epi32(_mm_add_epi32(_mm_slli_epi32(err, 1), err), 4));
            if (x > 0) {
                _mm_store_si128(reinterpret_cast<__m128i*>(next_) + (x - 1), pending_);
                if ((x & 63) == 0) publish_(x);
            }
            pending_ = _mm_add_epi32(ahead_,
                                     _mm_srai_epi32(_mm_add_epi32(_mm_slli_epi32(err, 2), err), 4));
            const bool right = x < width_ - 1 && (Plain || cellX_ != cellWidth_ - 1);
            ahead_ = right ? _mm_srai_epi32(err, 4) : zero;
        }
        if (!Plain) cellX_ = cellX_ + 1 == cellWidth_ ? 0 : cellX_ + 1;
    }

    void finish() {
        if (Plain || !last_)
            _mm_store_si128(reinterpret_cast<__m128i*>(next_) + (width_ - 1), pending_);
        publish_(width_);
    }

  private:
    static uint32_t packColor(uint32_t blue, uint32_t green, uint32_t red) {
        return blue | (green << 8) | (red << 16);
    }

    NearestSearch& search_;
    const __m128i* colors_;
    const int32_t width_;
    const int32_t cellWidth_;
    const bool protectNow_;
    const int32_t protectIndex_;
    const uint32_t protectedColor_;
    const bool takesFromAbove_;
    const bool last_;
    int32_t ready_;
    WaitAbove waitAbove_;
    Publish publish_;
    const int32_t* current_;
    int32_t* next_;
    const uint8_t* source_;
    uint8_t* out_;
    __m128i e_ = _mm_setzero_si128();
    __m128i pending_ = _mm_setzero_si128();
    __m128i ahead_ = _mm_setzero_si128();
    int32_t cellX_ = 0;
};
#endif

}  // namespace tintwell
