// Several inputs at once with --out-dir: outputs named after their inputs, a failing file
// in the middle that the others outlive, and -j that gives the same files as one at a time.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/CliRunner.h"
#include "support/TestFiles.h"

namespace tintwell::testing {
namespace {

// Every file of a folder, by name, with its bytes.
std::map<std::string, std::string> filesIn(const std::filesystem::path& folder) {
    // Keyed and sorted by name, so two folders compare equal whatever order the directory is
    // listed in. A missing folder gives an empty map instead of an exception from the iterator.
    std::map<std::string, std::string> files;
    if (!std::filesystem::exists(folder)) return files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files[entry.path().filename().string()] = readText(entry.path().string());
    return files;
}

// Four inputs in one folder, the second of them unreadable as a palette, so that good files stand
// on both sides of the failure. The checks are EXPECT because ASSERT returns from the function,
// which a constructor does not allow.
struct Inputs {
    TempDir dir;
    std::vector<std::string> paths;
    Inputs() {
        EXPECT_EQ(runCli({"new", "vga", "-o", dir.file("a.pal"), "--format", "jasc"}).status, 0);
        writeFile(dir.file("broken.dat"), std::string("hello"));
        EXPECT_EQ(runCli({"new", "ega", "-o", dir.file("c.gpl")}).status, 0);
        EXPECT_EQ(runCli({"new", "cga", "-o", dir.file("d.hex")}).status, 0);
        paths = {dir.file("a.pal"), dir.file("broken.dat"), dir.file("c.gpl"), dir.file("d.hex")};
    }
    CliResult run(std::vector<std::string> args) const {
        // The paths go in right after the command name, so args must not be empty: "convert
        // --out-dir out" becomes "convert a.pal broken.dat c.gpl d.hex --out-dir out".
        args.insert(args.begin() + 1, paths.begin(), paths.end());
        return runCli(args);
    }
};

TEST(CliBatch, AFailingFileInTheMiddleLeavesTheOthersDone) {
    Inputs in;
    const std::string out = in.dir.file("out");
    std::filesystem::create_directory(out);
    const auto r = in.run({"convert", "--out-dir", out});
    // One failed input makes the whole run end with 1, even though the other three are written.
    EXPECT_EQ(r.status, 1);
    // The broken file's own message, naming it, and only that.
    const auto alone = runCli({"info", in.paths[1]});
    ASSERT_EQ(alone.status, 1);
    EXPECT_EQ(r.err, alone.err);
    // Each output is its input's name with the extension of the kind written: the input's
    // own kind here, each the same bytes as a convert of that file alone.
    const auto files = filesIn(out);
    EXPECT_EQ(files.size(), 3u);
    for (const auto& [input, output] :
         {std::pair("a.pal", "a.pal"), std::pair("c.gpl", "c.gpl"), std::pair("d.hex", "d.hex")}) {
        SCOPED_TRACE(input);
        // The prefix keeps the single conversion from overwriting the input of the same name in
        // this folder.
        const std::string single = in.dir.file(std::string("single-") + output);
        ASSERT_EQ(runCli({"convert", in.dir.file(input), single}).status, 0);
        // Stops here if the output is missing, since at() below would throw.
        ASSERT_EQ(files.count(output), 1u);
        EXPECT_EQ(files.at(output), readText(single));
    }

    // --format names the kind, and with it the extension.
    const std::string riff = in.dir.file("riff");
    std::filesystem::create_directory(riff);
    const auto named = in.run({"op", "--out-dir", riff, "--op", "reverse", "--format", "gimp"});
    EXPECT_EQ(named.status, 1);
    const auto names = filesIn(riff);
    EXPECT_EQ(names.size(), 3u);
    // Each count is 0 or 1, so a sum of 3 means that all three names are there, and with the size
    // of 3 nothing else is.
    EXPECT_EQ(names.count("a.gpl") + names.count("c.gpl") + names.count("d.gpl"), 3u);
}

// Runs each command with -j 1 and then -j 3 into separate folders, such as convert0 and convert1,
// and compares names and bytes.
TEST(CliBatch, SeveralAtOnceGiveWhatOneAtATimeGives) {
    Inputs in;
    const std::vector<std::vector<std::string>> commands = {
        {"convert", "--format", "riff"},
        {"effect", "--effect", "negative", "--value", "0"},
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command[0]);
        std::map<std::string, std::string> byJobs[2];
        for (int j = 0; j < 2; ++j) {
            const std::string out = in.dir.file(command[0] + std::to_string(j));
            std::filesystem::create_directory(out);
            std::vector<std::string> args = command;
            args.insert(args.end(), {"--out-dir", out, "-j", j == 0 ? "1" : "3"});
            const auto r = in.run(args);
            EXPECT_EQ(r.status, 1);
            // Looked for anywhere in the error text, so its position among other output does not
            // matter.
            EXPECT_NE(r.err.find("broken.dat: "), std::string::npos) << r.err;
            byJobs[j] = filesIn(out);
        }
        // Without this check two empty folders would also compare equal.
        EXPECT_EQ(byJobs[0].size(), 3u);
        EXPECT_EQ(byJobs[0], byJobs[1]);
    }
}

// Three images go in, two of them called four8.bmp but from different folders. Both would become
// four8.png, so the run keeps the first, reports the second and ends with 1.
TEST(CliBatch, RemapWritesEachImageInTheChosenKind) {
    TempDir dir;
    ASSERT_EQ(runCli({"new", "vga", "-o", dir.file("vga.pal"), "--format", "jasc"}).status, 0);
    const std::string data = tintwell::testing::dataDir();
    std::filesystem::create_directories(dir.path() / "other");
    std::filesystem::copy_file(data + "/four8.bmp", dir.path() / "other" / "four8.bmp");
    const std::string out = dir.file("out");
    std::filesystem::create_directory(out);
    const auto r = runCli({"remap", data + "/scene.bmp", data + "/four8.bmp",
                           dir.file("other/four8.bmp"), "--palette", dir.file("vga.pal"),
                           "--method", "nearest", "--out-dir", out, "--out-format", "png"});
    EXPECT_EQ(r.status, 1);
    // Two inputs of one name: the later one is not written over the earlier.
    EXPECT_EQ(r.err, "tintwell-cli: " + out +
                         "/four8.png: An earlier input is written to this "
                         "file; " +
                         dir.file("other/four8.bmp") + " is left out.\n");
    const auto files = filesIn(out);
    // scene.png and the first four8.png; ASSERT because both are fetched with at() below.
    ASSERT_EQ(files.size(), 2u);
    const auto single = runCli({"remap", data + "/scene.bmp", "--palette", dir.file("vga.pal"),
                                "--method", "nearest", "-o", dir.file("scene.png")});
    ASSERT_EQ(single.status, 0) << single.err;
    EXPECT_EQ(files.at("scene.png"), readText(dir.file("scene.png")));
    // A PNG file starts with one non-text byte followed by the letters PNG, hence the offset of 1.
    EXPECT_EQ(files.at("four8.png").substr(1, 3), "PNG");
}

// A wrong command line ends with 2 and one message, though four inputs are given and one of them
// is broken. The output folder is deliberately not created, so the last check can show that no
// command made it.
TEST(CliBatch, CommandLineFaultsAreSaidOnce) {
    Inputs in;
    const std::string out = in.dir.file("out");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"effect", "--out-dir", out, "--effect", "twirl", "--value", "1"},
         "tintwell-cli: Unknown effect \"twirl\""},
        {{"convert", "--out-dir", out, "--format", "bmp"},
         "tintwell-cli: Unknown format \"bmp\".\n"},
        {{"convert", "--out-dir", out, "-j", "0"},
         "tintwell-cli: -j takes a number from 1 to 64.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const auto r = in.run(c.args);
        EXPECT_EQ(r.status, 2);
        // rfind from position 0 can match only at the start, so this tests the beginning of the
        // text; the first case leaves the rest of its line open.
        EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
        // The first line break is also the last character, so the output is exactly one line.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one message";
    }
    // With a single input and a named output there is no folder to fill, so -j is refused instead
    // of being ignored.
    const auto noFolder = runCli({"convert", in.paths[0], "x.pal", "-j", "2"});
    EXPECT_EQ(noFolder.status, 2);
    EXPECT_EQ(noFolder.err, "tintwell-cli: -j and --out-format go with --out-dir DIR.\n");
    EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
}  // namespace tintwell::testing
