/*
 * Checks the colour models behind the sliders against a real palette document. A test builds a
 * Workspace, lets createColorMode put a model object for one palette entry into a unique_ptr,
 * moves its channels through the setters and compares the document colour, the channel values or
 * the 256-position tables. The converting models keep their own channel values between calls,
 * whereas RGB and CMY read the document each time, so the order of outside edits, setIndex and
 * setters decides what a test sees. The objects go on using the workspace after creation, so it
 * has to outlive them.
 */
#include "colormodes/ColorMode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tintwell {
namespace {

// These numbers go to createColorMode and are also the indexes into ColorModeNames, so the two
// must be renumbered together. Being unscoped, the enum converts to int32_t without a cast.
enum Mode : int32_t {
    CMY = 0,
    HSI = 1,
    HSL = 2,
    HSV = 3,
    RGB = 4,
    YCbCr = 5,
    YDbDr = 6,
    YIQ = 7,
    YUV = 8
};

// A workspace whose document holds the given colours.
std::unique_ptr<Workspace> workspaceWith(std::initializer_list<Rgb> colors) {
    // The palette gets its size from the list first and is then filled in list order, so the first
    // colour is entry 0.
    auto palette = std::make_unique<Palette>(static_cast<int32_t>(colors.size()));
    int32_t i = 0;
    for (Rgb c : colors) palette->setColor(i++, c);
    auto ws = std::make_unique<Workspace>();
    ws->document = std::make_unique<PaletteDocument>(std::move(palette), false, std::nullopt, 0);
    return ws;
}

// Goes through the getters, so for RGB and CMY it gives the document's current colour, and for the
// converting models the values they hold themselves.
Channels valuesOf(const ColorMode& mode) {
    return {mode.getLeftValue(), mode.getMiddleValue(), mode.getRightValue()};
}

std::string show(Rgb c) {
    return "(" + std::to_string(c.red) + ", " + std::to_string(c.green) + ", " +
           std::to_string(c.blue) + ")";
}

struct ConversionCase {
    int32_t mode;
    Rgb color;
    Channels channels;  // what the page shows for the colour
    Rgb back;           // the colour written when those channels are applied again unchanged
};

class Conversion : public ::testing::TestWithParam<ConversionCase> {};

// Channels are whole numbers, so the way back can miss the start by a few units. (200, 90, 30)
// reads as HSL saturation 170 * 255 / 230 = 188 and lightness (200 + 30) / 2 = 115, and these
// write (199, 89, 31).
TEST_P(Conversion, ReadsTheChannelsAndWritesTheRoundedColourBack) {
    const ConversionCase& c = GetParam();
    auto ws = workspaceWith({c.color});
    std::unique_ptr<ColorMode> mode;
    createColorMode(c.mode, 0, mode, *ws);
    const Channels read = valuesOf(*mode);
    EXPECT_EQ(read.left, c.channels.left);
    EXPECT_EQ(read.middle, c.channels.middle);
    EXPECT_EQ(read.right, c.channels.right);

    // Setting the left channel to its own value writes the inverse of all three fields.
    mode->setLeftValue(mode->getLeftValue());
    EXPECT_EQ(ws->document->color(0), c.back) << show(ws->document->color(0));
    // Compares with the values read before the write. Taking them afresh from the rounded colour
    // would let them drift: (199, 89, 31) has HSL saturation 168 * 255 / 230 = 186, not 188.
    EXPECT_EQ(valuesOf(*mode), read) << "fields must stay in the model's coordinates";
}

// The expected numbers can be checked by hand, with fractions dropped. If red is the maximum, hue
// is 60 * (G - B) / (max - min): (200, 90, 30) gives 60 * 60 / 170 = 21, and (255, 0, 255) gives
// -60, which wraps to 300. If green is the maximum, 120 is added: (12, 240, 77) gives 120 + 60 *
// 65 / 228 = 137. The near-black (1, 0, 0) has HSL lightness 1 / 2 = 0, so its way back is black,
// while HSV keeps the value 1 and loses nothing.
INSTANTIATE_TEST_SUITE_P(
    KnownColours, Conversion,
    ::testing::Values(ConversionCase{HSV, {200, 90, 30}, {21, 216, 200}, {200, 90, 30}},
                      ConversionCase{HSL, {200, 90, 30}, {21, 188, 115}, {199, 89, 31}},
                      ConversionCase{HSI, {200, 90, 30}, {21, 183, 106}, {199, 89, 30}},
                      ConversionCase{YIQ, {200, 90, 30}, {116, 71, 4}, {197, 92, 30}},
                      ConversionCase{YUV, {200, 90, 30}, {116, -48, 59}, {198, 90, 32}},
                      ConversionCase{YCbCr, {200, 90, 30}, {116, -48, 59}, {198, 90, 32}},
                      ConversionCase{YDbDr, {200, 90, 30}, {116, -48, -59}, {198, 90, 32}},
                      ConversionCase{CMY, {200, 90, 30}, {55, 165, 225}, {200, 90, 30}},
                      ConversionCase{RGB, {200, 90, 30}, {200, 90, 30}, {200, 90, 30}},
                      // Pure red.
                      ConversionCase{HSL, {255, 0, 0}, {0, 255, 127}, {254, 0, 0}},
                      ConversionCase{HSI, {255, 0, 0}, {0, 255, 85}, {255, 0, 0}},
                      ConversionCase{YIQ, {255, 0, 0}, {76, 127, 51}, {252, 2, 0}},
                      ConversionCase{HSV, {255, 0, 0}, {0, 255, 255}, {255, 0, 0}},
                      // An intensity of 0 forces saturation 0.
                      ConversionCase{HSV, {1, 0, 0}, {0, 255, 1}, {1, 0, 0}},
                      ConversionCase{HSL, {1, 0, 0}, {0, 255, 0}, {0, 0, 0}},
                      ConversionCase{HSI, {1, 0, 0}, {0, 0, 0}, {0, 0, 0}},
                      // Green is the maximum: hue 137 in every hue model.
                      ConversionCase{HSV, {12, 240, 77}, {137, 242, 240}, {12, 240, 77}},
                      ConversionCase{HSL, {12, 240, 77}, {137, 230, 126}, {13, 239, 77}},
                      ConversionCase{HSI, {12, 240, 77}, {137, 227, 109}, {12, 238, 76}},
                      // Ties for the maximum: red beats green and blue, green beats blue.
                      ConversionCase{HSV, {255, 255, 0}, {60, 255, 255}, {255, 255, 0}},
                      ConversionCase{HSV, {0, 255, 255}, {180, 255, 255}, {0, 255, 255}},
                      ConversionCase{HSV, {255, 0, 255}, {300, 255, 255}, {255, 0, 255}}));

// In a grey, max - min is 0, which is the divisor of the hue formula, so the hue models need a
// fixed answer. All 256 levels are tried because black also makes the divisor of the HSV
// saturation 0.
TEST(ColorModeGreys, HaveNoHueSaturationOrChroma) {
    for (int g = 0; g <= 255; ++g) {
        const Rgb grey{uint8_t(g), uint8_t(g), uint8_t(g)};
        SCOPED_TRACE(g);
        for (int32_t hueModel : {HSI, HSL, HSV}) {
            auto ws = workspaceWith({grey});
            std::unique_ptr<ColorMode> mode;
            createColorMode(hueModel, 0, mode, *ws);
            EXPECT_EQ(mode->getLeftValue(), 0);
            EXPECT_EQ(mode->getMiddleValue(), 0);
        }
        for (int32_t lumaModel : {YIQ, YUV}) {
            auto ws = workspaceWith({grey});
            std::unique_ptr<ColorMode> mode;
            createColorMode(lumaModel, 0, mode, *ws);
            // Luma must equal the grey level itself. Weights that add up to slightly less than 1,
            // with the fraction dropped, would show one less.
            EXPECT_EQ(valuesOf(*mode), (Channels{g, 0, 0}));
        }
    }
}

TEST(ColorModeFactory, NumbersOutsideTheListBuildRgbAndYCbCrIsYuv) {
    auto ws = workspaceWith({{200, 90, 30}});
    std::unique_ptr<ColorMode> mode;
    // Values just past the list, far past it and below it must all end in the RGB fallback, not in
    // an empty pointer.
    for (int32_t n : {9, 42, 255, -1}) {
        createColorMode(n, 0, mode, *ws);
        EXPECT_NE(dynamic_cast<RGBmode*>(mode.get()), nullptr) << n;
    }

    std::unique_ptr<ColorMode> yuv, ycbcr;
    createColorMode(YUV, 0, yuv, *ws);
    createColorMode(YCbCr, 0, ycbcr, *ws);
    // typeid on the dereferenced pointers compares the dynamic classes, so both numbers must build
    // the same class, not merely two classes with equal output.
    EXPECT_EQ(typeid(*yuv), typeid(*ycbcr));
    EXPECT_EQ(valuesOf(*yuv), valuesOf(*ycbcr));
    EXPECT_EQ(yuv->strips(), ycbcr->strips());
    EXPECT_EQ(yuv->ramps(), ycbcr->ramps());
}

// Hue stops at 359 because 360 would be hue 0 again. The four luma models have signed middle and
// right channels. The colour of the entry plays no part.
TEST(ColorModeFactory, RangesFollowTheModel) {
    auto ws = workspaceWith({{0, 0, 0}});
    struct Case {
        int32_t mode;
        int32_t leftMax, middleMin, rightMin;
    } cases[] = {{CMY, 255, 0, 0},         {HSI, 359, 0, 0},       {HSL, 359, 0, 0},
                 {HSV, 359, 0, 0},         {RGB, 255, 0, 0},       {YCbCr, 255, -128, -128},
                 {YDbDr, 255, -128, -128}, {YIQ, 255, -128, -128}, {YUV, 255, -128, -128}};
    for (const Case& c : cases) {
        std::unique_ptr<ColorMode> mode;
        createColorMode(c.mode, 0, mode, *ws);
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(mode->leftMin, 0);
        EXPECT_EQ(mode->leftMax, c.leftMax);
        EXPECT_EQ(mode->middleMin, c.middleMin);
        // The maximum follows from the minimum: 0 goes with 255 and -128 with 127. Either way the
        // channel has 256 values, as many as a strip has positions.
        EXPECT_EQ(mode->middleMax, c.middleMin == 0 ? 255 : 127);
        EXPECT_EQ(mode->rightMin, c.rightMin);
        EXPECT_EQ(mode->rightMax, c.rightMin == 0 ? 255 : 127);
    }
}

TEST(ColorModeNames, ListOrderIsTheModeNumberAndAnyCaseIsAccepted) {
    // Looks each name up and expects its own index, so reordering the names without renumbering
    // the models fails here.
    for (int32_t i = 0; i < ColorModeCount; ++i)
        EXPECT_EQ(colorModeNumber(ColorModeNames[size_t(i)]), i);
    EXPECT_EQ(colorModeNumber("ycbcr"), YCbCr);
    EXPECT_EQ(colorModeNumber("yDbDR"), YDbDr);
    EXPECT_EQ(colorModeNumber("hsb"), std::nullopt);
    EXPECT_EQ(colorModeNumber(""), std::nullopt);
    // A known name with a letter added is unknown, so comparing only a prefix would not do.
    EXPECT_EQ(colorModeNumber("RGBA"), std::nullopt);
}

TEST(YDbDrMode, RightChannelIsTheNegatedV) {
    auto ws = workspaceWith({{200, 90, 30}});
    std::unique_ptr<ColorMode> mode;
    createColorMode(YDbDr, 0, mode, *ws);
    // Setter and getter both use YDbDr's own sign; the negation happens only on the way to and
    // from the colour.
    mode->setRightValue(7);
    EXPECT_EQ(mode->getRightValue(), 7);
    // Y = 116 and U = -48 from (200, 90, 30); the colour written is YUV's inverse for V = -7:
    // R = 116 + tv(113983) = 116 - 8, G = 116 + tu(-39465) + tv(-58060) = 116 + 15 + 4,
    // B = 116 + tu(203211) = 116 - 84.
    EXPECT_EQ(ws->document->color(0), (Rgb{108, 135, 32}));
}

TEST(ConvertingModes, StayInTheirOwnCoordinatesAcrossSetters) {
    auto ws = workspaceWith({{200, 90, 30}});
    std::unique_ptr<ColorMode> mode;
    createColorMode(HSV, 0, mode, *ws);
    // Saturation 0 writes a grey at the unchanged value 200. A grey has no hue, so if the mode
    // read the entry again here, hue would fall to 0 and the next setter would write a red instead
    // of the first colour.
    mode->setMiddleValue(0);
    EXPECT_EQ(ws->document->color(0), (Rgb{200, 200, 200}));
    mode->setMiddleValue(216);
    EXPECT_EQ(mode->getLeftValue(), 21) << "the grey in between must not lose the hue";
    EXPECT_EQ(ws->document->color(0), (Rgb{200, 90, 30}));
}

TEST(ConvertingModes, SeeOutsideChangesOnlyAfterSetIndex) {
    auto ws = workspaceWith({{200, 90, 30}, {0, 0, 255}});
    std::unique_ptr<ColorMode> mode;
    createColorMode(HSV, 0, mode, *ws);
    // Changes the entry without the mode's knowledge. The mode goes on reporting hue 21 of the old
    // colour until setIndex loads the entry again and finds green at 120.
    ws->document->setColor(0, {0, 255, 0});
    EXPECT_EQ(mode->getLeftValue(), 21);
    // Snapshot for the comparison after setIndex, which reloads the channel values even for the
    // same index but leaves the strips as they were built for the old colour.
    const BrushTables strips = mode->strips();
    mode->setIndex(0);
    EXPECT_EQ(mode->getLeftValue(), 120);
    EXPECT_EQ(mode->strips(), strips) << "the page's setters rebuild the strips, not setIndex";
    mode->setIndex(1);
    EXPECT_EQ(valuesOf(*mode), (Channels{240, 255, 255}));
    EXPECT_EQ(mode->index(), 1);
}

TEST(DirectModes, ReadTheDocumentAtEveryCall) {
    auto ws = workspaceWith({{200, 90, 30}});
    std::unique_ptr<ColorMode> rgb, cmy;
    createColorMode(RGB, 0, rgb, *ws);
    createColorMode(CMY, 0, cmy, *ws);
    ws->document->setColor(0, {1, 2, 3});
    EXPECT_EQ(valuesOf(*rgb), (Channels{1, 2, 3}));
    EXPECT_EQ(valuesOf(*cmy), (Channels{254, 253, 252}));
    // Magenta 5 means green 255 - 5 = 250. Red 1 and blue 3 must come from the document as it was
    // just edited, not from the colour at creation.
    cmy->setMiddleValue(5);
    EXPECT_EQ(ws->document->color(0), (Rgb{1, 250, 3}));
}

TEST(ColorModeSetters, WhileLockedRebuildStripsButLeaveTheEntry) {
    auto ws = workspaceWith({{200, 90, 30}});
    std::unique_ptr<ColorMode> mode;
    createColorMode(RGB, 0, mode, *ws);
    // The left strip puts its position in place of red, so it does not depend on the current red
    // and has to survive a red setter unchanged.
    const BrushTable leftBefore = mode->strips()[LeftChannel];
    ws->document->lock();
    mode->setLeftValue(17);
    EXPECT_EQ(ws->document->color(0), (Rgb{200, 90, 30}));
    // The strips take red from the value just asked for, although the locked entry still holds
    // 200. Green and blue stay at 90 and 30 except where the strip's own position replaces them.
    EXPECT_EQ(mode->strips()[MiddleChannel][0], (Rgb{17, 0, 30}));
    EXPECT_EQ(mode->strips()[MiddleChannel][255], (Rgb{17, 255, 30}));
    EXPECT_EQ(mode->strips()[RightChannel][40], (Rgb{17, 90, 40}));
    EXPECT_EQ(mode->strips()[LeftChannel], leftBefore);
}

TEST(ColorModeSetters, EachRebuildsExactlyTheOtherTwoStrips) {
    const Rgb start{200, 90, 30};
    // YCbCr is left out because it builds the same class as YUV.
    for (int32_t model : {CMY, HSI, HSL, HSV, RGB, YDbDr, YIQ, YUV}) {
        for (int channel = 0; channel < 3; ++channel) {
            SCOPED_TRACE(std::to_string(model) + "/" + std::to_string(channel));
            // The setter changes the entry, so each channel starts from a new workspace with the
            // same colour.
            auto ws = workspaceWith({start});
            std::unique_ptr<ColorMode> mode;
            createColorMode(model, 0, mode, *ws);
            const BrushTables before = mode->strips();
            const BrushTables ramps = mode->ramps();
            // Far from the current value, so that every other strip must look different.
            const int32_t low = mode->minimumOf(channel), high = mode->maximumOf(channel);
            // Heads for the end farther from the current value: RGB red 200 is above 255 / 2 = 127
            // and goes to 10, green 90 is below it and goes to 245.
            const int32_t v = mode->getValue(channel) > (low + high) / 2 ? low + 10 : high - 10;
            mode->setValue(channel, v);
            for (int other = 0; other < 3; ++other) {
                if (other == channel)
                    EXPECT_EQ(mode->strips()[other], before[other]);
                else
                    EXPECT_NE(mode->strips()[other], before[other]) << "strip " << other;
            }
            // Ramps do not depend on the current colour, so a setter must leave all three alone.
            EXPECT_EQ(mode->ramps(), ramps);
        }
    }
}

TEST(ColorModeTables, AStripPositionShowsWhatSettingThatValueWrites) {
    const Rgb start{200, 90, 30};
    for (int32_t model = 0; model < ColorModeCount; ++model) {
        for (int channel = 0; channel < 3; ++channel) {
            for (int32_t p : {0, 1, 77, 128, 200, 255}) {
                SCOPED_TRACE(std::to_string(model) + "/" + std::to_string(channel) + "/" +
                             std::to_string(p));
                // A new workspace for each position, because the write below would change the
                // colour from which the next strips are built.
                auto ws = workspaceWith({start});
                std::unique_ptr<ColorMode> mode;
                createColorMode(model, 0, mode, *ws);
                // Must be read before the setter runs. positionValue then turns the position into
                // the channel's own units, such as a hue up to 359 or a signed chroma, and the
                // colour written has to match the strip exactly, rounding included.
                const Rgb shown = mode->strips()[channel][p];
                mode->setValue(channel, mode->positionValue(channel, p));
                EXPECT_EQ(ws->document->color(0), shown);
            }
        }
    }
}

// Strips vary one channel around the current colour, so the CMY cyan strip at 55, the cyan of this
// entry, shows the entry itself. Ramps use fixed partners instead: the YUV chroma ramps hold luma
// at 128 and the other chroma at 0. Position 254 is what the top row of a 300-row bar shows. The
// right ramp of YDbDr starts at V = 128, one beyond YUV's range, and ends at V = 128 - 255 = -127,
// which is YUV's position 1.
TEST(ColorModeTables, KnownStripAndRampEnds) {
    auto ws = workspaceWith({{200, 90, 30}});
    std::unique_ptr<ColorMode> rgb, yuv, ydbdr, hsl, hsv, cmy;
    createColorMode(RGB, 0, rgb, *ws);
    createColorMode(YUV, 0, yuv, *ws);
    createColorMode(YDbDr, 0, ydbdr, *ws);
    createColorMode(HSL, 0, hsl, *ws);
    createColorMode(HSV, 0, hsv, *ws);
    createColorMode(CMY, 0, cmy, *ws);
    struct Case {
        const char* what;
        Rgb actual, expected;
    } cases[] = {
        {"RGB middle strip bottom", rgb->strips()[MiddleChannel][0], {200, 0, 30}},
        {"RGB middle strip top row (H = 300)", rgb->strips()[MiddleChannel][254], {200, 254, 30}},
        {"RGB red ramp start", rgb->ramps()[LeftChannel][0], {0, 0, 0}},
        {"RGB red ramp top row", rgb->ramps()[LeftChannel][254], {254, 0, 0}},
        {"YUV middle ramp start", yuv->ramps()[MiddleChannel][0], {128, 171, 0}},
        {"YUV middle ramp end", yuv->ramps()[MiddleChannel][255], {128, 85, 255}},
        {"YUV right ramp start", yuv->ramps()[RightChannel][0], {0, 219, 128}},
        {"YDbDr right ramp start", ydbdr->ramps()[RightChannel][0], {255, 37, 128}},
        {"YDbDr right ramp end", ydbdr->ramps()[RightChannel][255], yuv->ramps()[RightChannel][1]},
        {"YDbDr middle ramp as YUV's", ydbdr->ramps()[MiddleChannel][0], {128, 171, 0}},
        {"HSL hue ramp start", hsl->ramps()[LeftChannel][0], {255, 1, 1}},
        {"HSV hue ramp start", hsv->ramps()[LeftChannel][0], {255, 0, 0}},
        {"HSV saturation ramp start", hsv->ramps()[MiddleChannel][0], {255, 255, 255}},
        {"HSV saturation ramp end", hsv->ramps()[MiddleChannel][255], {255, 0, 0}},
        {"HSV value ramp end", hsv->ramps()[RightChannel][255], {255, 255, 255}},
        {"CMY cyan ramp start", cmy->ramps()[LeftChannel][0], {255, 255, 255}},
        {"CMY cyan ramp end", cmy->ramps()[LeftChannel][255], {0, 255, 255}},
        {"CMY cyan strip at 55", cmy->strips()[LeftChannel][55], {200, 90, 30}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what << ": " << show(c.actual);
}

// The loops start at 1 because the partner of position 0 would be position 256, past the end of
// the table.
TEST(ColorModeTables, YDbDrRightStripRunsOppositeToYuv) {
    auto ws = workspaceWith({{200, 90, 30}});
    std::unique_ptr<ColorMode> yuv, ydbdr;
    createColorMode(YUV, 0, yuv, *ws);
    createColorMode(YDbDr, 0, ydbdr, *ws);
    // V = p - 128 in YUV and V = 128 - p in YDbDr: position p of one is 256 - p of the other.
    for (int32_t p = 1; p < 256; ++p)
        EXPECT_EQ(ydbdr->strips()[RightChannel][p], yuv->strips()[RightChannel][256 - p]) << p;
    EXPECT_EQ(ydbdr->strips()[LeftChannel], yuv->strips()[LeftChannel]);
    EXPECT_EQ(ydbdr->strips()[MiddleChannel], yuv->strips()[MiddleChannel]);
    // A setter of YDbDr rebuilds the right strip the reversed way too.
    ydbdr->setMiddleValue(20);
    // The middle channel has the same sign in both models, so 20 gives both the same colour and
    // the mirrored comparison still holds.
    yuv->setMiddleValue(20);
    for (int32_t p = 1; p < 256; ++p)
        EXPECT_EQ(ydbdr->strips()[RightChannel][p], yuv->strips()[RightChannel][256 - p]) << p;
}

// Covers three ways of having no entry: a workspace without a document, index 5 in a palette of
// one colour, and a negative index set later. The setters must still return normally, and the last
// two cases must leave entry 0 alone instead of pulling the index back to it.
TEST(ColorModeWithoutEntry, ReadsBlackAndWritesNothing) {
    Workspace empty;
    auto ws = workspaceWith({{9, 9, 9}});
    for (int32_t model = 0; model < ColorModeCount; ++model) {
        std::unique_ptr<ColorMode> mode;
        createColorMode(model, 0, mode, empty);
        mode->setLeftValue(100);
        createColorMode(model, 5, mode, *ws);
        mode->setMiddleValue(100);
        mode->setIndex(-3);
        mode->setRightValue(100);
        EXPECT_EQ(ws->document->color(0), (Rgb{9, 9, 9})) << model;
    }
}

TEST(ColorModeSetters, ValuesOutsideTheRangeAreLimitedToIt) {
    auto ws = workspaceWith({{200, 90, 30}});
    std::unique_ptr<ColorMode> mode;
    createColorMode(HSV, 0, mode, *ws);
    // The value is limited, not wrapped round the colour circle: 400 becomes 359 and not 40.
    mode->setLeftValue(400);
    EXPECT_EQ(mode->getLeftValue(), 359);
    // Value 0 is black whatever hue and saturation hold, which explains the colour expected below.
    mode->setRightValue(-5);
    EXPECT_EQ(mode->getRightValue(), 0);
    EXPECT_EQ(ws->document->color(0), (Rgb{0, 0, 0}));
    // Repeats the check on a signed channel, whose upper limit is 127 and not 255.
    createColorMode(YDbDr, 0, mode, *ws);
    mode->setRightValue(1000);
    EXPECT_EQ(mode->getRightValue(), 127);
}

}  // namespace
}  // namespace tintwell
