/*
 * Runs `info --model` on a palette of three colours and compares the entry lines it prints with
 * fixed whole numbers for several colour models. An unknown model must instead end the command
 * with status 2, name the model in the message and print nothing on standard output.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/CliRunner.h"
#include "support/TestFiles.h"

namespace tintwell::testing {
namespace {

// JASC palette: (200, 90, 30), pure red, a mid grey.
constexpr const char* Palette3 = "JASC-PAL\r\n0100\r\n3\r\n200 90 30\r\n255 0 0\r\n128 128 128\r\n";

TEST(InfoModelTest, ListsTheValuesTheEditValuesPageShows) {
    struct Case {
        std::string model;
        std::string entries;  // the three lines after the header
    };
    // For 200 90 30, CMY is 255 minus each part: 55 165 225. HSV gives the hue in degrees, 21, and
    // the largest part, 200, as its value. The last two rows repeat models in lower case, so the
    // case of the name must not matter.
    const Case cases[] = {
        {"RGB", "0 200 90 30\n1 255 0 0\n2 128 128 128\n"},
        {"CMY", "0 55 165 225\n1 0 255 255\n2 127 127 127\n"},
        {"HSV", "0 21 216 200\n1 0 255 255\n2 0 0 128\n"},
        {"HSL", "0 21 188 115\n1 0 255 127\n2 0 0 128\n"},
        {"HSI", "0 21 183 106\n1 0 255 85\n2 0 0 128\n"},
        {"YIQ", "0 116 71 4\n1 76 127 51\n2 128 0 0\n"},
        {"YUV", "0 116 -48 59\n1 76 -43 127\n2 128 0 0\n"},
        {"YCbCr", "0 116 -48 59\n1 76 -43 127\n2 128 0 0\n"},
        {"YDbDr", "0 116 -48 -59\n1 76 -43 -127\n2 128 0 0\n"},
        {"hsv", "0 21 216 200\n1 0 255 255\n2 0 0 128\n"},
        {"ydbdr", "0 116 -48 -59\n1 76 -43 -127\n2 128 0 0\n"},
    };
    TempDir dir;
    writeFile(dir.file("p.pal"), std::string(Palette3));
    for (const Case& c : cases) {
        const CliResult r = runCli({"info", dir.file("p.pal"), "--model", c.model});
        SCOPED_TRACE(c.model);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string header = "entries: 3\n";
        const size_t at = r.out.find(header);
        ASSERT_NE(at, std::string::npos) << r.out;
        // Takes the whole rest of the output, so an extra line after the third entry fails too.
        EXPECT_EQ(r.out.substr(at + header.size()), c.entries);
    }
}

TEST(InfoModelTest, RefusesAnUnknownModel) {
    TempDir dir;
    writeFile(dir.file("p.pal"), std::string(Palette3));
    const CliResult r = runCli({"info", dir.file("p.pal"), "--model", "HSB"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("HSB"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());
}

}  // namespace
}  // namespace tintwell::testing
