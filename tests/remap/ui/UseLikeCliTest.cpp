// What the page saves is what tintwell-cli remap writes for the same image, palette and
// choices, byte for byte: each choice of the drop-down beside "&Dither", and the transparent
// PNG that the page writes as `--transparent auto` does.

#include <map>

#include "remap/ImageFiles.h"
#include "remap/ui/UsePageFixture.h"
#include "support/CliRunner.h"
#include "support/PngFiles.h"

namespace tintwell::testing {
namespace {

// Where two files part, for a failure to say instead of printing both.
std::string firstDifference(const Bytes& a, const Bytes& b) {
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    if (i == a.size() && i == b.size()) return "the same";
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) +
           ", first difference at byte " + std::to_string(i);
}

class UseLikeCliTest : public UsePageTest {
  protected:
    // "&Save as..." with the save dialog answering `name` (a bitmap, or a PNG by its name).
    Bytes savedByThePage(const std::string& name) {
        const std::string path = dir.file(name);
        prompter.answerSave(SaveChoice{path, namesPngFile(name) ? 2 : 1});
        clickControl(use()->saveControl());
        return readFile(path);
    }

    // `tintwell-cli remap IMAGE --palette PAL ARGS -o OUT --quiet`, with the page's palette.
    CliResult cliRemap(const std::string& image, const std::vector<std::string>& args,
                       const std::string& out) {
        std::vector<std::string> line = {"remap", image, "--palette", dir.file("page.pal")};
        line.insert(line.end(), args.begin(), args.end());
        line.insert(line.end(), {"-o", out, "--quiet"});
        return runCli(line);
    }
};

// A photo-like image that falls between the palette's entries, with pixels of entry 5's exact
// colour for the protected colour to find.
Rgb photoPixel(int x, int y) {
    if ((x + 2 * y) % 13 == 0) return paletteEntry(5);
    return {uint8_t(x * 5 + y), uint8_t(y * 6 + x / 2), uint8_t((x * y + 3 * x) % 256)};
}

TEST_F(UseLikeCliTest, EveryChoiceGivesTheCliResult) {
    struct Case {
        const char* name;
        RemapMode method;
        uint8_t distance, kind, serpentine, strength;
        bool protect;  // entry 5, with a grid of 7 x 5
        std::vector<std::string> cli;
        // Whether the result differs from that of the method's default choices: a page that
        // lost the choice on its way to the engine would fail here even if the CLI did too.
        bool differs;
    };
    const Case cases[] = {
        {"nearest", NearestMatch, 0, 0, 0, 64, false, {"--method", "nearest"}, false},
        {"nearest oklab.png",
         NearestMatch,
         1,
         0,
         0,
         64,
         false,
         {"--method", "nearest", "--distance", "oklab"},
         true},
        {"nearest, a dither kind kept for later",
         NearestMatch,
         0,
         4,
         1,
         64,
         false,
         {"--method", "nearest"},
         false},
        {"floyd-steinberg.png", Dither, 0, 0, 0, 64, false, {"--method", "dither"}, false},
        {"floyd-steinberg serpentine",
         Dither,
         0,
         0,
         1,
         64,
         false,
         {"--method", "dither", "--serpentine"},
         true},
        {"atkinson.png",
         Dither,
         0,
         1,
         0,
         64,
         false,
         {"--method", "dither", "--dither", "atkinson"},
         true},
        {"sierra oklab",
         Dither,
         1,
         2,
         0,
         64,
         false,
         {"--method", "dither", "--dither", "sierra", "--distance", "oklab"},
         true},
        {"sierra-lite serpentine.png",
         Dither,
         0,
         3,
         1,
         64,
         false,
         {"--method", "dither", "--dither", "sierra-lite", "--serpentine"},
         true},
        {"jarvis-judice-ninke protected",
         Dither,
         0,
         4,
         0,
         64,
         true,
         {"--method", "dither", "--dither", "jarvis-judice-ninke", "--protect-color", "5", "--grid",
          "7x5"},
         true},
        {"stucki serpentine oklab.png",
         Dither,
         1,
         5,
         1,
         64,
         false,
         {"--method", "dither", "--dither", "stucki", "--serpentine", "--distance", "oklab"},
         true},
        {"burkes", Dither, 0, 6, 0, 64, false, {"--method", "dither", "--dither", "burkes"}, true},
        {"bayer2.png",
         Dither,
         0,
         7,
         0,
         64,
         false,
         {"--method", "dither", "--dither", "bayer2"},
         true},
        // Serpentine is for error diffusion: kept in the Settings, it does not reach the pattern.
        {"bayer4 strength 200, serpentine kept",
         Dither,
         0,
         8,
         1,
         200,
         false,
         {"--method", "dither", "--dither", "bayer4", "--strength", "200"},
         true},
        {"bayer8 strength 0 oklab protected.png",
         Dither,
         1,
         9,
         0,
         0,
         true,
         {"--method", "dither", "--dither", "bayer8", "--strength", "0", "--distance", "oklab",
          "--protect-color", "5", "--grid", "7x5"},
         true},
    };
    openPage(2, 256);
    const std::string image = bitmapFile("photo.bmp", directDib(45, 37, photoPixel));
    loadImage(image);
    UseTab* t = use();
    std::map<RemapMode, Bytes> byDefault;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings& s = settings();
        s.remapDistance = c.distance;
        s.ditherKind = c.kind;
        s.serpentine = c.serpentine;
        s.ditherStrength = c.strength;
        clickControl(c.method == Dither ? static_cast<QWidget*>(t->ditherControl())
                                        : t->nearestControl());
        if (c.method == Dither && t->protectColorControl()->isChecked() != c.protect) {
            clickControl(t->protectColorControl());
            clickControl(t->protectGridControl());
        }
        if (c.protect) {
            t->protectIndexControl()->setPosition(5);
            t->cellWidthControl()->setPosition(7);
            t->cellHeightControl()->setPosition(5);
        }
        processImage();
        const std::string name = std::to_string(n++) + (namesPngFile(c.name) ? ".png" : ".bmp");
        const Bytes page = savedByThePage("page" + name);
        ASSERT_FALSE(page.empty());
        const CliResult r = cliRemap(image, c.cli, dir.file("cli" + name));
        ASSERT_EQ(r.status, 0) << r.err;
        const Bytes cli = readFile(dir.file("cli" + name));
        EXPECT_TRUE(page == cli) << firstDifference(page, cli);
        const Bytes& pixels = t->result().pixels;
        if (!byDefault.count(c.method)) byDefault[c.method] = pixels;
        EXPECT_EQ(pixels != byDefault[c.method], c.differs) << "from the method's default";
    }
}

// The page's PNG keeps transparency as `--transparent auto` does, through the same steps, and
// so gives the same file; an image without transparent pixels gives the plain PNG. Where the
// palette leaves no room for the transparent entry the two part by design: the CLI refuses
// (its caller can name an entry instead), the page saves the plain PNG and says so.
TEST_F(UseLikeCliTest, TransparentPngsAreTheCliTransparentAutoOnes) {
    struct Case {
        const char* name;
        int entries;
        bool clear;  // a column of clear pixels
        RemapMode method;
        uint8_t kind;
        std::vector<std::string> cli;
        int cliStatus;
    };
    const Case cases[] = {
        {"nearest", 32, true, NearestMatch, 0, {"--method", "nearest", "--transparent", "auto"}, 0},
        {"dither", 32, true, Dither, 0, {"--method", "dither", "--transparent", "auto"}, 0},
        {"atkinson, 16 entries and the transparent one",
         16,
         true,
         Dither,
         1,
         {"--method", "dither", "--dither", "atkinson", "--transparent", "auto"},
         0},
        {"opaque", 32, false, Dither, 0, {"--method", "dither", "--transparent", "auto"}, 0},
        {"opaque, plain", 32, false, Dither, 0, {"--method", "dither"}, 0},
        {"a full palette", 256, true, NearestMatch, 0, {"--method", "nearest"}, 0},
        {"a full palette, auto",
         256,
         true,
         NearestMatch,
         0,
         {"--method", "nearest", "--transparent", "auto"},
         2},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stop();
        start(96);
        openPage(2, c.entries);
        Bytes rgba;
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 13; ++x) {
                const Rgb p = photoPixel(x, y);
                rgba.insert(rgba.end(),
                            {p.red, p.green, p.blue, uint8_t(c.clear && x == 4 ? 0 : 255)});
            }
        const std::string image = dir.file("clear" + std::to_string(n) + ".png");
        writeFile(image, libpngFile(13, 11, PNG_FORMAT_RGBA, rgba));
        loadImage(image);
        settings().ditherKind = c.kind;
        clickControl(c.method == Dither ? static_cast<QWidget*>(use()->ditherControl())
                                        : use()->nearestControl());
        processImage();
        const std::string name = std::to_string(n++) + ".png";
        const Bytes page = savedByThePage("page" + name);
        const CliResult r = cliRemap(image, c.cli, dir.file("cli" + name));
        ASSERT_EQ(r.status, c.cliStatus) << r.err;
        if (c.cliStatus == 0) {
            const Bytes cli = readFile(dir.file("cli" + name));
            EXPECT_TRUE(page == cli) << firstDifference(page, cli);
        }
    }
}

}  // namespace
}  // namespace tintwell::testing
