/*
 * Presents one palette entry as three channels of a chosen colour model and writes changes back to
 * the document. For each channel a mode keeps precomputed colours: a strip, which varies the
 * channel while the other two hold their current values, and a ramp, which varies it against fixed
 * companions. The RGB and CMY modes read the entry afresh and use base_ for their strips; the
 * converting modes hold channel values in fields, filled by load and written out by store. Each
 * concrete constructor sets that state before building the tables, since the strips are computed
 * from it.
 */
#include "colormodes/ColorMode.h"

#include <algorithm>
#include <cctype>

namespace tintwell {

namespace {

// Hue at slider position p: the 256 positions spread over 0 ... 359.
int32_t hueAt(int32_t p) {
    // Position 255 lands exactly on 359, and position 128 gives 45952 / 255 = 180.
    return (359 * p) / 255;
}
Rgb grey(int32_t p) {
    return {uint8_t(p), uint8_t(p), uint8_t(p)};
}
uint8_t byteOf(int32_t v) {
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

// Ends the hue range and also marks a channel as a hue: positionValue recognises one by this
// maximum, so no other kind of channel may end here.
constexpr int32_t HueMax = 359;

}  // namespace

std::optional<int32_t> colorModeNumber(std::string_view name) {
    for (int32_t i = 0; i < ColorModeCount; ++i) {
        const std::string_view candidate = ColorModeNames[static_cast<size_t>(i)];
        // Equal lengths keep candidate[k] in range below and stop a mere prefix from matching.
        if (candidate.size() != name.size()) continue;
        bool same = true;
        // The casts matter: tolower is undefined for most negative values, which a plain char may
        // hold for bytes above 127.
        for (size_t k = 0; k < name.size() && same; ++k)
            same = std::tolower(static_cast<unsigned char>(name[k])) ==
                   std::tolower(static_cast<unsigned char>(candidate[k]));
        if (same) return i;
    }
    return std::nullopt;
}

// ---- ColorMode ----

ColorMode::ColorMode(Workspace& workspace, int32_t entry, const Ranges& r)
    : leftMin(r.leftMin),
      leftMax(r.leftMax),
      middleMin(r.middleMin),
      middleMax(r.middleMax),
      rightMin(r.rightMin),
      rightMax(r.rightMax),
      index_(entry),
      workspace_(workspace) {}

Rgb ColorMode::entryColor() const {
    const PaletteDocument* doc = document();
    // A mode can exist without a document or with an index outside it; it then shows a default
    // colour.
    if (!doc || index_ < 0 || index_ >= doc->size()) return {};
    return doc->color(index_);
}

int32_t ColorMode::minimumOf(int channel) const {
    // A number other than left or middle counts as right, here as in maximumOf, getValue and
    // setValue.
    return channel == LeftChannel ? leftMin : channel == MiddleChannel ? middleMin : rightMin;
}
int32_t ColorMode::maximumOf(int channel) const {
    return channel == LeftChannel ? leftMax : channel == MiddleChannel ? middleMax : rightMax;
}
int32_t ColorMode::limit(int channel, int32_t value) const {
    return std::clamp(value, minimumOf(channel), maximumOf(channel));
}

int32_t ColorMode::getValue(int channel) const {
    return channel == LeftChannel     ? getLeftValue()
           : channel == MiddleChannel ? getMiddleValue()
                                      : getRightValue();
}
void ColorMode::setValue(int channel, int32_t value) {
    if (channel == LeftChannel)
        setLeftValue(value);
    else if (channel == MiddleChannel)
        setMiddleValue(value);
    else
        setRightValue(value);
}

int32_t ColorMode::positionValue(int channel, int32_t position) const {
    // The hue test comes first because a hue range also starts at 0. The signed channels are
    // shifted, so position 0 means -128 and 255 means 127.
    if (maximumOf(channel) == HueMax) return hueAt(position);
    if (minimumOf(channel) == 0) return position;
    return position - 128;
}

// stripColor and rampColor are virtual, and during construction a call reaches the version of the
// class whose constructor is running. The concrete classes therefore call this themselves; the
// base constructors could not do it for them.
void ColorMode::buildTables() {
    for (int32_t p = 0; p < SliderPositions; ++p) {
        for (int c = 0; c < 3; ++c) strips_[c][p] = stripColor(c, p);
        for (int c = 0; c < 3; ++c) ramps_[c][p] = rampColor(c, p);
    }
}

// A strip does not depend on the current value of its own channel, so after a change just the
// other two need new colours. For RightChannel, a and b are left and middle.
void ColorMode::rebuildOtherStrips(int channel) {
    const int a = channel == LeftChannel ? MiddleChannel : LeftChannel;
    const int b = channel == RightChannel ? MiddleChannel : RightChannel;
    for (int32_t p = 0; p < SliderPositions; ++p) {
        strips_[a][p] = stripColor(a, p);
        strips_[b][p] = stripColor(b, p);
    }
}

// Redoes strip and ramp of one channel, for a class that turns a single axis after its parent has
// built the tables.
void ColorMode::rebuildColumn(int channel) {
    for (int32_t p = 0; p < SliderPositions; ++p) {
        strips_[channel][p] = stripColor(channel, p);
        ramps_[channel][p] = rampColor(channel, p);
    }
}

// ---- RGBmode ----

RGBmode::RGBmode(Workspace& workspace, int32_t entry)
    : ColorMode(workspace, entry, {0, 255, 0, 255, 0, 255}) {
    // stripColor reads base_, so it must hold the entry's colour before the tables are built.
    base_ = entryColor();
    buildTables();
}

int32_t RGBmode::getLeftValue() const {
    return entryColor().red;
}
int32_t RGBmode::getMiddleValue() const {
    return entryColor().green;
}
int32_t RGBmode::getRightValue() const {
    return entryColor().blue;
}
void RGBmode::setIndex(int32_t entry) {
    // The getters read the document through the index, so there are no channel values to reload.
    index_ = entry;
}

void RGBmode::setLeftValue(int32_t value) {
    const uint8_t v = byteOf(limit(LeftChannel, value));
    // Reading the entry again brings in changes made to the other two channels since the last
    // call. The strips need only base_, so they are rebuilt even without a document, when nothing
    // is written.
    base_ = entryColor();
    base_.red = v;
    rebuildOtherStrips(LeftChannel);
    if (auto* doc = document()) doc->setRed(index_, v);
}
void RGBmode::setMiddleValue(int32_t value) {
    const uint8_t v = byteOf(limit(MiddleChannel, value));
    base_ = entryColor();
    base_.green = v;
    rebuildOtherStrips(MiddleChannel);
    if (auto* doc = document()) doc->setGreen(index_, v);
}
void RGBmode::setRightValue(int32_t value) {
    const uint8_t v = byteOf(limit(RightChannel, value));
    base_ = entryColor();
    base_.blue = v;
    rebuildOtherStrips(RightChannel);
    if (auto* doc = document()) doc->setBlue(index_, v);
}

// With base_ at (10, 20, 30), the middle strip at position 200 is (10, 200, 30).
Rgb RGBmode::stripColor(int channel, int32_t position) const {
    Rgb c = base_;
    const uint8_t p = byteOf(position);
    (channel == LeftChannel ? c.red : channel == MiddleChannel ? c.green : c.blue) = p;
    return c;
}
Rgb RGBmode::rampColor(int channel, int32_t position) const {
    Rgb c{};
    const uint8_t p = byteOf(position);
    (channel == LeftChannel ? c.red : channel == MiddleChannel ? c.green : c.blue) = p;
    return c;
}

// ---- CMYmode ----

CMYmode::CMYmode(Workspace& workspace, int32_t entry)
    : ColorMode(workspace, entry, {0, 255, 0, 255, 0, 255}) {
    base_ = entryColor();
    buildTables();
}

// The complement is the low eight bits of the bitwise complement: 255 - v within 0 ... 255.
int32_t CMYmode::getLeftValue() const {
    // The operator works on a promoted int, so the cast is needed: for red 200 it yields -201,
    // whose low byte is 55.
    return uint8_t(~entryColor().red);
}
int32_t CMYmode::getMiddleValue() const {
    return uint8_t(~entryColor().green);
}
int32_t CMYmode::getRightValue() const {
    return uint8_t(~entryColor().blue);
}
void CMYmode::setIndex(int32_t entry) {
    index_ = entry;
}

void CMYmode::setLeftValue(int32_t value) {
    // The limit applies to the value in CMY terms, before the complement: 300 is held at 255 and
    // stored as red 0.
    const uint8_t v = uint8_t(~byteOf(limit(LeftChannel, value)));
    base_ = entryColor();
    base_.red = v;
    rebuildOtherStrips(LeftChannel);
    if (auto* doc = document()) doc->setRed(index_, v);
}
void CMYmode::setMiddleValue(int32_t value) {
    const uint8_t v = uint8_t(~byteOf(limit(MiddleChannel, value)));
    base_ = entryColor();
    base_.green = v;
    rebuildOtherStrips(MiddleChannel);
    if (auto* doc = document()) doc->setGreen(index_, v);
}
void CMYmode::setRightValue(int32_t value) {
    const uint8_t v = uint8_t(~byteOf(limit(RightChannel, value)));
    base_ = entryColor();
    base_.blue = v;
    rebuildOtherStrips(RightChannel);
    if (auto* doc = document()) doc->setBlue(index_, v);
}

Rgb CMYmode::stripColor(int channel, int32_t position) const {
    Rgb c = base_;
    const uint8_t p = uint8_t(~byteOf(position));
    (channel == LeftChannel ? c.red : channel == MiddleChannel ? c.green : c.blue) = p;
    return c;
}
Rgb CMYmode::rampColor(int channel, int32_t position) const {
    // Starts from white, where all three channels of this model are 0; the left ramp runs from
    // there to (0, 255, 255).
    Rgb c{255, 255, 255};
    const uint8_t p = uint8_t(~byteOf(position));
    (channel == LeftChannel ? c.red : channel == MiddleChannel ? c.green : c.blue) = p;
    return c;
}

// ---- ConvertingMode ----

ConvertingMode::ConvertingMode(Workspace& workspace, int32_t entry, const Ranges& ranges)
    : ColorMode(workspace, entry, ranges) {}

// forward comes from the concrete model, so this may run from a concrete constructor on, but not
// from ConvertingMode's own.
void ConvertingMode::load() {
    const Channels c = forward(entryColor());
    leftValue = c.left;
    middleValue = c.middle;
    rightValue = c.right;
}

void ConvertingMode::setIndex(int32_t entry) {
    // The index must move first, because load reads the entry it points to.
    index_ = entry;
    load();
}

// Expects a field already limited by the caller. The fields are kept, not converted back from the
// stored colour: with HSV saturation at 0 the document holds a grey, whose hue would read as 0,
// while leftValue still has the old hue for when saturation rises again.
void ConvertingMode::store(int channel, int32_t field) {
    (channel == LeftChannel     ? leftValue
     : channel == MiddleChannel ? middleValue
                                : rightValue) = field;
    // Needs the new field in place, since the strips of the other two channels are computed from
    // it.
    rebuildOtherStrips(channel);
    if (auto* doc = document())
        doc->setColor(index_, inverse({leftValue, middleValue, rightValue}));
}

void ConvertingMode::setLeftValue(int32_t value) {
    store(LeftChannel, limit(LeftChannel, value));
}
void ConvertingMode::setMiddleValue(int32_t value) {
    store(MiddleChannel, limit(MiddleChannel, value));
}
void ConvertingMode::setRightValue(int32_t value) {
    store(RightChannel, limit(RightChannel, value));
}

// Separates a slider position from the field it stands for, so that a model can reverse an axis by
// overriding this one step; stripColor goes through it.
int32_t ConvertingMode::positionField(int channel, int32_t position) const {
    return positionValue(channel, position);
}

Rgb ConvertingMode::stripColor(int channel, int32_t position) const {
    Channels c{leftValue, middleValue, rightValue};
    const int32_t field = positionField(channel, position);
    (channel == LeftChannel ? c.left : channel == MiddleChannel ? c.middle : c.right) = field;
    return inverse(c);
}

// ---- the hue models ----

HSImode::HSImode(Workspace& workspace, int32_t entry)
    : ConvertingMode(workspace, entry, {0, HueMax, 0, 255, 0, 255}) {
    load();
    buildTables();
}
Rgb HSImode::rampColor(int channel, int32_t p) const {
    // At position 0 the red term is 180 * 32640 / 15300 = 384, limited to 255, so the ramp starts
    // at pure red.
    if (channel == LeftChannel) return rgbFromHsi({hueAt(p), 255, 128});
    if (channel == MiddleChannel) return rgbFromHsi({0, p, 128});
    return grey(p);
}

HSLmode::HSLmode(Workspace& workspace, int32_t entry)
    : ConvertingMode(workspace, entry, {0, HueMax, 0, 255, 0, 255}) {
    load();
    buildTables();
}
Rgb HSLmode::rampColor(int channel, int32_t p) const {
    // Position 0 comes out as (255, 1, 1), not pure red, because m1 is 2 * 128 - 255 = 1.
    if (channel == LeftChannel) return rgbFromHsl({hueAt(p), 255, 128});
    if (channel == MiddleChannel) return rgbFromHsl({0, p, 128});
    return grey(p);
}

HSVmode::HSVmode(Workspace& workspace, int32_t entry)
    : ConvertingMode(workspace, entry, {0, HueMax, 0, 255, 0, 255}) {
    load();
    buildTables();
}
Rgb HSVmode::rampColor(int channel, int32_t p) const {
    if (channel == LeftChannel) return rgbFromHsv({hueAt(p), 255, 255});
    // Value stays at 255, where HSI and HSL use 128, so this ramp runs from white to pure red.
    if (channel == MiddleChannel) return rgbFromHsv({0, p, 255});
    return grey(p);
}

// ---- the luma models ----

YIQmode::YIQmode(Workspace& workspace, int32_t entry)
    : ConvertingMode(workspace, entry, {0, 255, -128, 127, -128, 127}) {
    load();
    buildTables();
}
Rgb YIQmode::rampColor(int channel, int32_t p) const {
    if (channel == LeftChannel) return grey(p);
    // Both chroma ramps keep luma at 128 and the other chroma at 0, so position 128 is the neutral
    // grey (128, 128, 128).
    if (channel == MiddleChannel) return rgbFromYiq({128, p - 128, 0});
    return rgbFromYiq({128, 0, p - 128});
}

YUVmode::YUVmode(Workspace& workspace, int32_t entry)
    : ConvertingMode(workspace, entry, {0, 255, -128, 127, -128, 127}) {
    load();
    buildTables();
}
Rgb YUVmode::rampColor(int channel, int32_t p) const {
    if (channel == LeftChannel) return grey(p);
    if (channel == MiddleChannel) return rgbFromYuv({128, p - 128, 0});
    // Position 0 means V = -128: red falls to 128 - 178 and is limited to 0, green rises by 91,
    // giving (0, 219, 128).
    return rgbFromYuv({128, 0, p - 128});
}

// While YUVmode's constructor runs, the virtual calls reach YUVmode's versions, so the right
// column first follows V. Only in this body are the overrides in force, and that column is redone;
// the other two do not depend on its direction.
YDbDrmode::YDbDrmode(Workspace& workspace, int32_t entry) : YUVmode(workspace, entry) {
    // Built as YUV; only the third axis points the other way.
    rebuildColumn(RightChannel);
}

void YDbDrmode::setRightValue(int32_t value) {
    // rightValue holds V, the negated axis. Limiting comes before negating, so -128 is stored as
    // 128, one past the YUV range but accepted by rgbFromYuv.
    store(RightChannel, -limit(RightChannel, value));
}

int32_t YDbDrmode::positionField(int channel, int32_t position) const {
    // Must agree with what setRightValue stores: position 0 stands for -128 and is held as 128,
    // position 255 for 127 and is held as -127.
    if (channel == RightChannel) return 128 - position;
    return YUVmode::positionField(channel, position);
}

Rgb YDbDrmode::rampColor(int channel, int32_t p) const {
    // The reverse of YUV's ramp: position 0 has V = 128 and gives (255, 37, 128).
    if (channel == RightChannel) return rgbFromYuv({128, 0, 128 - p});
    return YUVmode::rampColor(channel, p);
}

// ---- factory ----

void createColorMode(int32_t modeNumber, int32_t entry, std::unique_ptr<ColorMode>& slot,
                     Workspace& workspace) {
    // The old mode is destroyed before the new one is built, so the slot is left empty if
    // construction throws.
    slot.reset();
    switch (modeNumber) {
        case 0:
            slot = std::make_unique<CMYmode>(workspace, entry);
            break;
        case 1:
            slot = std::make_unique<HSImode>(workspace, entry);
            break;
        case 2:
            slot = std::make_unique<HSLmode>(workspace, entry);
            break;
        case 3:
            slot = std::make_unique<HSVmode>(workspace, entry);
            break;
        case 5:  // "YCbCr" is the YUV model under another name
        case 8:
            slot = std::make_unique<YUVmode>(workspace, entry);
            break;
        case 6:
            slot = std::make_unique<YDbDrmode>(workspace, entry);
            break;
        case 7:
            slot = std::make_unique<YIQmode>(workspace, entry);
            break;
        default:
            // A number without a case of its own, 4 included, gives RGB, so the slot is filled for
            // any input.
            slot = std::make_unique<RGBmode>(workspace, entry);
            break;
    }
}

}  // namespace tintwell
