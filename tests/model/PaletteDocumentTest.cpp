/*
 * Checks how a palette document guards its entries, records changes for undo, counts them, and
 * tells its host about titles, menus and status texts. A record is taken before the change it
 * covers, because undo puts back what the record saw; undo and redo then move through one chain
 * shared by colour, selection and size records. RecordingHost stands in for the window and keeps
 * what it was last told. The last tests swap whole documents in a Workspace and look at what the
 * host and the serial show.
 */
#include <gtest/gtest.h>

#include "model/PaletteDocument.h"
#include "model/Workspace.h"
#include "support/RecordingHost.h"

namespace tintwell {
namespace {

using testing::RecordingHost;

// Entry i is (i, 2i, 3i), so every entry can be told from its neighbours: entry 5 is (5, 10, 15).
// The casts keep the low eight bits, so in a ramp of 256 entry 100 has blue 300 - 256 = 44.
std::unique_ptr<Palette> ramp(int32_t n) {
    auto p = std::make_unique<Palette>(n);
    for (int32_t i = 0; i < n; ++i) p->setColor(i, {uint8_t(i), uint8_t(i * 2), uint8_t(i * 3)});
    return p;
}

// A backslash separates on every platform, a slash only outside Windows. A name that ends in a
// separator leaves nothing after the dash.
TEST(WindowTitleTest, NamePartAfterTheLastSeparator) {
    struct Case {
        const char* name;
        const char* title;
    } cases[] = {
        {"\\Untitled", "Tintwell - Untitled"},
        {"C:\\palettes\\sunset.pal", "Tintwell - sunset.pal"},
        {"sunset.pal", "Tintwell - sunset.pal"},
        {"C:\\dir\\", "Tintwell - "},
#ifdef _WIN32
        {"a/b.pal", "Tintwell - a/b.pal"},
#else
        {"/home/me/b.pal", "Tintwell - b.pal"},
#endif
    };
    for (const Case& c : cases) EXPECT_EQ(windowTitleFor(c.name), c.title) << c.name;
}

TEST(PaletteDocumentTest, NewDocumentSetsTitleAndModifiedFlag) {
    RecordingHost host;
    PaletteDocument untitled(ramp(4), true, std::nullopt, 0, &host);
    EXPECT_EQ(host.title, "Tintwell - Untitled");
    // Without a name the document calls itself "\Untitled"; the leading backslash is a separator
    // to the title code, so the title shows the bare word.
    EXPECT_EQ(untitled.fileName(), "\\Untitled");
    EXPECT_TRUE(untitled.isModified());
    // The modified flag is no separate state here: a document that starts modified starts with a
    // count of 1.
    EXPECT_EQ(untitled.changeCount(), 1);

    PaletteDocument opened(ramp(4), false, std::string("/tmp/x.pal"), 7, &host);
    EXPECT_FALSE(opened.isModified());
    EXPECT_EQ(opened.saveFormat(), 7u);
}

TEST(PaletteDocumentTest, SameNameDoesNotRewriteTheTitle) {
    RecordingHost host;
    PaletteDocument doc(ramp(4), false, std::string("a.pal"), 0, &host);
    // The title is altered behind the document's back, so a needless rewrite by setFileName would
    // show.
    host.title = "changed elsewhere";
    doc.setFileName("a.pal");
    EXPECT_EQ(host.title, "changed elsewhere");
    doc.setFileName("b.pal");
    EXPECT_EQ(host.title, "Tintwell - b.pal");
}

TEST(PaletteDocumentTest, WritesRespectLockAndRange) {
    PaletteDocument doc(ramp(4), false, std::nullopt, 0);
    doc.setColor(1, 9, 9, 9);
    EXPECT_EQ(doc.color(1), (Rgb{9, 9, 9}));

    // Under the lock the colour setters drop their writes without an error, so entry 1 stays at 9
    // and entry 2 keeps its red of 2 from the ramp.
    doc.lock();
    doc.setColor(1, 1, 1, 1);
    doc.setRed(2, 200);
    doc.select(3);  // selection ignores the lock
    doc.unlock();
    EXPECT_EQ(doc.color(1), (Rgb{9, 9, 9}));
    EXPECT_EQ(doc.red(2), 2);
    EXPECT_TRUE(doc.isSelected(3));

    // Valid indices are 0 to 3. Index 4, the size itself, is the nearest wrong one, and writes
    // there or below zero must leave the whole palette equal to this copy.
    const Palette before = doc.palette();
    doc.setRed(doc.size(), 7);
    doc.setGreen(-1, 7);
    doc.setBlue(1000, 7);
    doc.setColor(4, 7, 7, 7);
    doc.select(4);
    doc.deselect(-1);
    EXPECT_EQ(doc.palette(), before);
    EXPECT_EQ(doc.selectedCount(), 1);
}

TEST(UndoTest, ColourRecordUndoRedo) {
    RecordingHost host;
    PaletteDocument doc(ramp(8), false, std::nullopt, 0, &host);
    EXPECT_FALSE(doc.canUndo());

    // The record must come before the loop: it holds the ramp's colours, which undo puts back.
    doc.recordColors();
    EXPECT_TRUE(host.canUndo);
    EXPECT_FALSE(host.canRedo);
    for (int i = 0; i < 8; ++i) doc.setColor(i, 50, 60, 70);
    doc.select(2);  // a colour record does not cover selection flags

    doc.undo();
    EXPECT_EQ(doc.color(5), (Rgb{5, 10, 15}));
    EXPECT_TRUE(doc.isSelected(2));
    EXPECT_FALSE(host.canUndo);
    EXPECT_TRUE(host.canRedo);
    // The record raised the count to 1; undo lowers it and redo raises it again, so it follows the
    // position in the chain rather than the number of calls.
    EXPECT_EQ(doc.changeCount(), 0);

    doc.redo();
    EXPECT_EQ(doc.color(5), (Rgb{50, 60, 70}));
    EXPECT_TRUE(host.canUndo);
    EXPECT_FALSE(host.canRedo);
    EXPECT_EQ(doc.changeCount(), 1);
}

TEST(UndoTest, SingleColourAndSelectionRecords) {
    PaletteDocument doc(ramp(4), false, std::nullopt, 0);
    doc.recordColor(2);
    doc.setColor(2, 1, 1, 1);
    doc.recordSelection();
    doc.select(0);
    doc.setColor(3, 99, 99, 99);  // not covered by the selection record

    // The latest record is undone first. It restores the flags alone, so entry 3 stays at 99, and
    // the second undo then brings back entry 2.
    doc.undo();
    EXPECT_FALSE(doc.isSelected(0));
    EXPECT_EQ(doc.color(3), (Rgb{99, 99, 99}));
    doc.undo();
    EXPECT_EQ(doc.color(2), (Rgb{2, 4, 6}));
    EXPECT_FALSE(doc.canUndo());
}

TEST(UndoTest, RecordColorOutsideThePaletteOnlyCounts) {
    RecordingHost host;
    PaletteDocument doc(ramp(4), false, std::nullopt, 0, &host);
    // One record made and undone leaves a count of 0 and something to redo, so the call with index
    // 4 can be seen to raise the count yet leave the chain and the menus alone.
    doc.recordColors();
    doc.undo();
    const int updates = host.menuUpdates;
    doc.recordColor(4);
    EXPECT_EQ(doc.changeCount(), 1);
    EXPECT_TRUE(doc.canRedo());  // nothing was discarded
    EXPECT_EQ(host.menuUpdates, updates);
}

TEST(UndoTest, NewRecordDiscardsRedo) {
    RecordingHost host;
    PaletteDocument doc(ramp(4), false, std::nullopt, 0, &host);
    doc.recordColors();
    doc.setColor(0, 1, 1, 1);
    doc.undo();
    // A selection record cuts off the colour record waiting for redo, since all kinds share one
    // chain.
    doc.recordSelection();
    EXPECT_FALSE(doc.canRedo());
    EXPECT_FALSE(host.canRedo);
    doc.redo();  // a stray redo changes nothing
    EXPECT_EQ(doc.color(0), (Rgb{0, 0, 0}));
}

TEST(UndoTest, ResizeSwapsWholePaletteObjects) {
    PaletteDocument doc(ramp(256), false, std::nullopt, 0);
    doc.select(7);
    // The address is kept, not only the contents: undoing a resize has to bring back the very
    // object, with its flags, and not a rebuilt copy.
    const Palette* original = &doc.palette();

    doc.resize(512, {1, 2, 3});
    ASSERT_EQ(doc.size(), 512);
    EXPECT_EQ(doc.color(511), (Rgb{1, 2, 3}));
    EXPECT_TRUE(doc.isSelected(7));

    doc.undo();
    EXPECT_EQ(&doc.palette(), original);
    EXPECT_EQ(doc.size(), 256);
    EXPECT_TRUE(doc.isSelected(7));

    doc.redo();
    ASSERT_EQ(doc.size(), 512);
    EXPECT_EQ(doc.color(300), (Rgb{1, 2, 3}));

    doc.resize(512, {});  // the current size is still a change
    EXPECT_EQ(doc.changeCount(), 2);
}

TEST(UndoTest, DiscardingRedoChainWithSizeRecordLeavesPaletteAlone) {
    PaletteDocument doc(ramp(256), false, std::nullopt, 0);
    doc.recordColors();
    for (int i = 0; i < 256; ++i) doc.setColor(i, 255, 255, 255);
    doc.resize(128, {});
    // The first undo swaps the 256-entry palette back in, the second restores its colours. Both
    // records now wait for redo, and the size record holds the palette of 128 entries.
    doc.undo();
    doc.undo();
    ASSERT_EQ(doc.size(), 256);
    const Palette before = doc.palette();
    const Palette* identity = &doc.palette();

    doc.recordSelection();  // discards the colour record (256) and the size record
    EXPECT_FALSE(doc.canRedo());
    // Discarding those records must neither free nor swap the palette in use, nor write any
    // record's colours into it.
    EXPECT_EQ(&doc.palette(), identity);
    EXPECT_EQ(doc.palette(), before);
}

TEST(UndoTest, ChangeCountAcrossSaveAndUndo) {
    PaletteDocument doc(ramp(4), false, std::nullopt, 0);
    doc.recordColors();
    doc.undo();
    doc.redo();
    EXPECT_EQ(doc.changeCount(), 1);

    doc.markSaved("saved.pal", 7);
    EXPECT_FALSE(doc.isModified());
    // Saving set the count to 0, so stepping back behind the save gives -1. Modified therefore
    // means a count other than zero, not one above it.
    doc.undo();
    EXPECT_EQ(doc.changeCount(), -1);
    EXPECT_TRUE(doc.isModified());

    PaletteDocument three(ramp(4), false, std::nullopt, 0);
    // Three records raise the count to 3 and three undos return it to 0, the unmodified state.
    for (int i = 0; i < 3; ++i) three.recordColors();
    for (int i = 0; i < 3; ++i) three.undo();
    EXPECT_EQ(three.changeCount(), 0);
    EXPECT_FALSE(three.isModified());
}

TEST(ShellFunctionsTest, StatusTexts) {
    RecordingHost host;
    struct Case {
        int n;
        const char* text;
    } counts[] = {{1, "1 entry"}, {0, "0 entries"}, {256, "256 entries"}};
    // Status part 0 shows the count, with the singular for 1 alone; part 1 shows the index, and -1
    // blanks it.
    for (const Case& c : counts) {
        showEntryCount(&host, c.n);
        EXPECT_EQ(host.status[0], c.text);
    }
    showEntryIndex(&host, 17);
    EXPECT_EQ(host.status[1], "17");
    showEntryIndex(&host, -1);
    EXPECT_EQ(host.status[1], "");
    // No window: nothing to do, nothing breaks, and no other host hears of it.
    showEntryCount(nullptr, 3);
    showEntryIndex(nullptr, 3);
    EXPECT_EQ(host.status[0], "256 entries");
    EXPECT_EQ(host.status[1], "");
}

TEST(ShellFunctionsTest, ReplaceDocumentRefreshesEverything) {
    RecordingHost host;
    Workspace ws;
    ws.host = &host;
    replaceDocument(ws, ramp(20), true, std::nullopt, 0);
    // The record turns the host's undo state on, so the false expected below must come from the
    // second replacement.
    ws.document->recordColors();
    EXPECT_TRUE(host.canUndo);

    replaceDocument(ws, ramp(1), false, std::string("C:\\p\\one.act"), 1);
    EXPECT_EQ(host.title, "Tintwell - one.act");
    EXPECT_EQ(host.status[0], "1 entry");
    EXPECT_FALSE(host.canUndo);
    EXPECT_FALSE(host.canRedo);
    // Each of the two replacements reports one palette change; the record between them reports
    // none.
    EXPECT_EQ(host.paletteChanges, 2);
    EXPECT_FALSE(ws.document->canUndo());
    EXPECT_EQ(ws.document->saveFormat(), 1u);
}

TEST(ShellFunctionsTest, EveryReplacementGetsANewSerialWhateverItsAddress) {
    // The old document goes before the new one is made, so the allocator may well hand out
    // the same address again; only the serial tells the two apart.
    Workspace ws;
    replaceDocument(ws, ramp(4), false, std::nullopt, 0);
    // The first serial is taken as a starting point, so the test depends on the step of one and
    // not on where counting begins.
    const uint64_t first = ws.documentSerial;
    replaceDocument(ws, ramp(4), false, std::nullopt, 0);
    EXPECT_EQ(ws.documentSerial, first + 1);
    ws.document->resize(8, Rgb{});
    EXPECT_EQ(ws.documentSerial, first + 1) << "a resize keeps the document";
}

}  // namespace
}  // namespace tintwell
