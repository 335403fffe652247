/*
 * Writes palettes into temporary folders, reads them back, and checks the rules that decide
 * whether a save may happen at all. The round trips run from distinctPalette through
 * writePaletteFile to readPaletteFile and compare with the number of entries the format's layout
 * holds. The document tests go through savePaletteFile, which has to update name, format and
 * change count on success and leave the document as it was on failure. The rest pins message
 * texts, extensions, filter order and the overwrite question. A save call returns an empty
 * optional on success, so ASSERT_FALSE on its result is the passing case.
 */
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <string>
#include <vector>

#include "formats/BinaryFormats.h"
#include "formats/PaletteFixtures.h"
#include "formats/PaletteFormat.h"
#include "formats/PaletteLoader.h"
#include "formats/Saving.h"
#include "formats/TextFormats.h"
#include "support/TestFiles.h"

namespace tintwell {
namespace {

using testing::distinctPalette;
using testing::readFile;
using testing::readText;
using testing::TempDir;
using testing::writeFile;

// Padding colour for layouts of fixed size. The round trip gives it to the writer but not to the
// reader, so padding that loads as 1, 2, 3 must have been in the file. In distinctPalette red and
// blue add up to 255 in all entries after the black one, so padding cannot pass for an entry.
const Rgb Blank{1, 2, 3};

// ---- Save then Open, every format at the sizes where layouts change --------------------------

struct FormatFacts {
    // The same number picks the writer and, in withSaveExtension, the save filter.
    uint32_t format;
    int32_t limit;                    // most entries the format takes
    uint32_t readBack;                // format code the reader reports
    int32_t (*stored)(int32_t size);  // entries a file of that palette holds
};

// For layouts that keep the exact count: 17 entries saved are 17 entries loaded.
int32_t same(int32_t size) {
    return size;
}
// For a layout of fixed length, where even a single entry loads as 256, the other 255 being
// padding.
int32_t all256(int32_t) {
    return 256;
}
// Two layouts only, so the step lies between 16 and 17 entries: 16 stays 16, 17 becomes 256.
int32_t colorTableSize(int32_t size) {
    return size <= 16 ? 16 : 256;
}
// Rounds up to the next of 16, 32, 64, 128 and 256. For example 17 gives 32, and 101 and 102 both
// give 128.
int32_t cmpSize(int32_t size) {
    for (int32_t n = 16; n <= 128; n *= 2)
        if (size <= n) return n;
    // Reached from 129 entries on; the format's limit of 256 keeps larger sizes from getting here.
    return 256;
}

// Formats 4, 6 and 11 read back as 20, 22 and 27, which is their own code plus the extra-data
// flag, 16. A file just written by the editor therefore still counts as one that may hold more
// than the palette.
const std::vector<FormatFacts> Formats = {
    {1, 256, 1, same},   {2, 256, 2, cmpSize}, {3, 256, 3, colorTableSize}, {4, 256, 20, same},
    {5, 256, 5, all256}, {6, 1024, 22, same},  {7, 256, 7, same},           {8, 256, 8, same},
    {9, 101, 9, same},   {10, 1024, 10, same}, {11, 1024, 27, same},
};

// Sizes above a format's limit must be refused without leaving a file; the others must load with
// the expected format code, size and padding.
TEST(SaveAndOpen, EveryFormatAtEveryLayoutSize) {
    TempDir dir;
    for (const FormatFacts& f : Formats) {
        // The pairs 16/17, 101/102 and 256/257 stand on both sides of a layout step or a limit,
        // and 1024 is the largest limit in the table.
        for (int32_t size : {1, 16, 17, 101, 102, 256, 257, 1024}) {
            SCOPED_TRACE("format " + std::to_string(f.format) + ", " + std::to_string(size) +
                         " entries");
            auto palette = distinctPalette(size);
            // Each format and size gets a name of its own. A shared name would let a file from an
            // earlier pass satisfy or spoil the existence check below.
            const std::string path = withSaveExtension(
                dir.file("p" + std::to_string(f.format) + "_" + std::to_string(size)), f.format);
            auto message = writePaletteFile(*palette, path, f.format, Blank);
            // Nothing may be created for a refused size, not even an empty file, and there is
            // nothing to read back.
            if (size > f.limit) {
                EXPECT_TRUE(message.has_value());
                EXPECT_FALSE(std::filesystem::exists(path));
                continue;
            }
            ASSERT_FALSE(message.has_value()) << *message;

            // Passing Rgb{} instead of Blank keeps the reader from supplying the expected padding
            // itself.
            LoadOutcome outcome = readPaletteFile(path, Rgb{});
            auto* loaded = std::get_if<LoadedPalette>(&outcome);
            ASSERT_NE(loaded, nullptr) << (std::holds_alternative<LoadFailure>(outcome)
                                               ? std::get<LoadFailure>(outcome).message
                                               : std::string("true colour"));
            EXPECT_EQ(loaded->format, f.readBack);
            // The expectation is the original stretched to the stored size. For 17 entries in
            // format 3 that means 256 entries, of which 17 to 255 are Blank.
            const Palette expected = *palette->resized(f.stored(size), Blank);
            EXPECT_EQ(*loaded->palette, expected);
        }
    }
}

// A palette with no black entry comes back one longer: black is put in front and the three greys
// keep their order behind it.
TEST(SaveAndOpen, MsDrawWithoutBlackGainsBlackFirst) {
    TempDir dir;
    Palette palette(3, Rgb{9, 9, 9});
    palette.setColor(1, Rgb{8, 8, 8});
    palette.setColor(2, Rgb{7, 7, 7});
    ASSERT_FALSE(writePaletteFile(palette, dir.file("d.pal"), PaletteFormat::MsDraw, Blank));
    // Calls the MS Draw reader directly, so recognising the kind of file plays no part in the
    // result.
    ReaderResult r = readMsDraw(*PositionedReader::open(dir.file("d.pal")), {});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(testing::triplesOf(*r.palette),
              (std::vector<testing::Triple>{{0, 0, 0}, {9, 9, 9}, {8, 8, 8}, {7, 7, 7}}));
}

// ---- the checks before anything is written, in their order -----------------------------------

TEST(SaveRefusal, MessagesInOrder) {
    struct Case {
        uint32_t format;
        int32_t size;
        const char* message;  // null: allowed
    };
    // Several rows would break two rules at once or sit right at a limit, so they fix which
    // message wins. For MS Draw, 101 is allowed, 102 to 256 suggests another format in general,
    // and 257 names the formats that still fit.
    const std::vector<Case> cases = {
        {22, 10, ExtraDataMessage},
        {20, 1, ExtraDataMessage},
        {27, 1024, ExtraDataMessage},
        {9 | 16, 300, ExtraDataMessage},  // the flag is tested before any size
        {9, 101, nullptr},
        {9, 102, MsDrawTooLargeMessage},
        {9, 256, MsDrawTooLargeMessage},
        {9, 257, MsDrawFarTooLargeMessage},
        {1, 256, nullptr},
        {1, 257, FormatTooLargeMessage},
        {2, 257, FormatTooLargeMessage},
        {3, 257, FormatTooLargeMessage},
        {4, 257, FormatTooLargeMessage},
        {5, 257, FormatTooLargeMessage},
        {7, 257, FormatTooLargeMessage},
        {8, 257, FormatTooLargeMessage},
        {6, 1024, nullptr},
        {10, 1024, nullptr},
        {11, 1024, nullptr},
        {0, 1, UnknownSaveFormatMessage},
        // The later kinds take all 1024 entries.
        {12, 1024, nullptr},
        {15, 1024, nullptr},
    };
    for (const Case& c : cases) {
        auto refusal = saveRefusal(c.format, c.size);
        if (c.message == nullptr) {
            EXPECT_FALSE(refusal.has_value()) << c.format << "/" << c.size << ": " << *refusal;
        } else {
            // Has to stop the test here, because the next line dereferences the optional.
            ASSERT_TRUE(refusal.has_value()) << c.format << "/" << c.size;
            EXPECT_EQ(*refusal, c.message) << c.format << "/" << c.size;
        }
    }
}

// The other tests compare against these constants and would still pass if a text changed, so the
// wording is spelled out once here.
TEST(SaveRefusal, ExactTexts) {
    EXPECT_STREQ(ExtraDataMessage,
                 "This file might contain additional information which would be removed.\n"
                 "Choose \"Save as...\" to overwrite or to select a different file.");
    EXPECT_STREQ(MsDrawTooLargeMessage,
                 "The palette is too large for the MS Draw format.\nUse another format instead.");
    EXPECT_STREQ(MsDrawFarTooLargeMessage,
                 "The palette is too large for the MS Draw format.\nUse the Gimp, RIFF, or Windows "
                 "Clipboard format instead.");
    EXPECT_STREQ(FormatTooLargeMessage,
                 "The palette is too large for the selected format.\nUse the Gimp, RIFF, or "
                 "Windows Clipboard format instead.");
}

// ---- savePaletteFile and the document ---------------------------------------------------------

std::unique_ptr<PaletteDocument> modifiedDocument(int32_t size, const std::string& name,
                                                  uint32_t format) {
    // The second argument makes the document start out modified without an edit, which lets the
    // tests see whether a save clears that state.
    return std::make_unique<PaletteDocument>(distinctPalette(size), true, name, format);
}

// After a save under a new name and format, the document must describe the new file rather than
// the one it came from.
TEST(SavePaletteFile, SuccessMarksTheDocumentSaved) {
    TempDir dir;
    // Starts with the extra-data flag set, so the plain Jasc code expected below proves that the
    // flag was dropped along with the old format.
    auto document = modifiedDocument(3, dir.file("old.gpl"),
                                     PaletteFormat::Gimp | PaletteFormat::ExtraDataFlag);
    const std::string path = dir.file("new.pal");
    ASSERT_FALSE(savePaletteFile(*document, path, PaletteFormat::Jasc, Blank));
    EXPECT_EQ(readFile(path), writeJasc(document->palette()));
    EXPECT_EQ(document->changeCount(), 0);
    EXPECT_EQ(document->saveFormat(), PaletteFormat::Jasc);
    EXPECT_EQ(document->fileName(), path);
    // Save now writes in place without the extra-data refusal.
    EXPECT_TRUE(saveWritesInPlace(document->saveFormat()));
    EXPECT_FALSE(savePaletteFile(*document, document->fileName(), document->saveFormat(), Blank));
}

// Three refusals and one failure to create the file, each of which must leave the existing file,
// the modified state, the name and the format alone.
TEST(SavePaletteFile, RefusalsAndFailuresKeepFileAndDocument) {
    TempDir dir;
    const std::string existing = dir.file("keep.pal");
    struct Case {
        const char* name;
        int32_t size;
        std::string path;
        uint32_t format;
        const char* message;
    };
    // The sizes are over the limit of the chosen format: 102 against 101 for MS Draw, 300 against
    // 256 for Act. The last row passes all size checks and fails only when the file is to be
    // created.
    const std::vector<Case> cases = {
        {"extra data", 10, existing, PaletteFormat::Csv | PaletteFormat::ExtraDataFlag,
         ExtraDataMessage},
        {"ms draw size", 102, existing, PaletteFormat::MsDraw, MsDrawTooLargeMessage},
        {"size", 300, existing, PaletteFormat::Act, FormatTooLargeMessage},
        {"missing folder", 10, dir.file("no/such/folder/x.pal"), PaletteFormat::Riff,
         CreateFailedMessage},
    };
    for (const Case& c : cases) {
        // Written anew for each case, so that damage done by one case cannot show up in the next.
        writeFile(existing, std::string("keep me"));
        // No case saves as 22, so a format wrongly taken over from the failed save would be
        // noticed below.
        auto document = modifiedDocument(c.size, dir.file("doc.gpl"), 22);
        auto message = savePaletteFile(*document, c.path, c.format, Blank);
        ASSERT_TRUE(message.has_value()) << c.name;
        EXPECT_EQ(*message, c.message) << c.name;
        EXPECT_EQ(readText(existing), "keep me") << c.name;
        EXPECT_TRUE(document->isModified()) << c.name;
        EXPECT_EQ(document->fileName(), dir.file("doc.gpl")) << c.name;
        EXPECT_EQ(document->saveFormat(), 22u) << c.name;
    }
    // Nothing but the kept file was left behind (no temporary files).
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
}

// A genuine write error: a child process with a small file-size limit saves over an existing
// file. Tests run as root, so permissions cannot provoke one.
TEST(SavePaletteFile, WriteErrorIsReportedAndTheOldFileSurvives) {
#if defined(_WIN32)
    GTEST_SKIP() << "file-size limits (setrlimit, SIGXFSZ) in a forked child are POSIX";
#else
    TempDir dir;
    const std::string path = dir.file("big.pal");
    writeFile(path, std::string("old contents"));

    // The limit applies to a whole process and, once lowered, may not be raisable again. Setting
    // it in a child leaves the remaining tests unaffected.
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    // The child reports through its exit code, since a failed expectation recorded here would
    // never reach the parent. It leaves with _exit, so no destructors run and the folder it shares
    // with the parent stays in place.
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, a write past the limit returns an error instead of killing the
        // process. The 1024 entries need far more than 100 bytes, so the save starts and then
        // fails midway.
        struct rlimit limit {};
        limit.rlim_cur = limit.rlim_max = 100;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(10);
        auto document = modifiedDocument(1024, dir.file("doc.pal"), PaletteFormat::Riff);
        auto message = savePaletteFile(*document, path, PaletteFormat::Riff, Blank);
        if (!message) ::_exit(11);
        if (*message != WriteFailedMessage) ::_exit(12);
        if (!document->isModified() || document->fileName() != dir.file("doc.pal")) ::_exit(13);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Fails if a signal ended the child, in which case there is no exit code to look at.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "10 no limit, 11 reported success, 12 other message, 13 document changed";
    EXPECT_EQ(readText(path), "old contents");
    // Only the old file may remain; a half-written temporary file would make the count 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
#endif
}

// ---- the pure helpers of Save and Save As ------------------------------------------------------

TEST(SaveAs, ExtensionAppendedUnlessPresent) {
    struct Case {
        const char* name;
        uint32_t filter;
        const char* expected;
    };
    // The rows fit one rule: a name is kept if it is longer than four characters and the fourth
    // from the end is a dot. In "notes.pal2" that character is "p", so ".pal" is added; in
    // "report.txt" it is the dot, so the foreign extension stays.
    const std::vector<Case> cases = {
        {"colours", 7, "colours.pal"},
        {"colours", 6, "colours"},  // Gimp takes the name as typed
        {"colours.gpl", 6, "colours.gpl"},
        {"report.txt", 7, "report.txt"},  // any three-letter extension is kept
        {"notes.pal2", 7, "notes.pal2.pal"},
        {".pal", 3, ".pal.pal"},  // four characters or fewer always get one
        {"a.pa", 3, "a.pa.pal"},
        {"x", 1, "x.act"},
        {"x", 2, "x.cmp"},
        {"x", 3, "x.pal"},
        {"x", 4, "x.csv"},
        {"x", 5, "x.pal"},
        {"x", 8, "x.map"},
        {"x", 9, "x.pal"},
        {"x", 10, "x.pal"},
        {"x", 11, "x.clp"},
        {"/home/me/set.d/name", 10, "/home/me/set.d/name.pal"},
        {"/home/me/a.b", 8, "/home/me/a.b.map"},
        {"fr\xC3\xA9.\xC3\xA9\xC3\xA9\xC3\xA9", 7,
         "fr\xC3\xA9.\xC3\xA9\xC3\xA9\xC3\xA9"},  // characters, not bytes
        {"\xC3\xA9t\xC3\xA9", 7, "\xC3\xA9t\xC3\xA9.pal"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(withSaveExtension(c.name, c.filter), c.expected) << c.name << " / " << c.filter;
}

// A document's format code is turned into the filter that Save As preselects.
TEST(SaveAs, ProposedFilterAndSaveInPlace) {
    // The flag of 16 is taken off, so 22 proposes 6 and 27 proposes 11. Code 0, a document without
    // a save format, falls back to 10, RIFF.
    const std::vector<std::pair<uint32_t, uint32_t>> proposed = {
        {0, 10}, {7, 7}, {1, 1}, {11, 11}, {22, 6}, {20, 4}, {27, 11},
    };
    for (const auto& [code, filter] : proposed) EXPECT_EQ(proposedSaveFilter(code), filter) << code;
    // Filters count from 1 and the list from 0, hence the subtraction.
    EXPECT_STREQ(saveFilters()[proposedSaveFilter(0) - 1].text, "RIFF Palette (*.pal)");
    EXPECT_STREQ(saveFilters()[proposedSaveFilter(7) - 1].text, "JASC Palette (*.pal)");
    EXPECT_STREQ(saveFilters()[proposedSaveFilter(22) - 1].text, "Gimp Palette");

    EXPECT_FALSE(saveWritesInPlace(0));
    EXPECT_TRUE(saveWritesInPlace(7));
    EXPECT_TRUE(saveWritesInPlace(22));  // and savePaletteFile then refuses
}

TEST(SaveAs, FilterListTextsPatternsAndExtensions) {
    // The order is part of the contract, because a filter's position plus one is the format code.
    // Gimp's empty extension matches withSaveExtension leaving such names as typed.
    const SaveFilter expected[] = {
        {"Adobe Color Table (*.act)", "*.act", "act"},
        {"CMP Palette (*.cmp)", "*.cmp", "cmp"},
        {"Color Table (*.pal)", "*.pal", "pal"},
        {"Comma-separated values (*.csv)", "*.csv", "csv"},
        {"Dr. Halo Palette (*.pal)", "*.pal", "pal"},
        {"Gimp Palette", "*", ""},
        {"JASC Palette (*.pal)", "*.pal", "pal"},
        {"MAP Palette (*.map)", "*.map", "map"},
        {"MS Draw Palette (*.pal)", "*.pal", "pal"},
        {"RIFF Palette (*.pal)", "*.pal", "pal"},
        {"Windows Clipboard File (*.clp)", "*.clp", "clp"},
    };
    // Checked first, since the loop below indexes the list up to this size.
    ASSERT_GE(saveFilters().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const SaveFilter& f = saveFilters()[i];
        EXPECT_STREQ(f.text, expected[i].text) << "filter " << i + 1;
        EXPECT_STREQ(f.pattern, expected[i].pattern) << expected[i].text;
        EXPECT_STREQ(f.extension, expected[i].extension) << expected[i].text;
    }
    // The later kinds each have an extension of their own, which their pattern names.
    for (size_t i = std::size(expected); i < saveFilters().size(); ++i) {
        const SaveFilter& f = saveFilters()[i];
        EXPECT_NE(std::string(f.extension), "") << f.text;
        EXPECT_EQ(std::string(f.pattern), "*." + std::string(f.extension)) << f.text;
    }
}

TEST(SaveAs, OverwriteQuestionOnlyForExistingNames) {
    TempDir dir;
    writeFile(dir.file("there.pal"), std::string("x"));
    // Names outside ASCII have to reach the file system unchanged, or an existing file would be
    // overwritten without a question.
    writeFile(dir.file("d\u00e9j\u00e0 l\u00e0.pal"), std::string("x"));
    EXPECT_TRUE(overwriteQuestionNeeded(dir.file("there.pal")));
    EXPECT_TRUE(overwriteQuestionNeeded(dir.file("d\u00e9j\u00e0 l\u00e0.pal")));
    EXPECT_FALSE(overwriteQuestionNeeded(dir.file("missing.pal")));
    // Shares its accented beginning with an existing file, so a name cut short or compared in part
    // would give the wrong answer.
    EXPECT_FALSE(overwriteQuestionNeeded(dir.file("d\u00e9j\u00e0 vu.pal")));
#if !defined(_WIN32)  // symbolic links need a privilege on Windows
    // The link's target does not exist. A check that follows links would report nothing there, yet
    // the name is taken and the question is due.
    std::filesystem::create_symlink(dir.file("nowhere.pal"), dir.file("link.pal"));
    EXPECT_TRUE(overwriteQuestionNeeded(dir.file("link.pal")));
#endif
    EXPECT_STREQ(OverwriteQuestion, "This file already exists.\nDo you want to replace it?");
    EXPECT_STREQ(OverwriteQuestionTitle, "Save As");
    EXPECT_STREQ(SaveChangesQuestion, "Do you want to save the current palette?");
    EXPECT_STREQ(SaveChangesCaption, "Warning");
}

}  // namespace
}  // namespace tintwell
