// Which kind a command writes and reads: the output's kind by its name, remap's refusal of
// names it cannot honour, and --in-format for bytes whose kind no name tells.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "formats/KindFixtures.h"
#include "support/CliRunner.h"
#include "support/TestFiles.h"

namespace tintwell::testing {
namespace {

const char* const HexThree = "ff0000\n008000\n070809\n";

// The first two lines of `info`: "kind: ..." and "format: N".
std::string kindAndFormat(const std::string& path) {
    const auto r = runCli({"info", path});
    EXPECT_EQ(r.status, 0) << r.err;
    const size_t second = r.out.find('\n', r.out.find('\n') + 1);
    return r.out.substr(0, second + 1);
}

TEST(CliKindByName, TheOutputNameChoosesTheKindUnlessFormatIsGiven) {
    TempDir dir;
    const std::string in = dir.file("in.hex");
    writeFile(in, std::string(HexThree));
    struct Case {
        const char* out;
        std::vector<std::string> extra;
        const char* format;  // the --format whose bytes it must write
    };
    const Case cases[] = {
        {"x.gpl", {}, "gimp"},
        {"X.GPL", {}, "gimp"},
        {"x.act", {}, "act"},
        {"x.cmp", {}, "cmp"},
        {"x.csv", {}, "csv"},
        {"x.map", {}, "map"},
        {"x.clp", {}, "clp"},
        {"x.txt", {}, "paintnet"},
        {"x.aco", {}, "aco"},
        {"x.Ase", {}, "ase"},
        // .pal is five kinds' and .dat none's: the input's own kind, as before.
        {"x.pal", {}, "hex"},
        {"x.dat", {}, "hex"},
        {"x.gpl.d/x", {}, "hex"},
        // --format wins over the name.
        {"y.gpl", {"--format", "riff"}, "riff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        const std::string out = dir.file(c.out);
        std::filesystem::create_directories(std::filesystem::path(out).parent_path());
        std::vector<std::string> args = {"convert", in, out};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const auto r = runCli(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string reference = dir.file("reference");
        ASSERT_EQ(runCli({"convert", in, reference, "--format", c.format}).status, 0);
        EXPECT_EQ(readText(out), readText(reference));
    }
}

TEST(CliKindByName, EveryWritingCommandFollowsTheName) {
    TempDir dir;
    const std::string in = dir.file("in.hex");
    writeFile(in, std::string(HexThree));
    const std::vector<std::vector<std::string>> commands = {
        {"new", "vga", "-o", dir.file("new.gpl")},
        {"resize", in, dir.file("resize.gpl"), "--size", "4"},
        {"op", in, dir.file("op.gpl"), "--op", "reverse"},
        {"effect", in, dir.file("effect.gpl"), "--effect", "negative", "--value", "0"},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0]);
        const auto r = runCli(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string out = args[0] == "new" ? args[3] : args[2];
        // 22: a GIMP file's own format, flagged as one that may carry more than the editor keeps.
        EXPECT_EQ(kindAndFormat(out), "kind: GIMP palette\nformat: 22\n");
    }
    // A name that tells no kind still needs --format where there is no input to follow.
    const auto r = runCli({"new", "vga", "-o", dir.file("new.pal")});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "tintwell-cli: Choose the output format with --format.\n");
}

TEST(CliKindByName, RemapRefusesAnOutputKindItDoesNotWrite) {
    TempDir dir;
    const std::string image = tintwell::testing::dataDir() + "/four8.bmp";
    const std::string palette = dir.file("vga.pal");
    ASSERT_EQ(runCli({"new", "vga", "-o", palette, "--format", "jasc"}).status, 0);
    for (const char* name : {"out.gif", "out.jpg", "out.tif", "out.PCX", "out.bmp.gif"}) {
        SCOPED_TRACE(name);
        const std::string out = dir.file(name);
        const auto r =
            runCli({"remap", image, "--palette", palette, "--method", "nearest", "-o", out});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "tintwell-cli: " + out +
                             ": remap writes a Windows bitmap (.bmp) or an indexed PNG (.png); "
                             "name OUT with one of these extensions.\n");
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    // .bmp in any case, .png, and a name without an extension are written.
    for (const char* name : {"out.BMP", "out.png", "out", "dotted.d/out"}) {
        SCOPED_TRACE(name);
        const std::string out = dir.file(name);
        std::filesystem::create_directories(std::filesystem::path(out).parent_path());
        const auto r =
            runCli({"remap", image, "--palette", palette, "--method", "nearest", "-o", out});
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string bytes = readText(out);
        EXPECT_EQ(bytes.substr(0, 2), std::string(name) == "out.png" ? "\x89P" : "BM");
    }
}

TEST(CliInFormat, ReadsEveryKindWhateverItsName) {
    TempDir dir;
    int n = 0;
    for (const auto& c : everyKind()) {
        if (c.format == 0) continue;  // images and kinds that cannot be written have no name
        SCOPED_TRACE(c.kind);
        const std::string named = dir.file(std::to_string(n) + c.path);
        const std::string plain = dir.file(std::to_string(n++) + ".dat");
        writeFile(named, c.file.bytes());
        writeFile(plain, c.file.bytes());
        const auto expected = runCli({"info", named});
        ASSERT_EQ(expected.status, 0) << expected.err;
        const std::string code = std::to_string(c.format & 15);
        const auto r = runCli({"info", plain, "--in-format", code});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, expected.out);
    }
    // The names of --format are taken too, and a wrong one is the command line's fault.
    writeFile(dir.file("v.dat"), std::string(HexThree));
    const auto hex = runCli({"info", dir.file("v.dat"), "--in-format", "hex"});
    EXPECT_EQ(hex.status, 0) << hex.err;
    EXPECT_EQ(hex.out.substr(0, 30), "kind: hex palette\nformat: 12\ne");
    const auto unknown = runCli({"info", dir.file("v.dat"), "--in-format", "png"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.err, "tintwell-cli: Unknown format \"png\".\n");
    // Bytes that are not the kind named give that reader's own message, naming the file.
    writeFile(dir.file("j.dat"), std::string("JASC-PAL\r\n0100\r\n1\r\n1 2 3\r\n"));
    const auto wrong = runCli({"info", dir.file("j.dat"), "--in-format", "aco"});
    EXPECT_EQ(wrong.status, 1);
    EXPECT_EQ(wrong.err.rfind("tintwell-cli: " + dir.file("j.dat") + ": ", 0), 0u) << wrong.err;
}

}  // namespace
}  // namespace tintwell::testing
