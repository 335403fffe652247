// The tabbed editor: saving, undo and redo with their menu items, resize, the reports, the
// palette grid and its context menu.

#include <QTest>

#include <filesystem>

#include "formats/PaletteFormat.h"
#include "formats/ui/FileFlows.h"
#include "pagekit/PaletteTab.h"
#include "shell/ShellFixture.h"

namespace tintwell::testing {
namespace {

using Kind = ScriptedPrompter::Kind;

// Runs menu commands by number against a real window and checks the document, the title, the
// menus, the pages and the files that result. Tests create a palette with newBlank or load a
// generated one whose entry i has the colour (i, 2i, 3i), which makes expected colours easy to
// derive. Each dialog, question or popup is scripted on the prompter before the command or click
// that opens it, and several answers are used in the order they were queued. The last test needs
// no window and feeds input straight to a grid page that records it.
class EditorTest : public ShellTest {
  protected:
    // The answer is queued first because command(1) opens the dialog and reads it at once. A
    // failed ASSERT here leaves just this helper, and the calling test goes on.
    void newBlank(int size) {
        prompter.answerNewPalette({size, 0, 1, 1, 1});
        command(1);
        ASSERT_NE(tabs(), nullptr);
    }
    // Gives null when the page at this index is not a PaletteTab. The tests use it for pages 0 and
    // 1.
    PaletteTab* grid(int index) const { return dynamic_cast<PaletteTab*>(tabs()->page(index)); }
    // 20 is the undo command and 21 the redo command; each menu scope has its own items for them.
    bool undoEnabled(MenuScope s) const { return menus().isItemEnabled(s, 20); }
    bool redoEnabled(MenuScope s) const { return menus().isItemEnabled(s, 21); }
};

// These scopes hold separate copies of the two items, so an update that misses one would leave
// that menu out of step with the history.
constexpr MenuScope AllUndoMenus[] = {MenuScope::Bar, MenuScope::ValuesPopup,
                                      MenuScope::EffectsPopup};

TEST_F(EditorTest, SaveOfANewPaletteAsksForANameWithRiffProposed) {
    newBlank(16);
    // The filter number counts from 1, so 7 means the entry at index 6 of the list. The name has
    // no extension; the save adds .pal.
    prompter.answerSave(SaveChoice{dir.file("colours"), 7});
    command(14);
    // The dialog was offered with filter 10, which is index 9 of the list checked below.
    EXPECT_EQ(prompter.last().number, 10);
    // The eleven older kinds, then hex, Paint.NET, Adobe swatches, Swatch Exchange and Krita.
    ASSERT_EQ(prompter.lastFilters().size(), 16u);
    EXPECT_EQ(prompter.lastFilters()[9].name, "RIFF Palette (*.pal)");
    EXPECT_EQ(prompter.lastFilters()[14].name, "Adobe Swatch Exchange (*.ase)");
    EXPECT_EQ(prompter.lastFilters()[15].name, "Krita Palette (*.kpl)");
    EXPECT_TRUE(std::filesystem::exists(dir.file("colours.pal")));
    EXPECT_EQ(title(), "Tintwell - colours.pal");
    EXPECT_FALSE(document()->isModified());
    EXPECT_EQ(document()->saveFormat(), PaletteFormat::Jasc);

    // Save again writes in place without a question.
    document()->recordColors();
    // No answer is queued for this command, since the document has a name and a format by now.
    command(14);
    EXPECT_FALSE(document()->isModified());
}

// The filter decides what is added to a bare name: nothing for 6, .act for 1. An extension typed
// by the user is kept in report.txt even though it is not the filter's own, while .pal2 is not
// accepted as one and gets .pal appended.
TEST_F(EditorTest, SaveAsExtensionRuleAndOverwriteQuestion) {
    newBlank(16);
    struct Case {
        const char* typed;
        int filter;
        const char* written;
    };
    const Case cases[] = {
        {"gimpy", 6, "gimpy"},
        {"table", 1, "table.act"},
        {"report.txt", 10, "report.txt"},
        {"notes.pal2", 7, "notes.pal2.pal"},
    };
    // All cases save the same document, so each starts with the file name left by the previous one
    // and has to replace it.
    for (const Case& c : cases) {
        prompter.answerSave(SaveChoice{dir.file(c.typed), c.filter});
        command(15);
        EXPECT_TRUE(std::filesystem::exists(dir.file(c.written))) << c.written;
        EXPECT_EQ(document()->fileName(), dir.file(c.written));
    }

    // Onto an existing file: No leaves the file and the document as they were.
    const std::string existing = dir.file("keep.pal");
    writeFile(existing, std::string("precious"));
    // The saves above left the document unmodified. Marking it changed makes it visible below that
    // a refused overwrite does not clear the flag.
    document()->recordColors();
    const std::string nameBefore = document()->fileName();
    // Two answers are used in turn: first the name and filter, then No to the overwrite question
    // that the existing file causes.
    prompter.answerSave(SaveChoice{existing, 7}).answerYesNo(false);
    command(15);
    EXPECT_EQ(prompter.last().caption, "Save As");
    EXPECT_EQ(prompter.last().text, "This file already exists.\nDo you want to replace it?");
    EXPECT_EQ(readText(existing), "precious");
    EXPECT_TRUE(document()->isModified());
    EXPECT_EQ(document()->fileName(), nameBefore);

    // The same choice answered with Yes now replaces the content and clears the modified flag.
    prompter.answerSave(SaveChoice{existing, 7}).answerYesNo(true);
    command(15);
    EXPECT_NE(readText(existing), "precious");
    EXPECT_FALSE(document()->isModified());
}

// 300 entries are more than filter 9 can store. The refusal must come before a file is created,
// and the palette has to stay modified so the user can still save it in another format.
TEST_F(EditorTest, RefusedSaveShowsTheMessageAndKeepsTheDocument) {
    newBlank(300);
    prompter.answerSave(SaveChoice{dir.file("big"), 9}).expectError();
    command(15);
    EXPECT_EQ(prompter.last().text,
              "The palette is too large for the MS Draw format.\n"
              "Use the Gimp, RIFF, or Windows Clipboard format instead.");
    EXPECT_TRUE(document()->isModified());
    EXPECT_FALSE(std::filesystem::exists(dir.file("big.pal")));
}

// querySave returns true when the caller may go on. Answering Yes is not enough: if the name
// dialog that follows is cancelled, nothing was saved, so the result is false and the document has
// to survive.
TEST_F(EditorTest, QuerySaveYesOnAnUntitledPaletteCancelledKeepsTheDocument) {
    newBlank(16);
    PaletteDocument* doc = document();
    prompter.answerYesNoCancel(Answer::Yes).answerSave(std::nullopt);
    EXPECT_FALSE(querySave(pageContext()));
    EXPECT_EQ(document(), doc);

    // Here the name dialog is completed, and .pal is added to the typed name as in a normal save.
    prompter.answerYesNoCancel(Answer::Yes).answerSave(SaveChoice{dir.file("saved"), 10});
    EXPECT_TRUE(querySave(pageContext()));
    EXPECT_TRUE(std::filesystem::exists(dir.file("saved.pal")));
    EXPECT_TRUE(querySave(pageContext()));  // nothing changed since: no question
}

TEST_F(EditorTest, UndoAndRedoItemsFollowTheHistoryInAllThreeMenus) {
    loadPaletteFile(pageContext(), jascFile("p.pal", 16));
    for (MenuScope s : AllUndoMenus) {
        EXPECT_FALSE(undoEnabled(s));
        EXPECT_FALSE(redoEnabled(s));
    }
    // recordColor comes before the change because undo returns to the recorded state. Entry 3 was
    // loaded as (3, 6, 9), and that is what command 20 has to bring back.
    document()->recordColor(3);
    document()->setColor(3, Rgb{9, 9, 9});
    for (MenuScope s : AllUndoMenus) {
        EXPECT_TRUE(undoEnabled(s));
        EXPECT_FALSE(redoEnabled(s));
    }
    // With one recorded step, undo empties the undo side and fills the redo side, so both items
    // switch over.
    command(20);
    EXPECT_EQ(document()->color(3), (Rgb{3, 6, 9}));
    for (MenuScope s : AllUndoMenus) {
        EXPECT_FALSE(undoEnabled(s));
        EXPECT_TRUE(redoEnabled(s));
    }
    command(21);
    EXPECT_EQ(document()->color(3), (Rgb{9, 9, 9}));
    for (MenuScope s : AllUndoMenus) {
        EXPECT_TRUE(undoEnabled(s));
        EXPECT_FALSE(redoEnabled(s));
    }
    // A new document starts with an empty history.
    loadPaletteFile(pageContext(), jascFile("q.pal", 4));
    for (MenuScope s : AllUndoMenus) EXPECT_FALSE(undoEnabled(s));
}

TEST_F(EditorTest, UndoOfAResizeRebuildsEveryPage) {
    newBlank(16);
    EXPECT_EQ(grid(1)->columns() * grid(1)->rowCount(), 16);
    // The same kind of answer serves the size question; the prompter's number shows that this
    // command opened the dialog in SizeOnly mode.
    prompter.answerNewPalette({256, 0, 1, 1, 1});
    command(26);
    EXPECT_EQ(prompter.last().number, static_cast<int>(NewPaletteMode::SizeOnly));
    EXPECT_EQ(document()->size(), 256);
    EXPECT_EQ(status(0), "256 entries");
    // Both grids are checked, since the page that is not showing has to follow the new size too.
    // The cell count equals the size here because 256 is a power of two; 20 entries would give 32
    // cells.
    for (int page : {0, 1}) EXPECT_EQ(grid(page)->columns() * grid(page)->rowCount(), 256);
    command(20);
    EXPECT_EQ(document()->size(), 16);
    EXPECT_EQ(status(0), "16 entries");
    for (int page : {0, 1}) EXPECT_EQ(grid(page)->columns() * grid(page)->rowCount(), 16);
}

TEST_F(EditorTest, ReportsAreShownAsInformation) {
    loadPaletteFile(pageContext(), jascFile("two.pal", 2));
    // Two reports are shown, one for each command, so two expectations are queued.
    prompter.expectInfo().expectInfo();
    command(27);
    EXPECT_EQ(prompter.last().caption, "Tintwell");
    command(28);
    // The two entries have reds 0 and 1. The search matches the beginning of the number, so digits
    // after the 0 would go unnoticed.
    EXPECT_NE(prompter.last().text.find("Average red: 0"), std::string::npos);
}

TEST_F(EditorTest, SwitchingPagesKeepsOneCurrentPageShown) {
    newBlank(16);
    EXPECT_EQ(tabs()->currentIndex(), 0);
    // The order starts away from page 0, the current one, so each step is a real change; a tab bar
    // sends no signal when set to the index it already has.
    for (int index : {1, 2, 0}) {
        tabs()->tabControl()->tabBar()->setCurrentIndex(index);
        EXPECT_EQ(tabs()->currentIndex(), index);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(tabs()->page(i)->window()->isVisible(), i == index) << index << " " << i;
    }
    // A new palette while "Use Palette" is current keeps it current.
    tabs()->selectTab(2);
    // The palette from newBlank is still unsaved, so this command first asks whether to save it.
    prompter.answerYesNoCancel(Answer::No);
    command(9);
    EXPECT_EQ(tabs()->currentIndex(), 2);
    EXPECT_TRUE(tabs()->page(2)->window()->isVisible());
    EXPECT_FALSE(tabs()->page(0)->window()->isVisible());
}

TEST_F(EditorTest, TabControlKeepsItsBandAfterResizing) {
    newBlank(16);
    window->resize(700, 600);
    // Lets pending events be handled, so that the layout has caught up with the new window size
    // before it is measured.
    QCoreApplication::processEvents();
    const QRect r = tabs()->tabControl()->geometry();
    EXPECT_EQ(r.left(), 4);
    EXPECT_EQ(r.top(), 4);
    // QRect::right() is the last column inside the rectangle, one less than left plus width, so 1
    // is added to get the true gap. The same goes for bottom().
    EXPECT_EQ(window->screenWidth() - (r.right() + 1), 4);
    EXPECT_EQ(window->screenHeight() - (r.bottom() + 1), 4);
}

// ---- The grid ----

struct GridCase {
    int entries;
    int areaWidth;   // the grid area: page width less the 160 of the controls
    int areaHeight;  // page height less both margins
    // Columns and rows are both powers of two, and their product is at least the number of
    // entries; 20 entries get 8 * 4 = 32 cells.
    int cols;
    int rows;
    // In these cases the side is the smaller of width / cols and height / rows, rounded down: for
    // 1024 entries, 1600 / 128 and 100 / 8 are both 12.5, which gives 12.
    int cell;
};

TEST_F(EditorTest, GridChoosesPowerOfTwoColumnsAndRowsWithSquareCells) {
    const GridCase cases[] = {
        {256, 320, 320, 16, 16, 20},   {16, 320, 320, 4, 4, 80}, {20, 640, 320, 8, 4, 80},
        {1024, 1600, 100, 128, 8, 12}, {1, 300, 200, 1, 1, 200},
    };
    for (const GridCase& c : cases) {
        loadPaletteFile(pageContext(), jascFile("g.pal", c.entries));
        PaletteTab* page = grid(0);
        // layoutGrid takes the size of the whole page, so the 160 for the controls and the two
        // margins of 10 are added back to the area.
        page->layoutGrid(0, 0, c.areaWidth + 160, c.areaHeight + 20);
        EXPECT_EQ(page->columns(), c.cols) << c.entries;
        EXPECT_EQ(page->rowCount(), c.rows) << c.entries;
        EXPECT_EQ(page->cellSize(), c.cell) << c.entries;
    }
}

TEST_F(EditorTest, LayoutGridReportsWhetherAnythingChanged) {
    loadPaletteFile(pageContext(), jascFile("g.pal", 16));
    PaletteTab* page = grid(0);
    EXPECT_TRUE(page->layoutGrid(5, 6, 480, 340));
    EXPECT_FALSE(page->layoutGrid(5, 6, 480, 340));
    // One more pixel of width counts as a change, although 321 / 4 still gives cells of 80. The
    // answer covers the page rectangle and not just the cells.
    EXPECT_TRUE(page->layoutGrid(5, 6, 481, 340));
}

TEST_F(EditorTest, EntryAtMapsPointsToEntriesAndMarginsToNoEntry) {
    loadPaletteFile(pageContext(), jascFile("g.pal", 20));
    PaletteTab* page = grid(0);
    page->layoutGrid(0, 0, 640 + 160, 320 + 20);  // 8 x 4 cells of 80
    struct Probe {
        int x, y;
        // The index is that of the cell, with no check against the palette size: (649, 329) gives
        // 31 although there are 20 entries. A caller has to compare it with the size before
        // reading a colour.
        int32_t entry;
    };
    // Cells are half-open. Cell 0 covers 10 to 89, 90 belongs to cell 1, and the last column ends
    // at 10 + 8 * 80 - 1 = 649.
    const Probe probes[] = {
        {10, 10, 0},    {89, 89, 0},      {90, 10, 1},      {649, 10, 7},       {10, 90, 8},
        {649, 329, 31}, {9, 10, NoEntry}, {10, 9, NoEntry}, {650, 10, NoEntry}, {10, 330, NoEntry},
    };
    for (const Probe& p : probes) EXPECT_EQ(page->entryAt(p.x, p.y), p.entry) << p.x << "," << p.y;

    // A page too small for any cell (the grid area is negative) has no entries to hit.
    page->layoutGrid(0, 0, 100, 10);
    // The area is 100 - 160 = -60 wide and 10 - 20 = -10 high, so no usable cell size exists and a
    // hit test has to answer NoEntry for any point.
    EXPECT_LE(page->cellSize(), 0);
    EXPECT_EQ(page->entryAt(10, 10), NoEntry);
    EXPECT_EQ(page->entryAt(0, 0), NoEntry);
}

TEST_F(EditorTest, DrawCellsPaintsSwatchesAndEmptyCellsInTheWindowColour) {
    loadPaletteFile(pageContext(), jascFile("g.pal", 20));
    PaletteTab* page = grid(0);
    page->layoutGrid(0, 0, 640 + 160, 320 + 20);
    QImage image(800, 340, QImage::Format_RGB32);
    // A known fill shows which pixels were left alone. It is also the colour of entry 1, so the
    // probes below stay off that cell.
    image.fill(QColor(1, 2, 3));
    int right = 0;
    {
        // The inner block ends the painter's life, so painting is finished before the pixels are
        // read.
        QPainter painter(&image);
        Canvas canvas(painter);
        right = page->drawCells(canvas, document()->palette());
    }
    // The return value is the first column not painted: the margin of 10, eight cells of 80 and a
    // band of 2 make 652.
    EXPECT_EQ(right, 8 * 80 + 10 + 2);
    const QColor windowColor = toQColor(systemColor(SystemColor::Window));
    const QColor untouched(1, 2, 3);
    // Entry 5 is (5, 10, 15): its swatch spans [12, 88) inside its cell.
    const int left5 = 10 + 5 * 80;
    EXPECT_EQ(image.pixelColor(left5 + 2, 12), QColor(5, 10, 15));
    EXPECT_EQ(image.pixelColor(left5 + 77, 87), QColor(5, 10, 15));
    EXPECT_EQ(image.pixelColor(left5 + 1, 40), untouched);  // the frame band is the page's
    EXPECT_EQ(image.pixelColor(left5 + 78, 40), untouched);
    // Entries 20..31 do not exist: their cells are the window colour throughout.
    EXPECT_EQ(image.pixelColor(10 + 4 * 80, 10 + 2 * 80 + 1), windowColor);
    // The last pixel of the last cell, (649, 329), so an empty cell is filled to its edge and not
    // inset like a swatch.
    EXPECT_EQ(image.pixelColor(10 + 7 * 80 + 79, 10 + 3 * 80 + 79), windowColor);
    // Margins.
    EXPECT_EQ(image.pixelColor(0, 0), windowColor);
    EXPECT_EQ(image.pixelColor(651, 100), windowColor);
    EXPECT_EQ(image.pixelColor(100, 339), windowColor);
    EXPECT_EQ(image.pixelColor(652, 100), untouched);  // right of the grid: the page's controls
}

TEST_F(EditorTest, RightClickOverAnEntryOpensItsMenuAndUseAsBlankTakesItsColour) {
    loadPaletteFile(pageContext(), jascFile("g.pal", 20));
    PaletteTab* page = grid(0);
    QWidget* client = window->clientArea();
    const int m = page->margin();
    const int cell = page->cellSize();
    // Gives the centre of a cell in client coordinates, filling rows from left to right. It uses
    // the measurements of page 0.
    const auto at = [&](int entry) {
        return QPoint(page->left() + m + (entry % page->columns()) * cell + cell / 2,
                      page->top() + m + (entry / page->columns()) * cell + cell / 2);
    };
    // The click on an empty cell below needs a spare one. Twenty is no power of two, so the grid
    // has to be larger than the palette.
    ASSERT_GT(page->columns() * page->rowCount(), 20);

    // The callback runs the chosen command as part of answering the popup, when the clicked entry
    // is known. Command 72 then copies entry 7, (7, 14, 21), into the settings.
    prompter.answerPopup(72, [this](int id) { command(id); });
    QTest::mouseClick(client, Qt::RightButton, {}, at(7));
    EXPECT_EQ(prompter.last().number, 1);  // "ValuesPopup"
    EXPECT_EQ(settings().blank, (Rgb{7, 14, 21}));

    // An empty cell after the last entry and the margin show nothing (no question expected).
    QTest::mouseClick(client, Qt::RightButton, {}, at(page->columns() * page->rowCount() - 1));
    QTest::mouseClick(client, Qt::RightButton, {}, QPoint(page->left() + 2, page->top() + 2));
    // No entry is remembered after a click that hit none, so running command 72 directly must
    // leave the stored colour as it was.
    EXPECT_EQ(page->popupEntryIndex(), NoEntry);
    command(72);
    EXPECT_EQ(settings().blank, (Rgb{7, 14, 21}));

    // The Apply Effects page asks for its own popup.
    tabs()->selectTab(1);
    // A choice of 0 dismisses the popup without a command, so no callback is needed.
    prompter.answerPopup(0, nullptr);
    QTest::mouseClick(client, Qt::RightButton, {}, at(3));
    EXPECT_EQ(prompter.last().number, 2);
}

// A grid page that records what reaches `mouse`.
class RecordingGrid : public PaletteTab {
  public:
    RecordingGrid() : PaletteTab(PageContext{}) {
        // An origin away from zero makes a missing conversion from window to page coordinates
        // visible.
        pageLeft = 30;
        pageTop = 40;
    }
    std::vector<int> flags;
    std::vector<std::array<int, 3>> wheel;
    // What mouse returns, so a test can see when mouseInput passes it on.
    bool answer = false;
    bool mouse(int, int, int f) override {
        flags.push_back(f);
        return answer;
    }
    void paint(Canvas&) override {}
    int upDownDelta(UpDownChange&) override { return 0; }
    void mouseWheel(int x, int y, int delta) override { wheel.push_back({x, y, delta}); }
    void layout(int, int, int, int, bool) override {}
    void controlCommand(QObject*, int) override {}
    void colorsChanged() override {}
    void show() override {}
    void hide() override {}
    void copy() override {}
    void paste() override {}
    void clear() override {}
};

// Flag bits are 1 left, 2 right, 4 Shift, 8 Control, 16 pressed and 32 released. For a press or
// release the button bit comes from the action: LeftUp has no button among its keys but still sets
// 1, and RightUp with the left button held sets 2 and not 1. A move without a button does not
// reach mouse at all.
TEST(PaletteTabMouse, WindowInputBecomesTheMouseFlags) {
    using A = MouseAction;
    namespace K = MouseKeys;
    struct Case {
        A action;
        int keys;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {A::Move, 0, {}},
        {A::Move, K::Shift, {}},
        {A::Move, K::Left | K::Control, {1 | 8}},
        {A::Move, K::Right, {2}},
        {A::LeftDown, K::Left | K::Shift, {4 | 16 | 1}},
        {A::LeftUp, K::Control, {8 | 32 | 1}},
        {A::RightDown, K::Right, {16 | 2}},
        {A::RightUp, K::Shift | K::Left, {4 | 32 | 2}},
    };
    for (const Case& c : cases) {
        // A fresh grid for each case keeps the recorded flags apart. The point (5, 5) lies outside
        // the page at (30, 40), so the flags are passed on wherever the pointer is.
        RecordingGrid grid;
        grid.mouseInput(MouseInput{c.action, 5, 5, c.keys, 0, 0});
        EXPECT_EQ(grid.flags, c.expected) << static_cast<int>(c.action) << " " << c.keys;
    }
    RecordingGrid grid;
    grid.wheelInput(100, 50, -120);
    // The page origin is subtracted from the position, 100 - 30 = 70 and 50 - 40 = 10, while the
    // delta passes unchanged.
    EXPECT_EQ(grid.wheel, (std::vector<std::array<int, 3>>{{70, 10, -120}}));
    grid.answer = true;
    // The answer from mouse is handed back for a right release. A left release gives false even
    // though mouse returned true.
    EXPECT_TRUE(grid.mouseInput(MouseInput{A::RightUp, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(grid.mouseInput(MouseInput{A::LeftUp, 0, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace tintwell::testing
