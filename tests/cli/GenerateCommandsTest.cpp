/*
 * Checks the commands that make, resize, rearrange and report on palettes by running them and
 * reading back what they wrote. The tests are mostly tables: a row holds the arguments and the
 * expected entries or message, and a loop adds the paths, runs the command and compares. Status 0
 * means done, 2 a wrong command line and 1 a file that could not be read or written as asked.
 * Refused commands are also checked for leaving no output file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <variant>

#include "formats/PaletteFormat.h"
#include "formats/PaletteLoader.h"
#include "support/CliRunner.h"
#include "support/TestFiles.h"

namespace tintwell::testing {
namespace {

// A JASC palette of the given colours, the smallest readable input.
std::string jasc(const std::vector<Rgb>& colors) {
    // The count in the third line comes from the vector, so it always agrees with the colour lines
    // that follow.
    std::string text = "JASC-PAL\r\n0100\r\n" + std::to_string(colors.size()) + "\r\n";
    for (const Rgb& c : colors) {
        text += std::to_string(c.red) + " " + std::to_string(c.green) + " " +
                std::to_string(c.blue) + "\r\n";
    }
    return text;
}

// The palette is null if reading failed, so tests assert it before use.
struct ReadBack {
    std::unique_ptr<Palette> palette;
    uint32_t format = 0;
};

ReadBack readBack(const std::string& path) {
    LoadOutcome outcome = readPaletteFile(path, {});
    auto* loaded = outcome.ok() ? std::get_if<LoadedPalette>(&*outcome) : nullptr;
    if (!loaded) return {};
    // The palette is moved out of the outcome, which ends with this function.
    return {std::move(loaded->palette), loaded->format};
}

TEST(NewCommandTest, WritesTheRequestedPalette) {
    struct Case {
        std::vector<std::string> args;
        int32_t size;
        std::vector<std::pair<int32_t, Rgb>> entries;
    };
    // Halfway grey is 255 / 2 with the fraction dropped, 127. The plain rgb palette has 6 reds, 7
    // greens and 6 blues, 252 entries in all, so 251 is its last colour and 252 the first blank
    // one. With the Windows colours ten entries are taken at each end: levels 2,2,2 then fill 10
    // to 17, 18 and 19 are blank, and 20 to 29 close the 30. A size of 20 is exactly filled by
    // them, so the blank colour appears nowhere.
    const Case cases[] = {
        {{"greyscale", "--size", "3"},
         3,
         {{0, {0, 0, 0}}, {1, {127, 127, 127}}, {2, {255, 255, 255}}}},
        {{"rgb", "--blank", "9,8,7"},
         256,
         {{5, {255, 0, 0}}, {6, {0, 42, 0}}, {251, {255, 255, 255}}, {252, {9, 8, 7}}}},
        {{"rgb", "--levels", "2,2,2", "--size", "30", "--windows-colors"},
         30,
         {{10, {0, 0, 0}},
          {11, {255, 0, 0}},
          {17, {255, 255, 255}},
          {18, {0, 0, 0}},
          {29, {255, 255, 255}}}},
        {{"blank", "--size", "20", "--windows-colors", "--blank", "1,1,1"},
         20,
         {{9, {166, 202, 240}}, {10, {255, 251, 240}}}},
        {{"blank", "--size", "16", "--blank", "1,2,3"}, 16, {{15, {1, 2, 3}}}},
        {{"cga-cold"}, 4, {{2, {255, 85, 255}}}},
        {{"cga"}, 16, {{6, {170, 85, 0}}}},
        {{"ega"}, 64, {{20, {170, 85, 0}}, {56, {85, 85, 85}}}},
        {{"vga"}, 256, {{40, {255, 0, 0}}, {80, {182, 182, 255}}, {247, {44, 48, 65}}}},
        {{"web-safe"}, 256, {{215, {255, 255, 255}}, {216, {0, 0, 0}}}},
        {{"windows"}, 16, {{8, {128, 128, 128}}, {15, {255, 255, 255}}}},
        {{"halftone"}, 256, {{9, {166, 202, 240}}, {255, {255, 255, 255}}}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string out = dir.file("new.pal");
        std::vector<std::string> args = {"new"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // The format is always given, because the name new.pal does not settle it;
        // RefusalsWriteNothing has the case without it.
        args.insert(args.end(), {"-o", out, "--format", "riff"});
        auto result = runCli(args);
        ASSERT_EQ(result.status, 0) << c.args[0] << ": " << result.err;
        ReadBack back = readBack(out);
        // Ends the test before the null palette would be used.
        ASSERT_TRUE(back.palette) << c.args[0];
        EXPECT_EQ(back.format, PaletteFormat::Riff);
        ASSERT_EQ(back.palette->size(), c.size) << c.args[0];
        // Only chosen entries are compared, mostly where one part of a palette ends and the next
        // begins.
        for (auto [entry, color] : c.entries)
            EXPECT_EQ(back.palette->color(entry), color) << c.args[0] << " entry " << entry;
    }
}

TEST(NewCommandTest, RefusalsWriteNothing) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
        int status = 2;  // a wrong command line; 1 where the file refuses the palette
    };
    // The first row asks for 252 rgb colours plus 20 Windows colours, 272 in a palette of 256. The
    // second has room for 16 where 20 are needed. The rows with status 1 are well-formed commands
    // whose palette does not fit the file format, so their message carries the file name.
    const Case cases[] = {
        {{"rgb", "--windows-colors", "--format", "riff"},
         "The chosen palette size is not large enough to contain the specified colors.\n"},
        {{"blank", "--windows-colors", "--size", "16", "--format", "riff"},
         "The chosen palette size is not large enough to contain the Windows colors.\n"},
        {{"blank", "--size", "300", "--format", "jasc"},
         "new.pal: The palette is too large for the selected format.\nUse the Gimp, RIFF, or "
         "Windows Clipboard format instead.\n",
         1},
        {{"vga", "--format", "msdraw"},
         "new.pal: The palette is too large for the MS Draw format.\nUse another format "
         "instead.\n",
         1},
        {{"plaid", "--format", "riff"}, "Unknown palette kind \"plaid\"."},
        {{"vga", "--size", "16", "--format", "riff"}, "--size applies only"},
        {{"greyscale", "--windows-colors", "--format", "riff"}, "--windows-colors applies only"},
        {{"blank", "--levels", "2,2,2", "--format", "riff"}, "--levels applies only"},
        {{"greyscale", "--size", "0", "--format", "riff"}, "Invalid size \"0\""},
        {{"greyscale", "--size", "1025", "--format", "riff"}, "Invalid size \"1025\""},
        {{"rgb", "--levels", "2,257,2", "--format", "riff"}, "Invalid levels \"2,257,2\""},
        {{"rgb", "--levels", "2,2", "--format", "riff"}, "Invalid levels \"2,2\""},
        {{"greyscale"}, "Choose the output format with --format."},
        {{"greyscale", "--format", "png"}, "Unknown format \"png\"."},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string out = dir.file("new.pal");
        std::vector<std::string> args = {"new"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // The format is left to each row here, so that one row can omit it.
        args.insert(args.end(), {"-o", out});
        auto result = runCli(args);
        EXPECT_EQ(result.status, c.status) << c.message;
        EXPECT_EQ(result.err.rfind("tintwell-cli: ", 0), 0u) << result.err;
        // Searched for rather than compared whole, since the folder in the path changes from run
        // to run.
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_FALSE(std::filesystem::exists(out)) << c.message;
    }
}

// Growing from 3 to 5 keeps entries 0 to 2 and fills 3 and 4 with the blank colour; shrinking to 1
// keeps the first entry. The output stays JASC without a format being named.
TEST(ResizeCommandTest, GrowsWithTheBlankColourAndKeepsTheFormat) {
    TempDir dir;
    writeFile(dir.file("in.pal"), jasc({{1, 1, 1}, {2, 2, 2}, {3, 3, 3}}));
    auto grown = runCli(
        {"resize", dir.file("in.pal"), dir.file("big.pal"), "--size", "5", "--blank", "7,8,9"});
    ASSERT_EQ(grown.status, 0) << grown.err;
    ReadBack big = readBack(dir.file("big.pal"));
    ASSERT_TRUE(big.palette);
    EXPECT_EQ(big.format, PaletteFormat::Jasc);
    ASSERT_EQ(big.palette->size(), 5);
    EXPECT_EQ(big.palette->color(2), (Rgb{3, 3, 3}));
    EXPECT_EQ(big.palette->color(4), (Rgb{7, 8, 9}));

    auto shrunk = runCli({"resize", dir.file("in.pal"), dir.file("small.pal"), "--size", "1"});
    ASSERT_EQ(shrunk.status, 0) << shrunk.err;
    ReadBack small = readBack(dir.file("small.pal"));
    ASSERT_TRUE(small.palette);
    ASSERT_EQ(small.palette->size(), 1);
    EXPECT_EQ(small.palette->color(0), (Rgb{1, 1, 1}));

    auto missing = runCli({"resize", dir.file("in.pal"), dir.file("x.pal")});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("--size"), std::string::npos);
    auto tooLarge = runCli({"resize", dir.file("in.pal"), dir.file("x.pal"), "--size", "2000"});
    EXPECT_EQ(tooLarge.status, 2);
    // Covers both refusals above, as they name the same output file.
    EXPECT_FALSE(std::filesystem::exists(dir.file("x.pal")));
}

// For move, --to is the place of the first moved entry in the result, and the moved entries stand
// together from there. Moving 1 and 3 to place 1 leaves 10 and 30, then puts 20 and 40 between
// them: 10, 20, 40, 30. move-left and move-right instead exchange each selected entry with its
// neighbour.
TEST(OpCommandTest, OperationsOnTheSelection) {
    struct Case {
        std::vector<Rgb> input;
        std::vector<std::string> args;
        std::vector<Rgb> output;
    };
    // Channels limit what an operation moves: reversing red alone turns 10, 20, 30 into 30, 20, 10
    // while green and blue stay in place. A selection limits where it works: sort-red on 0-1
    // orders 3 and 1 but leaves the 2 behind them. The middle of the plain gradient is 127, half
    // of 255; the bright one gives 180, about the square root of half of 255 squared. The hue sort
    // puts the grey entry before the coloured ones.
    const Case cases[] = {
        {{{0, 0, 0}, {9, 9, 9}, {255, 255, 255}},
         {"--op", "gradient"},
         {{0, 0, 0}, {127, 127, 127}, {255, 255, 255}}},
        {{{0, 0, 0}, {9, 9, 9}, {255, 255, 255}},
         {"--op", "bright-gradient", "--channels", "g"},
         {{0, 0, 0}, {9, 180, 9}, {255, 255, 255}}},
        {{{0, 1, 1}, {100, 2, 2}, {200, 3, 3}},
         {"--op", "sort-deviation", "--channels", "r"},
         {{100, 1, 1}, {200, 2, 2}, {0, 3, 3}}},
        {{{10, 1, 1}, {20, 2, 2}, {30, 3, 3}},
         {"--op", "reverse", "--channels", "r"},
         {{30, 1, 1}, {20, 2, 2}, {10, 3, 3}}},
        {{{3, 0, 0}, {1, 0, 0}, {2, 0, 0}},
         {"--op", "sort-red", "--select", "0-1"},
         {{1, 0, 0}, {3, 0, 0}, {2, 0, 0}}},
        {{{10, 20, 30}, {40, 50, 60}},
         {"--op", "swap-blue-red", "--select", "1"},
         {{10, 20, 30}, {60, 50, 40}}},
        {{{0, 0, 255}, {255, 0, 0}, {0, 255, 0}, {50, 50, 50}},
         {"--op", "sort-hue"},
         {{50, 50, 50}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}}},
        {{{200, 100, 100}, {10, 10, 10}, {0, 0, 255}},
         {"--op", "sort-saturation"},
         {{10, 10, 10}, {200, 100, 100}, {0, 0, 255}}},
        {{{120, 120, 0}, {0, 0, 255}, {0, 0, 0}},
         {"--op", "sort-lightness", "--select", "0-1"},
         {{0, 0, 255}, {120, 120, 0}, {0, 0, 0}}},
        {{{0, 0, 0}, {200, 200, 200}, {20, 20, 20}, {100, 100, 100}},
         {"--op", "sort-similarity"},
         {{0, 0, 0}, {20, 20, 20}, {100, 100, 100}, {200, 200, 200}}},
        {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}},
         {"--op", "fill", "--entry", "1", "--select", "0,2"},
         {{4, 5, 6}, {4, 5, 6}, {4, 5, 6}}},
        {{{1, 2, 3}, {4, 5, 6}},
         {"--op", "fill", "--entry", "1", "--select", "none"},
         {{1, 2, 3}, {4, 5, 6}}},
        // The moves take whole entries, whatever --channels says.
        {{{10, 0, 0}, {20, 0, 0}, {30, 0, 0}, {40, 0, 0}},
         {"--op", "move-left", "--select", "2", "--channels", "g"},
         {{10, 0, 0}, {30, 0, 0}, {20, 0, 0}, {40, 0, 0}}},
        {{{10, 0, 0}, {20, 0, 0}, {30, 0, 0}, {40, 0, 0}},
         {"--op", "move-right", "--select", "0,2"},
         {{20, 0, 0}, {10, 0, 0}, {40, 0, 0}, {30, 0, 0}}},
        {{{10, 0, 0}, {20, 0, 0}, {30, 0, 0}, {40, 0, 0}},
         {"--op", "move", "--select", "0-1", "--to", "2"},
         {{30, 0, 0}, {40, 0, 0}, {10, 0, 0}, {20, 0, 0}}},
        {{{10, 0, 0}, {20, 0, 0}, {30, 0, 0}, {40, 0, 0}},
         {"--op", "move", "--select", "1,3", "--to", "1"},
         {{10, 0, 0}, {20, 0, 0}, {40, 0, 0}, {30, 0, 0}}},
        {{{10, 0, 0}, {20, 0, 0}, {30, 0, 0}, {40, 0, 0}},
         {"--op", "move", "--select", "3", "--to", "0"},
         {{40, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        writeFile(dir.file("in.pal"), jasc(c.input));
        std::vector<std::string> args = {"op", dir.file("in.pal"), dir.file("out.pal")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto result = runCli(args);
        // args[1] is the operation's name, so each row starts with --op and its value.
        ASSERT_EQ(result.status, 0) << c.args[1] << ": " << result.err;
        ReadBack back = readBack(dir.file("out.pal"));
        ASSERT_TRUE(back.palette) << c.args[1];
        // The sizes must agree before the loop uses i as an index into the expected colours.
        ASSERT_EQ(back.palette->size(), static_cast<int32_t>(c.output.size()));
        for (int32_t i = 0; i < back.palette->size(); ++i)
            EXPECT_EQ(back.palette->color(i), c.output[i]) << c.args[1] << " entry " << i;
    }
}

TEST(OpCommandTest, BadArgumentsAreRefused) {
    TempDir dir;
    writeFile(dir.file("in.pal"), jasc({{1, 2, 3}, {4, 5, 6}}));
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // The palette has two entries, so an entry number may be 0 or 1. The highest place for a move
    // is the entry count less the number of entries moved: 2 - 1 = 1 with one selected, and 2 - 2
    // = 0 without --select, where all entries move.
    const Case cases[] = {
        {{"--op", "fill"}, "--entry"},
        {{"--op", "fill", "--entry", "2"}, "Invalid entry \"2\": use a whole number from 0 to 1."},
        {{"--op", "fill", "--entry", "x"}, "Invalid entry \"x\""},
        {{"--op", "reverse", "--entry", "0"}, "--entry applies only"},
        {{"--op", "move"}, "--to N"},
        {{"--op", "reverse", "--to", "1"}, "--to applies only to --op move."},
        {{"--op", "move", "--select", "0", "--to", "2"},
         "Invalid place \"2\": use a whole number from 0 to 1."},
        {{"--op", "move", "--to", "x"}, "Invalid place \"x\": use a whole number from 0 to 0."},
        {{"--op", "shuffle"}, "Unknown operation \"shuffle\""},
        {{"--op", "reverse", "--channels", "rx"}, "Invalid channels \"rx\""},
        {{"--op", "reverse", "--select", "0-5"}, "The selection names entry 5"},
        {{}, "--op"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"op", dir.file("in.pal"), dir.file("out.pal")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto result = runCli(args);
        EXPECT_EQ(result.status, 2) << c.message;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        // The folder is shared by all rows, so a file written by one row would fail the later ones
        // too.
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.pal"))) << c.message;
    }
    // The arguments are right and only the file is absent, so this is status 1, and the message is
    // known in full.
    auto unreadable =
        runCli({"op", dir.file("absent.pal"), dir.file("out.pal"), "--op", "reverse"});
    EXPECT_EQ(unreadable.status, 1);
    EXPECT_EQ(unreadable.err,
              "tintwell-cli: " + dir.file("absent.pal") + ": Could not open the file.\n");
}

// Moves entry 0 to the last place, so the other three each shift down by one. Name and red value
// are checked together, which would show a name left behind at its old index.
TEST(OpCommandTest, MovedEntriesTakeTheirNames) {
    TempDir dir;
    // A GIMP palette is used because it stores a name after the tab on each colour line.
    writeFile(dir.file("in.gpl"),
              std::string("GIMP Palette\nName: Four\n#\n10 0 0\tTen\n20 0 0\tTwenty\n"
                          "30 0 0\tThirty\n40 0 0\tForty\n"));
    auto result = runCli({"op", dir.file("in.gpl"), dir.file("out.gpl"), "--op", "move", "--select",
                          "0", "--to", "3"});
    ASSERT_EQ(result.status, 0) << result.err;
    ReadBack back = readBack(dir.file("out.gpl"));
    ASSERT_TRUE(back.palette);
    const struct {
        const char* name;
        uint8_t red;
    } expected[] = {{"Twenty", 20}, {"Thirty", 30}, {"Forty", 40}, {"Ten", 10}};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(back.palette->name(i), expected[i].name) << i;
        EXPECT_EQ(back.palette->color(i).red, expected[i].red) << i;
    }
}

TEST(ReportCommandTest, PrintsTheReportTexts) {
    TempDir dir;
    writeFile(dir.file("two.pal"), jasc({{0, 0, 0}, {255, 255, 255}, {0, 0, 0}}));
    writeFile(dir.file("one.pal"), jasc({{5, 5, 5}, {5, 5, 5}}));
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    // The palette line is printed even with nothing selected; the selection line appears only when
    // entries are selected, which without --select means all. Entries 0 and 2 of two.pal are both
    // black and so count as 1 different entry, which also changes the wording to the singular.
    // With no selection the average covers the whole palette: (0 + 255 + 0) / 3 = 85.
    const Case cases[] = {
        {{dir.file("one.pal"), "--count", "--select", "none"},
         "1 different entry found in the palette.\n"},
        {{dir.file("two.pal"), "--count"},
         "2 different entries found in the palette.\n2 different entries found in the "
         "selection.\n"},
        {{dir.file("two.pal"), "--count", "--select", "0,2"},
         "2 different entries found in the palette.\n1 different entry found in the "
         "selection.\n"},
        {{dir.file("two.pal"), "--average", "--select", "none"},
         "Average red: 85\nAverage green: 85\nAverage blue: 85\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"report"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto result = runCli(args);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, c.out);
    }
    // Neither flag and both flags are refused with the same message, as a report needs exactly
    // one.
    for (auto flags :
         {std::vector<std::string>{}, std::vector<std::string>{"--count", "--average"}}) {
        std::vector<std::string> args = {"report", dir.file("one.pal")};
        args.insert(args.end(), flags.begin(), flags.end());
        auto result = runCli(args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, "tintwell-cli: Choose one of --count and --average.\n");
    }
}

TEST(GenerateCommandsTest, HelpForEachCommand) {
    for (const char* command : {"new", "resize", "op", "report"}) {
        auto result = runCli({command, "--help"});
        EXPECT_EQ(result.status, 0) << command;
        // Matches only at the very start, so the usage line has to come first and name the command
        // that was asked about.
        EXPECT_EQ(result.out.rfind(std::string("Usage: tintwell-cli ") + command, 0), 0u)
            << result.out;
    }
}

}  // namespace
}  // namespace tintwell::testing
