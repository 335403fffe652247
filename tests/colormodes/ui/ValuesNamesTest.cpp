// Colour names on the Edit Values page: "Re&name..." at the end of the grid's menu, the name
// in the status bar, and what a save to a kind without names says there.

#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>

#include "colormodes/ui/ValuesFixture.h"
#include "formats/PaletteFormat.h"
#include "formats/ui/FileFlows.h"
#include "shell/QtPrompter.h"
#include "shell/RealDialogs.h"

namespace tintwell::testing {
namespace {

class ValuesNamesTest : public ValuesPageTest {
  protected:
    // The Edit Values page on a GIMP palette of four greys, entry 1 named "Ash" and entry 3
    // "Coal".
    void openNamed() {
        const std::string path = dir.file("named.gpl");
        writeFile(path, std::string("GIMP Palette\nName: Greys\n#\n10 10 10\n20 20 20\tAsh\n"
                                    "30 30 30\n40 40 40\tCoal\n"));
        loadPaletteFile(pageContext(), path);
        ASSERT_NE(tabs(), nullptr);
        tabs()->selectTab(0);
        QCoreApplication::processEvents();
    }
    QString note() const { return processObjects().statusBar->noteText(); }
    void rename(int32_t entry, std::optional<std::string> answer) {
        prompter.answerPopup(CommandId::Rename, [this](int chosen) { command(chosen); });
        prompter.answerText(std::move(answer));
        click(cellPoint(entry), Qt::RightButton);
        EXPECT_TRUE(prompter.finished());
    }
};

TEST_F(ValuesNamesTest, TheStatusBarNamesTheCurrentEntryBesideItsIndex) {
    openNamed();
    EXPECT_EQ(note(), "");  // entry 0 has no name
    click(cellPoint(1));
    EXPECT_EQ(status(1), "1");
    EXPECT_EQ(note(), "Ash (#141414)");
    click(cellPoint(2));
    EXPECT_EQ(status(1), "2");
    EXPECT_EQ(note(), "");
    click(cellPoint(3));
    EXPECT_EQ(note(), "Coal (#282828)");
}

// The name and colour in the status bar are the current entry's as they are now: after its
// colour is typed, cleared or pasted, and after Undo and Redo take a colour or a name back.
TEST_F(ValuesNamesTest, TheStatusBarFollowsTheCurrentEntrysColourAndName) {
    openNamed();
    click(cellPoint(1));
    ASSERT_EQ(note(), "Ash (#141414)");
    UpDownEdit* red = values()->channelControl(LeftChannel);
    clickIntoEdit(LeftChannel);
    red->selectAll();
    type(red, "255");
    EXPECT_EQ(note(), "Ash (#FF1414)") << "typed";
    clickArrow(LeftChannel, false);
    EXPECT_EQ(note(), "Ash (#FE1414)") << "stepped by the arrow";
    command(CommandId::Undo);
    EXPECT_EQ(note(), "Ash (#141414)") << "undone";
    command(CommandId::Redo);
    EXPECT_EQ(note(), "Ash (#FE1414)") << "redone";
    command(CommandId::Clear);
    EXPECT_EQ(note(), "Ash (#000000)") << "cleared to the blank colour";

    rename(1, "Smoke");
    EXPECT_EQ(note(), "Smoke (#000000)");
    command(CommandId::Undo);
    EXPECT_EQ(note(), "Ash (#000000)") << "the rename undone";
}

TEST_F(ValuesNamesTest, RenameIsOneStepThatUndoAndRedoFollow) {
    openNamed();
    click(cellPoint(3));
    rename(3, "Charcoal");
    EXPECT_EQ(prompter.last().caption, "Rename");
    EXPECT_EQ(prompter.last().text, "Name of entry 3:");
    EXPECT_EQ(prompter.lastTextShown(), "Coal");
    EXPECT_EQ(document()->name(3), "Charcoal");
    EXPECT_EQ(note(), "Charcoal (#282828)");
    EXPECT_EQ(document()->changeCount(), 1);

    // Cancel, or the same text, records nothing.
    rename(2, std::nullopt);
    rename(3, "Charcoal");
    EXPECT_EQ(document()->changeCount(), 1);

    command(CommandId::Undo);
    EXPECT_EQ(document()->name(3), "Coal");
    EXPECT_FALSE(document()->isModified());
    command(CommandId::Redo);
    EXPECT_EQ(document()->name(3), "Charcoal");

    // Editing the colour keeps the name.
    click(cellPoint(3));
    prompter.answerPopup(CommandId::EditColor, [this](int chosen) { command(chosen); });
    prompter.answerColor(Rgb{1, 2, 3});
    click(cellPoint(3), Qt::RightButton);
    EXPECT_EQ(document()->name(3), "Charcoal");
    EXPECT_EQ(entry(3), (Rgb{1, 2, 3}));
}

TEST_F(ValuesNamesTest, SavingWhereNamesCannotGoSaysSoUntilTheNextName) {
    openNamed();
    prompter.answerSave(SaveChoice{dir.file("plain.csv"), 4});
    command(CommandId::SaveAs);
    EXPECT_TRUE(prompter.finished());
    EXPECT_EQ(note(),
              "Saved without the colour names and the palette's name, which this kind of file "
              "cannot hold.");
    click(cellPoint(2));  // an entry without a name leaves the notice
    EXPECT_NE(note(), "");
    // Nor does a new layout with a named entry current, which changes no entry.
    click(cellPoint(1));
    prompter.answerSave(SaveChoice{dir.file("plain2.csv"), 4});
    command(CommandId::SaveAs);
    window->resize(window->width() + 40, window->height() + 40);
    QCoreApplication::processEvents();
    EXPECT_TRUE(note().startsWith("Saved without")) << note().toStdString();
    click(cellPoint(2));
    click(cellPoint(1));
    EXPECT_EQ(note(), "Ash (#141414)");

    // A kind that holds them says nothing.
    click(cellPoint(0));
    prompter.answerSave(SaveChoice{dir.file("kept.gpl"), 6});
    command(CommandId::SaveAs);
    EXPECT_EQ(note(), "");
    const std::string kept = readText(dir.file("kept.gpl"));
    EXPECT_NE(kept.find("Name: Greys\n"), std::string::npos) << kept;
    EXPECT_NE(kept.find("20 20 20\tAsh\n"), std::string::npos) << kept;

    // Krita's kind, last in the list, holds them too, and opens with them.
    prompter.answerSave(SaveChoice{dir.file("krita"), 16});
    command(CommandId::SaveAs);
    EXPECT_EQ(note(), "");
    EXPECT_EQ(document()->saveFormat(), PaletteFormat::Kpl);
    loadPaletteFile(pageContext(), dir.file("krita.kpl"));
    EXPECT_EQ(document()->name(3), "Coal");
    EXPECT_EQ(document()->palette().info().name, "Greys");
}

TEST_F(ValuesNamesTest, RenameThroughTheRealMenuAndDialog) {
    QtPrompter real;
    processObjects().prompter = &real;
    openNamed();
    QStringList items;
    whenMenuShown([&](QMenu* menu) {
        for (QAction* a : menu->actions()) items << a->text();
        QTest::keyClick(menu, Qt::Key_N);  // "Re&name..."
    });
    QString label, shown;
    whenShown<QInputDialog>([&](QInputDialog* dialog) {
        label = dialog->labelText();
        shown = dialog->textValue();
        QLineEdit* edit = dialog->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("Cendre "));
        edit->insert(QString::fromUtf8("\xC3\xA9"));  // typed keys are ASCII in QTest
        QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
    });
    click(cellPoint(1), Qt::RightButton);
    ASSERT_FALSE(items.isEmpty());
    EXPECT_EQ(items.back(), "Re&name...");
    EXPECT_EQ(label, "Name of entry 1:");
    EXPECT_EQ(shown, "Ash");
    EXPECT_EQ(document()->name(1), "Cendre \xC3\xA9");
    processObjects().prompter = &prompter;
}

}  // namespace
}  // namespace tintwell::testing
