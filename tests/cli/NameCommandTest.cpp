// info shows what a palette carries beside its colours; name sets it.

#include <gtest/gtest.h>

#include <string>

#include "support/CliRunner.h"
#include "support/TestFiles.h"

namespace tintwell::testing {
namespace {

// Entry 1 has neither a name nor a tab after its colour, so the tests can tell an unnamed entry
// from a named one.
const char* const NamedGimp =
    "GIMP Palette\nName: Shore\nColumns: 2\n#\n255 0 0\tRed\n0 128 0\n7 8 9\tDeep sea\n";

TEST(CliNames, InfoPrintsNamesOnlyWhereThereAreAny) {
    TempDir dir;
    writeFile(dir.file("shore.gpl"), std::string(NamedGimp));
    const auto r = runCli({"info", dir.file("shore.gpl")});
    ASSERT_EQ(r.status, 0) << r.err;
    // The whole output is compared: the line of the unnamed entry ends straight after its blue
    // value, with no space left behind.
    EXPECT_EQ(r.out,
              "kind: GIMP palette\nformat: 22\nentries: 3\nname: Shore\ncolumns: 2\n"
              "0 255 0 0 Red\n1 0 128 0\n2 7 8 9 Deep sea\n");
}

TEST(CliNames, NameSetsAColourThePaletteAndColumnsInEveryKindThatHoldsThem) {
    TempDir dir;
    writeFile(dir.file("shore.gpl"), std::string(NamedGimp));
    for (const char* format : {"gimp", "aco", "ase", "kpl"}) {
        SCOPED_TRACE(format);
        const std::string out = dir.file(std::string("named.") + format);
        const auto r = runCli({"name", dir.file("shore.gpl"), out, "--entry", "1", "--name",
                               "Caf\xC3\xA9 verde", "--format", format});
        ASSERT_EQ(r.status, 0) << r.err;
        const auto back = runCli({"info", out});
        // Searches for the entry lines alone, because the lines before them tell the kind, which
        // changes with the format. Entry 1 must have its new name, with the two UTF-8 bytes of the
        // accented letter intact, and entries 0 and 2 must keep theirs.
        EXPECT_NE(back.out.find("0 255 0 0 Red\n1 0 128 0 Caf\xC3\xA9 verde\n2 7 8 9 Deep sea\n"),
                  std::string::npos)
            << back.out;
    }
    // Taking a name away, and the palette's own name and columns.
    ASSERT_EQ(runCli({"name", dir.file("shore.gpl"), dir.file("b.gpl"), "--entry", "0", "--name",
                      "", "--palette-name", "Bay", "--columns", "8"})
                  .status,
              0);
    // The empty --name took Red off entry 0, and Bay and 8 replaced Shore and 2 in the same run;
    // entry 2 was not mentioned and keeps its name.
    EXPECT_EQ(runCli({"info", dir.file("b.gpl")}).out,
              "kind: GIMP palette\nformat: 22\nentries: 3\nname: Bay\ncolumns: 8\n"
              "0 255 0 0\n1 0 128 0\n2 7 8 9 Deep sea\n");
}

TEST(CliNames, NameRefusals) {
    TempDir dir;
    writeFile(dir.file("shore.gpl"), std::string(NamedGimp));
    const struct {
        std::vector<std::string> options;
        const char* message;
    } cases[] = {
        {{"--entry", "1"}, "--entry and --name go together: give the entry and its name.\n"},
        {{}, "Give --entry E --name TEXT, --palette-name TEXT or --columns N.\n"},
        {{"--entry", "3", "--name", "x"}, "Invalid entry \"3\": use a whole number from 0 to 2.\n"},
        {{"--columns", "257"}, "Invalid columns \"257\": use a whole number from 0 to 256.\n"},
    };
    // Entry 3 and 257 columns each lie one past the last accepted value; the palette has entries 0
    // to 2.
    for (const auto& c : cases) {
        std::vector<std::string> args = {"name", dir.file("shore.gpl"), dir.file("out.gpl")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto r = runCli(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, std::string("tintwell-cli: ") + c.message);
    }
    // One check after the loop is enough: the cases share one output name, so a file left by an
    // earlier case would still be there.
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.gpl")));
}

}  // namespace
}  // namespace tintwell::testing
