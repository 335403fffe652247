#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/Palette.h"
#include "model/Rgb.h"

namespace tintwell {

// Palettes from the colours of a true-colour image. A pixel value holds red in bits 16-23,
// green in 8-15, blue in 0-7 and, for 32-bit pixels, the fourth byte in 24-31; two values are
// the same colour when their low 24 bits are equal.

// The sort key: green, then blue, then red. The fourth byte takes no part in it.
inline uint32_t colorSortKey(uint32_t value) {
    return ((value & 0x00FF00u) << 8) | ((value & 0x0000FFu) << 8) | ((value >> 16) & 0xFFu);
}

// Sorts `pixels` in ascending order of the sort key and returns the number of different
// colours (0 for an empty list). Values with equal keys end up ordered by their fourth byte,
// so equal values are always neighbours.
int32_t countImageColors(std::vector<uint32_t>& pixels);

// "Use all colors": n entries (1..1024) in the blank colour, then the different colours of
// the sorted list in order, as many as fit.
std::unique_ptr<Palette> useAllColors(int32_t n, const std::vector<uint32_t>& sorted, Rgb blank);

// "Reduce colors": thins the sorted list in place so that no colour occurs more than
// max(1, m / n) times, then fills up to n entries by median cut; the rest stay blank. Needs
// 8 bytes per different colour besides the list; throws std::bad_alloc when that cannot be
// had (the caller reports "There is not enough free memory to load this image.").
std::unique_ptr<Palette> reduceColors(int32_t n, std::vector<uint32_t>& sorted, Rgb blank);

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
                  int32_t filled);

// "%d different color%s found in the image."
std::string colorCountLine(int32_t count);

}  // namespace tintwell
