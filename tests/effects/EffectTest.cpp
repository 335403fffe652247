/*
 * Runs the palette effects on small in-memory documents, with no window involved. Most tests build
 * a workspace from colours and selection flags, let createEffect bind an effect to it, set a
 * value, and compare the palette that apply fills with the document's own or with worked numbers.
 * The document and its selection have to be ready before the effect is created. Tests that loop
 * over all effects come first, then tables for single channels and whole entries, then rotate and
 * paste, whose results depend on an entry's place within the selection.
 */
#include "effects/Effect.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>
#include "support/CaseNames.h"

namespace tintwell {
namespace {

// The order matters: each value is the effect's number for createEffect and also its index into
// EffectListTexts, EffectCommandNames and ActiveValue. A new effect has to take the same position
// in all of them.
enum : int32_t {
    And,
    Or,
    Xor,
    Brightness,
    MultBrightness,
    Color,
    Contrast,
    Gamma,
    Max,
    Min,
    Negative,
    Quantise,
    Rotate,
    Paste,
    Twist
};

struct Entry {
    Rgb color;
    bool selected;
};

// Flag i of the selection belongs to colour i. Both are filled in before the palette is moved into
// the document, which owns it from then on.
std::unique_ptr<Workspace> workspaceWith(const std::vector<Entry>& entries) {
    auto palette = std::make_unique<Palette>(static_cast<int32_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        palette->setColor(int32_t(i), entries[i].color);
        palette->selected()[i] = entries[i].selected ? 1 : 0;
    }
    auto ws = std::make_unique<Workspace>();
    ws->document = std::make_unique<PaletteDocument>(std::move(palette), false, std::nullopt, 0);
    return ws;
}

// A palette with every channel value 0 ... 255 somewhere, the given selection for all.
std::unique_ptr<Workspace> sweepWorkspace(bool selected) {
    std::vector<Entry> entries;
    // 37 is odd and so shares no factor with 256: i * 37 % 256 takes each value exactly once. Blue
    // is therefore a shuffled 0 ... 255, while red rises and green falls.
    for (int i = 0; i < 256; ++i)
        entries.push_back({{uint8_t(i), uint8_t(255 - i), uint8_t((i * 37) % 256)}, selected});
    return workspaceWith(entries);
}

// Answers each request with the same colours and counts the requests. Left unset, colors means
// that there is no palette at all, which is a different answer from a palette with no entries; the
// paste tests use both.
struct FixedSource : PaletteSource {
    std::optional<std::vector<Rgb>> colors;
    int asked = 0;
    std::optional<std::vector<Rgb>> palette() override {
        ++asked;
        return colors;
    }
};

// One complete run: create, set the value, apply. The source matters only to Paste, so the other
// tests leave it null.
Palette applied(const Workspace& ws, int32_t effect, int32_t value, ChannelMask mask = AllChannels,
                PaletteSource* source = nullptr) {
    std::unique_ptr<Effect> e;
    createEffect(effect, e, ws, source);
    e->setValue(value);
    // The output starts as a fresh palette, not as a copy of the document, so a test that expects
    // no change also checks that apply copied the colours over.
    Palette out(ws.document->size());
    e->apply(mask, out);
    return out;
}

// std::to_string turns the channel bytes into decimal numbers; streamed directly, a uint8_t would
// be printed as a character.
std::string show(Rgb c) {
    return "(" + std::to_string(c.red) + ", " + std::to_string(c.green) + ", " +
           std::to_string(c.blue) + ")";
}

// The palette has 37 entries, all selected, which is where Rotate's range of -37 to 37 comes from.
// The last three rows use numbers outside the list, starting with 15, the first after Twist, and
// expect the colour effect for them.
TEST(CreateEffect, RangesAndInitialValues) {
    auto ws = workspaceWith(std::vector<Entry>(37, Entry{{1, 2, 3}, true}));
    struct Case {
        int32_t index;
        const std::type_info& type;
        int32_t minimum, maximum, initial;
    } cases[] = {
        {And, typeid(andEffect), 0, 255, 255},
        {Or, typeid(orEffect), 0, 255, 0},
        {Xor, typeid(xorEffect), 0, 255, 0},
        {Brightness, typeid(brightnessEffect), -255, 255, 0},
        {MultBrightness, typeid(multBrightnessEffect), -100, 200, 100},
        {Color, typeid(colorEffect), -100, 200, 100},
        {Contrast, typeid(contrastEffect), -100, 200, 100},
        {Gamma, typeid(gammaEffect), 1, 1000, 100},
        {Max, typeid(maxEffect), 0, 255, 255},
        {Min, typeid(minEffect), 0, 255, 0},
        {Negative, typeid(negativeEffect), 0, 255, 255},
        {Quantise, typeid(quantiseEffect), 2, 256, 256},
        {Rotate, typeid(rotateEffect), -37, 37, 0},
        {Paste, typeid(pasteEffect), 0, 100, 0},
        {Twist, typeid(twistEffect), 1, 1000, 100},
        {15, typeid(colorEffect), -100, 200, 100},
        {255, typeid(colorEffect), -100, 200, 100},
        {-1, typeid(colorEffect), -100, 200, 100},
    };
    // One slot serves all the rows, so from the second row on createEffect also has to replace an
    // effect that is already there.
    std::unique_ptr<Effect> slot;
    for (const Case& c : cases) {
        createEffect(c.index, slot, *ws);
        SCOPED_TRACE(c.index);
        // typeid of the dereferenced pointer gives the class of the object created, not the
        // declared type Effect.
        EXPECT_EQ(typeid(*slot), c.type);
        EXPECT_EQ(slot->minimum(), c.minimum);
        EXPECT_EQ(slot->maximum(), c.maximum);
        EXPECT_EQ(slot->value(), c.initial);
    }
}

TEST(EffectNames, CommandNamesFollowTheListOrder) {
    EXPECT_EQ(EffectListTexts[Brightness], "Brightness (\u00B1)");
    EXPECT_EQ(EffectListTexts[Paste], "Translucent paste");
    EXPECT_EQ(effectNumber("and"), And);
    EXPECT_EQ(effectNumber("brightness-percent"), MultBrightness);
    EXPECT_EQ(effectNumber("translucent-paste"), Paste);
    EXPECT_EQ(effectNumber("twist"), Twist);
    // Names are matched with their case: "twist" is found, "Twist" is not.
    EXPECT_EQ(effectNumber("Twist"), std::nullopt);
    EXPECT_EQ(effectNumber("sharpen"), std::nullopt);
    // Each command name has to lead back to its own position. Two equal names would fail here,
    // since a lookup can return only one of the two positions.
    for (int32_t i = 0; i < EffectCount; ++i)
        EXPECT_EQ(effectNumber(EffectCommandNames[size_t(i)]), i);
}

TEST(EveryEffect, InitialValueChangesNothing) {
    auto ws = sweepWorkspace(true);
    FixedSource source;
    // 300 colours are more than the 256 entries, so the pasted palette reaches every selected
    // entry and only Paste's initial value of 0 keeps the colours as they are.
    source.colors = std::vector<Rgb>(300, Rgb{9, 99, 199});
    for (int32_t index = 0; index < EffectCount; ++index) {
        for (ChannelMask mask : {AllChannels, RedChannel, GreenChannel | BlueChannel}) {
            std::unique_ptr<Effect> e;
            createEffect(index, e, *ws, &source);
            // Filled with a colour that the sweep does not contain, so entries that apply failed
            // to write would show.
            Palette out(ws->document->size(), Rgb{1, 1, 1});
            e->apply(mask, out);
            EXPECT_EQ(out, ws->document->palette())
                << EffectListTexts[size_t(index)] << " mask " << mask;
        }
    }
}

// Values away from the initial one, for the tests that must see no change anyway.
constexpr int32_t ActiveValue[EffectCount] = {7,  200, 99, 50, 30, 0,   0,  300,
                                              10, 200, 0,  2,  1,  100, 400};

// Two separate ways of having nothing to do: no entry selected with all channels masked in, and
// all entries selected with a mask of 0.
TEST(EveryEffect, EmptySelectionOrEmptyMaskChangesNothing) {
    auto unselected = sweepWorkspace(false);
    auto selected = sweepWorkspace(true);
    FixedSource source;
    source.colors = std::vector<Rgb>(10, Rgb{9, 99, 199});
    for (int32_t index = 0; index < EffectCount; ++index) {
        SCOPED_TRACE(EffectListTexts[size_t(index)]);
        EXPECT_EQ(applied(*unselected, index, ActiveValue[index], AllChannels, &source),
                  unselected->document->palette());
        EXPECT_EQ(applied(*selected, index, ActiveValue[index], 0, &source),
                  selected->document->palette());
        // The values above do change a selected palette, so the cases above test something.
        EXPECT_NE(applied(*selected, index, ActiveValue[index], AllChannels, &source),
                  selected->document->palette());
    }
}

TEST(EveryEffect, WritesEveryEntryAndLeavesTheDocumentAlone) {
    auto ws = workspaceWith({{{10, 20, 30}, true}, {{40, 50, 60}, false}, {{70, 80, 90}, true}});
    const Palette before = ws->document->palette();
    for (int32_t index = 0; index < EffectCount; ++index) {
        SCOPED_TRACE(EffectListTexts[size_t(index)]);
        std::unique_ptr<Effect> e;
        // No source is passed, and the checks below hold for Paste too: they look at an unselected
        // entry and at a channel outside the mask.
        createEffect(index, e, *ws);
        e->setValue(ActiveValue[index]);
        // The output arrives with foreign colours and a selected entry 1. Since entry 1 is not
        // selected in the document, its flag has to be cleared as well as its colour replaced.
        Palette leftovers(3, Rgb{255, 0, 255});
        leftovers.selected()[1] = 1;
        e->apply(RedChannel, leftovers);
        EXPECT_EQ(leftovers.color(1), (Rgb{40, 50, 60}));
        EXPECT_EQ(leftovers.color(0).green, 20) << "unmasked channels are copied";
        EXPECT_EQ(leftovers.selected()[1], 0);
        // An output of another size has to take on the document's three entries before they are
        // written.
        Palette wrongSize(1);
        e->apply(RedChannel, wrongSize);
        EXPECT_EQ(wrongSize.size(), 3);
        EXPECT_EQ(wrongSize.color(1), (Rgb{40, 50, 60}));
        EXPECT_EQ(ws->document->palette(), before);
    }
}

// With no document there is nothing to copy, so the output keeps its size and colours. Creating
// the effects has to work as well, although Rotate then has no entries to take its range from.
TEST(EveryEffect, WithoutADocumentLeavesTheOutputAlone) {
    Workspace empty;
    for (int32_t index = 0; index < EffectCount; ++index) {
        std::unique_ptr<Effect> e;
        createEffect(index, e, empty);
        Palette out(2, Rgb{5, 6, 7});
        e->apply(AllChannels, out);
        EXPECT_EQ(out, Palette(2, Rgb{5, 6, 7}));
    }
}

struct ChannelCase {
    int32_t effect;
    int32_t value;
    uint8_t in;
    uint8_t out;
};

class ChannelEffects : public ::testing::TestWithParam<ChannelCase> {};

// Only red is masked in, and green and blue are 0. That suits effects that map each channel by
// itself; those that look at the whole entry are tested in EntryEffects.
TEST_P(ChannelEffects, MapOneChannelValue) {
    const ChannelCase& c = GetParam();
    auto ws = workspaceWith({{{c.in, 0, 0}, true}});
    const Palette out = applied(*ws, c.effect, c.value, RedChannel);
    EXPECT_EQ(out.red()[0], c.out);
}

// Divisions drop the fraction and results are held to 0 ... 255. Contrast -100 on 255 gives (255 -
// 127) * -1 + 127 = -1, hence 0. Gamma 200 on 128 squares 128 / 255 and scales back to 64.25,
// hence 64. Twist 200 on 191 works from 128: 63 * 63 / 127 is 31, giving 159; for 64 it works
// downwards from 127 and gives 96.
INSTANTIATE_TEST_SUITE_P(
    Examples, ChannelEffects,
    ::testing::Values(ChannelCase{And, 0x0F, 0xAB, 0x0B}, ChannelCase{Or, 0xF0, 0x0B, 0xFB},
                      ChannelCase{Xor, 0xFF, 0x12, 0xED}, ChannelCase{Brightness, -255, 200, 0},
                      ChannelCase{Brightness, 255, 1, 255}, ChannelCase{Brightness, 10, 250, 255},
                      ChannelCase{Brightness, -10, 25, 15},
                      ChannelCase{MultBrightness, -50, 200, 0},
                      ChannelCase{MultBrightness, 200, 100, 200},
                      ChannelCase{MultBrightness, 200, 200, 255},
                      ChannelCase{MultBrightness, 50, 99, 49}, ChannelCase{Contrast, 0, 0, 127},
                      ChannelCase{Contrast, 0, 255, 127}, ChannelCase{Contrast, -100, 0, 254},
                      ChannelCase{Contrast, -100, 100, 154}, ChannelCase{Contrast, -100, 255, 0},
                      ChannelCase{Contrast, 200, 200, 255},
                      // (100 - 127) * 50 / 100 truncates toward zero: -13, not -14.
                      ChannelCase{Contrast, 50, 100, 114}, ChannelCase{Gamma, 1, 0, 0},
                      ChannelCase{Gamma, 1000, 0, 0}, ChannelCase{Gamma, 1, 255, 255},
                      ChannelCase{Gamma, 1000, 255, 255}, ChannelCase{Gamma, 200, 128, 64},
                      ChannelCase{Gamma, 50, 64, 127}, ChannelCase{Max, 100, 200, 100},
                      ChannelCase{Max, 100, 50, 50}, ChannelCase{Min, 100, 50, 100},
                      ChannelCase{Min, 100, 200, 200}, ChannelCase{Quantise, 2, 127, 0},
                      ChannelCase{Quantise, 2, 128, 255}, ChannelCase{Quantise, 3, 84, 0},
                      ChannelCase{Quantise, 3, 85, 127}, ChannelCase{Quantise, 3, 169, 127},
                      ChannelCase{Quantise, 3, 170, 255}, ChannelCase{Quantise, 3, 255, 255},
                      ChannelCase{Quantise, 256, 254, 254}, ChannelCase{Quantise, 256, 255, 255},
                      ChannelCase{Twist, 200, 191, 159}, ChannelCase{Twist, 200, 64, 96},
                      ChannelCase{Twist, 50, 191, 217}));

// Both 127 and 128 have to stay, so the curve has two halves, one ending at 127 and one starting
// at 128. A single centre would pull one of the two onto the other at high values.
TEST(TwistEffect, KeepsTheEndsAndTheMiddleForEveryValue) {
    auto ws = workspaceWith({{{0, 127, 128}, true}, {{255, 255, 255}, true}});
    for (int32_t v : {1, 2, 50, 99, 100, 101, 300, 999, 1000}) {
        const Palette out = applied(*ws, Twist, v);
        EXPECT_EQ(out.color(0), (Rgb{0, 127, 128})) << v;
        EXPECT_EQ(out.color(1), (Rgb{255, 255, 255})) << v;
    }
}

TEST(GammaEffect, KeepsBlackAndWhiteForEveryValue) {
    auto ws = workspaceWith({{{0, 255, 0}, true}});
    // Steps of 37 from 1 end exactly on 1000 (1 + 27 * 37), so both ends of the range are covered.
    for (int32_t v = 1; v <= 1000; v += 37)
        EXPECT_EQ(applied(*ws, Gamma, v).color(0), (Rgb{0, 255, 0})) << v;
}

TEST(QuantiseEffect, ThreeLevels) {
    auto ws = sweepWorkspace(true);
    const Palette out = applied(*ws, Quantise, 3, RedChannel);
    for (int c = 0; c < 256; ++c) {
        // The bands start at 0, 85 and 170, and the last one also takes in 255. The middle level
        // is 255 / 2 without its fraction. Red equals the index in the sweep, so c is both the
        // entry and its input value.
        const int expected = c < 85 ? 0 : c < 170 ? 127 : 255;
        EXPECT_EQ(out.red()[c], expected) << c;
    }
}

// A whole entry in and out, for effects where a channel's result depends on the other channels.
// The text in what heads the failure message.
struct EntryCase {
    const char* what;
    int32_t effect;
    int32_t value;
    ChannelMask mask;
    Rgb in;
    Rgb out;
};

class EntryEffects : public ::testing::TestWithParam<EntryCase> {};

TEST_P(EntryEffects, MapOneEntry) {
    const EntryCase& c = GetParam();
    auto ws = workspaceWith({{c.in, true}});
    const Rgb got = applied(*ws, c.effect, c.value, c.mask).color(0);
    EXPECT_EQ(got, c.out) << c.what << ": " << show(got);
}

// Color scales each channel's distance from the average: (100, 50, 0) averages 50, so 200 gives
// 150, 50 and -50, held to 0. Negative compares its value with the average of the masked channels
// only. At 100, (200, 0, 0) averages 200 with red alone and turns into 255 - 200 = 55; with all
// three it averages 66, and each channel is raised by 55 instead. At 150, green 250 and blue 100
// average 175 and become 300 - 250 and 300 - 100.
INSTANTIATE_TEST_SUITE_P(
    Examples, EntryEffects,
    ::testing::Values(
        EntryCase{"grey level", Color, 0, AllChannels, {255, 0, 0}, {85, 85, 85}},
        EntryCase{
            "grey from all channels, red only", Color, 0, RedChannel, {255, 0, 0}, {85, 0, 0}},
        EntryCase{"doubled distance", Color, 200, AllChannels, {100, 50, 0}, {150, 50, 0}},
        EntryCase{"reflected", Color, -100, AllChannels, {100, 50, 0}, {0, 50, 100}},
        EntryCase{"full negative", Negative, 0, AllChannels, {10, 20, 30}, {245, 235, 225}},
        EntryCase{"bright above 200", Negative, 200, AllChannels, {250, 250, 250}, {150, 150, 150}},
        EntryCase{"dark below 200", Negative, 200, AllChannels, {100, 100, 100}, {100, 100, 100}},
        EntryCase{"red average only", Negative, 100, RedChannel, {200, 0, 0}, {55, 0, 0}},
        EntryCase{"average of three", Negative, 100, AllChannels, {200, 0, 0}, {255, 55, 55}},
        EntryCase{"two channels averaged",
                  Negative,
                  150,
                  GreenChannel | BlueChannel,
                  {0, 250, 100},
                  {0, 50, 200}},
        EntryCase{"black at zero", Negative, 0, AllChannels, {0, 0, 0}, {255, 255, 255}}),
    testing::CaseName());

// A positive value moves colours towards later selected entries, and the last wraps to the first.
// Only the three selected entries count, so values repeat every 3: 4 and -5 act like 1, while 5
// and -4 act like 2.
TEST(RotateEffect, MovesSelectedColoursAmongTheSelection) {
    const Rgb a{1, 1, 1}, b{2, 2, 2}, c{3, 3, 3}, x{9, 9, 9};
    auto ws = workspaceWith({{a, true}, {x, false}, {b, true}, {c, true}, {x, false}});
    struct Case {
        int32_t value;
        Rgb first, second, third;
    } cases[] = {{1, c, a, b}, {-1, b, c, a}, {4, c, a, b},  {-4, b, c, a}, {3, a, b, c},
                 {0, a, b, c}, {5, b, c, a},  {-5, c, a, b}, {2, b, c, a}};
    for (const Case& k : cases) {
        const Palette out = applied(*ws, Rotate, k.value);
        SCOPED_TRACE(k.value);
        EXPECT_EQ(out.color(0), k.first);
        EXPECT_EQ(out.color(2), k.second);
        EXPECT_EQ(out.color(3), k.third);
        EXPECT_EQ(out.color(1), x);
        EXPECT_EQ(out.color(4), x);
    }
}

// With green alone masked in, 11 and 21 change places while red and blue stay, so the results are
// colours that neither entry had. A single selected entry can only rotate onto itself.
TEST(RotateEffect, OnlyMaskedChannelsMoveAndOneSelectedEntryStays) {
    auto ws = workspaceWith({{{10, 11, 12}, true}, {{20, 21, 22}, true}});
    const Palette out = applied(*ws, Rotate, 1, GreenChannel);
    EXPECT_EQ(out.color(0), (Rgb{10, 21, 12}));
    EXPECT_EQ(out.color(1), (Rgb{20, 11, 22}));

    auto single = workspaceWith({{{10, 11, 12}, true}, {{20, 21, 22}, false}});
    EXPECT_EQ(applied(*single, Rotate, 1), single->document->palette());
}

TEST(PasteEffect, BlendsThePastedPaletteIntoTheSelectionInOrder) {
    const Rgb q0{100, 100, 100}, q1{200, 0, 50}, q2{0, 0, 0};
    FixedSource source;
    source.colors = std::vector<Rgb>{q0, q1, q2};
    const Rgb d{50, 60, 70};
    // Five of the six entries are selected, for three pasted colours. The unselected entry 1 uses
    // none up, so q1 lands on entry 2, and entries 4 and 5 keep their colour when the source runs
    // out.
    auto ws = workspaceWith({{d, true}, {d, false}, {d, true}, {d, true}, {d, true}, {d, true}});

    Palette out = applied(*ws, Paste, 100, AllChannels, &source);
    EXPECT_EQ(out.color(0), q0);
    EXPECT_EQ(out.color(1), d);
    EXPECT_EQ(out.color(2), q1);
    EXPECT_EQ(out.color(3), q2);
    EXPECT_EQ(out.color(4), d);
    EXPECT_EQ(out.color(5), d);

    out = applied(*ws, Paste, 50, RedChannel | BlueChannel, &source);
    // Halfway between document and source: red (50 + 100) / 2 = 75 and blue (70 + 100) / 2 = 85,
    // with green left at 60.
    EXPECT_EQ(out.color(0), (Rgb{75, 60, 85}));
    EXPECT_EQ(out.color(2), (Rgb{125, 60, 60}));
    // One request for each of the two runs, not one for each entry.
    EXPECT_EQ(source.asked, 2);
}

// Three ways of having nothing to paste: a source that answers with no palette, no source at all,
// and a palette of zero entries.
TEST(PasteEffect, WithoutAPaletteChangesNothing) {
    auto ws = workspaceWith({{{50, 60, 70}, true}});
    FixedSource none;
    EXPECT_EQ(applied(*ws, Paste, 100, AllChannels, &none), ws->document->palette());
    EXPECT_EQ(applied(*ws, Paste, 100, AllChannels, nullptr), ws->document->palette());
    FixedSource empty;
    empty.colors = std::vector<Rgb>{};
    EXPECT_EQ(applied(*ws, Paste, 100, AllChannels, &empty), ws->document->palette());
}

// Selection and source are both longer than 1024, so only the limit can stop the paste. Index 1023
// is the last entry to change.
TEST(PasteEffect, UsesAtMost1024PastedEntries) {
    auto ws = workspaceWith(std::vector<Entry>(1030, Entry{{0, 0, 0}, true}));
    FixedSource source;
    source.colors = std::vector<Rgb>(1100, Rgb{255, 255, 255});
    const Palette out = applied(*ws, Paste, 100, AllChannels, &source);
    EXPECT_EQ(out.color(1023), (Rgb{255, 255, 255}));
    EXPECT_EQ(out.color(1024), (Rgb{0, 0, 0}));
}

}  // namespace
}  // namespace tintwell
