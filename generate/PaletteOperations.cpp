/*
 * Carries out the whole-palette commands on a document: recolouring, rearranging and reselecting
 * entries, plus two read-only text reports. runPaletteCommand maps a command identifier to one
 * function and passes on the channel mask and popup entry where that function uses them. The sorts
 * and the reversal share one path: collect the selected indices in ascending order, record the
 * undo step, work out a new order from the untouched colours, copy the entries into a separate
 * list, and let setSelectedColors write that list back. Gradient, fill and swap write straight to
 * the entries, and the selection commands all run through reselect. The undo snapshot has to be
 * taken before the first write, so each command checks its early exits first and then records.
 */
#include "generate/PaletteOperations.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <utility>
#include <vector>

#include "model/ColorDifference.h"
#include "model/CommandIds.h"
#include "model/EntryMoves.h"

namespace tintwell {

namespace {

// The result is always ascending, and callers rely on it: gradient takes front() and back() as its
// ends, and the sorts get their tie order from it.
std::vector<int32_t> selectedEntries(const PaletteDocument& document) {
    std::vector<int32_t> entries;
    for (int32_t i = 0; i < document.size(); ++i)
        if (document.isSelected(i)) entries.push_back(i);
    return entries;
}

bool insidePalette(const PaletteDocument& document, int32_t i) {
    return i >= 0 && i < document.size();
}

// Uses the one-channel setters, so a channel outside the mask is never written, not even with its
// own old value.
void writeMasked(PaletteDocument& document, int32_t i, ChannelMask mask, Rgb c) {
    if (mask & RedChannel) document.setRed(i, c.red);
    if (mask & GreenChannel) document.setGreen(i, c.green);
    if (mask & BlueChannel) document.setBlue(i, c.blue);
}

// Gives 0..765 with all three channels and 0 for an empty mask. For (10, 20, 30) with red and blue
// it gives 40.
int32_t channelSum(Rgb c, ChannelMask channels) {
    int32_t sum = 0;
    if (channels & RedChannel) sum += c.red;
    if (channels & GreenChannel) sum += c.green;
    if (channels & BlueChannel) sum += c.blue;
    return sum;
}

// An unweighted sum that ignores the ticked channels, so pure red and pure blue are equally bright
// and neither is selected as brighter or darker than the other.
int32_t brightness(Rgb c) {
    return channelSum(c, AllChannels);
}

// Gives each colour its own 24-bit number, so equal keys mean equal colours and a set of integers
// can stand in for a set of colours. (1, 2, 3) becomes 0x010203.
uint32_t packed(Rgb c) {
    return (uint32_t{c.red} << 16) | (uint32_t{c.green} << 8) | c.blue;
}

// Records the selection, then gives each entry the flag `selected(i)` says.
template <typename Rule>
void reselect(PaletteDocument& document, Rule selected) {
    // The rule is called exactly once per entry, in ascending order and just before that entry's
    // flag changes. selectRedundant and invertSelection both depend on this, so the loop must not
    // be reordered or evaluate the rule twice.
    document.recordSelection();
    for (int32_t i = 0; i < document.size(); ++i) {
        if (selected(i))
            document.select(i);
        else
            document.deselect(i);
    }
}

// Only a count of exactly 1 takes the singular: "1 different entry found in the palette." but "2
// different entries found in the palette."
std::string entryCountText(int32_t count, const char* where) {
    return std::to_string(count) + " different entr" + (count == 1 ? "y" : "ies") +
           " found in the " + where + ".";
}

}  // namespace

void setSelectedColors(PaletteDocument& document, ChannelMask mask, const Palette& list) {
    // Labels may move only if all three channel bits are set; with fewer, the entry keeps part of
    // its own colour and so keeps its name as well.
    const bool whole = (mask & AllChannels) == AllChannels;
    // A list without labels carries none: entries rearranged among themselves had none to
    // move, and colours from another program leave the entries' own names in place.
    const bool labels = whole && list.hasLabels();
    // k counts selected entries while i walks the whole palette. With entries 2, 5 and 9 selected,
    // they take list entries 0, 1 and 2. A list that is too short ends the loop and leaves the
    // remaining selected entries alone.
    int32_t k = 0;
    for (int32_t i = 0; i < document.size() && k < list.size(); ++i) {
        if (!document.isSelected(i)) continue;
        // Must come before the colour write, because that call advances k; afterwards the label
        // would be taken from the next list entry.
        if (labels) document.setLabel(i, list.label(k));
        writeMasked(document, i, mask, list.color(k++));
    }
}

// Works as the buffer for rearranging. Writing entries directly from one another would read some
// that had already been overwritten, whereas this list is complete before the first write. Each
// source must be a valid index of the document.
Palette entriesAt(const PaletteDocument& document, std::span<const int32_t> sources) {
    Palette list(static_cast<int32_t>(sources.size()));
    for (size_t k = 0; k < sources.size(); ++k) {
        const auto at = static_cast<int32_t>(k);
        list.setColor(at, document.color(sources[k]));
        list.setLabel(at, document.label(sources[k]));
    }
    return list;
}

void swapChannels(PaletteDocument& document, ChannelPair pair) {
    document.recordColors();
    for (int32_t i : selectedEntries(document)) {
        // Holds the old colour while the entry is rewritten, so no channel is lost in the
        // exchange. The page's channel mask plays no part here.
        const Rgb c = document.color(i);
        switch (pair) {
            case ChannelPair::RedGreen:
                document.setColor(i, c.green, c.red, c.blue);
                break;
            case ChannelPair::GreenBlue:
                document.setColor(i, c.red, c.blue, c.green);
                break;
            case ChannelPair::BlueRed:
                document.setColor(i, c.blue, c.green, c.red);
                break;
        }
    }
}

void gradient(PaletteDocument& document, ChannelMask mask, GradientKind kind) {
    const std::vector<int32_t> entries = selectedEntries(document);
    if (entries.size() < 2) return;
    // The number of steps, not of entries: k runs from 0 to n, so both ends are included. The
    // check above keeps n at 1 or more, which makes the divisions by n valid.
    const int64_t n = static_cast<int64_t>(entries.size()) - 1;
    // Both end colours are read before any write. The ramp gives exactly these values back at k =
    // 0 and k = n, so the end entries keep their colours.
    const Rgb first = document.color(entries.front());
    const Rgb last = document.color(entries.back());
    document.recordColors();

    // 64-bit products: the results are those of 32-bit arithmetic for any palette of up to
    // 1024 entries, and stay right for the larger ones the Palette class does not forbid.
    const auto ramp = [&](int64_t k, int64_t f, int64_t l) -> uint8_t {
        // Integer division truncates: from 10 to 21 over three entries (n = 2) the middle is (10 +
        // 21) / 2 = 15.
        if (kind == GradientKind::Plain) return static_cast<uint8_t>(((n - k) * f + k * l) / n);
        // The mean of the squares is taken in integers first; only the root is floating.
        const int64_t meanSquare = ((n - k) * f * f + k * l * l) / n;
        // From 0 to 255 over three entries the mean square is 65025 / 2 = 32512, whose root
        // truncates to 180; the plain ramp gives 127 there. At the ends the mean is a perfect
        // square, so the root gives the end value back.
        return static_cast<uint8_t>(static_cast<int64_t>(std::sqrt(double(meanSquare))));
    };
    for (int64_t k = 0; k <= n; ++k) {
        writeMasked(document, entries[static_cast<size_t>(k)], mask,
                    {ramp(k, first.red, last.red), ramp(k, first.green, last.green),
                     ramp(k, first.blue, last.blue)});
    }
}

void reverseSelected(PaletteDocument& document, ChannelMask mask) {
    const std::vector<int32_t> entries = selectedEntries(document);
    if (mask == 0 || entries.size() < 2) return;
    document.recordColors();
    // With entries 2, 5 and 9 selected the sources are 9, 5, 2: entry 2 receives the colour of 9,
    // entry 5 keeps its own and entry 9 receives that of 2. Unselected entries between them stay
    // put.
    const std::vector<int32_t> backwards(entries.rbegin(), entries.rend());
    setSelectedColors(document, mask, entriesAt(document, backwards));
}

// The key channels and the moved channels are independent. Sorting by red with only blue ticked
// orders the entries by their red values but moves just the blue values, leaving red as it was.
void sortSelected(PaletteDocument& document, ChannelMask keyChannels, ChannelMask mask) {
    const std::vector<int32_t> entries = selectedEntries(document);
    if (mask == 0 || entries.size() < 2) return;
    document.recordColors();

    // Insertion after every placed entry whose key is not larger keeps equal keys in index
    // order.
    struct Keyed {
        int32_t key;
        int32_t entry;
    };
    std::vector<Keyed> order;
    order.reserve(entries.size());
    for (int32_t i : entries) {
        const int32_t key = channelSum(document.color(i), keyChannels);
        // upper_bound finds the position after all equal keys. Entries 1, 4 and 6 with keys 30, 10
        // and 30 come out as 4, 1, 6; lower_bound would put 6 ahead of 1.
        auto at = std::upper_bound(order.begin(), order.end(), key,
                                   [](int32_t k, const Keyed& placed) { return k < placed.key; });
        order.insert(at, {key, i});
    }
    std::vector<int32_t> sources;
    sources.reserve(order.size());
    for (const Keyed& k : order) sources.push_back(k.entry);
    setSelectedColors(document, mask, entriesAt(document, sources));
}

namespace {

// Hue in sixths of the wheel (0 <= h < 6), from the four basic operations alone so that every
// machine orders alike; -1 for a grey, which has none.
double hueOf(Rgb c) {
    const int max = std::max({c.red, c.green, c.blue});
    const int min = std::min({c.red, c.green, c.blue});
    // Also keeps the divisions below from dividing by a zero span. Being below every real hue, -1
    // sorts greys to the front.
    if (max == min) return -1;
    const double span = max - min;
    if (max == c.red) {
        const double h = (c.green - c.blue) / span;
        // Hues between magenta and red come out negative and are moved to the top of the wheel:
        // (255, 0, 128) gives -128 / 255, about -0.5, and so about 5.5. When two channels share
        // the maximum, either branch gives the same hue, for example 1 for yellow.
        return h < 0 ? h + 6 : h;
    }
    if (max == c.green) return 2 + (c.blue - c.red) / span;
    return 4 + (c.red - c.green) / span;
}

double lookKey(Rgb c, LookKey key) {
    switch (key) {
        case LookKey::Hue:
            return hueOf(c);
        case LookKey::Saturation: {
            const int max = std::max({c.red, c.green, c.blue});
            const int min = std::min({c.red, c.green, c.blue});
            // Black has no maximum to divide by; it counts as 0 and so ties with the other greys.
            return max == 0 ? 0 : double(max - min) / max;
        }
        case LookKey::Lightness:
            return oklab(c).l;
    }
    // Reached only with a value that is none of the enumerators; all entries then tie and keep
    // their order.
    return 0;
}

}  // namespace

void sortByLook(PaletteDocument& document, LookKey key, ChannelMask mask) {
    const std::vector<int32_t> entries = selectedEntries(document);
    if (mask == 0 || entries.size() < 2) return;
    document.recordColors();
    std::vector<std::pair<double, int32_t>> keyed;
    keyed.reserve(entries.size());
    // Each key is computed once, before anything is written, and travels with its palette index.
    for (int32_t i : entries) keyed.emplace_back(lookKey(document.color(i), key), i);
    // Compares the keys alone and leaves ties to the stable sort, so the index order in which the
    // pairs were added survives.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<int32_t> sources;
    sources.reserve(keyed.size());
    for (const auto& k : keyed) sources.push_back(k.second);
    setSelectedColors(document, mask, entriesAt(document, sources));
}

void sortBySimilarity(PaletteDocument& document, ChannelMask mask) {
    const std::vector<int32_t> entries = selectedEntries(document);
    if (mask == 0 || entries.size() < 2) return;
    document.recordColors();
    // Indexed by position in `entries`, not by palette index, as are `left`, `last` and `best`
    // (which is a position in `left`). Only `sources` holds palette indices.
    std::vector<LabColor> lab;
    lab.reserve(entries.size());
    for (int32_t i : entries) lab.push_back(oklab(document.color(i)));
    // Positions into `entries` not yet placed, in index order, so the first nearest wins.
    std::vector<size_t> left(entries.size() - 1);
    for (size_t k = 0; k < left.size(); ++k) left[k] = k + 1;
    std::vector<int32_t> sources = {entries.front()};
    size_t last = 0;
    while (!left.empty()) {
        // A greedy search through all that is left for each link, so the work grows with the
        // square of the selection: about half a million comparisons for 1024 entries. The strict
        // comparison keeps the earlier candidate on a tie.
        size_t best = 0;
        for (size_t k = 1; k < left.size(); ++k)
            if (squaredDifference(lab[left[k]], lab[last]) <
                squaredDifference(lab[left[best]], lab[last]))
                best = k;
        last = left[best];
        sources.push_back(entries[last]);
        // Erasing in place keeps `left` in index order, which the tie rule needs; filling the gap
        // with the last element would be quicker but would break it.
        left.erase(left.begin() + static_cast<std::ptrdiff_t>(best));
    }
    setSelectedColors(document, mask, entriesAt(document, sources));
}

void sortByDeviation(PaletteDocument& document, ChannelMask mask) {
    const std::vector<int32_t> entries = selectedEntries(document);
    if (mask == 0 || entries.size() < 2) return;
    const auto c = static_cast<int32_t>(entries.size());

    int64_t sum[3] = {0, 0, 0};
    for (int32_t i : entries) {
        sum[0] += document.red(i);
        sum[1] += document.green(i);
        sum[2] += document.blue(i);
    }
    // The mean is truncated to whole channel values, so an entry can differ slightly from the
    // exact average and still have deviation 0.
    const Rgb mean{static_cast<uint8_t>(sum[0] / c), static_cast<uint8_t>(sum[1] / c),
                   static_cast<uint8_t>(sum[2] / c)};
    document.recordColors();

    // Squared distance over the masked channels only. It is at most 3 * 255 * 255 = 195075, well
    // within 32 bits.
    const auto deviation = [&](Rgb v) {
        int32_t d = 0;
        if (mask & RedChannel) d += (v.red - mean.red) * (v.red - mean.red);
        if (mask & GreenChannel) d += (v.green - mean.green) * (v.green - mean.green);
        if (mask & BlueChannel) d += (v.blue - mean.blue) * (v.blue - mean.blue);
        return d;
    };

    // Slots in descending order of deviation, all starting as the mean colour. Each entry
    // takes the first slot that is strictly closer to the mean, pushing the rest down; the
    // last slot falls off. An entry at the mean finds none and takes the last slot, which
    // then can only hold the mean colour anyway.
    // Each slot also notes the entry it came from (-1: still the mean), for the labels.
    Palette slots(c, mean);
    std::vector<int32_t> slotDeviation(static_cast<size_t>(c), 0);
    std::vector<int32_t> slotEntry(static_cast<size_t>(c), -1);
    // Example with only red ticked and reds 10, 20, 60: the mean is 30 and the deviations are 400,
    // 100, 900. The slots become 10, then 10, 20, then 60, 10, 20. Read backwards below, that
    // gives 20, 10, 60, closest first. An entry that ties goes after its equals here, and
    // therefore before them in the result.
    for (int32_t i : entries) {
        const Rgb color = document.color(i);
        const int32_t d = deviation(color);
        int32_t at = 0;
        while (at < c && slotDeviation[at] >= d) ++at;
        if (at == c) {
            at = c - 1;
        } else {
            // Runs from the end towards `at`, so each slot is copied before it is overwritten.
            // Colour, deviation and entry must shift together, since later comparisons and the
            // labels read them by the same index.
            for (int32_t s = c - 1; s > at; --s) {
                slots.setColor(s, slots.color(s - 1));
                slotDeviation[s] = slotDeviation[s - 1];
                slotEntry[s] = slotEntry[s - 1];
            }
        }
        slots.setColor(at, color);
        slotDeviation[at] = d;
        slotEntry[at] = i;
    }

    // The slots still holding the mean stand for the entries at the mean that were
    // overwritten or pushed off; with every channel measured those have the mean's colour,
    // so they take those entries' labels, in index order, and no name is lost.
    std::vector<int32_t> unplaced;
    for (int32_t i : entries)
        if (std::find(slotEntry.begin(), slotEntry.end(), i) == slotEntry.end())
            unplaced.push_back(i);
    Palette list(c);
    size_t next = 0;
    for (int32_t k = 0; k < c; ++k) {
        const int32_t s = c - 1 - k;
        list.setColor(k, slots.color(s));
        // There are as many slots as entries and an entry sits in at most one slot, so slots
        // marked -1 and unplaced entries are equal in number and `next` cannot run past the end.
        const int32_t from = slotEntry[s] >= 0 ? slotEntry[s] : unplaced[next++];
        list.setLabel(k, document.label(from));
    }
    setSelectedColors(document, mask, list);
}

void fillSelected(PaletteDocument& document, ChannelMask mask, int32_t popupEntry) {
    if (!insidePalette(document, popupEntry)) return;
    // Taken before the writes. The popup entry need not be selected; if it is, it simply receives
    // its own values again.
    const Rgb fill = document.color(popupEntry);
    const std::vector<int32_t> entries = selectedEntries(document);
    if (entries.empty()) return;
    document.recordColors();
    for (int32_t i : entries) writeMasked(document, i, mask, fill);
}

void selectMatches(PaletteDocument& document, int32_t popupEntry) {
    if (!insidePalette(document, popupEntry)) return;
    // Matches on all three channels exactly, whatever the mask. The popup entry always matches
    // itself, so at least one entry ends up selected.
    const Rgb target = document.color(popupEntry);
    reselect(document, [&](int32_t i) { return document.color(i) == target; });
}

void selectBrighter(PaletteDocument& document, int32_t popupEntry) {
    if (!insidePalette(document, popupEntry)) return;
    const int32_t target = brightness(document.color(popupEntry));
    // The comparison is strict, so the popup entry itself and entries of equal sum end up
    // deselected, even if they were selected before.
    reselect(document, [&](int32_t i) { return brightness(document.color(i)) > target; });
}

void selectDarker(PaletteDocument& document, int32_t popupEntry) {
    if (!insidePalette(document, popupEntry)) return;
    const int32_t target = brightness(document.color(popupEntry));
    reselect(document, [&](int32_t i) { return brightness(document.color(i)) < target; });
}

void selectRedundant(PaletteDocument& document) {
    // Entries are visited in index order, so "seen" holds exactly the lower indices.
    std::unordered_set<uint32_t> seen;
    // insert reports false in `second` when the colour was already there. Colours A, B, A give the
    // flags off, off, on: the first of each colour stays unselected.
    reselect(document, [&](int32_t i) { return !seen.insert(packed(document.color(i))).second; });
}

void selectAll(PaletteDocument& document) {
    reselect(document, [](int32_t) { return true; });
}

void selectNone(PaletteDocument& document) {
    reselect(document, [](int32_t) { return false; });
}

void invertSelection(PaletteDocument& document) {
    // Each flag is read just before it is rewritten, so it is still the old one.
    reselect(document, [&](int32_t i) { return !document.isSelected(i); });
}

// Counts colours, not entries: a palette of A, B, A with both A entries selected gives 2 for the
// palette and 1 for the selection.
ColorCounts countDifferentColors(const PaletteDocument& document) {
    std::unordered_set<uint32_t> inPalette;
    std::unordered_set<uint32_t> inSelection;
    for (int32_t i = 0; i < document.size(); ++i) {
        const uint32_t c = packed(document.color(i));
        inPalette.insert(c);
        if (document.isSelected(i)) inSelection.insert(c);
    }
    return {static_cast<int32_t>(inPalette.size()), static_cast<int32_t>(inSelection.size())};
}

std::string countColors(const PaletteDocument& document) {
    const ColorCounts counts = countDifferentColors(document);
    std::string text = entryCountText(counts.palette, "palette");
    // The selection line is left out when nothing is selected; one selected entry is enough to
    // bring it in.
    if (counts.selection > 0) {
        // Appended piece by piece: "\n" + a temporary makes gcc 12 at -O3 warn of an overlap
        // (-Wrestrict) in the insert it inlines.
        text += '\n';
        text += entryCountText(counts.selection, "selection");
    }
    return text;
}

Rgb averageOfColors(const PaletteDocument& document) {
    int64_t sum[3] = {0, 0, 0};
    for (int32_t i = 0; i < document.size(); ++i) {
        sum[0] += document.red(i);
        sum[1] += document.green(i);
        sum[2] += document.blue(i);
    }
    const int32_t n = document.size();
    // Each channel is averaged on its own and truncated: reds of 10 and 11 give 10. The selection
    // has no influence.
    return Rgb{static_cast<uint8_t>(sum[0] / n), static_cast<uint8_t>(sum[1] / n),
               static_cast<uint8_t>(sum[2] / n)};
}

std::string averageColor(const PaletteDocument& document) {
    const Rgb average = averageOfColors(document);
    // The channels are promoted to int for to_string, so they appear as decimal numbers and not as
    // characters.
    return "Average red: " + std::to_string(average.red) +
           "\nAverage green: " + std::to_string(average.green) +
           "\nAverage blue: " + std::to_string(average.blue);
}

// The result says only that the identifier was recognised. It is true even when the command's own
// guard made it do nothing, for example a sort with fewer than two entries selected.
bool runPaletteCommand(PaletteDocument& document, int id, ChannelMask mask, int32_t popupEntry) {
    switch (id) {
        case CommandId::SelectAll:
            selectAll(document);
            break;
        case CommandId::SelectNone:
            selectNone(document);
            break;
        case CommandId::InvertSelection:
            invertSelection(document);
            break;
        case CommandId::SelectMatches:
            selectMatches(document, popupEntry);
            break;
        case CommandId::SelectBrighter:
            selectBrighter(document, popupEntry);
            break;
        case CommandId::SelectDarker:
            selectDarker(document, popupEntry);
            break;
        case CommandId::SelectRedundant:
            selectRedundant(document);
            break;
        case CommandId::Gradient:
            gradient(document, mask, GradientKind::Plain);
            break;
        case CommandId::BrightGradient:
            gradient(document, mask, GradientKind::Bright);
            break;
        case CommandId::SwapRedGreen:
            swapChannels(document, ChannelPair::RedGreen);
            break;
        case CommandId::SwapGreenBlue:
            swapChannels(document, ChannelPair::GreenBlue);
            break;
        case CommandId::SwapBlueRed:
            swapChannels(document, ChannelPair::BlueRed);
            break;
        case CommandId::Reverse:
            reverseSelected(document, mask);
            break;
        case CommandId::SortByIntensity:
            // The mask serves as key and as target, so intensity here is the sum of the ticked
            // channels alone. The three sorts below fix the key to one channel, ticked or not.
            sortSelected(document, mask, mask);
            break;
        case CommandId::SortByRed:
            sortSelected(document, RedChannel, mask);
            break;
        case CommandId::SortByGreen:
            sortSelected(document, GreenChannel, mask);
            break;
        case CommandId::SortByBlue:
            sortSelected(document, BlueChannel, mask);
            break;
        case CommandId::SortByDeviation:
            sortByDeviation(document, mask);
            break;
        case CommandId::SortByHue:
            sortByLook(document, LookKey::Hue, mask);
            break;
        case CommandId::SortBySaturation:
            sortByLook(document, LookKey::Saturation, mask);
            break;
        case CommandId::SortByLightness:
            sortByLook(document, LookKey::Lightness, mask);
            break;
        case CommandId::SortBySimilarity:
            sortBySimilarity(document, mask);
            break;
        case CommandId::Fill:
            fillSelected(document, mask, popupEntry);
            break;
        // Entries move whole, whatever channels are ticked: a move is not an edit of colours.
        case CommandId::MoveLeft:
            stepSelected(document, MoveStep::Left);
            break;
        case CommandId::MoveRight:
            stepSelected(document, MoveStep::Right);
            break;
        default:
            return false;
    }
    return true;
}

// Only reads the document, so no undo step is recorded. These two identifiers are not among the
// cases of runPaletteCommand, which returns false for them, so a caller has to ask here
// separately.
std::optional<std::string> paletteReport(const PaletteDocument& document, int id) {
    if (id == CommandId::CountColors) return countColors(document);
    if (id == CommandId::AverageColor) return averageColor(document);
    return std::nullopt;
}

}  // namespace tintwell
