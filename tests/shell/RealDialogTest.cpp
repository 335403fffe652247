// The editor's own prompter on the real Qt dialogs: the file dialogs, the colour chooser and
// the message boxes, each worked through its widgets as a user would.

#include <QColorDialog>
#include <QMessageBox>

#include <cstdlib>
#include <filesystem>

#include "formats/PaletteLoader.h"
#include "formats/Saving.h"
#include "formats/TrueColor.h"
#include "formats/ui/CreateFromImageDialog.h"
#include "formats/ui/FileFlows.h"
#include "platform/Canvas.h"
#include "shell/QtPrompter.h"
#include "shell/ReadMe.h"
#include "shell/RealDialogs.h"
#include "shell/ShellFixture.h"

namespace tintwell::testing {
namespace {

// Runs the editor's flows against real dialogs by putting a QtPrompter in the place the flows take
// their prompter from.
class RealDialogTest : public ShellTest {
  protected:
    void SetUp() override {
        // The base set-up has to come first, so that the assignment after it decides which
        // prompter is in use.
        ShellTest::SetUp();
        processObjects().prompter = &real;
    }

    // A modified 16-entry palette with distinct entries and the given format code.
    void newDocument(uint32_t format) {
        // Entry 3 becomes 48, 252, 21 and entry 15 becomes 240, 240, 105, so no product leaves the
        // byte range and a misplaced entry changes the saved bytes.
        auto palette = std::make_unique<Palette>(16);
        for (int32_t i = 0; i < 16; ++i)
            palette->setColor(i, Rgb{uint8_t(i * 16), uint8_t(255 - i), uint8_t(i * 7)});
        // Format 0 gives a document without a file name; any other code gives it the name "start"
        // in the test's directory.
        replaceDocument(processObjects().workspace, std::move(palette), true,
                        format ? std::optional<std::string>(dir.file("start")) : std::nullopt,
                        format);
    }

    QtPrompter real;
};

// The order of a directory listing is unspecified, so the result suits comparison with an empty or
// one-name list; longer lists would need sorting first.
std::vector<std::string> filesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    return names;
}

TEST_F(RealDialogTest, SaveAsWritesTheTypeChosenInTheDialog) {
    struct Case {
        uint32_t startFormat;  // the document's code; the dialog proposes from it
        int chosen;            // 1-based, as in the type list
        const char* typed;
        const char* written;
    };
    // A name typed without an extension gets the one of the chosen type, and type 6 adds none. A
    // typed extension stays, even where the type would add another: "report.txt" with type 10 is
    // not turned into a .pal file.
    const Case cases[] = {
        {0, 1, "colours", "colours.act"},
        {0, 2, "colours", "colours.cmp"},
        {0, 3, "colours", "colours.pal"},
        {0, 4, "colours", "colours.csv"},
        {0, 5, "colours", "colours.pal"},
        {0, 6, "colours", "colours"},
        {0, 7, "colours", "colours.pal"},
        {0, 8, "colours", "colours.map"},
        {0, 9, "colours", "colours.pal"},
        {0, 10, "colours", "colours.pal"},
        {0, 11, "colours", "colours.clp"},
        {1, 6, "gimpout", "gimpout"},
        {1, 7, "lower.pal", "lower.pal"},
        {7, 1, "acttest", "acttest.act"},
        {22, 10, "report.txt", "report.txt"},
        {0, 12, "site", "site.hex"},
        {0, 13, "pdn", "pdn.txt"},
        {14, 14, "swatches", "swatches.aco"},
        {0, 15, "exchange", "exchange.ase"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << n << ": type " << c.chosen);
        // Several types write "colours.pal", so each case gets its own folder. In a shared one the
        // second such save would meet an existing file, and the listing below would hold more than
        // one name.
        const std::filesystem::path folder = dir.path() / ("case" + std::to_string(n++));
        std::filesystem::create_directories(folder);
        newDocument(c.startFormat);
        const QString where = QString::fromStdString(folder.string());
        int proposed = -1;
        whenShown<QFileDialog>([&](QFileDialog* dialog) {
            // Has to be read before chooseTypeAndName moves the selection. Adding 1 turns the
            // combo box's index into the 1-based number the save code uses.
            proposed = fileDialogParts(dialog).types->currentIndex() + 1;
            dialog->setDirectory(where);
            chooseTypeAndName(dialog, c.chosen - 1, QString::fromLatin1(c.typed));
        });
        // A failed save ends the test here, since the checks below depend on the written file.
        ASSERT_TRUE(saveDocumentAs(pageContext()));
        EXPECT_EQ(uint32_t(proposed), proposedSaveFilter(c.startFormat));
        const std::string path = (folder / c.written).string();
        // Comparing the whole listing catches both a wrong name and an extra file left beside the
        // right one.
        EXPECT_EQ(filesIn(folder), std::vector<std::string>{c.written});
        // The extension cannot tell the formats apart, as types 3 and 5 both end in .pal, so the
        // bytes are compared with what the encoder gives for the chosen type.
        EXPECT_EQ(readFile(path),
                  encodePalette(document()->palette(), uint32_t(c.chosen), settings().blank));
        EXPECT_EQ(document()->saveFormat(), uint32_t(c.chosen));
        EXPECT_EQ(document()->fileName(), path);
        EXPECT_FALSE(document()->isModified());
    }
}

TEST_F(RealDialogTest, SaveAsCancelWritesNothing) {
    newDocument(0);
    whenShown<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    // A rejected dialog makes the flow return false and leaves the document modified, so its
    // changes still count as unsaved.
    EXPECT_FALSE(saveDocumentAs(pageContext()));
    EXPECT_TRUE(document()->isModified());
    EXPECT_TRUE(filesIn(dir.path()).empty());
}

TEST_F(RealDialogTest, OpenDialogListsGimpPalettesAndOpensTheChosenFile) {
    // Three of the four files match the combined type; notes.doc is there to show that the filter
    // leaves something out.
    writeFile(dir.file("Cascade.gpl"),
              std::string("GIMP Palette\nName: Cascade\n\n1 2 3\n4 5 6\n"));
    jascFile("other.pal", 3);
    writeFile(dir.file("site.hex"), std::string("102030\n"));
    writeFile(dir.file("notes.doc"), std::string("not listed"));
    QStringList listed;
    QString shownType;
    whenShown<QFileDialog>([&](QFileDialog* dialog) {
        dialog->setDirectory(QString::fromStdString(dir.path().string()));
        shownType = fileDialogParts(dialog).types->currentText();
        // Waits for three rows, the number of matching files, because reading too early could
        // return a partial list.
        listed = listedNames(dialog, 3);
        chooseTypeAndName(dialog, 0, QStringLiteral("Cascade.gpl"));
    });
    command(13);
    EXPECT_EQ(shownType, "All Supported File Types");
    // Sorted so that the check does not depend on the order in which the dialog's view shows the
    // files.
    listed.sort();
    EXPECT_EQ(listed, QStringList({"Cascade.gpl", "other.pal", "site.hex"}));
    ASSERT_NE(document(), nullptr);
    EXPECT_EQ(document()->fileName(), dir.file("Cascade.gpl"));
    // The palette file has two colour lines, so its header, name and blank line must not be
    // counted as entries.
    EXPECT_EQ(document()->size(), 2);
}

TEST_F(RealDialogTest, ColourChooserReturnsTheColourSetInItAndKeepsCustomColours) {
    std::array<Rgb, 16> custom{};
    custom[3] = Rgb{9, 8, 7};
    Rgb shown{};
    Rgb shownCustom{};
    whenShown<QColorDialog>([&](QColorDialog* dialog) {
        // Taken before anything is typed, so this is the colour the prompter passed in and not the
        // one entered below.
        shown = toRgb(dialog->currentColor());
        // Qt keeps custom colours in static slots, not in the dialog object, so this shows that
        // the caller's array was copied into them before the dialog opened.
        shownCustom = toRgb(QColorDialog::customColor(3));
        // The "HTML:" field holds the colour as #rrggbb.
        QLineEdit* html = nullptr;
        for (QLineEdit* edit : dialog->findChildren<QLineEdit*>())
            if (edit->text().startsWith('#')) html = edit;
        // A failed assertion leaves just this lambda, with the dialog still open; the timer in
        // whenShown then closes it, so the test ends instead of hanging.
        ASSERT_NE(html, nullptr);
        // The field already holds the initial colour; selecting it makes the typed text replace it
        // instead of adding to it.
        html->selectAll();
        QTest::keyClicks(html, QStringLiteral("#123456"));
        auto* box = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(box, nullptr);
        QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    const auto chosen = real.chooseColor(Rgb{200, 100, 50}, custom);
    EXPECT_EQ(shown, (Rgb{200, 100, 50}));
    EXPECT_EQ(shownCustom, (Rgb{9, 8, 7}));
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, (Rgb{0x12, 0x34, 0x56}));
    EXPECT_EQ(custom[3], (Rgb{9, 8, 7}));

    // Escape rejects the dialog, which has to come back as no colour and not as the initial one.
    whenShown<QColorDialog>([](QColorDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    EXPECT_FALSE(real.chooseColor(Rgb{1, 2, 3}, custom).has_value());
}

// The best method chosen in the real "Create from image" dialog gives the engine's palette,
// and the dialog shows the choice again next time.
TEST_F(RealDialogTest, CreateFromImageReducesByTheMethodChosenAndKeepsIt) {
    // A 24-bit bitmap of 8 x 1 pixels in 6 colours.
    std::vector<uint8_t> bmp = {'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0,  54, 0, 0, 0, 40, 0,  0, 0, 8,
                                0,   0,   0,  1, 0, 0, 0, 1, 0, 24, 0,  0, 0, 0, 0,  24, 0, 0, 0};
    // Pads the 38 bytes above with zeros to the 54 of the two headers, where the pixel data
    // starts. With 24 bytes of pixels that makes the 78 stated as the file size.
    bmp.resize(54, 0);
    // Pixels are stored as blue, green, red, so 0, 0, 255 is red. The last two repeat earlier
    // colours, giving six distinct ones, and 8 x 3 = 24 bytes is a multiple of four, so the row
    // needs no padding.
    const uint8_t pixels[8][3] = {{0, 0, 255}, {0, 10, 240},  {255, 0, 0}, {250, 20, 0},
                                  {0, 255, 0}, {30, 200, 30}, {0, 0, 255}, {0, 255, 0}};
    for (const auto& p : pixels) bmp.insert(bmp.end(), p, p + 3);
    const std::string path = dir.file("photo.bmp");
    writeFile(path, bmp);

    int shownMethod = -1;
    whenShown<CreateFromImageDialog>([&](CreateFromImageDialog* dialog) {
        shownMethod = dialog->methodBox()->currentIndex();
        EXPECT_EQ(dialog->methodBox()->currentText(), "Median cut");
        // One step down moves from index 0 to 1, the value later expected in the settings.
        QTest::keyClick(dialog->methodBox(), Qt::Key_Down);
        dialog->sizeField()->setValue(3);
        QTest::mouseClick(dialog->reduceButton(), Qt::LeftButton);
    });
    loadPaletteFile(pageContext(), path);
    EXPECT_EQ(shownMethod, 0);
    EXPECT_EQ(settings().reduceMethod, 1);
    ASSERT_NE(document(), nullptr);

    // Works out the expected palette by calling the engine directly on the same file, so the test
    // holds no fixed colours.
    LoadOutcome image = readPaletteFile(path, Rgb{});
    ASSERT_TRUE(image);
    auto& list = std::get<TrueColorPixels>(*image).pixels;
    // Works on the list in place, through the reference above, and has to run before bestColors
    // reads that list.
    countImageColors(list);
    const auto best = bestColors(3, list, settings().blank);
    ASSERT_EQ(document()->size(), 3);
    for (int32_t j = 0; j < 3; ++j) EXPECT_EQ(document()->color(j), best->color(j)) << j;

    // The second dialog is cancelled, as its opening state alone matters: it must start at the
    // method stored by the first run.
    whenShown<CreateFromImageDialog>([&](CreateFromImageDialog* dialog) {
        shownMethod = dialog->methodBox()->currentIndex();
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    });
    loadPaletteFile(pageContext(), path);
    EXPECT_EQ(shownMethod, 1);
}

TEST_F(RealDialogTest, MessageBoxesCarryTheirCaptionIconAndButtons) {
    struct Seen {
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
    };
    Seen seen;
    // Arms the reply for a single message box, so it is called again before each one. The press
    // function is captured by value because it runs after this lambda has returned; seen is
    // captured by reference so that the test can read it.
    auto answer = [&seen](std::function<void(QMessageBox*)> press) {
        whenShown<QMessageBox>([&seen, press](QMessageBox* box) {
            seen = {box->windowTitle(), box->text(), box->icon(), box->standardButtons()};
            press(box);
        });
    };
    auto click = [](QMessageBox::StandardButton b) {
        return [b](QMessageBox* box) { QTest::mouseClick(box->button(b), Qt::LeftButton); };
    };

    answer(click(QMessageBox::Ok));
    real.showInfo("12 colors");
    EXPECT_EQ(seen.title, "Tintwell");
    EXPECT_EQ(seen.text, "12 colors");
    EXPECT_EQ(seen.icon, QMessageBox::Information);
    EXPECT_EQ(seen.buttons, QMessageBox::Ok);

    answer(click(QMessageBox::Ok));
    real.showError("Could not create the file.");
    EXPECT_EQ(seen.title, "Error");
    EXPECT_EQ(seen.icon, QMessageBox::Critical);

    answer(click(QMessageBox::Yes));
    EXPECT_TRUE(real.askYesNo(OverwriteQuestionTitle, OverwriteQuestion));
    EXPECT_EQ(seen.title, "Save As");
    EXPECT_EQ(seen.text, OverwriteQuestion);
    EXPECT_EQ(seen.icon, QMessageBox::Warning);
    EXPECT_EQ(seen.buttons, QMessageBox::Yes | QMessageBox::No);
    answer(click(QMessageBox::No));
    EXPECT_FALSE(real.askYesNo(OverwriteQuestionTitle, OverwriteQuestion));

    const std::pair<std::function<void(QMessageBox*)>, Answer> replies[] = {
        {click(QMessageBox::Yes), Answer::Yes},
        {click(QMessageBox::No), Answer::No},
        {click(QMessageBox::Cancel), Answer::Cancel},
        {[](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, Answer::Cancel},
    };
    // Escape is among the replies to show that dismissing the box counts as Cancel and not as No.
    for (const auto& [press, expected] : replies) {
        answer(press);
        EXPECT_EQ(real.askYesNoCancel(SaveChangesCaption, SaveChangesQuestion), expected);
        EXPECT_EQ(seen.title, "Warning");
        EXPECT_EQ(seen.icon, QMessageBox::Warning);
        EXPECT_EQ(seen.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    }
}

// With no program to start, the desktop's viewer cannot be reached: the file's place is shown.
TEST_F(RealDialogTest, ReadMeWithoutAViewerShowsWhereTheFileIs) {
#if defined(_WIN32)
    GTEST_SKIP() << "on Windows the shell's file associations choose the viewer, not PATH, and "
                    "Wine always has Notepad for a text file";
#endif
    writeFile(dir.file("readme.txt"), std::string("hello"));
    // The environment belongs to the whole process, so the old value is saved here and put back
    // right after the command, before the check, or later tests would run with the changed PATH.
    const QByteArray path = qgetenv("PATH");
    // The directory holds nothing but the text file, so a search along PATH finds no program to
    // open it with.
    qputenv("PATH", QByteArray::fromStdString(utf8Of(dir.path())));
    QString shown;
    whenShown<QMessageBox>([&](QMessageBox* box) {
        shown = box->text();
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    command(60);
    qputenv("PATH", path);
    EXPECT_EQ(shown.toStdString(), readMeNotOpenedMessage(dir.file("readme.txt")));
}

// Native dialogs report the whole filter line, Qt's own one the name as shown.
TEST(ChosenFilter, MatchesTheWholeLineOrTheShownName) {
    const std::vector<FileFilter> filters = saveFilterList();
    for (size_t i = 0; i < filters.size(); ++i) {
        // Positions count from 1, so the filter at index 0 must give 1, both for the full line and
        // for the bare name.
        EXPECT_EQ(chosenFilterIndex(filters, qtFilter(filters[i])), int(i) + 1);
        EXPECT_EQ(chosenFilterIndex(filters, QString::fromStdString(filters[i].name)), int(i) + 1);
    }
    EXPECT_EQ(chosenFilterIndex(filters, QStringLiteral("Gimp Palette (*)")), 6);
    // An unknown name gives 0, which cannot be mistaken for a position because those start at 1.
    EXPECT_EQ(chosenFilterIndex(filters, QStringLiteral("Text (*.txt)")), 0);
}

}  // namespace
}  // namespace tintwell::testing
