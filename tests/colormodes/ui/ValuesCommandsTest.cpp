// The page's clipboard and menu commands: Copy, Paste, Clear, Cut, "&Edit..." with the colour
// dialog, and "Use as &blank color".

#include <QClipboard>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QTimer>

#include <functional>
#include <optional>

#include "colormodes/ui/ValuesFixture.h"
#include "formats/ui/PaletteClipboard.h"
#include "shell/QtPrompter.h"
#include "shell/RealDialogs.h"

namespace tintwell::testing {
namespace {

// Runs colour commands against a live page and compares the entries, the undo count, the clipboard
// and the settings afterwards. The helpers queue scripted answers, then right-click an entry; the
// queued popup answer sends the chosen id back as a command, and an edit then takes the queued
// colour. Menu commands act on the entry under the pointer, while Copy, Paste, Clear and Cut act
// on the entry last left-clicked. Entry i starts as (i, 2i, 3i), so the expected numbers follow
// from the index. The last test replaces the scripted prompter with the real one.
class ValuesCommandsTest : public ValuesPageTest {
  protected:
    // A right click on an entry, choosing `id` from the popup menu the script shows.
    void popupCommand(int32_t entry, int id) {
        // The answer must be queued before the click, because the click itself opens the popup.
        prompter.answerPopup(id, [this](int chosen) { command(chosen); });
        click(cellPoint(entry), Qt::RightButton);
        // Stops the helper before front() could read an empty list. Since front() is the first
        // question recorded, the popup has to be the test's first prompt.
        ASSERT_GE(prompter.asked().size(), 1u);
        EXPECT_EQ(prompter.asked().front().kind, ScriptedPrompter::Kind::Popup);
        EXPECT_EQ(prompter.asked().front().number, 1);  // "ValuesPopup"
    }
    // "&Edit..." from the popup over an entry, the colour dialog answering `answer`.
    void editColor(int32_t entry, std::optional<Rgb> answer) {
        prompter.answerPopup(CommandId::EditColor, [this](int chosen) { command(chosen); });
        // An empty `answer` stands for cancelling the dialog.
        prompter.answerColor(answer);
        click(cellPoint(entry), Qt::RightButton);
        // Fails if a queued answer was left over, for instance when the dialog never opened.
        EXPECT_TRUE(prompter.finished());
    }
    void putText(const QString& text) {
        auto* mime = new QMimeData;
        mime->setText(text);
        // The clipboard takes ownership of the mime object, so it is not deleted here.
        QGuiApplication::clipboard()->setMimeData(mime);
    }
};

TEST_F(ValuesCommandsTest, CopyAndPasteOnAnotherEntryCopyOneColour) {
    openValues(256);
    click(cellPoint(5));
    command(CommandId::Copy);
    const auto copied = paletteFromClipboard();
    ASSERT_TRUE(copied.has_value());
    EXPECT_EQ(*copied, (std::vector<Rgb>{{5, 10, 15}}));
    // Other programs read it as text.
    EXPECT_EQ(QGuiApplication::clipboard()->text().trimmed(), "#050a0f");
    EXPECT_FALSE(document()->isModified());

    click(cellPoint(9));
    command(CommandId::Paste);
    EXPECT_EQ(entry(9), (Rgb{5, 10, 15}));
    // The neighbours keep their colours: the paste reaches entry 9 alone.
    EXPECT_EQ(entry(8), (Rgb{8, 16, 24}));
    EXPECT_EQ(entry(10), (Rgb{10, 20, 30}));
    EXPECT_EQ(shownValues(), (std::vector<int>{5, 10, 15}));
    EXPECT_EQ(document()->changeCount(), 1);
    command(CommandId::Undo);
    EXPECT_EQ(entry(9), (Rgb{9, 18, 27}));
}

TEST_F(ValuesCommandsTest, PasteTakesTheFirstColourOfWhatOtherProgramsPlaced) {
    openValues(256);
    click(cellPoint(3));
    struct Case {
        const char* what;
        std::function<void()> place;
        std::optional<Rgb> pasted;
    };
    const Case cases[] = {
        {"a palette of three",
         [] {
             const std::vector<Rgb> three{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
             putPaletteOnClipboard(three);
         },
         Rgb{1, 2, 3}},
        {"colour text", [this] { putText("#102030\n#405060\n"); }, Rgb{16, 32, 48}},
        {"a dropped colour",
         [] {
             auto* mime = new QMimeData;
             mime->setColorData(QColor(200, 100, 50));
             QGuiApplication::clipboard()->setMimeData(mime);
         },
         Rgb{200, 100, 50}},
        {"plain text", [this] { putText("no colours here"); }, std::nullopt},
        {"nothing", [] { QGuiApplication::clipboard()->clear(); }, std::nullopt},
    };
    for (const Case& c : cases) {
        // Restores the starting colour so that a refused paste can be told from a successful one.
        // The step count is read afterwards, which keeps this reset out of the comparison.
        setEntry(3, Rgb{3, 6, 9});
        const int steps = document()->changeCount();
        c.place();
        command(CommandId::Paste);
        EXPECT_EQ(entry(3), c.pasted.value_or(Rgb{3, 6, 9})) << c.what;
        EXPECT_EQ(document()->changeCount(), steps + (c.pasted ? 1 : 0)) << c.what;
    }
}

TEST_F(ValuesCommandsTest, ClearAndCutSetTheBlankColourAsOneStep) {
    openValues(256);
    settings().blank = Rgb{11, 22, 33};
    click(cellPoint(4));
    command(CommandId::Clear);
    EXPECT_EQ(entry(4), (Rgb{11, 22, 33}));
    EXPECT_EQ(shownValues(), (std::vector<int>{11, 22, 33}));
    EXPECT_EQ(document()->changeCount(), 1);
    command(CommandId::Undo);
    EXPECT_EQ(entry(4), (Rgb{4, 8, 12}));

    click(cellPoint(6));
    command(CommandId::Cut);
    EXPECT_EQ(entry(6), (Rgb{11, 22, 33}));
    // The clipboard holds the colour from before the cut, not the blank that replaced it; the
    // paste into entry 7 confirms it.
    EXPECT_EQ(*paletteFromClipboard(), (std::vector<Rgb>{{6, 12, 18}}));
    click(cellPoint(7));
    command(CommandId::Paste);
    EXPECT_EQ(entry(7), (Rgb{6, 12, 18}));
}

TEST_F(ValuesCommandsTest, EditOnAnotherEntryChangesAndRepaintsOnlyThatEntry) {
    openValues(40);
    click(cellPoint(2));
    // Delivers the repaints caused by selecting entry 2 before the spy starts collecting.
    QCoreApplication::processEvents();
    PaintSpy spy(page()->window());
    editColor(21, Rgb{250, 0, 5});
    QCoreApplication::processEvents();
    EXPECT_EQ(entry(21), (Rgb{250, 0, 5}));
    EXPECT_EQ(prompter.lastColorInitial(), (Rgb{21, 42, 63}));
    // The custom colours are the entry's row of sixteen, then the blank colour past the end.
    const std::array<Rgb, 16>& custom = prompter.lastCustomColors();
    for (int k = 0; k < 16; ++k) {
        // Entry 21 lies in the row that starts at 21 / 16 * 16 = 16, so the slots hold entries 16
        // to 31.
        const int e = 16 + k;
        const Rgb expected =
            e < 40 ? Rgb{uint8_t(e), uint8_t(2 * e), uint8_t(3 * e)} : settings().blank;
        EXPECT_EQ(custom[size_t(k)], expected) << k;
    }
    // The sliders keep showing the current entry, and only the edited cell was repainted.
    EXPECT_EQ(values()->currentEntryIndex(), 2);
    EXPECT_EQ(shownValues(), (std::vector<int>{2, 4, 6}));
    // Without this check, an edit that painted nothing would pass the subtraction below.
    ASSERT_FALSE(spy.region.isEmpty());
    EXPECT_TRUE((spy.region - toQRect(values()->cellOf(21))).isEmpty());
    EXPECT_EQ(grabClient().pixelColor(cellPoint(21)), QColor(250, 0, 5));

    command(CommandId::Undo);
    EXPECT_EQ(entry(21), (Rgb{21, 42, 63}));
}

TEST_F(ValuesCommandsTest, CancelledEditStillLeavesAStep) {
    openValues(256);
    // Cancelling keeps the colour but still records a step, unlike a cancelled rename, which
    // records none.
    editColor(0, std::nullopt);
    EXPECT_EQ(entry(0), (Rgb{0, 0, 0}));
    EXPECT_TRUE(document()->isModified());
    EXPECT_TRUE(document()->canUndo());
}

TEST_F(ValuesCommandsTest, EditOnTheCurrentEntryMovesTheControls) {
    openValues(256);
    chooseMode(ModeCMY);
    click(cellPoint(10));
    editColor(10, Rgb{255, 128, 0});
    EXPECT_EQ(entry(10), (Rgb{255, 128, 0}));
    // CMY is the complement of RGB: 255 - 255 = 0, 255 - 128 = 127, 255 - 0 = 255.
    EXPECT_EQ(shownValues(), (std::vector<int>{0, 127, 255}));
    // A wheel turn after it is a step of its own.
    wheel(sliderPoint(LeftChannel, 40), 120);
    // One notch raises the left channel from 0 to 1, so red falls to 254.
    EXPECT_EQ(entry(10), (Rgb{254, 128, 0}));
    EXPECT_EQ(document()->changeCount(), 2);
}

TEST_F(ValuesCommandsTest, UseAsBlankTakesTheColourUnderThePointer) {
    openValues(256);
    popupCommand(13, CommandId::UseAsBlank);
    EXPECT_EQ(settings().blank, (Rgb{13, 26, 39}));
    // The blank colour is a setting, so the palette stays unmodified, and the right click leaves
    // entry 0 current.
    EXPECT_FALSE(document()->isModified());
    EXPECT_EQ(values()->currentEntryIndex(), 0);
}

TEST_F(ValuesCommandsTest, EditWorksThroughTheRealMenuAndColourDialog) {
    QtPrompter real;
    processObjects().prompter = &real;
    openValues(256);
    Rgb shown{};
    Rgb shownCustom{};
    // Both handlers are set up before the click, which returns only after the menu and the dialog
    // have closed. That also keeps the locals they capture by reference alive while they run.
    whenMenuShown([](QMenu* menu) { QTest::keyClick(menu, Qt::Key_E); });  // "&Edit..."
    whenShown<QColorDialog>([&](QColorDialog* dialog) {
        shown = toRgb(dialog->currentColor());
        shownCustom = toRgb(QColorDialog::customColor(5));
        QLineEdit* html = nullptr;
        // The dialog has several line edits; the one for the HTML colour is recognised by its
        // leading '#'.
        for (QLineEdit* edit : dialog->findChildren<QLineEdit*>())
            if (edit->text().startsWith('#')) html = edit;
        ASSERT_NE(html, nullptr);
        html->selectAll();
        QTest::keyClicks(html, QStringLiteral("#a0b0c0"));
        QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
    });
    click(cellPoint(40), Qt::RightButton);
    EXPECT_EQ(shown, (Rgb{40, 80, 120}));
    // 40 / 16 = 2, so the row of custom colours starts at entry 32 and slot 5 is entry 37.
    EXPECT_EQ(shownCustom, (Rgb{37, 74, 111}));  // entry 32 + 5
    EXPECT_EQ(entry(40), (Rgb{0xa0, 0xb0, 0xc0}));
    // `real` is a local, so the fixture's prompter goes back before it is destroyed.
    processObjects().prompter = &prompter;
}

}  // namespace
}  // namespace tintwell::testing
