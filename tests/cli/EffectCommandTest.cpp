/*
 * Runs the effect command as a user would and judges it by exit status, error text and the file it
 * leaves. Each case writes the same three-colour palette into a fresh folder, adds its options and
 * reads the result back through the palette loader. Accepted commands are compared colour by
 * colour; refused ones must also leave no output file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "formats/PaletteFormat.h"
#include "formats/PaletteLoader.h"
#include "support/CliRunner.h"
#include "support/TestFiles.h"

namespace tintwell::testing {
namespace {

// Builds the text form: signature, version, entry count, then one line of decimal channels per
// colour, all ending in CR LF. A single {10, 20, 30} gives the count 1 and the line "10 20 30".
std::string jasc(const std::vector<Rgb>& colors) {
    std::string text = "JASC-PAL\r\n0100\r\n" + std::to_string(colors.size()) + "\r\n";
    for (const Rgb& c : colors)
        text += std::to_string(c.red) + " " + std::to_string(c.green) + " " +
                std::to_string(c.blue) + "\r\n";
    return text;
}

struct ReadBack {
    std::vector<Rgb> colors;
    uint32_t format = 0;
};

// A file that cannot be read, or that holds something other than a palette, gives no colours and
// format 0, so the caller's comparison fails instead of a null pointer being followed.
ReadBack readBack(const std::string& path) {
    LoadOutcome outcome = readPaletteFile(path, {});
    auto* loaded = outcome.ok() ? std::get_if<LoadedPalette>(&*outcome) : nullptr;
    if (!loaded) return {};
    ReadBack r;
    for (int32_t i = 0; i < loaded->palette->size(); ++i)
        r.colors.push_back(loaded->palette->color(i));
    r.format = loaded->format;
    return r;
}

// The case tables depend on these three entries: rotate is limited to -3 to 3 by their number, and
// entry 3 is the first that a selection cannot name.
const std::vector<Rgb> Input = {{10, 20, 30}, {200, 90, 30}, {255, 0, 0}};

// "effect in.pal out.pal" with `options`, the input being Input written into `dir`.
std::vector<std::string> effectOnInput(const TempDir& dir,
                                       const std::vector<std::string>& options) {
    writeFile(dir.file("in.pal"), jasc(Input));
    std::vector<std::string> args = {"effect", dir.file("in.pal"), dir.file("out.pal")};
    // The options start at index 3, after the command and the two paths.
    args.insert(args.end(), options.begin(), options.end());
    return args;
}

TEST(EffectCommandTest, AppliesTheEffectToTheSelectionAndChannels) {
    struct Case {
        std::vector<std::string> args;
        std::vector<Rgb> expected;
    };
    // Negative takes each channel from 255, so 10 becomes 245, and entry 1 stays because it is not
    // selected. Brightness -20 on green and blue turns {10, 20, 30} into {10, 0, 10} and stops at
    // 0 for {255, 0, 0}. Color 0 replaces {255, 0, 0} by its mean, 255 / 3 = 85. Quantise 2 leaves
    // red just 0 or 255, so 200 becomes 255. Rotate by -3 is a full turn of three entries and
    // changes nothing.
    const Case cases[] = {
        {{"--effect", "negative", "--value", "0", "--select", "0,2"},
         {{245, 235, 225}, {200, 90, 30}, {0, 255, 255}}},
        {{"--effect", "rotate", "--value", "1"}, {{255, 0, 0}, {10, 20, 30}, {200, 90, 30}}},
        {{"--effect", "rotate", "--value", "-3"}, Input},
        {{"--effect", "brightness", "--value", "-20", "--channels", "gb"},
         {{10, 0, 10}, {200, 70, 10}, {255, 0, 0}}},
        {{"--effect", "color", "--value", "0", "--select", "2"},
         {{10, 20, 30}, {200, 90, 30}, {85, 85, 85}}},
        {{"--effect", "quantise", "--value", "2", "--select", "1-2", "--channels", "R"},
         {{10, 20, 30}, {255, 90, 30}, {255, 0, 0}}},
        {{"--effect", "and", "--value", "0", "--channels", "none"}, Input},
        {{"--effect", "and", "--value", "0", "--select", "none"}, Input},
        {{"--effect", "twist", "--value", "100"}, Input},
        {{"--effect", "translucent-paste", "--value", "100"}, Input},  // nothing to paste
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::vector<std::string> args = effectOnInput(dir, c.args);
        const CliResult r = runCli(args);
        // Names the case by its first two options and their values, so each case needs at least
        // four arguments.
        SCOPED_TRACE(args[3] + " " + args[4] + " " + args[5] + " " + args[6]);
        ASSERT_EQ(r.status, 0) << r.err;
        const ReadBack out = readBack(dir.file("out.pal"));
        EXPECT_EQ(out.format, PaletteFormat::Jasc);
        EXPECT_EQ(out.colors, c.expected);
    }
}

TEST(EffectCommandTest, TranslucentPasteBlendsThePasteFile) {
    TempDir dir;
    writeFile(dir.file("in.pal"), jasc(Input));
    writeFile(dir.file("paste.pal"), jasc({{110, 120, 130}, {0, 0, 0}}));
    const CliResult r = runCli({"effect", dir.file("in.pal"), dir.file("out.gpl"), "--effect",
                                "translucent-paste", "--value", "50", "--paste",
                                dir.file("paste.pal"), "--select", "1-2", "--format", "gimp"});
    ASSERT_EQ(r.status, 0) << r.err;
    const ReadBack out = readBack(dir.file("out.gpl"));
    EXPECT_EQ(out.format & 0x0F, PaletteFormat::Gimp);  // a GIMP file may carry a name: extra data
    // The paste colours go to the selected entries in order, the first to entry 1 and the second
    // to entry 2. At 50 percent each channel is the mean: 200 and 110 give 155, and 255 and 0 give
    // 127, the half being dropped. Entry 0 is not selected and stays.
    EXPECT_EQ(out.colors, (std::vector<Rgb>{{10, 20, 30}, {155, 105, 80}, {127, 0, 0}}));
}

TEST(EffectCommandTest, RefusesBadArgumentsAndWritesNothing) {
    struct Case {
        std::vector<std::string> args;
        std::string message;  // part of the expected message
        int status = 2;       // a wrong command line, unless a file fails
    };
    // The numbers lie just outside the allowed ranges, such as 4 and -4 for rotate. "3" is a
    // well-formed selection that names an absent entry, while "3-" is malformed, so their messages
    // differ.
    const Case cases[] = {
        {{"--effect", "rotate", "--value", "4"}, "from -3 to 3"},
        {{"--effect", "rotate", "--value", "-4"}, "from -3 to 3"},
        {{"--effect", "quantise", "--value", "1"}, "from 2 to 256"},
        {{"--effect", "gamma", "--value", "0"}, "from 1 to 1000"},
        {{"--effect", "brightness", "--value", "256"}, "from -255 to 255"},
        {{"--effect", "sharpen", "--value", "1"}, "Unknown effect \"sharpen\""},
        {{"--value", "1"}, "--effect"},
        {{"--effect", "and"}, "--value"},
        {{"--effect", "and", "--value", "1.5"}, "Invalid value"},
        {{"--effect", "and", "--value", "99999999999999999999"}, "Invalid value"},
        {{"--effect", "and", "--value", "1", "--channels", "rgba"}, "Invalid channels"},
        {{"--effect", "and", "--value", "1", "--select", "3"}, "names entry 3"},
        {{"--effect", "and", "--value", "1", "--select", "3-"}, "Invalid selection"},
        {{"--effect", "and", "--value", "1", "--paste", "x.pal"}, "translucent-paste"},
        {{"--effect", "translucent-paste", "--value", "1", "--paste", "/nonexistent/p.pal"},
         "tintwell-cli: /nonexistent/p.pal: Could not open the file.\n",
         1},
        {{"--effect", "and", "--value", "1", "--format", "bmp"}, "Unknown format"},
        {{"--effect", "and", "--value", "1", "--in-format", "bmp"}, "Unknown format"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::vector<std::string> args = effectOnInput(dir, c.args);
        const CliResult r = runCli(args);
        SCOPED_TRACE(c.message);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err.rfind("tintwell-cli: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // The folder is new for each case, so an output file could only come from this command.
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.pal")));
    }
}

TEST(EffectCommandTest, RefusesAMissingInputOrOutput) {
    TempDir dir;
    CliResult r = runCli({"effect", dir.file("missing.pal"), dir.file("out.pal"), "--effect", "and",
                          "--value", "1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tintwell-cli: " + dir.file("missing.pal") + ": Could not open the file.\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.pal")));

    // The input now exists, so the absent output path is what makes this a usage error with status
    // 2, unlike the unreadable file above with status 1.
    writeFile(dir.file("in.pal"), jasc(Input));
    r = runCli({"effect", dir.file("in.pal"), "--effect", "and", "--value", "1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("Usage"), std::string::npos);
}

TEST(EffectCommandTest, HelpListsTheEffects) {
    const CliResult r = runCli({"effect", "--help"});
    EXPECT_EQ(r.status, 0);
    // Help that was asked for goes to standard output and counts as success.
    EXPECT_NE(r.out.find("translucent-paste"), std::string::npos);
}

}  // namespace
}  // namespace tintwell::testing
