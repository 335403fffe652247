/*
 * Computes palette previews from the current document and one integer setting per effect. Each
 * apply() starts with copyDocument(), which fills the output with the document's colours and
 * selection flags, and then overwrites only masked channels of selected entries. Effects that
 * treat a channel on its own supply just transform() and share one loop; those that need the whole
 * entry, the other selected entries or a pasted palette have their own. createEffect() picks the
 * class by list number, so its cases and the two name tables must keep the same order.
 */
#include "effects/Effect.h"

#include <algorithm>
#include <cmath>

namespace tintwell {

namespace {

// The effects' arithmetic is 32-bit within their ranges; 64 bits keep a value set outside
// the range (setValue does not check) from overflowing.
uint8_t clampByte(int64_t x) {
    return static_cast<uint8_t>(std::clamp<int64_t>(x, 0, 255));
}

// Truncates toward zero, then limits to 0 ... 255; NaN and infinities land on an end.
uint8_t clampTruncated(double x) {
    // Written as a negated test so that NaN, for which every comparison is false, returns here and
    // never reaches the cast, where it would be undefined behaviour.
    if (!(x > 0.0)) return 0;
    if (x >= 255.0) return 255;
    return static_cast<uint8_t>(std::trunc(x));
}

// Returns a reference, so the same call serves to read a channel and to write it in place.
uint8_t& channelOf(Palette& p, int channel, int32_t i) {
    return channel == 0 ? p.red()[i] : channel == 1 ? p.green()[i] : p.blue()[i];
}

// Indexed by the same channel numbers as channelOf(): 0 red, 1 green, 2 blue.
constexpr ChannelMask ChannelBits[3] = {RedChannel, GreenChannel, BlueChannel};

}  // namespace

// The workspace is held by reference and must outlive the effect; its document is looked up anew
// on each apply(), so a replaced document is picked up.
Effect::Effect(const Workspace& workspace, int32_t minimum, int32_t maximum, int32_t initial)
    : workspace_(workspace), minimum_(minimum), maximum_(maximum), value_(initial) {}

const PaletteDocument* Effect::copyDocument(Palette& out) const {
    const PaletteDocument* doc = document();
    if (!doc) return nullptr;
    const int32_t n = doc->size();
    // Reallocates only on a size mismatch, so repeated previews reuse the caller's palette.
    if (out.size() != n) out = Palette(n);
    for (int32_t i = 0; i < n; ++i) {
        out.red()[i] = doc->red(i);
        out.green()[i] = doc->green(i);
        out.blue()[i] = doc->blue(i);
        out.selected()[i] = doc->isSelected(i) ? 1 : 0;
    }
    return doc;
}

void ChannelEffect::apply(ChannelMask mask, Palette& out) const {
    const PaletteDocument* doc = copyDocument(out);
    if (!doc) return;
    for (int32_t i = 0; i < doc->size(); ++i) {
        if (!doc->isSelected(i)) continue;
        for (int c = 0; c < 3; ++c)
            if (mask & ChannelBits[c]) channelOf(out, c, i) = transform(channelOf(out, c, i));
    }
}

uint8_t andEffect::transform(int32_t c) const {
    return clampByte(c & value());
}
uint8_t orEffect::transform(int32_t c) const {
    return clampByte(c | value());
}
uint8_t xorEffect::transform(int32_t c) const {
    return clampByte(c ^ value());
}

uint8_t brightnessEffect::transform(int32_t c) const {
    return clampByte(int64_t(c) + value());
}

uint8_t multBrightnessEffect::transform(int32_t c) const {
    // The division drops the fraction: 255 at 50 per cent gives 127. A negative percentage ends at
    // 0 for every input.
    return clampByte(int64_t(c) * value() / 100);
}

uint8_t contrastEffect::transform(int32_t c) const {
    // Scales the distance from 127, so 0 per cent turns everything into 127 and negative values
    // invert: at -100, 0 becomes 254. At 200, 200 gives 73 * 2 + 127 = 273, limited to 255.
    return clampByte((int64_t(c) - 127) * value() / 100 + 127);
}

uint8_t gammaEffect::transform(int32_t c) const {
    // Works on the channel as a fraction of 255, so both ends stay fixed for a positive exponent;
    // a value of 200 turns 128 into 64.
    return clampTruncated(255.0 * std::pow(c / 255.0, value() / 100.0));
}

uint8_t maxEffect::transform(int32_t c) const {
    // A ceiling takes the smaller of the two, hence std::min here and std::max in minEffect.
    return clampByte(std::min<int64_t>(c, value()));
}
uint8_t minEffect::transform(int32_t c) const {
    return clampByte(std::max<int64_t>(c, value()));
}

uint8_t quantiseEffect::transform(int32_t c) const {
    const int64_t v = value();
    // One level has no spacing; the list never offers it, and it must not divide by zero.
    if (v == 1) return static_cast<uint8_t>(c);
    // The first division picks the level, the second spreads the levels over the range. With v =
    // 2, 127 gives level 0 and 128 gives level 1, which becomes 255. Input 255 gives level v, one
    // beyond the last, and relies on the clamp to come back to 255.
    return clampByte((int64_t(c) * v / 255) * 255 / (v - 1));
}

uint8_t twistEffect::transform(int32_t c) const {
    const double exponent = value() / 100.0;
    // The power term is truncated on its own before it is added or subtracted.
    if (c >= 128) {
        // Each half measures its distance from its own inner end, 128 or 127, which keeps the base
        // of pow() from going negative. With value 200, 192 becomes 128 + 32 = 160 and 64 becomes
        // 127 - 31 = 96.
        const double term = std::trunc(127.0 * std::pow((c - 128) / 127.0, exponent));
        return clampTruncated(128.0 + term);
    }
    const double term = std::trunc(127.0 * std::pow((127 - c) / 127.0, exponent));
    return clampTruncated(127.0 - term);
}

void colorEffect::apply(ChannelMask mask, Palette& out) const {
    const PaletteDocument* doc = copyDocument(out);
    if (!doc) return;
    const int64_t v = value();
    for (int32_t i = 0; i < doc->size(); ++i) {
        if (!doc->isSelected(i)) continue;
        // The grey level comes from the entry before any of its channels changes.
        const int64_t s = int64_t(doc->red(i)) + doc->green(i) + doc->blue(i);
        for (int c = 0; c < 3; ++c) {
            if (!(mask & ChannelBits[c])) continue;
            uint8_t& ch = channelOf(out, c, i);
            // Blends s / 3 with the channel under one common divisor, so rounding happens once.
            // For (30, 60, 90) s is 180: at 0 all channels become 60, at 200 they become 0, 60 and
            // 120.
            ch = clampByte(((100 - v) * s + 3 * v * ch) / 300);
        }
    }
}

void negativeEffect::apply(ChannelMask mask, Palette& out) const {
    const PaletteDocument* doc = copyDocument(out);
    if (!doc) return;
    int divisor = 0;
    for (int c = 0; c < 3; ++c)
        if (mask & ChannelBits[c]) ++divisor;
    if (divisor == 0) return;  // no channel to average or change
    const int64_t t = value();
    for (int32_t i = 0; i < doc->size(); ++i) {
        if (!doc->isSelected(i)) continue;
        int64_t sum = 0;
        for (int c = 0; c < 3; ++c)
            if (mask & ChannelBits[c]) sum += channelOf(out, c, i);
        // The average is complete before any channel is written, so all channels of an entry take
        // the same branch.
        const int64_t m = sum / divisor;
        if (t >= 128 && m <= t) continue;
        for (int c = 0; c < 3; ++c) {
            if (!(mask & ChannelBits[c])) continue;
            uint8_t& ch = channelOf(out, c, i);
            // Up to 127, entries above the threshold are inverted and the rest are raised by 255 -
            // 2 * t: at t = 100, 200 becomes 55 and 50 becomes 105. From 128 on, only entries
            // averaging above t get here and are mirrored about it: at t = 200, 220 becomes 180.
            if (t <= 127)
                ch = m > t ? static_cast<uint8_t>(255 - ch) : clampByte(ch + 255 - 2 * t);
            else
                ch = clampByte(std::min<int64_t>(2 * t - ch, 255));
        }
    }
}

// The range is fixed here and does not follow a later change of palette size; without a document
// it is -1 to 1.
rotateEffect::rotateEffect(const Workspace& ws)
    : Effect(ws, ws.document ? -ws.document->size() : -1, ws.document ? ws.document->size() : 1,
             0) {}

void rotateEffect::apply(ChannelMask mask, Palette& out) const {
    const PaletteDocument* doc = copyDocument(out);
    if (!doc) return;
    std::vector<Rgb> colors;
    for (int32_t i = 0; i < doc->size(); ++i)
        if (doc->isSelected(i)) colors.push_back(doc->color(i));
    const int64_t k = static_cast<int64_t>(colors.size());
    // With fewer than two colours nothing can move, and leaving here also keeps k = 0 out of the
    // remainders below.
    if (k < 2) return;
    const int64_t v = value();
    // Index of the colour that the first selected entry receives. For four colours, v = 1 starts
    // at 3, so A B C D becomes D A B C; v = -1 starts at 1. The remainder in the loop reduces a
    // start of k or more.
    const int64_t start = v < 0 ? -v : k - (v % k);
    int64_t q = 0;
    for (int32_t i = 0; i < doc->size(); ++i) {
        if (!doc->isSelected(i)) continue;
        const Rgb from = colors[static_cast<size_t>((start + q) % k)];
        ++q;
        if (mask & RedChannel) out.red()[i] = from.red;
        if (mask & GreenChannel) out.green()[i] = from.green;
        if (mask & BlueChannel) out.blue()[i] = from.blue;
    }
}

void pasteEffect::apply(ChannelMask mask, Palette& out) const {
    const PaletteDocument* doc = copyDocument(out);
    if (!doc || !source_) return;
    std::optional<std::vector<Rgb>> pasted = source_->palette();
    if (!pasted) return;
    const size_t p = std::min(pasted->size(), MaxPasteEntries);
    const int64_t v = value();
    size_t j = 0;
    // j advances only on selected entries, so gaps in the selection use up no pasted colours;
    // selected entries beyond the end of the pasted palette keep the document's colour.
    for (int32_t i = 0; i < doc->size() && j < p; ++i) {
        if (!doc->isSelected(i)) continue;
        const Rgb q = (*pasted)[j++];
        const uint8_t from[3] = {q.red, q.green, q.blue};
        for (int c = 0; c < 3; ++c) {
            if (!(mask & ChannelBits[c])) continue;
            uint8_t& ch = channelOf(out, c, i);
            // At 25 per cent, a pasted 200 over 100 gives (5000 + 7500) / 100 = 125.
            ch = clampByte((from[c] * v + (100 - v) * ch) / 100);
        }
    }
}

const std::array<std::string_view, EffectCount> EffectListTexts = {
    "Binary AND",     "Binary OR",
    "Binary XOR",     "Brightness (\u00B1)",
    "Brightness (%)", "Color",
    "Contrast",       "Gamma",
    "Maximum",        "Minimum",
    "Negative",       "Quantise",
    "Rotate",         "Translucent paste",
    "Twist"};

const std::array<std::string_view, EffectCount> EffectCommandNames = {
    "and",      "or",       "xor",    "brightness",        "brightness-percent",
    "color",    "contrast", "gamma",  "maximum",           "minimum",
    "negative", "quantise", "rotate", "translucent-paste", "twist"};

// The match is exact, including case.
std::optional<int32_t> effectNumber(std::string_view commandName) {
    for (int32_t i = 0; i < EffectCount; ++i)
        if (EffectCommandNames[static_cast<size_t>(i)] == commandName) return i;
    return std::nullopt;
}

void createEffect(int32_t index, std::unique_ptr<Effect>& slot, const Workspace& workspace,
                  PaletteSource* pasteSource) {
    // The old effect is gone before the new one is built, so pointers to it become invalid and its
    // value is not carried over.
    slot.reset();
    switch (index) {
        case 0:
            slot = std::make_unique<andEffect>(workspace);
            break;
        case 1:
            slot = std::make_unique<orEffect>(workspace);
            break;
        case 2:
            slot = std::make_unique<xorEffect>(workspace);
            break;
        case 3:
            slot = std::make_unique<brightnessEffect>(workspace);
            break;
        case 4:
            slot = std::make_unique<multBrightnessEffect>(workspace);
            break;
        case 6:
            slot = std::make_unique<contrastEffect>(workspace);
            break;
        case 7:
            slot = std::make_unique<gammaEffect>(workspace);
            break;
        case 8:
            slot = std::make_unique<maxEffect>(workspace);
            break;
        case 9:
            slot = std::make_unique<minEffect>(workspace);
            break;
        case 10:
            slot = std::make_unique<negativeEffect>(workspace);
            break;
        case 11:
            slot = std::make_unique<quantiseEffect>(workspace);
            break;
        case 12:
            slot = std::make_unique<rotateEffect>(workspace);
            break;
        case 13:
            // The source is kept as a raw pointer, so it must stay alive as long as the effect is
            // applied.
            slot = std::make_unique<pasteEffect>(workspace, pasteSource);
            break;
        case 14:
            slot = std::make_unique<twistEffect>(workspace);
            break;
        default:
            slot = std::make_unique<colorEffect>(workspace);
            break;  // 5 and unknown
    }
}

}  // namespace tintwell
