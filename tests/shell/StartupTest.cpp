// Start-up, the welcome screen, opening files and closing the window.

#include <QImage>
#include <QPainter>
#include <QTest>
#include <QUrl>

#include <filesystem>

#include "formats/ui/FileFlows.h"
#include "platform/Canvas.h"
#include "platform/Controls.h"
#include "shell/ReadMe.h"
#include "shell/ShellFixture.h"
#include "shell/SizingRule.h"

namespace tintwell::testing {
namespace {

using Kind = ScriptedPrompter::Kind;

// The in-memory key is empty at this point, so both the size and the screen come from the
// defaults. The default of 872 x 752 is twice the 436 x 376 minimum in each direction.
TEST_F(ShellTest, FirstStartShowsTheWelcomeScreenAtTheDefaultSize) {
    EXPECT_EQ(window->outerSize(), (WindowSize{872, 752}));
    EXPECT_EQ(title(), "Tintwell - Welcome");
    ASSERT_NE(intro(), nullptr);
    EXPECT_EQ(status(2), "Version 4.2");
    EXPECT_FALSE(menus().isTopMenuEnabled(1));  // Edit
    EXPECT_FALSE(menus().isTopMenuEnabled(2));  // Select
    EXPECT_FALSE(menus().isTopMenuEnabled(3));  // Colors
    EXPECT_TRUE(menus().isTopMenuEnabled(0));
    // These two items need a palette: they are disabled here and enabled once a file has been
    // opened.
    EXPECT_FALSE(menus().isItemEnabled(MenuScope::Bar, 14));
    EXPECT_FALSE(menus().isItemEnabled(MenuScope::Bar, 15));
    EXPECT_TRUE(menus().isItemEnabled(MenuScope::Bar, 13));
}

TEST_F(ShellTest, WelcomeButtonsAreCentredInTheScreenArea) {
    // The screen is given a round size directly, so the positions below do not depend on the
    // window's frame, menu or status bar.
    intro()->resize(600, 400);
    const QRect blank = intro()->button(IntroUI::BlankButton)->geometry();
    const QRect open = intro()->button(IntroUI::OpenButton)->geometry();
    // QRect takes both corners as inclusive, so 124 to 187 is a width of 64. The left edge lies
    // 176 left of the centre at 300, and the top 80 above the centre at 200.
    EXPECT_EQ(blank, QRect(QPoint(124, 120), QPoint(187, 183)));
    EXPECT_EQ(open, QRect(QPoint(268, 216), QPoint(331, 279)));
    // This is the mirror of the left button: 412 + 64 = 476, which leaves 124 pixels on the right
    // of the 600.
    EXPECT_EQ(intro()->button(IntroUI::RgbButton)->geometry().left(), 412);
    EXPECT_EQ(intro()->button(IntroUI::SixteenButton)->toolTip(),
              "New Windows 4-bit palette. Right-click for more options.");
}

TEST_F(ShellTest, WelcomePaintCoversAllButTheButtonsAndTheTopRows) {
    intro()->resize(600, 400);
    QImage image(600, 400, QImage::Format_RGB32);
    // A colour unlike the window colour, so that a pixel the paint code skipped can be recognised
    // afterwards.
    const QColor untouched(1, 2, 3);
    image.fill(untouched);
    {
        // The painter's block ends before the image is examined, so painting on it is finished by
        // then.
        QPainter painter(&image);
        Canvas canvas(painter);
        intro()->paint(canvas, ClientRect{0, 0, 600, 400});
    }
    const QColor windowColor = toQColor(systemColor(SystemColor::Window));
    struct Probe {
        int x, y;
        bool painted;
    };
    // The points sit in pairs on either side of an edge: x = 123 is painted and x = 124 belongs to
    // a button, y = 1 is left alone and y = 2 is painted. An error of one pixel in a button's
    // rectangle would therefore show up.
    const Probe probes[] = {
        {0, 0, false},     {599, 1, false},   {0, 2, true},      {599, 399, true},
        {124, 120, false}, {187, 183, false}, {123, 150, true},  {188, 150, true},
        {150, 119, true},  {150, 184, true},  {268, 216, false}, {331, 279, false},
        {267, 250, true},  {332, 250, true},  {300, 280, true},  {300, 200, true},
    };
    for (const Probe& p : probes) {
        const QColor c = image.pixelColor(p.x, p.y);
        EXPECT_EQ(c == windowColor, p.painted) << p.x << "," << p.y;
        if (!p.painted) {
            // Stricter than differing from the window colour: the pixel must still hold the fill,
            // so nothing at all was drawn there.
            EXPECT_EQ(c, untouched) << p.x << "," << p.y;
        }
    }
}

TEST_F(ShellTest, OpeningAFileSwitchesToTheEditor) {
    const std::string path = jascFile("sunset.pal", 20);
    loadPaletteFile(pageContext(), path);
    ASSERT_NE(tabs(), nullptr);
    EXPECT_EQ(title(), "Tintwell - sunset.pal");
    EXPECT_EQ(status(0), "20 entries");
    EXPECT_EQ(document()->fileName(), path);
    // Loading a file starts from a clean state, unlike a palette made through the new-palette
    // dialog, which counts as modified at once.
    EXPECT_FALSE(document()->isModified());
    EXPECT_TRUE(menus().isTopMenuEnabled(1));
    EXPECT_TRUE(menus().isItemEnabled(MenuScope::Bar, 14));
    EXPECT_TRUE(menus().isItemEnabled(MenuScope::Bar, 15));
    // The welcome buttons are gone once the event loop has run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The pages' own buttons are the platform's controls; none other is left.
    for (QPushButton* b : window->clientArea()->findChildren<QPushButton*>())
        EXPECT_NE(qobject_cast<PushButton*>(b), nullptr) << b->text().toStdString();
}

TEST_F(ShellTest, TheSecondArgumentIsOpenedAtStart) {
    // With the program name alone there is nothing to open, and the welcome screen stays.
    window->openCommandLine({QStringLiteral("/opt/tintwell")});
    EXPECT_NE(intro(), nullptr);
    const std::string path = jascFile("start.pal", 3);
    // The third argument names a file that does not exist and no error is scripted, so the test
    // would fail if it were tried.
    window->openCommandLine({QStringLiteral("/opt/tintwell"), QString::fromStdString(path),
                             QStringLiteral("ignored.pal")});
    ASSERT_NE(tabs(), nullptr);
    EXPECT_EQ(title(), "Tintwell - start.pal");

    // A name relative to the working folder is kept as a full path.
    const auto cwd = std::filesystem::current_path();
    // The working folder belongs to the whole process, so it is put back straight after the call,
    // before later tests can be affected.
    std::filesystem::current_path(dir.path());
    window->openCommandLine({QStringLiteral("tintwell"), QStringLiteral("start.pal")});
    std::filesystem::current_path(cwd);
    EXPECT_EQ(document()->fileName(), path);
}

TEST_F(ShellTest, OnlyTheFirstDroppedFileIsOpened) {
    // The two files differ in length, 6 and 7 entries, so the size checked below shows which one
    // was taken.
    window->filesDropped({QUrl::fromLocalFile(QString::fromStdString(jascFile("first.pal", 6))),
                          QUrl::fromLocalFile(QString::fromStdString(jascFile("second.pal", 7)))});
    EXPECT_EQ(document(), nullptr);  // not while the drop is still being delivered
    QCoreApplication::processEvents();
    ASSERT_NE(document(), nullptr);
    EXPECT_EQ(document()->size(), 6);
    EXPECT_EQ(title(), "Tintwell - first.pal");
}

TEST(ReadMe, FoundBesideTheProgramOrInTheSharedDataFolder) {
    TempDir dir;
    // The program folder and share are siblings, so the shared copy has to be found by going up
    // one level from the program folder.
    std::filesystem::create_directories(dir.path() / "bin");
    std::filesystem::create_directories(dir.path() / "share" / "tintwell");
    const std::string bin = (dir.path() / "bin").string();
    // Neither there: the name beside the program (the viewer reports it missing, not we).
    EXPECT_EQ(readMePath(bin), (dir.path() / "bin" / "readme.txt").string());
    writeFile((dir.path() / "share" / "tintwell" / "readme.txt").string(), std::string("x"));
    // Only the shared copy exists at this point, so it is chosen over the missing one beside the
    // program.
    EXPECT_EQ(readMePath(bin), (dir.path() / "share" / "tintwell" / "readme.txt").string());
    writeFile((dir.path() / "bin" / "readme.txt").string(), std::string("y"));
    // With both present, the copy beside the program wins.
    EXPECT_EQ(readMePath(bin), (dir.path() / "bin" / "readme.txt").string());
}

TEST_F(ShellTest, OneEntryIsCountedInTheSingular) {
    loadPaletteFile(pageContext(), jascFile("one.pal", 1));
    EXPECT_EQ(status(0), "1 entry");
}

TEST_F(ShellTest, FailedOpenLeavesEverythingAsItWas) {
    const std::string junk = dir.file("junk.xyz");
    writeFile(junk, std::string("not a palette at all"));
    // The first half fails with no palette open, the second with one open; each failure takes one
    // scripted error.
    prompter.expectError();
    loadPaletteFile(pageContext(), junk);
    EXPECT_EQ(prompter.last().text, "Tintwell could not recognise this file type.");
    EXPECT_EQ(prompter.last().caption, "Error");
    ASSERT_NE(intro(), nullptr);
    EXPECT_EQ(title(), "Tintwell - Welcome");

    loadPaletteFile(pageContext(), jascFile("kept.pal", 4));
    // Kept to compare addresses: the same object must still be current, not an equal one loaded in
    // its place.
    PaletteDocument* before = document();
    // Gives the document something to undo, so that the check below shows its history survived the
    // failed open.
    before->recordColors();
    prompter.expectError();
    loadPaletteFile(pageContext(), dir.file("missing.pal"));
    EXPECT_EQ(document(), before);
    EXPECT_TRUE(document()->canUndo());
    EXPECT_EQ(title(), "Tintwell - kept.pal");
}

TEST_F(ShellTest, OpenButtonUsesTheOpenDialogWithItsFourFilters) {
    const std::string path = jascFile("a.pal", 8);
    prompter.answerOpen(path);
    intro()->button(IntroUI::OpenButton)->click();
    // For an open dialog, number is the filter proposed at the start.
    EXPECT_EQ(prompter.last().number, 1);
    ASSERT_EQ(prompter.lastFilters().size(), 4u);
    EXPECT_EQ(prompter.lastFilters()[3].name, "All Files");
    EXPECT_EQ(prompter.lastFilters()[3].patterns, "*");
    ASSERT_NE(tabs(), nullptr);
    EXPECT_EQ(document()->size(), 8);
}

TEST_F(ShellTest, SixteenButtonLeftClickMakesTheWindowsPaletteRightClickOffersTheOthers) {
    QPushButton* sixteen = intro()->button(IntroUI::SixteenButton);
    // Right-click elsewhere on the screen: no menu (an unexpected popup would fail the test).
    QTest::mouseClick(window->clientArea(), Qt::RightButton, {}, QPoint(5, 5));
    // Choosing 7 passes that number to the lambda, which sends it to the window as a command. The
    // new palette is thus made before the mouse click below returns.
    prompter.answerPopup(7, [this](int id) { command(id); });
    QTest::mouseClick(sixteen, Qt::RightButton, {}, QPoint(10, 10));
    ASSERT_EQ(prompter.last().kind, Kind::Popup);
    // For a popup, number is the submenu that was asked for.
    EXPECT_EQ(prompter.last().number, 0);
    ASSERT_NE(document(), nullptr);
    EXPECT_EQ(document()->size(), 256);  // VGA
    // A ready-made palette does not count as modified, so replacing it would not bring up the save
    // question.
    EXPECT_FALSE(document()->isModified());
    EXPECT_EQ(title(), "Tintwell - Untitled");
}

TEST_F(ShellTest, NewWithAModifiedPaletteAsksFirstAndCancelKeepsIt) {
    // A palette made through this dialog is modified from the start, as asserted below, and that
    // is what makes the later commands ask.
    prompter.answerNewPalette({16, 0, 1, 1, 1});
    command(1);
    ASSERT_NE(document(), nullptr);
    ASSERT_TRUE(document()->isModified());
    PaletteDocument* first = document();

    // One Cancel is queued per command. A command that skipped the question would leave its step
    // behind, and the closing check on the script would fail.
    for (int id : {1, 9, 11, 12, 13}) {
        prompter.answerYesNoCancel(Answer::Cancel);
        command(id);
        EXPECT_EQ(prompter.last().text, "Do you want to save the current palette?") << id;
        EXPECT_EQ(prompter.last().caption, "Warning");
        // Comparing the pointer shows that the palette was kept, not replaced by a similar one.
        EXPECT_EQ(document(), first) << id;
    }
    // No: the new palette replaces the modified one without saving.
    prompter.answerYesNoCancel(Answer::No);
    // Queued in the order the questions come: the save question first, then the dialog for the new
    // palette.
    prompter.answerNewPalette({32, 0, 1, 1, 1});
    command(11);
    EXPECT_EQ(document()->size(), 32);
}

TEST_F(ShellTest, ExitWithAModifiedPaletteAsksAndCancelKeepsRunning) {
    prompter.answerNewPalette({16, 0, 1, 1, 1});
    command(1);
    prompter.answerYesNoCancel(Answer::Cancel);
    command(16);
    // Lets any pending close take effect, so that the window is really seen to stay open.
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
    EXPECT_NE(document(), nullptr);
}

TEST_F(ShellTest, DroppedFileAsksTheSaveQuestionFirst) {
    prompter.answerNewPalette({16, 0, 1, 1, 1});
    command(1);
    PaletteDocument* modified = document();
    const std::string path = jascFile("dropped.pal", 5);
    prompter.answerYesNoCancel(Answer::Cancel);
    // Opens within the call, so no event processing is needed before the checks, unlike a drop
    // delivered through filesDropped.
    window->openDroppedFile(path);
    EXPECT_EQ(document(), modified);
    prompter.answerYesNoCancel(Answer::No);
    // The same file is offered again; the earlier Cancel left nothing behind that would block a
    // second try.
    window->openDroppedFile(path);
    EXPECT_EQ(document()->size(), 5);
}

TEST_F(ShellTest, ReadMeAndAboutGoThroughThePrompter) {
    // The fixture makes the temporary folder the program directory, so this is the copy beside the
    // program.
    writeFile(dir.file("readme.txt"), std::string("hello"));
    prompter.expectOpenDocument().expectAbout();
    command(60);
    // For an opened document, text holds the path. Index 0 is the first question asked in this
    // test.
    EXPECT_EQ(prompter.asked()[0].text, dir.file("readme.txt"));
    command(61);
}

TEST_F(ShellTest, ReadMeWithoutAViewerSaysWhereTheFileIs) {
    writeFile(dir.file("readme.txt"), std::string("hello"));
    // The first step reports that opening failed, and the message is then expected as a second
    // step.
    prompter.expectOpenDocument(false).expectInfo();
    command(60);
    EXPECT_EQ(prompter.last().caption, "Tintwell");
    // The line break is part of the search, so the path has to begin a line of its own in the
    // message.
    EXPECT_NE(prompter.last().text.find("\n" + dir.file("readme.txt")), std::string::npos)
        << prompter.last().text;
}

TEST(SizingRule, DraggedEdgeMovesAndTheOppositeEdgeStays) {
    struct Case {
        SizingEdge edge;
        EdgeRect expected;
    };
    // A 100 x 100 rectangle at (500, 400), far below the 436 x 376 minimum.
    const Case cases[] = {
        {SizingEdge::Left, {164, 400, 600, 500}},
        {SizingEdge::Right, {500, 400, 936, 500}},
        {SizingEdge::Top, {500, 124, 600, 500}},
        {SizingEdge::Bottom, {500, 400, 600, 776}},
        {SizingEdge::TopLeft, {164, 124, 600, 500}},
        {SizingEdge::TopRight, {500, 124, 936, 500}},
        {SizingEdge::BottomLeft, {164, 400, 600, 776}},
        {SizingEdge::BottomRight, {500, 400, 936, 776}},
    };
    for (const Case& c : cases) {
        // Made afresh for each case, because the rectangle is changed in place.
        EdgeRect r{500, 400, 600, 500};
        applyMinimumSize(r, c.edge, 96);
        EXPECT_EQ(r, c.expected) << static_cast<int>(c.edge);
    }
    // Already above the minimum both ways, so it comes back unchanged.
    EdgeRect big{0, 0, 900, 700};
    applyMinimumSize(big, SizingEdge::BottomRight, 96);
    EXPECT_EQ(big, (EdgeRect{0, 0, 900, 700}));
    // At 144 dpi the minimum width is 436 x 1.5 = 654, measured back from the fixed right edge at
    // 1100.
    EdgeRect hiDpi{1000, 0, 1100, 100};
    applyMinimumSize(hiDpi, SizingEdge::Left, 144);
    EXPECT_EQ(hiDpi.left, 1100 - 654);
}

TEST_F(ShellTest, MinimisedWindowKeepsItsScreenSize) {
    intro()->resize(600, 400);
    window->showMinimized();
    QCoreApplication::processEvents();
    // Resized while minimised: the button must stay where the 600 x 400 layout put it.
    window->resize(500, 450);
    QCoreApplication::processEvents();
    EXPECT_EQ(intro()->button(IntroUI::BlankButton)->geometry().topLeft(), QPoint(124, 120));
    window->showNormal();
    window->resize(800, 700);
    QCoreApplication::processEvents();
    // The screen's width after restoring depends on the window around it, so the centre is read
    // from the window. The distance of 176 is the same as in the 600-pixel layout, where 300 - 176
    // = 124.
    const int cx = window->screenWidth() / 2;
    EXPECT_EQ(intro()->button(IntroUI::BlankButton)->geometry().left(), cx - 176);
}

}  // namespace
}  // namespace tintwell::testing
