// info --json and report --json, read back with Python's own JSON parser: whatever the names
// in a file hold, the document must parse and give back what the text output says.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/CliRunner.h"
#include "support/TestFiles.h"

namespace tintwell::testing {
namespace {

#if !defined(_WIN32)
// What `check` (Python, with the parsed document in `d`) prints for the JSON the program
// wrote to `json`; the parser's complaint when it is no JSON.
std::string parsed(const TempDir& dir, const std::string& json, const std::string& check) {
    writeFile(dir.file("doc.json"), json);
    writeFile(dir.file("check.py"),
              "import json, sys\n"
              "d = json.load(open(sys.argv[1], encoding='utf-8'))\n" +
                  check + "\n");
    const std::string out = dir.file("parsed");
    const std::string command = "python3 " + shellQuote(dir.file("check.py")) + " " +
                                shellQuote(dir.file("doc.json")) + " > " + shellQuote(out) +
                                " 2>&1";
    const int status = std::system(command.c_str());
    return (status == 0 ? "" : "failed: ") + readText(out);
}

// `text` as a Python string literal (bytes as escapes, so that any path fits).
std::string pythonText(const std::string& text) {
    std::string literal = "b'";
    for (unsigned char c : text) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
        literal += escaped;
    }
    return literal + "'.decode('utf-8')";
}
#endif

TEST(CliJson, InfoGivesEveryEntryAndWhatThePaletteCarries) {
#if defined(_WIN32)
    GTEST_SKIP() << "Python reads the documents back";
#else
    TempDir dir;
    // Names with what JSON must escape, text in another script, and a byte that is no UTF-8.
    writeFile(dir.file("named.gpl"), std::string("GIMP Palette\nName: Bay \"one\"\nColumns: 4\n"
                                                 "255 0 0\tRed \\ \"quoted\"\n"
                                                 "0 128 0\tcaf\xc3\xa9 \xe6\x97\xa5\n"
                                                 "7 8 9\tbad\xff byte\n"
                                                 "1 2 3\n"));
    const auto r = runCli({"info", dir.file("named.gpl"), "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.back(), '\n');
    EXPECT_EQ(parsed(dir, r.out,
                     "e = d['entries']\n"
                     "print(d['kind'], d['format'], d['size'], d['name'], d['columns'])\n"
                     "print([(x['index'], x['r'], x['g'], x['b']) for x in e])\n"
                     "print(e[0]['name'] == 'Red \\\\ \"quoted\"', e[1]['name'] == "
                     "'caf\\u00e9 \\u65e5', e[2]['name'] == 'bad\\ufffd byte', 'name' in e[3])\n"
                     "print('values' in e[0], sorted(d))"),
              "GIMP palette 22 4 Bay \"one\" 4\n"
              "[(0, 255, 0, 0), (1, 0, 128, 0), (2, 7, 8, 9), (3, 1, 2, 3)]\n"
              "True True True False\n"
              "False ['columns', 'entries', 'file', 'format', 'kind', 'name', 'size']\n");

    // With a model, each entry's three values in it, as the text lists them.
    const auto hsv = runCli({"info", dir.file("named.gpl"), "--json", "--model", "HSV"});
    ASSERT_EQ(hsv.status, 0) << hsv.err;
    const auto text = runCli({"info", dir.file("named.gpl"), "--model", "HSV"});
    std::string listed;  // "index a b c|" for each entry line of the text
    for (size_t at = text.out.find("\n0 "); at != std::string::npos;
         at = text.out.find('\n', at + 1)) {
        std::istringstream line(text.out.substr(at + 1));
        int index = 0, a = 0, b = 0, c = 0;
        if (line >> index >> a >> b >> c)
            listed += std::to_string(index) + " " + std::to_string(a) + " " + std::to_string(b) +
                      " " + std::to_string(c) + "|";
    }
    ASSERT_EQ(std::count(listed.begin(), listed.end(), '|'), 4) << text.out;
    EXPECT_EQ(
        parsed(dir, hsv.out, "for x in d['entries']: print(x['index'], *x['values'], end='|')"),
        listed);

    // A true-colour image has no entries, only its colour count.
    const auto image = runCli({"info", tintwell::testing::dataDir() + "/four24.bmp", "--json"});
    ASSERT_EQ(image.status, 0) << image.err;
    EXPECT_EQ(parsed(dir, image.out, "print(d['kind'], d['colors'], sorted(d))"),
              "true-color Windows bitmap 4 ['colors', 'file', 'kind']\n");

    // Failures stay on standard error, as text, with nothing on standard output.
    const auto missing = runCli({"info", dir.file("none.pal"), "--json"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err,
              "tintwell-cli: " + dir.file("none.pal") + ": Could not open the file.\n");
#endif
}

TEST(CliJson, ReportGivesTheNumbersAndTheMessages) {
#if defined(_WIN32)
    GTEST_SKIP() << "Python reads the documents back";
#else
    TempDir dir;
    writeFile(dir.file("p.pal"),
              std::string("JASC-PAL\r\n0100\r\n4\r\n0 0 0\r\n255 255 255\r\n0 0 0\r\n9 9 9\r\n"));
    const struct {
        std::vector<std::string> options;
        std::string expected;
    } cases[] = {
        {{"--count"}, "count 4 4 3 3 ['2 different entries found in the palette.', ... ]"},
        {{"--count", "--select", "0,2"}, "count 4 2 3 1"},
        {{"--count", "--select", "none"}, "count 4 0 3 0"},
        {{"--average", "--select", "1"}, "average 4 1 66 66 66"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"report", dir.file("p.pal"), "--json"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        SCOPED_TRACE(args.back());
        const auto r = runCli(args);
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::string> textArgs = args;
        textArgs.erase(textArgs.begin() + 2);
        const auto text = runCli(textArgs);
        const std::string got = parsed(
            dir, r.out,
            "if d['report'] == 'count':\n"
            "    print(d['report'], d['size'], d['selected'], d['colors'], d['selectedColors'])\n"
            "else:\n"
            "    a = d['average']\n"
            "    print(d['report'], d['size'], d['selected'], a['r'], a['g'], a['b'])\n"
            "print('\\n'.join(d['messages']))");
        const std::string numbers = c.expected.substr(0, c.expected.find(" ['"));
        // The messages are the text report's lines, as they are.
        EXPECT_EQ(got, numbers + "\n" + text.out);
    }
#endif
}

TEST(CliJson, CompareAndRemapStatsGiveTheFiguresOfTheText) {
#if defined(_WIN32)
    GTEST_SKIP() << "Python reads the documents back";
#else
    TempDir dir;
    const std::string scene = tintwell::testing::dataDir() + "/scene.bmp";
    const std::string palette = tintwell::testing::dataDir() + "/gimp-default.gpl";
    // The figures printed back as the text prints them must be the text, to its last digit.
    const std::string asText =
        "e, k = d['deltaE76'], d['deltaEOK']\n"
        "print(f\"pixels: {d['pixels']}\\nchanged: {d['changed']} "
        "({d['changedPercent']:.2f}%)\\n\"\n"
        "      f\"deltaE76: mean {e['mean']:.3f} p95 {e['p95']:.3f} max {e['max']:.3f}\\n\"\n"
        "      f\"deltaEOK: mean {k['mean']:.5f} p95 {k['p95']:.5f} max {k['max']:.5f}\")\n"
        "print(d['original'] == sys.argv[2], d['result'] == sys.argv[3], sorted(d))";
    const auto check = [&](const std::string& json, const std::string& original,
                           const std::string& result) {
        return parsed(
            dir, json,
            "sys.argv[2:] = [" + pythonText(original) + ", " + pythonText(result) + "]\n" + asText);
    };
    const std::string members =
        "True True ['changed', 'changedPercent', 'deltaE76', 'deltaEOK', 'original', 'pixels', "
        "'result']\n";

    const auto remapped = runCli({"remap", scene, "--palette", palette, "--method", "dither", "-o",
                                  dir.file("out.bmp"), "--stats", "--json"});
    ASSERT_EQ(remapped.status, 0) << remapped.err;
    EXPECT_EQ(remapped.err, "");
    const auto text = runCli({"compare", scene, dir.file("out.bmp")});
    ASSERT_EQ(text.status, 0) << text.err;
    const auto json = runCli({"compare", scene, dir.file("out.bmp"), "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.err, "");
    EXPECT_EQ(check(json.out, scene, dir.file("out.bmp")), text.out + members);
    EXPECT_EQ(check(remapped.out, scene, dir.file("out.bmp")), text.out + members);
    // With the image on standard output the statistics go to standard error.
    const auto piped = runCli({"remap", scene, "--palette", palette, "--method", "dither", "-o",
                               "-", "--stats", "--json"});
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out.substr(0, 2), "BM");
    EXPECT_EQ(check(piped.err, scene, "-"), text.out + members);

    // Failures stay text on standard error, with nothing on standard output.
    const auto sizes =
        runCli({"compare", scene, tintwell::testing::dataDir() + "/four24.bmp", "--json"});
    EXPECT_EQ(sizes.status, 1);
    EXPECT_EQ(sizes.out, "");
    EXPECT_EQ(sizes.err, "tintwell-cli: The two images are not of the same size.\n");
    const auto alone = runCli({"remap", scene, "--palette", palette, "--method", "dither", "-o",
                               dir.file("o.bmp"), "--json"});
    EXPECT_EQ(alone.status, 2);
    EXPECT_EQ(alone.err, "tintwell-cli: --json goes with --stats.\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("o.bmp")));
#endif
}

}  // namespace
}  // namespace tintwell::testing
