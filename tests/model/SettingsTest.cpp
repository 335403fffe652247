/*
 * Checks how the settings are read from and written to a registry key, using an in-memory key.
 * Loading starts from the defaults, takes over each value that passes its own rule, and returns
 * the window size apart from the settings. Storing writes a fixed set of values first and the
 * later additions after them, and those only when they differ from the default or are already in
 * the key. The order of writing is therefore part of what is checked.
 */
#include <gtest/gtest.h>

#include "model/Settings.h"

namespace tintwell {
namespace {

using Type = RegistryKey::Type;

// The bytes of a Dword value, lowest first: 5000 is 0x1388 and becomes 88 13 00 00.
std::vector<uint8_t> dword(uint32_t v) {
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

TEST(SettingsTest, DefaultsWithoutAKey) {
    // No key and an empty key must give the same result. The loop owns the allocated key and
    // deletes it at the end of its pass; deleting the null one does nothing.
    for (const RegistryKey* key : {static_cast<const RegistryKey*>(nullptr),
                                   static_cast<const RegistryKey*>(new MemoryRegistryKey)}) {
        Settings s;
        // Set beforehand to see that a load begins with the defaults and not with what s already
        // holds.
        s.effect = 1;
        EXPECT_EQ(loadSettings(key, 96, s), (WindowSize{872, 752}));
        EXPECT_EQ(s, Settings{});
        // The default window grows with the resolution: 872 * 144 / 96 = 1308 and 752 * 144 / 96 =
        // 1128.
        EXPECT_EQ(loadSettings(key, 144, s), (WindowSize{1308, 1128}));
        delete key;
    }
}

TEST(SettingsTest, ReadTimeRules) {
    // One stored value and what must come of it. The key holds nothing else, so everything the
    // value does not touch has to stay at its default.
    struct Case {
        const char* name;
        Type type;
        std::vector<uint8_t> data;
        int dpi;
        Settings expected;
        WindowSize window;
    };
    // Builds the expected settings as the defaults with a single change, so a case states just
    // what its value affects.
    auto with = [](auto change) {
        Settings s;
        change(s);
        return s;
    };
    const Settings defaults;
    // Byte values are tried on both sides of their limits: a colour mode of 8 is taken and 9 gives
    // the default, not the nearest allowed value. The palette size is capped instead, 5000 to
    // 1024, yet -3 passes through. Window sizes use the low 16 bits as a signed number, so
    // 0x12340500 gives 0x0500 = 1280, while 0xFFFF is -1 and is raised to the least width of 436.
    // That least width scales too: 436 * 144 / 96 = 654.
    const Case cases[] = {
        {"Color mode", Type::Binary, {9}, 96, defaults, {872, 752}},
        {"Color mode",
         Type::Binary,
         {8},
         96,
         with([](Settings& s) { s.colorMode = 8; }),
         {872, 752}},
        {"Effect", Type::Binary, {15}, 96, defaults, {872, 752}},
        {"Effect", Type::Binary, {14}, 96, with([](Settings& s) { s.effect = 14; }), {872, 752}},
        {"Selection mode", Type::Binary, {3}, 96, defaults, {872, 752}},
        {"Selection mode",
         Type::Binary,
         {2},
         96,
         with([](Settings& s) { s.selectionMode = 2; }),
         {872, 752}},
        {"Palette size",
         Type::Dword,
         dword(5000),
         96,
         with([](Settings& s) { s.paletteSize = 1024; }),
         {872, 752}},
        {"Palette size",
         Type::Dword,
         dword(uint32_t(-3)),
         96,
         with([](Settings& s) { s.paletteSize = -3; }),
         {872, 752}},
        {"Blank", Type::Binary, {1, 2, 3, 4}, 96, defaults, {872, 752}},  // too big for 3 bytes
        {"Blank",
         Type::Binary,
         {1, 2, 3},
         96,
         with([](Settings& s) {
             s.blank = {1, 2, 3};
         }),
         {872, 752}},
        {"RGB levels",
         Type::Binary,
         {0, 2, 3},
         96,
         with([](Settings& s) {
             // A level of 0 is taken over as stored; loading does not raise it.
             s.rgbLevels = {0, 2, 3};
         }),
         {872, 752}},
        {"Windows colors",
         Type::Binary,
         {1},
         96,
         with([](Settings& s) { s.windowsColors = 1; }),
         {872, 752}},
        {"Remap distance",
         Type::Binary,
         {1},
         96,
         with([](Settings& s) { s.remapDistance = 1; }),
         {872, 752}},
        {"Remap distance", Type::Binary, {2}, 96, defaults, {872, 752}},
        {"Dither kind",
         Type::Binary,
         {9},
         96,
         with([](Settings& s) { s.ditherKind = 9; }),
         {872, 752}},
        {"Dither kind", Type::Binary, {10}, 96, defaults, {872, 752}},
        {"Serpentine",
         Type::Binary,
         {1},
         96,
         with([](Settings& s) { s.serpentine = 1; }),
         {872, 752}},
        {"Serpentine", Type::Binary, {2}, 96, defaults, {872, 752}},
        {"Dither strength",
         Type::Binary,
         {0},
         96,
         with([](Settings& s) { s.ditherStrength = 0; }),
         {872, 752}},
        {"Dither strength", Type::Binary, {255, 1}, 96, defaults, {872, 752}},  // too big
        {"Window width", Type::Dword, dword(100), 96, defaults, {436, 752}},
        {"Window width", Type::Dword, dword(100), 144, defaults, {654, 1128}},
        {"Window width", Type::Dword, dword(0x12340500), 96, defaults, {1280, 752}},  // low 16 bits
        {"Window width", Type::Dword, dword(0xFFFF), 96, defaults, {436, 752}},  // -1 as signed
        {"Window height", Type::Dword, dword(900), 96, defaults, {872, 900}},
        {"Window height", Type::Binary, {1, 2, 3, 4, 5}, 96, defaults, {872, 752}},
    };
    // Key and settings are made anew for each case, so no value carries over into the next.
    for (const Case& c : cases) {
        MemoryRegistryKey key;
        key.set(c.name, c.type, c.data);
        Settings s;
        EXPECT_EQ(loadSettings(&key, c.dpi, s), c.window) << c.name;
        EXPECT_EQ(s, c.expected) << c.name;
    }
}

TEST(SettingsTest, StoreWritesEveryValueInOrderAndReadsBack) {
    Settings s;
    s.blank = {10, 20, 30};
    s.windowsColors = 1;
    s.rgbLevels = {0, 4, 5};
    s.colorMode = 2;
    s.effect = 11;
    s.selectionMode = 1;
    s.paletteSize = 64;
    MemoryRegistryKey key;
    storeSettings(key, s, 1000, 800);

    // The values present after every store, in the order of writing. The reduce method, the Use
    // page's choices and the recent files are still at their defaults here and so are absent.
    const std::vector<std::string> order = {"Blank",        "Windows colors", "RGB levels",
                                            "Color mode",   "Effect",         "Selection mode",
                                            "Window width", "Window height",  "Palette size"};
    EXPECT_EQ(key.writeOrder(), order);
    EXPECT_EQ(key.values().at("Palette size").type, Type::Dword);
    EXPECT_EQ(key.values().at("Blank").data.size(), 3u);

    Settings back;
    // The window size is no part of Settings: it goes in as two arguments and comes back as the
    // return value. At 96 dpi, 1000 by 800 returns unscaled.
    EXPECT_EQ(loadSettings(&key, 96, back), (WindowSize{1000, 800}));
    EXPECT_EQ(back, s);
}

// The reduce method is stored once it is chosen, and from then on also when it goes back to
// the median cut; a value from elsewhere that names no method reads as the median cut.
TEST(SettingsTest, ReduceMethodIsStoredOnceChosen) {
    Settings s;
    s.reduceMethod = 1;
    MemoryRegistryKey key;
    storeSettings(key, s, 1000, 800);
    EXPECT_EQ(key.writeOrder().back(), "Reduce method");
    EXPECT_EQ(key.values().at("Reduce method").data, std::vector<uint8_t>{1});
    Settings back;
    loadSettings(&key, 96, back);
    EXPECT_EQ(back.reduceMethod, 1);
    // The same key is used again on purpose. It already holds the value, so the default 0 is
    // written over the 1; a new key would get no such value, and leaving the 1 would bring the old
    // method back.
    s.reduceMethod = 0;
    storeSettings(key, s, 1000, 800);
    EXPECT_EQ(key.values().at("Reduce method").data, std::vector<uint8_t>{0});
    // The last store left 0, but back still holds a method of its own from the first load, so a 0
    // after this load shows that 7 was refused.
    key.set("Reduce method", Type::Binary, {7});
    loadSettings(&key, 96, back);
    EXPECT_EQ(back.reduceMethod, 0);
}

// The Use page's choices are written after every value before them, each only once it is not
// its default (a user who never chose one keeps the file as it was) or was written before.
TEST(SettingsTest, UsePageChoicesAreStoredOnceChosenAfterTheOthers) {
    const std::vector<std::string> first = {"Blank",        "Windows colors", "RGB levels",
                                            "Color mode",   "Effect",         "Selection mode",
                                            "Window width", "Window height",  "Palette size"};
    Settings s;
    MemoryRegistryKey key;
    storeSettings(key, s, 1000, 800);
    EXPECT_EQ(key.writeOrder(), first);

    s.remapDistance = 1;
    s.ditherKind = 8;
    s.serpentine = 1;
    s.ditherStrength = 200;
    MemoryRegistryKey chosen;
    // A key without earlier values, so the four names appear because of the choices alone and
    // after the nine fixed ones.
    storeSettings(chosen, s, 1000, 800);
    std::vector<std::string> all = first;
    all.insert(all.end(), {"Remap distance", "Dither kind", "Serpentine", "Dither strength"});
    EXPECT_EQ(chosen.writeOrder(), all);
    for (const char* name : {"Remap distance", "Dither kind", "Serpentine", "Dither strength"}) {
        EXPECT_EQ(chosen.values().at(name).type, Type::Binary) << name;
        // One byte each, the size the loader expects; a two-byte dither strength would read as the
        // default.
        EXPECT_EQ(chosen.values().at(name).data.size(), 1u) << name;
    }
    Settings back;
    loadSettings(&chosen, 96, back);
    EXPECT_EQ(back, s);

    // Back to the defaults: stored as such, since the old choice is there to be replaced.
    storeSettings(chosen, Settings{}, 1000, 800);
    // The earlier load left the chosen values in back, so equality with the defaults shows that
    // they were all replaced.
    loadSettings(&chosen, 96, back);
    EXPECT_EQ(back, Settings{});
    // The strength's default is 64, not 0, and it has to be written out here to replace the stored
    // 200.
    EXPECT_EQ(chosen.values().at("Dither strength").data, std::vector<uint8_t>{64});
}

}  // namespace
}  // namespace tintwell
