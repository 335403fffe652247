/*
 * Runs the remap command on small images and checks the files, messages and exit status it gives.
 * The fixture puts a three-entry palette and two bitmaps in a temporary directory, and further
 * images are built byte by byte with the helpers for bitmaps and PNGs. Some results are compared
 * with pixel bytes worked out by hand; others come from two runs that must agree, such as a file
 * against standard output, one thread against several, or a PNG against its bitmap. Where a run
 * must fail, the tests also check that an existing target keeps its old bytes.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>

#include "formats/PictureFiles.h"
#include "io/ByteOrder.h"
#include "remap/NearestEntry.h"
#include "support/CliRunner.h"
#include "support/TestFiles.h"

namespace tintwell::testing {
namespace {

using Bytes = std::vector<uint8_t>;

// A short name for the helper that appends a 32-bit number to a byte vector, lowest byte first, as
// bitmap headers store it.
constexpr auto le32 = appendU32le;

// An uncompressed bitmap file of 8 or 24 bits; `rows` top row first, unpadded.
Bytes bitmap(int bits, int32_t width, const std::vector<Bytes>& rows, const Bytes& table = {}) {
    // The first 14 bytes are the file header. Its file size and reserved fields stay 0, so these
    // images also rely on a reader that does not insist on the stored size.
    Bytes b = {'B', 'M'};
    le32(b, 0);
    le32(b, 0);
    // The pixels start after 14 bytes of file header, 40 of info header and the colour table: at
    // 54 for 24 bits, at 1078 with a table of 1024 bytes.
    le32(b, uint32_t(54 + table.size()));
    le32(b, 40);
    le32(b, uint32_t(width));
    // A positive height means that the rows are stored bottom first, which is why the loop below
    // walks `rows` backwards.
    le32(b, uint32_t(rows.size()));
    b.push_back(1);
    b.push_back(0);
    b.push_back(uint8_t(bits));
    b.push_back(0);
    // Thirty bytes are written by now. The zeros fill the rest of the info header: compression 0
    // is uncompressed, and a colour count of 0 means the full table for the depth, so an 8-bit
    // image needs all 1024 bytes of `table`.
    b.resize(54, 0);
    b.insert(b.end(), table.begin(), table.end());
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        // A stored row takes a multiple of four bytes: three 24-bit pixels are 9 bytes and grow to
        // 12. The copy leaves the caller's row as it was.
        Bytes padded = *row;
        while (padded.size() % 4) padded.push_back(0);
        b.insert(b.end(), padded.begin(), padded.end());
    }
    return b;
}

// The pixel bytes of a 4-bit result file, bottom row first.
Bytes pixelData(const Bytes& file) {
    // Reads the low two bytes of the pixel offset, enough here because a 4-bit file with its 16
    // table entries has its pixels at 118. The file must hold at least 12 bytes and reach that
    // offset.
    const uint32_t offset = file[10] | file[11] << 8;
    return Bytes(file.begin() + offset, file.end());
}

// GoogleTest makes a new fixture object for each test, so each has its own directory and may
// overwrite the palette and images without touching another test's files.
class RemapCommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        writeFile(dir.file("bw.pal"),
                  std::string("JASC-PAL\r\n0100\r\n3\r\n0 0 0\r\n255 255 255\r\n255 0 0\r\n"));
        // Top row: white, black, near-red; bottom row: grey 100 twice, red.
        writeFile(dir.file("direct.bmp"), bitmap(24, 3,
                                                 {{255, 255, 255, 0, 0, 0, 10, 10, 240},
                                                  {100, 100, 100, 100, 100, 100, 0, 0, 255}}));
        // All 256 colours of this image are black. Matching by colour would send its pixels to one
        // entry, so a result with different indices shows that the indices themselves were used.
        Bytes table(1024, 0);
        writeFile(dir.file("indexed.bmp"), bitmap(8, 4, {{0, 2, 3, 200}}, table));
    }
    std::string path(const char* name) const { return dir.file(name); }
    TempDir dir;
};

TEST_F(RemapCommandTest, NearestMatchWritesAFourBitBitmap) {
    auto r = runCli({"remap", path("direct.bmp"), "--palette", path("bw.pal"), "--method",
                     "nearest", "-o", path("out.bmp")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");  // no progress line when standard error is not a terminal
    const Bytes out = readFile(path("out.bmp"));
    // 118 is 14 + 40 + 16 table entries of 4 bytes. Each of the two rows packs three pixels into
    // two bytes and is padded to four.
    ASSERT_EQ(out.size(), 118u + 4 * 2);
    // Byte 28 of a bitmap file holds the bits per pixel.
    EXPECT_EQ(out[28], 4);
    // The bottom row comes first: both greys go to black and red to entry 2, so 0, 0, 2 packs as
    // 0x00 0x20. The top row, white, black and near-red, is 1, 0, 2 and packs as 0x10 0x20. Grey
    // 100 is nearer to black (3 x 100² = 30000) than to red (44025) or white (72075).
    EXPECT_EQ(pixelData(out), (Bytes{0x00, 0x20, 0, 0, 0x10, 0x20, 0, 0}));
}

// Appends one PNG chunk. The length counts the data alone, while the checksum covers the type and
// the data, so the two are joined in `body` first. `type` must have four characters.
void chunk(Bytes& png, const char* type, const Bytes& data) {
    appendU32be(png, uint32_t(data.size()));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    appendU32be(png, uint32_t(crc32(0, body.data(), uInt(body.size()))));
}

// A PNG of 8-bit samples, not interlaced: `type` 2 (red, green, blue) or 3 (indexed, `table`
// as red, green, blue entries); rows top first, unfiltered.
Bytes pngFile(int type, int32_t width, const std::vector<Bytes>& rows, const Bytes& table = {}) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    appendU32be(ihdr, uint32_t(width));
    appendU32be(ihdr, uint32_t(rows.size()));
    // Eight bits per sample, the colour type, then 0 for the compression method, the filter method
    // and no interlacing.
    ihdr.insert(ihdr.end(), {8, uint8_t(type), 0, 0, 0});
    chunk(png, "IHDR", ihdr);
    // The colour table of an indexed PNG has to come before its image data.
    if (type == 3) chunk(png, "PLTE", table);
    Bytes raw;
    for (const Bytes& row : rows) {
        // Each row starts with a filter byte; 0 means that the samples follow unchanged.
        raw.push_back(0);
        raw.insert(raw.end(), row.begin(), row.end());
    }
    // compressBound gives the largest size the packed data can need. compress2 then sets `size` to
    // the bytes really used, and the buffer is cut to that before it goes into the chunk, or the
    // chunk would end in stray bytes.
    Bytes packed(compressBound(uLong(raw.size())));
    uLongf size = uLongf(packed.size());
    compress2(packed.data(), &size, raw.data(), uLong(raw.size()), 6);
    packed.resize(size);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", {});
    return png;
}

// A bitmap written to a file goes as a stream (read from the end of the file up, written row
// by row); one written to standard output is made whole. Both give the same bytes, for every
// kind of bitmap written and read, and over an existing file.
TEST_F(RemapCommandTest, StreamedBitmapEqualsTheWholeOne) {
    // With 256 entries this palette needs 8-bit results, while the three entries of bw.pal fit
    // 4-bit ones, so the cases below cover both depths.
    std::string vga = "JASC-PAL\r\n0100\r\n256\r\n";
    for (int i = 0; i < 256; ++i)
        vga += std::to_string(i) + " " + std::to_string(255 - i) + " " +
               std::to_string(i * 7 % 256) + "\r\n";
    writeFile(path("vga.pal"), vga);
    // Tall enough for several stretches of rows, with padded rows.
    const int32_t width = 601, height = 1500;
    // A row of 601 pixels needs padding in each depth used: 1803 bytes grow to 1804, 601 to 604,
    // and 301 at four bits to 304. The casts wrap the samples at 256, which gives varied pixels
    // without stored data.
    std::vector<Bytes> direct, indexed;
    for (int32_t y = 0; y < height; ++y) {
        Bytes d, i;
        for (int32_t x = 0; x < width; ++x) {
            d.insert(d.end(), {uint8_t(x * y), uint8_t(x + y), uint8_t(x ^ y)});
            i.push_back(uint8_t(x + 3 * y));
        }
        direct.push_back(d);
        indexed.push_back(i);
    }
    Bytes table(1024);
    for (size_t k = 0; k < table.size(); ++k) table[k] = uint8_t(k * 13);
    writeFile(path("big24.bmp"), bitmap(24, width, direct));
    writeFile(path("big8.bmp"), bitmap(8, width, indexed, table));
    // The PNGs' colours: red, green, blue where the bitmaps hold blue, green, red.
    for (Bytes& row : direct)
        for (size_t x = 0; x < row.size(); x += 3) std::swap(row[x], row[x + 2]);
    // A bitmap's table entry has four bytes, blue, green, red and a spare one. The PNG table drops
    // the spare byte and turns the order round, so 1024 bytes become 768.
    Bytes rgbTable;
    for (size_t k = 0; k < table.size(); k += 4)
        rgbTable.insert(rgbTable.end(), {table[k + 2], table[k + 1], table[k]});
    writeFile(path("big24.png"), pngFile(2, width, direct));
    writeFile(path("big8.png"), pngFile(3, width, indexed, rgbTable));
    // The maintain cases use the 8-bit images alone, because that method refuses an image without
    // a palette.
    const struct {
        const char *image, *palette, *method;
        std::vector<std::string> options;
    } cases[] = {
        {"big24.bmp", "vga.pal", "nearest", {}},
        {"big24.bmp", "bw.pal", "nearest", {}},
        {"big8.bmp", "vga.pal", "nearest", {}},
        {"big8.bmp", "vga.pal", "maintain", {}},
        {"big8.bmp", "bw.pal", "maintain", {}},
        {"big24.png", "vga.pal", "nearest", {}},
        {"big8.png", "vga.pal", "nearest", {}},
        {"big8.png", "bw.pal", "maintain", {}},
        {"big24.bmp", "vga.pal", "dither", {"--threads", "2"}},
        {"big24.bmp", "bw.pal", "dither", {"--protect-color", "1", "--grid", "40x30"}},
        {"big8.bmp", "vga.pal", "dither", {"--protect-color", "7", "--threads", "3"}},
        {"big24.png", "vga.pal", "dither", {}},
        {"big8.png", "bw.pal", "dither", {"--threads", "2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.image) + " " + c.palette + " " + c.method);
        // Runs one case with the given target, so that the runs compared below differ in nothing
        // but where the result goes.
        const auto remapTo = [&](const std::string& out) {
            std::vector<std::string> args = {
                "remap",    path(c.image), "--palette", path(c.palette),
                "--method", c.method,      "-o",        out};
            args.insert(args.end(), c.options.begin(), c.options.end());
            return runCli(args);
        };
        // The output name "-" sends the bitmap to standard output, which the runner captures in
        // `out`; these bytes are the reference for the file.
        const auto whole = remapTo("-");
        ASSERT_EQ(whole.status, 0) << whole.err;
        // Three old bytes stand in the target, so the streamed run has to replace an existing file
        // and leave nothing of it.
        writeFile(path("out.bmp"), std::string("old"));
        const auto streamed = remapTo(path("out.bmp"));
        ASSERT_EQ(streamed.status, 0) << streamed.err;
        EXPECT_TRUE(readFile(path("out.bmp")) == Bytes(whole.out.begin(), whole.out.end()));

        // A PNG: a target with a second name is written whole, in place; a new one streams.
        writeFile(path("linked.png"), std::string("old"));
        // The hard link gives linked.png its second name. Making a link fails if its name is
        // already taken, so both names are removed at the end of the case to let the next one
        // start afresh.
        std::filesystem::create_hard_link(path("linked.png"), path("second.png"));
        // The previous case left an out.png behind; without this removal the run would no longer
        // be writing a new file.
        std::filesystem::remove(path("out.png"));
        for (const char* name : {"linked.png", "out.png"}) ASSERT_EQ(remapTo(path(name)).status, 0);
        EXPECT_TRUE(readFile(path("out.png")) == readFile(path("linked.png")));
        std::filesystem::remove(path("linked.png"));
        std::filesystem::remove(path("second.png"));
    }

    // A PNG that ends half-way fails where its rows run out, after the rows before them were
    // written early: the target keeps its old bytes, and nothing else is left.
    const Bytes png = readFile(path("big24.png"));
    writeFile(path("half.png"), Bytes(png.begin(), png.begin() + png.size() / 2));
    writeFile(path("out.bmp"), std::string("old"));
    // Counts the entries of the test directory; a default-constructed iterator is the end. The
    // count is taken after half.png and out.bmp are written, so a higher one after the run would
    // mean that a temporary file was left.
    const auto files = [&] {
        return std::distance(std::filesystem::directory_iterator(dir.path()),
                             std::filesystem::directory_iterator());
    };
    const auto before = files();
    const auto cut = runCli({"remap", path("half.png"), "--palette", path("vga.pal"), "--method",
                             "nearest", "-o", path("out.bmp")});
    // Status 1 stands for a file that cannot be used, while faults of the command line give 2.
    EXPECT_EQ(cut.status, 1);
    EXPECT_EQ(cut.err,
              "tintwell-cli: " + path("half.png") + ": This PNG file is damaged or incomplete.\n");
    EXPECT_EQ(readFile(path("out.bmp")), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(files(), before);
}

// The upper-case name must choose PNG as well. The result is checked both through the decoder and
// by a byte of its header.
TEST_F(RemapCommandTest, PngOutputByItsName) {
    for (const char* name : {"out.png", "OUT.PNG"}) {
        auto r = runCli({"remap", path("direct.bmp"), "--palette", path("bw.pal"), "--method",
                         "nearest", "-o", path(name)});
        ASSERT_EQ(r.status, 0) << r.err;
        const auto png = decodePng(PositionedReader::fromBytes(readFile(path(name))));
        ASSERT_TRUE(png.ok()) << png.error();
        // Byte 24 is the bit depth: it follows 8 bytes of signature, 4 of length, 4 of type, and 4
        // each of width and height.
        EXPECT_EQ(readFile(path(name))[24], 2);  // three entries fit two bits
        // The decoder gives one index per byte with the top row first, so the same picture as in
        // the 4-bit bitmap reads 1, 0, 2 and then 0, 0, 2.
        EXPECT_EQ(png->pixels, (Bytes{1, 0, 2, 0, 0, 2}));
        EXPECT_EQ(png->palette, (std::vector<Rgb>{{0, 0, 0}, {255, 255, 255}, {255, 0, 0}}));
    }
}

TEST_F(RemapCommandTest, MaintainKeepsIndicesBelowTheCount) {
    auto r = runCli({"remap", path("indexed.bmp"), "--palette", path("bw.pal"), "--method",
                     "maintain", "-o", path("out.bmp")});
    ASSERT_EQ(r.status, 0) << r.err;
    // The indices are 0, 2, 3 and 200 and the palette has three entries: 0 and 2 stay, 3 and 200
    // become 0. Packed in pairs this is 0x02 0x00, followed by two bytes of padding.
    EXPECT_EQ(pixelData(readFile(path("out.bmp"))), (Bytes{0x02, 0x00, 0, 0}));
}

TEST_F(RemapCommandTest, ReadsPcxAndLbmImagesToo) {
    // A 2x1 PCX of indices 1 and 2 (a run of one, then a literal), its palette at the end.
    Bytes pcx(128, 0);
    pcx[0] = 10;
    pcx[1] = 5;
    pcx[2] = 1;
    pcx[8] = 1;  // last column 1: two pixels wide
    // 0xC1 has its top two bits set and a count of 1, so the next byte, 1, is written once. The 2
    // has neither bit set and stands for itself. The 12 marks the 256-colour palette, whose 768
    // bytes must be the last of the file.
    pcx.insert(pcx.end(), {0xC1, 1, 2, 12});
    pcx.resize(pcx.size() + 768, 0);
    writeFile(path("two.pcx"), pcx);
    // The same two indices as a chunky LBM with a two-colour map.
    Bytes lbm = {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'P', 'B', 'M', ' ', 'B', 'M', 'H', 'D',
                 0,   0,   0,   20,  0, 2, 0, 1, 0,   0,   0,   0,   8,   0,   0};
    // Eleven of the header chunk's 20 bytes are listed above: width 2, height 1, position 0, 8
    // planes, no mask and no compression. The nine zeros complete it, and the next chunk must
    // start right after them.
    lbm.resize(lbm.size() + 9, 0);
    lbm.insert(lbm.end(), {'C', 'M', 'A', 'P', 0,   0,   0, 6, 0, 0, 0, 255,
                           255, 255, 'B', 'O', 'D', 'Y', 0, 0, 0, 2, 1, 2});
    writeFile(path("two.lbm"), lbm);
    for (const char* image : {"two.pcx", "two.lbm"}) {
        auto r = runCli({"remap", path(image), "--palette", path("bw.pal"), "--method", "maintain",
                         "-o", path("out.bmp")});
        ASSERT_EQ(r.status, 0) << image << ": " << r.err;
        // Indices 1 and 2 share one byte, 0x12, padded to a row of four. Index 2 lies past the
        // LBM's own two colours but is kept, because it is the new palette's count of three that
        // decides.
        EXPECT_EQ(pixelData(readFile(path("out.bmp"))), (Bytes{0x12, 0, 0, 0})) << image;
    }
}

TEST_F(RemapCommandTest, ReadsPngJpegAndGifLikeTheirBitmaps) {
    const std::string data = tintwell::testing::dataDir();
    // A palette of four entries under the name that another test gives to one of 256; the files of
    // the two tests do not meet.
    writeFile(path("vga.pal"), std::string("JASC-PAL\r\n0100\r\n4\r\n0 0 0\r\n255 255 255\r\n"
                                           "200 30 90\r\n16 240 16\r\n"));
    const std::pair<const char*, const char*> pairs[] = {
        {"scene-im-interlaced.png", "scene.bmp"},
        {"scene-pil-progressive.jpg", "scene-pil-progressive.bmp"},
        {"scene-pil-local.gif", "scene-pil-local.bmp"},
    };
    for (const auto& [picture, bitmap] : pairs) {
        SCOPED_TRACE(picture);
        // Dither runs as well because it passes error on between pixels, so a small difference in
        // decoding can show in pixels further along.
        for (const char* method : {"nearest", "dither"}) {
            auto a = runCli({"remap", data + "/" + picture, "--palette", path("vga.pal"),
                             "--method", method, "-o", path("a.bmp")});
            auto b = runCli({"remap", data + "/" + bitmap, "--palette", path("vga.pal"), "--method",
                             method, "-o", path("b.bmp")});
            ASSERT_EQ(a.status, 0) << a.err;
            ASSERT_EQ(b.status, 0) << b.err;
            EXPECT_EQ(readFile(path("a.bmp")), readFile(path("b.bmp")));
        }
    }
    const Bytes png = readFile(data + "/scene-pil.png");
    // Without this check a shorter picture would put the iterator below past the end of the data.
    ASSERT_GT(png.size(), 100u);
    writeFile(path("cut.png"), Bytes(png.begin(), png.begin() + 100));
    auto r = runCli({"remap", path("cut.png"), "--palette", path("vga.pal"), "--method", "nearest",
                     "-o", path("cut.bmp")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "tintwell-cli: " + path("cut.png") + ": This PNG file is damaged or incomplete.\n");
}

TEST_F(RemapCommandTest, DitherWithAUnitGridEqualsNearestMatch) {
    ASSERT_EQ(runCli({"remap", path("direct.bmp"), "--palette", path("bw.pal"), "--method",
                      "nearest", "-o", path("nearest.bmp")})
                  .status,
              0);
    // In cells of one pixel the error has no neighbour to go to, so the choice for each pixel is
    // that of the nearest match.
    auto r = runCli({"remap", path("direct.bmp"), "--palette", path("bw.pal"), "--method", "dither",
                     "--grid", "1x1", "-o", path("grid.bmp")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(path("grid.bmp")), readFile(path("nearest.bmp")));
    // Without the grid the grey pixels pass on error.
    ASSERT_EQ(runCli({"remap", path("direct.bmp"), "--palette", path("bw.pal"), "--method",
                      "dither", "--protect-color", "2", "-o", path("dither.bmp")})
                  .status,
              0);
    // Differs from the nearest match in one pixel. The first grey of the bottom row becomes black
    // and passes 7/16 of its error, about 44, to its neighbour. That pixel then stands near 144,
    // closer to white than to black or red, so 0x00 becomes 0x01.
    EXPECT_EQ(pixelData(readFile(path("dither.bmp"))), (Bytes{0x01, 0x20, 0, 0, 0x10, 0x20, 0, 0}));
}

// Grey 100 is nearest to black by red, green and blue, but to red in OKLab, where it lies
// half-way between black and white.
TEST_F(RemapCommandTest, OklabDistancePicksTheEntriesOfTheOklabScan) {
    // The pixels of direct.bmp as red, green, blue with the top row first; the file itself holds
    // them as blue, green, red. A change to that image has to be made here too.
    const std::vector<Rgb> colours = {{255, 255, 255}, {0, 0, 0},       {240, 10, 10},
                                      {100, 100, 100}, {100, 100, 100}, {255, 0, 0}};
    // Must hold the same entries in the same order as bw.pal, since the scan's indices are
    // compared with those of the command.
    PaletteDocument doc(std::make_unique<Palette>(3), false, "", 0);
    doc.setColor(0, {0, 0, 0});
    doc.setColor(1, {255, 255, 255});
    doc.setColor(2, {255, 0, 0});
    Bytes expected;
    for (size_t row = 0; row < 2; ++row) {
        uint8_t packed[2] = {0, 0};
        for (size_t x = 0; x < 3; ++x) {
            const Rgb c = colours[row * 3 + x];
            const int32_t i = nearestEntryOklabScan(doc, c.red, c.green, c.blue);
            // Two indices share a byte, the left pixel in the high half: x 0 and 1 fill packed[0],
            // and x 2 the high half of packed[1].
            packed[x / 2] |= static_cast<uint8_t>(i << (x % 2 == 0 ? 4 : 0));
        }
        // The bitmap's rows go bottom first.
        expected.insert(row == 0 ? expected.end() : expected.begin(), {packed[0], packed[1], 0, 0});
    }
    // A dither on a grid of single pixels passes no error on: each pixel is its own target.
    const std::vector<std::string> methods[] = {{"nearest"}, {"dither", "--grid", "1x1"}};
    for (const auto& method : methods) {
        SCOPED_TRACE(method[0]);
        // The list ends with --method so that each entry of `methods` can begin with the method's
        // name and go on with its own options.
        std::vector<std::string> args = {"remap",        path("direct.bmp"), "--palette",
                                         path("bw.pal"), "--distance",       "oklab",
                                         "-o",           path("out.bmp"),    "--method"};
        args.insert(args.end(), method.begin(), method.end());
        auto r = runCli(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(pixelData(readFile(path("out.bmp"))), expected);
    }
    // The first byte holds the two greys of the bottom row. By red, green and blue it would be
    // 0x00, so this shows that the picture really tells the two distances apart.
    EXPECT_EQ(expected[0], 0x22) << "grey goes to red";
    // rgb is the default, byte for byte.
    ASSERT_EQ(runCli({"remap", path("direct.bmp"), "--palette", path("bw.pal"), "--method",
                      "nearest", "--distance", "rgb", "-o", path("rgb.bmp")})
                  .status,
              0);
    ASSERT_EQ(runCli({"remap", path("direct.bmp"), "--palette", path("bw.pal"), "--method",
                      "nearest", "-o", path("default.bmp")})
                  .status,
              0);
    EXPECT_EQ(readFile(path("rgb.bmp")), readFile(path("default.bmp")));
}

// --dither floyd-steinberg is the dither without --dither, byte for byte; the other kinds
// give other bytes, the same on every thread count.
TEST_F(RemapCommandTest, DitherKindsByName) {
    std::vector<Bytes> rows;
    // Smooth slopes that do not wrap: the largest samples are 220, 232 and 172. Most colours lie
    // between the palette's entries, which gives the dither error to spread.
    for (int y = 0; y < 30; ++y) {
        Bytes row;
        for (int x = 0; x < 45; ++x)
            row.insert(row.end(), {uint8_t(x * 5), uint8_t(y * 8), uint8_t(128 + x - y)});
        rows.push_back(row);
    }
    writeFile(path("wide.bmp"), bitmap(24, 45, rows));
    // Runs a dither with the extra options and returns the file's bytes. It uses EXPECT rather
    // than ASSERT because ASSERT returns without a value, which does not compile in a function
    // that returns one.
    auto remapWith = [&](std::vector<std::string> extra, const char* name) {
        std::vector<std::string> args = {"remap",    path("wide.bmp"), "--palette", path("bw.pal"),
                                         "--method", "dither",         "-o",        path(name)};
        args.insert(args.end(), extra.begin(), extra.end());
        auto r = runCli(args);
        EXPECT_EQ(r.status, 0) << r.err;
        return readFile(path(name));
    };
    const Bytes plain = remapWith({}, "plain.bmp");
    EXPECT_EQ(remapWith({"--dither", "floyd-steinberg"}, "named.bmp"), plain);
    const std::vector<std::string> kinds[] = {{"--dither", "floyd-steinberg", "--serpentine"},
                                              {"--dither", "atkinson"},
                                              {"--dither", "jarvis-judice-ninke", "--serpentine"},
                                              {"--dither", "bayer4", "--strength", "100"}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind[1]);
        const Bytes one = remapWith(kind, "one.bmp");
        // An option that was accepted but had no effect would give the plain bytes again, and the
        // comparison between thread counts below would not notice.
        EXPECT_NE(one, plain);
        auto threaded = kind;
        threaded.insert(threaded.end(), {"--threads", "3"});
        EXPECT_EQ(remapWith(threaded, "three.bmp"), one);
    }
}

TEST_F(RemapCommandTest, EveryThreadCountWritesTheSameFile) {
    // Rows of many colours, so that the dither carries error across rows and threads.
    std::vector<Bytes> rows;
    // The samples stay within 0 to 255 without wrapping, so neighbouring pixels differ little and
    // the colours change along both the rows and the columns.
    for (int y = 0; y < 40; ++y) {
        Bytes row;
        for (int x = 0; x < 70; ++x)
            row.insert(row.end(), {uint8_t(x * 3 + y), uint8_t(y * 5), uint8_t(255 - x * 2)});
        rows.push_back(row);
    }
    writeFile(path("wide.bmp"), bitmap(24, 70, rows));
    for (const char* method : {"nearest", "dither"}) {
        SCOPED_TRACE(method);
        // Declared inside the loop, so each method starts with an empty reference. The run with
        // one thread fills it, and the runs with 2, 3 and 8 are held against it.
        Bytes one;
        for (const char* threads : {"1", "2", "3", "8"}) {
            auto r = runCli({"remap", path("wide.bmp"), "--palette", path("bw.pal"), "--method",
                             method, "--threads", threads, "-o", path("out.bmp")});
            ASSERT_EQ(r.status, 0) << r.err;
            if (one.empty()) {
                one = readFile(path("out.bmp"));
            } else {
                EXPECT_EQ(readFile(path("out.bmp")), one) << threads << " threads";
            }
        }
    }
}

// remap --stats measures its result as compare measures the file it wrote.
TEST_F(RemapCommandTest, StatsAreThoseCompareGivesForTheResult) {
    for (const char* method : {"nearest", "dither"}) {
        SCOPED_TRACE(method);
        auto r = runCli({"remap", path("direct.bmp"), "--palette", path("bw.pal"), "--method",
                         method, "-o", path("out.bmp"), "--stats"});
        ASSERT_EQ(r.status, 0) << r.err;
        // A search limited to position 0 tests how the text begins: 6 pixels, for 3 columns by 2
        // rows.
        EXPECT_EQ(r.out.rfind("pixels: 6\nchanged: ", 0), 0u) << r.out;
        auto c = runCli({"compare", path("direct.bmp"), path("out.bmp")});
        ASSERT_EQ(c.status, 0) << c.err;
        // The whole text must agree, so the figures remap gives for its result in memory and those
        // taken from the two files have to match to the last printed digit.
        EXPECT_EQ(c.out, r.out);
    }
    // Near-red to red and the two greys to black or white: three of the six pixels change.
    auto c = runCli({"compare", path("direct.bmp"), path("out.bmp")});
    // out.bmp still holds the dither, the last method of the loop. White, black and pure red stay
    // as they were; near-red and both greys change.
    EXPECT_NE(c.out.find("changed: 3 (50.00%)\n"), std::string::npos) << c.out;
    c = runCli({"compare", path("direct.bmp"), path("direct.bmp")});
    EXPECT_NE(c.out.find("deltaE76: mean 0.000 p95 0.000 max 0.000\n"), std::string::npos);

    // direct.bmp is 3 by 2 pixels and indexed.bmp 4 by 1. Both can be read, so the mismatch ends
    // with status 1, while the missing second name below is a fault of the command line and gives
    // 2.
    c = runCli({"compare", path("direct.bmp"), path("indexed.bmp")});
    EXPECT_EQ(c.status, 1);
    EXPECT_EQ(c.err, "tintwell-cli: The two images are not of the same size.\n");
    c = runCli({"compare", path("direct.bmp")});
    EXPECT_EQ(c.status, 2);
}

TEST_F(RemapCommandTest, RefusalsLeaveTheOutputAlone) {
    // The same target serves for the whole table; its four bytes must still be there after each
    // refusal.
    writeFile(path("out.bmp"), std::string("keep"));
    writeFile(path("text.txt"), std::string("hello"));
    struct Case {
        std::vector<std::string> extra;
        std::string image;
        std::string message;  // after "tintwell-cli: "
        int status;
    };
    // Numbers are tried just outside their range: grid sizes 0 and 1001, entry 3 of a palette that
    // ends at 2, strength 256, and 0 and 9 threads. Other rows give an option to a method or
    // dither kind it does not belong to, which must be refused rather than ignored.
    const Case cases[] = {
        {{"--method", "fast"},
         "direct.bmp",
         "Unknown method \"fast\": use maintain, nearest or dither.\n",
         2},
        {{"--method", "maintain"},
         "direct.bmp",
         path("direct.bmp") +
             ": Maintain mapping needs an image with a palette (4-bit or 8-bit): use --method "
             "nearest or dither.\n",
         1},
        {{"--method", "dither", "--grid", "0x4"},
         "direct.bmp",
         "--grid takes WxH with both sizes from 1 to 1000.\n",
         2},
        {{"--method", "dither", "--grid", "1001x4"},
         "direct.bmp",
         "--grid takes WxH with both sizes from 1 to 1000.\n",
         2},
        {{"--method", "dither", "--protect-color", "3"},
         "direct.bmp",
         "--protect-color must be an entry of the palette, 0 to 2.\n",
         2},
        {{"--method", "nearest", "--protect-color", "1"},
         "direct.bmp",
         "--protect-color and --grid apply to --method dither only.\n",
         2},
        {{"--method", "nearest", "--distance", "lab"},
         "direct.bmp",
         "Unknown distance \"lab\": use rgb or oklab.\n",
         2},
        {{"--method", "dither", "--dither", "halftone"},
         "direct.bmp",
         "Unknown dither \"halftone\": use floyd-steinberg, atkinson, sierra, sierra-lite, "
         "jarvis-judice-ninke, stucki, burkes, bayer2, bayer4 or bayer8.\n",
         2},
        {{"--method", "nearest", "--dither", "atkinson"},
         "direct.bmp",
         "--dither, --serpentine and --strength apply to --method dither only.\n",
         2},
        {{"--method", "dither", "--dither", "bayer4", "--serpentine"},
         "direct.bmp",
         "--serpentine applies to error diffusion only, not to bayer.\n",
         2},
        {{"--method", "dither", "--dither", "stucki", "--strength", "10"},
         "direct.bmp",
         "--strength applies to --dither bayer2, bayer4 or bayer8 only.\n",
         2},
        {{"--method", "dither", "--dither", "bayer8", "--strength", "256"},
         "direct.bmp",
         "--strength takes a number from 0 to 255.\n",
         2},
        {{"--method", "dither", "--threads", "0"},
         "direct.bmp",
         "--threads takes a number from 1 to 8.\n",
         2},
        {{"--method", "nearest", "--threads", "9"},
         "direct.bmp",
         "--threads takes a number from 1 to 8.\n",
         2},
        {{"--method", "nearest"},
         "text.txt",
         path("text.txt") + ": Tintwell could not recognise this file type.\n",
         1},
        {{"--method", "nearest"},
         "missing.bmp",
         path("missing.bmp") + ": Could not open the file.\n",
         1},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {
            "remap", path(c.image.c_str()), "--palette", path("bw.pal"), "-o", path("out.bmp")};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        auto r = runCli(args);
        EXPECT_EQ(r.status, c.status) << c.message;
        // Compares the whole of standard error, so a refusal has to give this one message and
        // nothing more.
        EXPECT_EQ(r.err, "tintwell-cli: " + c.message);
        EXPECT_EQ(readText(path("out.bmp")), "keep");
    }
    // The directory does not exist, and the command must report that instead of making it.
    auto r = runCli({"remap", path("direct.bmp"), "--palette", path("bw.pal"), "--method",
                     "nearest", "-o", path("nowhere/out.bmp")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tintwell-cli: " + path("nowhere/out.bmp") + ": Could not create the file.\n");
}

// An 8-bit result holds the first 256 entries alone, so a later entry can never be protected:
// it is refused rather than accepted and ignored.
TEST_F(RemapCommandTest, ProtectedEntryMustBeOneTheResultCanHold) {
    // The 300 entries exceed the 256 of an 8-bit result. Red repeats after 255, so entry 256 has
    // the colour of entry 0, yet it must be refused by its index.
    std::string gpl = "GIMP Palette\n";
    for (int i = 0; i < 300; ++i) gpl += std::to_string(i % 256) + " 0 0\tentry\n";
    writeFile(path("big.gpl"), gpl);
    writeFile(path("out.bmp"), std::string("keep"));
    auto run = [&](const char* entry) {
        return runCli({"remap", path("direct.bmp"), "--palette", path("big.gpl"), "--method",
                       "dither", "--protect-color", entry, "-o", path("out.bmp")});
    };
    auto r = run("256");
    EXPECT_EQ(r.status, 2);
    // The range named ends at 255, the last entry the result can hold, and not at 299, the last of
    // the palette.
    EXPECT_EQ(r.err, "tintwell-cli: --protect-color must be an entry of the palette, 0 to 255.\n");
    EXPECT_EQ(readText(path("out.bmp")), "keep");
    // The last index allowed; this run succeeds and may replace the "keep" in the target, so that
    // is checked before it.
    r = run("255");
    EXPECT_EQ(r.status, 0) << r.err;
}

// Help needs no image or palette, goes to standard output and counts as success.
TEST_F(RemapCommandTest, Help) {
    auto r = runCli({"remap", "--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Usage: tintwell-cli remap IMAGE"), std::string::npos);
}

}  // namespace
}  // namespace tintwell::testing
