// The clipboard and the "&Select" and "&Colors" commands on "Apply Effects", limited to the
// ticked channels of the selected entries.

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>

#include "effects/ui/EffectsFixture.h"
#include "formats/ClipboardPalette.h"
#include "formats/ui/PaletteClipboard.h"
#include "model/CommandIds.h"

namespace tintwell::testing {
namespace {

// Adds nothing to EffectsTest but a suite name of its own. In these tests entryColor(i) is the
// colour that entry i has when the palette is opened, so comparing with it means "unchanged".
class EffectsCommandTest : public EffectsTest {};

TEST_F(EffectsCommandTest, CopyPutsTheSelectedEntriesOnTheClipboardInOrder) {
    open(16);
    // Selected out of order on purpose: the clipboard has to follow the palette's order, 2, 5, 9.
    selectOnly({9, 2, 5});
    command(CommandId::Copy);
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    ASSERT_TRUE(mime->hasFormat(PaletteMimeType));
    const QByteArray block = mime->data(PaletteMimeType);
    // Version 0x300, three entries, each red, green, blue and PC_RESERVED.
    ASSERT_EQ(block.size(), 4 + 3 * 4);
    // The version is stored low byte first, so 0x300 reads 0x00, 0x03. The count follows at byte 2
    // and the entries start at byte 4, which makes byte 7 the flags of the first entry.
    EXPECT_EQ(uint8_t(block[0]), 0x00);
    EXPECT_EQ(uint8_t(block[1]), 0x03);
    EXPECT_EQ(uint8_t(block[2]), 3);
    EXPECT_EQ(uint8_t(block[7]), PaletteEntryReserved);
    EXPECT_EQ(paletteFromClipboard(),
              (std::vector<Rgb>{entryColor(2), entryColor(5), entryColor(9)}));
}

TEST_F(EffectsCommandTest, PasteFillsTheSelectedEntriesUntilTheClipboardRunsOut) {
    open(16);
    putPaletteOnClipboard(std::vector<Rgb>{{200, 201, 202}, {210, 211, 212}, {220, 221, 222}});
    selectOnly({1, 3, 5, 7, 9});
    // The channel boxes start ticked, so this click takes green out and each pasted entry keeps
    // its own green.
    fx()->greenBox()->click();
    command(CommandId::Paste);
    EXPECT_EQ(document()->color(1), (Rgb{200, entryColor(1).green, 202}));
    EXPECT_EQ(document()->color(3), (Rgb{210, entryColor(3).green, 212}));
    EXPECT_EQ(document()->color(5), (Rgb{220, entryColor(5).green, 222}));
    // Three colours for five selected entries: 7 and 9 get nothing, as the clipboard is not
    // repeated.
    EXPECT_EQ(document()->color(7), entryColor(7));
    EXPECT_EQ(document()->color(9), entryColor(9));
    EXPECT_EQ(document()->color(2), entryColor(2));
    command(CommandId::Undo);
    EXPECT_EQ(document()->color(1), entryColor(1));
}

// Paste and Clear each count as a change even when no channel is ticked and every colour stays the
// same.
TEST_F(EffectsCommandTest, WithNoChannelTickedPasteRecordsButChangesNothing) {
    open(16);
    putPaletteOnClipboard(std::vector<Rgb>{{200, 201, 202}});
    selectOnly({1});
    for (QCheckBox* box : {fx()->redBox(), fx()->greenBox(), fx()->blueBox()}) box->click();
    const int changes = document()->changeCount();
    command(CommandId::Paste);
    EXPECT_EQ(document()->changeCount(), changes + 1);
    command(CommandId::Clear);
    EXPECT_EQ(document()->changeCount(), changes + 2);
    EXPECT_EQ(document()->color(1), entryColor(1));
}

// Without a palette on the clipboard nothing is recorded, unlike a paste with no channel ticked,
// which is.
TEST_F(EffectsCommandTest, PasteWithoutAPaletteDoesNothing) {
    open(16);
    QGuiApplication::clipboard()->setText("no colours here");
    selectOnly({1});
    command(CommandId::Paste);
    EXPECT_FALSE(document()->canUndo());
}

TEST_F(EffectsCommandTest, CutCopiesAndBlanksTheTickedChannels) {
    open(16);
    processObjects().workspace.settings.blank = Rgb{1, 2, 3};
    selectOnly({4, 6});
    fx()->blueBox()->click();
    command(CommandId::Cut);
    // The copy holds the full colours, blue included; the boxes limit only the blanking, which
    // takes red and green from the blank colour and leaves blue.
    EXPECT_EQ(paletteFromClipboard(), (std::vector<Rgb>{entryColor(4), entryColor(6)}));
    EXPECT_EQ(document()->color(4), (Rgb{1, 2, entryColor(4).blue}));
    EXPECT_EQ(document()->color(6), (Rgb{1, 2, entryColor(6).blue}));
    EXPECT_EQ(document()->color(5), entryColor(5));
}

TEST_F(EffectsCommandTest, MenuCommandsRunThePaletteOperationsAndRepaint) {
    open(16);
    struct Case {
        int id;
        std::vector<int> before;
        size_t selectedAfter;
    };
    for (const Case& k : {Case{CommandId::SelectAll, {}, 16}, Case{CommandId::SelectNone, {1}, 0},
                          Case{CommandId::InvertSelection, {0, 2}, 14}}) {
        // Empties the selection first, because select adds to what is already selected and a case
        // would otherwise inherit the one before.
        selectOnly({});
        for (int i : k.before) document()->select(i);
        command(k.id);
        EXPECT_EQ(selected().size(), k.selectedAfter) << k.id;
    }
    // "&Reverse" of entries 1, 2, 3 with only red ticked.
    selectOnly({1, 2, 3});
    fx()->greenBox()->click();
    fx()->blueBox()->click();
    command(CommandId::Reverse);
    // Only the reds of entries 1 and 3 change places: (1, 2, 3) becomes (3, 2, 3) and (3, 6, 9)
    // becomes (1, 6, 9).
    EXPECT_EQ(document()->color(1), (Rgb{3, 2, 3}));
    EXPECT_EQ(document()->color(3), (Rgb{1, 6, 9}));
    // Lets the pending repaint run, so that the grab is compared after the page has caught up with
    // the document.
    QCoreApplication::processEvents();
    EXPECT_EQ(swatch(grabClient(), 1), (Rgb{3, 2, 3}));
    // The swap ignores the boxes.
    command(CommandId::SwapRedGreen);
    // Entry 2 is the middle of the reversed three and still (2, 4, 6). Its green changes although
    // only red is ticked.
    EXPECT_EQ(document()->color(2), (Rgb{4, 2, 6}));
}

// The keys are sent to the apply control, not to the page, so they have to work while a child has
// the focus. Inverting a full selection leaves it empty.
TEST_F(EffectsCommandTest, SelectionAcceleratorsReachThePage) {
    open(16);
    QTest::keyClick(fx()->applyControl(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(selected().size(), 16u);
    QTest::keyClick(fx()->applyControl(), Qt::Key_I, Qt::ControlModifier);
    EXPECT_TRUE(selected().empty());
    QTest::keyClick(fx()->applyControl(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(processObjects().workspace.settings.selectionMode, 1);
}

TEST_F(EffectsCommandTest, TheNewSortsRunFromTheRealSortMenu) {
    open(16);
    selectOnly({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    // Entry i is (i, 2i, 3i): each sort of the four orders the ramp its own way, one undo step
    // each, chosen as the user does, through the menu bar's items.
    const struct {
        int id;
        const char* text;
    } sorts[] = {{CommandId::SortByHue, "By &hue"},
                 {CommandId::SortBySaturation, "By &saturation"},
                 {CommandId::SortByLightness, "By &lightness"},
                 {CommandId::SortBySimilarity, "By si&milarity"}};
    for (const auto& sort : sorts) {
        QAction* item = menus().item(MenuScope::Bar, sort.id);
        ASSERT_NE(item, nullptr) << sort.text;
        EXPECT_EQ(item->text(), sort.text);
        EXPECT_EQ(qobject_cast<QMenu*>(item->parent())->title(), "S&ort");
        document()->setColor(0, 200, 10, 10);
        // Read after setColor, so that the difference of one belongs to the sort alone.
        const int changes = document()->changeCount();
        item->trigger();
        EXPECT_EQ(document()->changeCount(), changes + 1) << sort.text;
        command(CommandId::Undo);
        // A single undo has to bring back the colour set just before the sort. It would not if the
        // sort were recorded in several steps.
        EXPECT_EQ(document()->color(0), (Rgb{200, 10, 10})) << sort.text;
    }
    // Lightness puts the dark entries first: entry 0, black, moves to the front again.
    document()->setColor(0, 255, 255, 255);
    menus().item(MenuScope::Bar, CommandId::SortByLightness)->trigger();
    // Entry 0 has been made white, so the darkest colour is now that of entry 1, (1, 2, 3). It
    // comes first, and white goes to the last place.
    EXPECT_EQ(document()->color(0), entryColor(1));
    EXPECT_EQ(document()->color(15), (Rgb{255, 255, 255}));
}

}  // namespace
}  // namespace tintwell::testing
