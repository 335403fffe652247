/*
 * Runs the info and convert commands through runCli and checks the exit status together with what
 * lands on standard output, standard error and disk. Inputs are either written into a temporary
 * folder or taken from the test data folder, and converted files are read back with a second info
 * run or compared as raw text. The expected status is 0 for success, 1 when a file fails or does
 * not suit the request, and 2 when the command line itself is wrong. The tests share no state with
 * each other, but inside the convert tests later runs read or overwrite earlier outputs, so the
 * order of steps matters there.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "formats/KindFixtures.h"
#include "formats/PaletteLoader.h"
#include "formats/TrueColor.h"
#include "support/CliRunner.h"
#include "support/TestFiles.h"

namespace tintwell::testing {
namespace {

// Falls back to a path relative to the working directory, so without the variable the tests must
// be started where tests/data can be reached. The null check has to come first, because building a
// std::string from a null pointer is undefined.
std::string dataFile(const std::string& name) {
    const char* dir = std::getenv("TINTWELL_TEST_DATA");
    return std::string(dir ? dir : "tests/data") + "/" + name;
}

// Splits at line feeds only. A final line feed adds no empty element, so "a\nb\n" gives two lines
// and empty text gives none; the size checks below count on this. A carriage return would stay at
// the end of its line.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Three entries in file order, the last with three different channel values so that swapped
// channels show up. Several tests spell out these colours in their expected listings, so a change
// here must be carried into them.
const char* const JascThree = "JASC-PAL\r\n0100\r\n3\r\n255 0 0\r\n0 128 0\r\n7 8 9\r\n";

// Each fixture supplies its own expected kind, format number and entry count, so a new one
// returned by everyKind is covered without any change here.
TEST(CliInfo, EveryKindOfFile) {
    TempDir dir;
    int n = 0;
    for (const auto& c : everyKind()) {
        SCOPED_TRACE(c.kind);
        // Keep each fixture's name (the name rules depend on it) in a folder of its own.
        const auto folder = dir.path() / std::to_string(n++);
        std::filesystem::create_directory(folder);
        const std::string path = (folder / c.path).string();
        writeFile(path, c.file.bytes());
        const auto r = runCli({"info", path});
        // ASSERT leaves the whole test, not just this round of the loop, so the kinds after a
        // failing one are not run.
        ASSERT_EQ(r.status, 0) << r.err;
        const auto lines = linesOf(r.out);
        // Three heading lines, then one line per entry: 3 entries make 6 lines. This must hold
        // before the lines are indexed below.
        ASSERT_EQ(lines.size(), size_t(3 + c.entries));
        EXPECT_EQ(lines[0], std::string("kind: ") + c.kind);
        EXPECT_EQ(lines[1], "format: " + std::to_string(c.format));
        EXPECT_EQ(lines[2], "entries: " + std::to_string(c.entries));
        // The colour 1 2 3 may stand at entry 0 or at entry 1, depending on the kind. The second
        // line is looked at only when the first does not match.
        EXPECT_TRUE(lines[3] == "0 1 2 3" || lines[4] == "1 1 2 3")
            << lines[3] << " / " << lines[4];
    }
}

TEST(CliInfo, ListsEntriesInTheChosenModel) {
    TempDir dir;
    const std::string path = dir.file("three.pal");
    writeFile(path, std::string(JascThree));
    const std::string expected =
        "kind: JASC palette\nformat: 7\nentries: 3\n0 255 0 0\n1 0 128 0\n2 7 8 9\n";

    const auto plain = runCli({"info", path});
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out, expected);
    // Naming the RGB model must give exactly the default listing.
    EXPECT_EQ(runCli({"info", path, "--model", "rgb"}).out, expected);

    // Any case names a model; the values are the colour model's, one line per entry.
    for (const char* model : {"hsv", "YCbCr", "ydbdr", "CMY"}) {
        SCOPED_TRACE(model);
        const auto r = runCli({"info", path, "--model", model});
        EXPECT_EQ(r.status, 0) << r.err;
        // Only the shape is checked here: three heading lines plus three entries. The converted
        // values themselves are not compared.
        EXPECT_EQ(linesOf(r.out).size(), 6u);
    }

    const auto unknown = runCli({"info", path, "--model", "LAB"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.out, "");
    EXPECT_NE(unknown.err.find("LAB"), std::string::npos);
    // Pins the spelling and the order of the model names in the message, so adding a model means
    // extending this text.
    EXPECT_NE(unknown.err.find("CMY, HSI, HSL, HSV, RGB, YCbCr, YDbDr, YIQ, YUV"),
              std::string::npos);
}

TEST(CliInfo, TrueColorBitmapsGiveTheirColourCount) {
    // four32.bmp's pixels all carry a fourth byte of 80h: still four colours.
    for (const char* file : {"four24.bmp", "four32.bmp", "four16.bmp"}) {
        SCOPED_TRACE(file);
        const auto r = runCli({"info", dataFile(file)});
        EXPECT_EQ(r.status, 0) << r.err;
        // The comparison is exact, so it also proves that no format, entries or entry lines are
        // printed for these images.
        EXPECT_EQ(r.out, "kind: true-color Windows bitmap\ncolors: 4\n");
    }
}

TEST(CliInfo, FailuresPrintTheMessage) {
    TempDir dir;
    writeFile(dir.file("notes.dat"), std::string("hello"));
    // An empty message stands for "some text on standard error, wording not checked"; a filled one
    // must match in full.
    const struct {
        std::vector<std::string> args;
        std::string message;
        int status;
    } cases[] = {
        {{"info", dir.file("notes.dat")},
         "tintwell-cli: " + dir.file("notes.dat") +
             ": Tintwell could not recognise this file type.\n",
         1},
        {{"info", dir.file("missing.pal")},
         "tintwell-cli: " + dir.file("missing.pal") + ": Could not open the file.\n",
         1},
        {{"info", dataFile("four.gif"), dataFile("four.png")}, "", 2},
        {{"info"}, "", 2},
    };
    for (const auto& c : cases) {
        // The last case has no file argument, so the size is tested before args[1] is read.
        SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : "no file");
        const auto r = runCli(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        if (!c.message.empty())
            EXPECT_EQ(r.err, c.message);
        else
            EXPECT_NE(r.err, "");
    }
}

TEST(CliConvert, PaletteToAnotherFormat) {
    TempDir dir;
    const std::string in = dir.file("three.pal"), out = dir.file("three.riff");
    writeFile(in, std::string(JascThree));
    auto r = runCli({"convert", in, out, "--format", "riff"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    // The result is judged by reading it back with info, so this test relies on the RIFF reader as
    // well as the writer.
    const auto info = runCli({"info", out});
    EXPECT_EQ(info.out,
              "kind: RIFF palette\nformat: 10\nentries: 3\n0 255 0 0\n1 0 128 0\n2 7 8 9\n");

    // Without --format the input's own format is kept...
    const std::string again = dir.file("again.pal");
    // The input is now the RIFF file made above, while the output name ends in .pal. The kind must
    // follow the input, not the extension.
    r = runCli({"convert", out, again});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(linesOf(runCli({"info", again}).out)[0], "kind: RIFF palette");
    // ...and an image has none.
    r = runCli({"convert", dataFile("four.gif"), dir.file("gif.pal")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("--format"), std::string::npos);
    // The refused conversion must not leave even an empty output file behind.
    EXPECT_FALSE(std::filesystem::exists(dir.file("gif.pal")));
}

TEST(CliConvert, WritesTodaysKindsByName) {
    TempDir dir;
    const std::string in = dir.file("in.pal");
    writeFile(in, std::string(JascThree));
    for (const char* name : {"hex", "paintnet", "aco", "ase"}) {
        SCOPED_TRACE(name);
        // The format name doubles as the file extension, except for paintnet, whose files end in
        // .txt.
        const std::string out =
            dir.file(std::string("out.") + (std::string(name) == "paintnet" ? "txt" : name));
        auto r = runCli({"convert", in, out, "--format", name});
        ASSERT_EQ(r.status, 0) << r.err;
        r = runCli({"info", out});
        ASSERT_EQ(r.status, 0) << r.err;
        // The search starts at the entries line because the kind and format lines before it differ
        // for each name. All three colours must come back unchanged and in order.
        EXPECT_NE(r.out.find("entries: 3\n0 255 0 0\n1 0 128 0\n2 7 8 9\n"), std::string::npos)
            << r.out;
    }
}

TEST(CliConvert, TrueColorBitmapWithAllOrReduce) {
    TempDir dir;
    const std::string bmp = dataFile("four24.bmp");
    const std::string out = dir.file("out.pal");

    // The image has 4 colours and 6 entries are asked for, so the last 2 are filled with the blank
    // colour. In the expected text, 192 255 0 and 255 255 255 tie on green, and blue 0 before 255
    // decides their order.
    auto r = runCli({"convert", bmp, out, "--format", "jasc", "--all", "6", "--blank", "1,2,3"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The four colours ordered by green, then blue, then red; then the blank colour.
    EXPECT_EQ(readText(out),
              "JASC-PAL\r\n0100\r\n6\r\n16 32 48\r\n64 128 255\r\n192 255 0\r\n255 255 255\r\n"
              "1 2 3\r\n1 2 3\r\n");

    // Overwrites the file of the previous step. Two entries under three heading lines make the 5
    // lines checked below.
    r = runCli({"convert", bmp, out, "--format", "jasc", "--reduce", "2"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = linesOf(runCli({"info", out}).out);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[2], "entries: 2");

    // The default method is the median cut by name too; best gives the engine's palette.
    const std::string named = dir.file("named.pal");
    r = runCli(
        {"convert", bmp, named, "--format", "jasc", "--reduce", "2", "--method", "median-cut"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Has to run before the next conversion, which writes to the same output path again.
    EXPECT_EQ(readText(named), readText(out));
    r = runCli({"convert", bmp, out, "--format", "jasc", "--reduce", "3", "--method", "best"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Rebuilds the expected palette by calling the library directly on the same image, so the test
    // follows the engine instead of fixed colours. The load must be checked before the result is
    // dereferenced.
    LoadOutcome image = readPaletteFile(bmp, Rgb{});
    ASSERT_TRUE(image);
    // Taken by reference, so counting and choosing the colours both work on the loaded image's own
    // pixels.
    auto& pixels = std::get<TrueColorPixels>(*image).pixels;
    countImageColors(pixels);
    const auto best = bestColors(3, pixels, Rgb{});
    std::string expected = "JASC-PAL\r\n0100\r\n3\r\n";
    for (int32_t j = 0; j < 3; ++j) {
        const Rgb c = best->color(j);
        expected += std::to_string(c.red) + " " + std::to_string(c.green) + " " +
                    std::to_string(c.blue) + "\r\n";
    }
    EXPECT_EQ(readText(out), expected);
}

TEST(CliConvert, RefusalsLeaveNoFile) {
    TempDir dir;
    const std::string bmp = dataFile("four24.bmp"), gif = dataFile("four.gif");
    const std::string out = dir.file("out.pal");
    // Each message is searched for as a part of standard error, so a case can give a full line or
    // just the telling words. The size cases sit just outside the accepted range, at 0 and 1025,
    // plus one that is no number.
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string inMessage;
        int status;  // 1 a file fails or does not suit, 2 the command line is wrong
    } cases[] = {
        {"all below the colour count",
         {"convert", bmp, out, "--format", "riff", "--all", "3"},
         "4 different colors found in the image.",
         2},
        {"neither all nor reduce",
         {"convert", bmp, out, "--format", "riff"},
         bmp + ": This image does not have a palette",
         1},
        {"both all and reduce",
         {"convert", bmp, out, "--format", "riff", "--all", "8", "--reduce", "8"},
         "either --all or --reduce",
         2},
        {"method without reduce",
         {"convert", bmp, out, "--format", "riff", "--all", "8", "--method", "best"},
         "tintwell-cli: --method applies to --reduce only.\n",
         2},
        {"unknown method",
         {"convert", bmp, out, "--format", "riff", "--reduce", "8", "--method", "kmeans"},
         "tintwell-cli: Unknown method \"kmeans\": use median-cut or best.\n",
         2},
        {"size zero",
         {"convert", bmp, out, "--format", "riff", "--reduce", "0"},
         "from 1 to 1024",
         2},
        {"size 1025",
         {"convert", bmp, out, "--format", "riff", "--all", "1025"},
         "from 1 to 1024",
         2},
        {"size not a number",
         {"convert", bmp, out, "--format", "riff", "--all", "many"},
         "from 1 to 1024",
         2},
        {"reduce on a palette",
         {"convert", gif, out, "--format", "riff", "--reduce", "2"},
         gif + ": --all and --reduce apply only to true-color",
         1},
        {"unknown format",
         {"convert", gif, out, "--format", "bmp"},
         "tintwell-cli: Unknown format \"bmp\".\n",
         2},
        {"bad blank", {"convert", gif, out, "--format", "riff", "--blank", "1,2"}, "R,G,B", 2},
        {"too many entries for the format",
         {"convert", dataFile("four.pcx"), out, "--format", "msdraw"},
         "tintwell-cli: " + out +
             ": The palette is too large for the MS Draw format.\nUse another format instead.",
         1},
        {"missing input",
         {"convert", dir.file("none.pal"), out, "--format", "riff"},
         "tintwell-cli: " + dir.file("none.pal") + ": Could not open the file.\n",
         1},
        {"one file only",
         {"convert", gif},
         "tintwell-cli: Expected an input and an output file.\n",
         2},
        {"unknown option", {"convert", gif, out, "--formats", "riff"}, "--formats", 2},
        {"option without its value", {"convert", gif, out, "--format"}, "--format", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = runCli(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.inMessage), std::string::npos) << r.err;
        // All cases share one output path that must never come into being. If one case did create
        // it, the cases after it would fail here too.
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

TEST(CliConvert, FailedConvertKeepsTheExistingOutput) {
    TempDir dir;
    const std::string out = dir.file("keep.pal");
    writeFile(out, std::string("precious"));
    // The same input and format are refused above as too large for MS Draw. Here the output
    // already exists, so the refusal must come without its old content being truncated or
    // replaced.
    const auto r = runCli({"convert", dataFile("four.pcx"), out, "--format", "msdraw"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(readText(out), "precious");
}

TEST(CliInfoConvert, Help) {
    for (const char* command : {"info", "convert"}) {
        // Help needs no file arguments: it succeeds and goes to standard output, whereas info
        // without a file ends with status 2.
        const auto r = runCli({command, "--help"});
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find(std::string("Usage: tintwell-cli ") + command), std::string::npos);
    }
}

}  // namespace
}  // namespace tintwell::testing
