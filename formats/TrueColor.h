#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/Palette.h"
#include "model/Rgb.h"

namespace tintwell {

// Palettes from the colours of a true-colour image. A pixel value holds red in bits 16-23,
// green in 8-15, blue in 0-7 and, for 32-bit pixels, the fourth byte in 24-31; two values are
// the same colour when their low 24 bits are equal.

// How far long work on an image's colours has come, for a progress display: `done` of
// `total` steps of `stage`. It is called on the working thread at a coarse rate (a few hundred
// times a stage at most) and changes nothing in the outcome; where none is given, the work
// only tests it for emptiness at those points.
enum class ColorStage : int32_t {
    Counting,  // sorting the pixels: the steps are pixels
    Listing,   // taking the different colours for "Use all colors": list values
    Cutting,   // the median cut: boxes, one per entry aimed at
    Refining,  // the best method's rounds, both runs of them
};
using ColorProgress = std::function<void(ColorStage stage, int64_t done, int64_t total)>;

// The sort key: green, then blue, then red. The fourth byte takes no part in it.
inline uint32_t colorSortKey(uint32_t value) {
    return ((value & 0x00FF00u) << 8) | ((value & 0x0000FFu) << 8) | ((value >> 16) & 0xFFu);
}

// Where the run of values equal to values[i] in the bits of `mask` ends.
inline size_t runEnd(const std::vector<uint32_t>& values, size_t i, uint32_t mask) {
    const uint32_t v = values[i] & mask;
    while (++i < values.size() && (values[i] & mask) == v) {
    }
    return i;
}

// Sorts `pixels` in ascending order of the sort key and returns the number of different
// colours (0 for an empty list). Values with equal keys end up ordered by their fourth byte,
// so equal values are always neighbours.
int32_t countImageColors(std::vector<uint32_t>& pixels, const ColorProgress& progress = {});

// The different colours of `pixels` (rows from the top) in the order they first appear, or
// nothing when there are more than `limit` of them.
std::vector<uint32_t> colorsInReadingOrder(const std::vector<uint32_t>& pixels, size_t limit);

// "Use all colors": n entries (1..1024) in the blank colour, then the different colours of
// the sorted list in order, as many as fit.
std::unique_ptr<Palette> useAllColors(int32_t n, const std::vector<uint32_t>& sorted, Rgb blank,
                                      const ColorProgress& progress = {});

// "Reduce colors": thins the sorted list in place so that no colour occurs more than
// max(1, m / n) times, then fills up to n entries by median cut; the rest stay blank. Needs
// 8 bytes per different colour besides the list; throws std::bad_alloc when that cannot be
// had (the caller reports "There is not enough free memory to load this image.").
std::unique_ptr<Palette> reduceColors(int32_t n, std::vector<uint32_t>& sorted, Rgb blank,
                                      const ColorProgress& progress = {});
// The same into `palette` (its size is n), returning how many entries the cut filled.
int32_t reduceInto(Palette& palette, std::vector<uint32_t>& sorted,
                   const ColorProgress& progress = {});

// The ways of reducing an image's colours to a palette.
enum class ReduceMethod : int32_t {
    MedianCut = 0,  // "Reduce colors" as it always was
    Best = 1,       // the median cut refined for the least visible error (BestColors.cpp)
};

// "Reduce colors" by `method`.
std::unique_ptr<Palette> reduceColors(int32_t n, std::vector<uint32_t>& sorted, Rgb blank,
                                      ReduceMethod method, const ColorProgress& progress = {});

// The best method: the median cut's palette, then rounds of k-means in CIELAB over the
// image's colours, so that the difference an eye sees (CIE76) between each pixel and its
// nearest entry shrinks.
//
// A round gives every colour to its nearest entry (ties to the lower index). It then sums the
// colours' weights times their squared differences; when every entry has colours and that sum
// is not at least SettleShare below the last round's, the rounds end there. Otherwise it moves
// each entry to the weighted mean of its colours (rounded to the nearest sRGB colour, so
// entries stay in gamut) and gives each entry that got no colour, or was never filled, the
// colour that adds most to the error (its weight times its squared difference; ties to the
// first in the list), colours already exact excepted. The rounds also end when no entry moved
// and none was given a colour, or after MaxRefineRounds.
//
// The rounds run twice: first with each colour weighing the square root of its pixels, then,
// from where those ended, with each weighing its pixels. Of the two palettes, the one with the
// smaller sum of the mean and the 95th percentile of the difference per pixel is kept (the
// second on a tie). Where the colours times the entries are at most SwapWork, swaps follow:
// the entries are ordered by how much the pixels' summed difference would grow without them
// (least first, ties to the lower index); the colour farthest from its entry in the cluster
// with the largest summed difference (the first of each on ties) replaces, in that order,
// each of the first MaxSwapsAtOnce entries, the rounds (by pixels) run from there, and the
// first outcome with a smaller mean plus 95th percentile is kept and the swaps start again;
// they end when no try gained, or after MaxSwapTries tries in all.
//
// An image with more than MergeAbove colours is reduced on cells of colours instead: the
// colours whose channels agree but for their lowest CellShift bits make one cell, which stands
// at their mean by pixels (rounded) and weighs the sum of their pixels, or of the square roots
// of those; the cells are listed in the order of their first colours. The runs, the choice and
// the swaps above are made on the cells. When the mean difference per pixel of the palette
// they give (over the cells) is below PolishBelow, the rounds by pixels run once more from it,
// on cells CellShift - 1 bits wide.
//
// An image with no more colours than entries gets each of them, as "Use all colors" would.
// The same bytes on every run, machine and number of threads.
std::unique_ptr<Palette> bestColors(int32_t n, std::vector<uint32_t>& sorted, Rgb blank,
                                    const ColorProgress& progress = {});

inline constexpr size_t MergeAbove = 16384;
inline constexpr int CellShift = 2;
inline constexpr double PolishBelow = 1.5;
inline constexpr int32_t MaxRefineRounds = 40;
inline constexpr double SettleShare = 0.002;
inline constexpr size_t SwapWork = 65536;
inline constexpr size_t MaxSwapsAtOnce = 16;
inline constexpr int32_t MaxSwapTries = 64;

// How much a colour weighs in the rounds: its pixels, or their square root.
enum class RefineWeight { Pixels, Flatter };

// One colour of an image and the number of its pixels.
struct ColorCount {
    Rgb color;
    uint64_t count;
};
// The different colours of a list sorted by countImageColors, in its order.
std::vector<ColorCount> colorHistogram(const std::vector<uint32_t>& sorted);
// The rounds above over `colors`, from the palette `entries` whose first `filled` entries
// hold colours; the others are filled in the rounds or keep their colour when there is
// nothing left to give them. Returns the entries after the last round. `eachRound` is told
// the number of rounds done after each, of MaxRefineRounds (all of them once the rounds end).
std::vector<Rgb> refineByKMeans(const std::vector<ColorCount>& colors, std::vector<Rgb> entries,
                                int32_t filled, RefineWeight weight,
                                const std::function<void(int32_t round)>& eachRound = {});
// The CIE76 difference per pixel between each colour and its nearest entry (ties to the
// lower index): the mean, and the 95th percentile (the least difference that at least 95% of
// the pixels do not exceed).
struct Difference {
    double mean = 0, p95 = 0;
};
Difference paletteDifference(const std::vector<ColorCount>& colors,
                             const std::vector<Rgb>& entries);

// One colour of the median cut with the number of list values it stands for.
struct WeightedColor {
    uint32_t rgb;     // red bits 16-23, green 8-15, blue 0-7
    uint32_t weight;  // at least 1
};

// The median cut over `colors` (rearranged in place) with target `target`: fills entries
// `filled`, `filled` + 1, ... of `palette` and returns how many it added. The list stands for
// the sequence in which each colour is repeated `weight` times. The channel of every range is
// the one whose values spread widest (largest maximum minus minimum), ties going to green,
// then red, then blue, the order in which the eye tells differences apart.
int32_t medianCut(std::vector<WeightedColor>& colors, int32_t target, Palette& palette,
                  int32_t filled, const ColorProgress& progress = {});

// "%d different color%s found in the image."
std::string colorCountLine(int32_t count);

}  // namespace tintwell
