#pragma once

// The whole-palette commands of the Colors, Select and Edit menus and of the Apply Effects
// page's context menu: gradients, channel swaps, sorts, reversal, fill, selection by colour,
// and the two reports.
//
// "The selected entries" are the entries whose flag is set, in increasing index order. A
// `ChannelMask` names the channels an operation may change. Every operation that changes
// colours records one undo step first (so undo restores it in one go) and writes through the
// document's setters, so while the document is locked the step is recorded but nothing
// changes. The guards (mask 0, too few entries selected, nothing selected) record nothing.
// The popup entry is the entry the context menu was opened on; one outside the palette (such
// as the grid's NoEntry) makes the commands that use it do nothing.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "model/Palette.h"
#include "model/PaletteDocument.h"
#include "model/Rgb.h"

namespace tintwell {

// For each selected entry, the k-th receives in each channel of `mask` the value of entry k
// of `list` (which has at least as many entries as are selected). When every channel moves
// and the list has labels, the entry moves whole: it takes list entry k's label (name and
// group) too. Every command
// that moves or copies entries goes through here, so labels follow their colours.
void setSelectedColors(PaletteDocument& document, ChannelMask mask, const Palette& list);

// The document's entries `sources`, in that order, with their colours and labels: the list a
// command that rearranges entries hands to setSelectedColors.
Palette entriesAt(const PaletteDocument& document, std::span<const int32_t> sources);

enum class ChannelPair {
    RedGreen,   // command 42: (r, g, b) -> (g, r, b)
    GreenBlue,  // command 43: (r, g, b) -> (r, b, g)
    BlueRed,    // command 44: (r, g, b) -> (b, g, r)
};

// Exchanges two channels of every selected entry. Records an undo step even when nothing is
// selected.
void swapChannels(PaletteDocument& document, ChannelPair pair);

enum class GradientKind {
    Plain,   // linear between the first and the last selected entry
    Bright,  // linear in the squares of the values, which keeps the middle lighter
};

// A ramp from the first to the last selected entry, over the selected entries only, in the
// masked channels. Needs two selected entries; with mask 0 it records a step that changes
// nothing.
void gradient(PaletteDocument& document, ChannelMask mask, GradientKind kind);

// Reverses the order of the selected entries in the masked channels.
void reverseSelected(PaletteDocument& document, ChannelMask mask);

// Orders the selected entries by the sum of their `keyChannels`, ascending and stable; only
// the masked channels move, so the other channels stay where they were.
void sortSelected(PaletteDocument& document, ChannelMask keyChannels, ChannelMask mask);

// Orders the selected entries from closest to farthest from their mean colour (measured in
// the masked channels); entries equally far come out in reverse index order.
void sortByDeviation(PaletteDocument& document, ChannelMask mask);

// How the selected entries are ordered by what the eye sees, ascending and stable (equal keys
// keep their index order); only the masked channels move, as with the sorts above.
enum class LookKey {
    Hue,         // the colour wheel from red through green and blue, greys first
    Saturation,  // (max - min) / max of the three values, greys first
    Lightness,   // OKLab L, so that a light yellow comes after a dark blue of equal sum
};
void sortByLook(PaletteDocument& document, LookKey key, ChannelMask mask);

// A chain through the selected entries: the first stays first, and each next one is the
// remaining entry nearest (in OKLab) to the one before it, the lower index on a tie. A
// gradient that was shuffled comes out smooth again.
void sortBySimilarity(PaletteDocument& document, ChannelMask mask);

// Gives every selected entry the popup entry's masked channels. With nothing selected it
// records nothing; with mask 0 it records a step that changes nothing.
void fillSelected(PaletteDocument& document, ChannelMask mask, int32_t popupEntry);

// Selection commands: each records the selection, then sets every entry's flag anew.
void selectMatches(PaletteDocument& document, int32_t popupEntry);   // same colour
void selectBrighter(PaletteDocument& document, int32_t popupEntry);  // larger r + g + b
void selectDarker(PaletteDocument& document, int32_t popupEntry);    // smaller r + g + b
void selectRedundant(PaletteDocument& document);  // colour already seen at a lower index
void selectAll(PaletteDocument& document);
void selectNone(PaletteDocument& document);
void invertSelection(PaletteDocument& document);

// The texts of "C&ount colors" and "&Average color", for showInfo.
std::string countColors(const PaletteDocument& document);
std::string averageColor(const PaletteDocument& document);
// The numbers those texts give: the different colours in the palette and among the selected
// entries (0 with none selected), and each channel's mean over every entry, truncated.
struct ColorCounts {
    int32_t palette = 0;
    int32_t selection = 0;
};
ColorCounts countDifferentColors(const PaletteDocument& document);
Rgb averageOfColors(const PaletteDocument& document);

// Carries out palette command `id` (33..50, 71, 90..93, 96 or 97) with the page's channel
// mask and popup entry. Returns false for any other identifier.
bool runPaletteCommand(PaletteDocument& document, int id, ChannelMask mask, int32_t popupEntry);

// The report of command 27 or 28; nothing for any other identifier.
std::optional<std::string> paletteReport(const PaletteDocument& document, int id);

}  // namespace tintwell
