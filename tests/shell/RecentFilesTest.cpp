// The recent files: remembered on open and save, listed in the real File menu above "E&xit"
// and on the welcome screen, opened again from either, and dropped when found missing.

#include <QMenu>
#include <QTest>

#include <filesystem>

#include "model/CommandIds.h"
#include "shell/ShellFixture.h"

namespace tintwell::testing {
namespace {

// The helpers look the menu items up again on each call, so a test sees the menu as it stands now
// and not as it was before the list was rebuilt.
class RecentFilesTest : public ShellTest {
  protected:
    // Reaches the menu through the QObject parent of its Exit action, which works only while that
    // action is a child of the menu that lists it.
    QMenu* fileMenu() const {
        return qobject_cast<QMenu*>(menus().item(MenuScope::Bar, CommandId::Exit)->parent());
    }
    // The texts of the File menu's items, separators as "-".
    std::vector<QString> fileMenuTexts() const {
        std::vector<QString> texts;
        for (QAction* a : fileMenu()->actions())
            texts.push_back(a->isSeparator() ? "-" : a->text());
        return texts;
    }
    // The answer is queued before the command is sent, because the prompter fails the test on a
    // question with no step waiting.
    void open(const std::string& path) {
        prompter.answerOpen(path);
        command(CommandId::Open);
    }
    // The index counts from 0 while the menu text counts from 1, so entry(0) is the item that
    // begins with "&1". The result is null when the list is shorter than that.
    QAction* entry(int index) const {
        return menus().item(MenuScope::Bar, CommandId::FirstRecentFile + index);
    }
};

TEST_F(RecentFilesTest, OpenedAndSavedFilesAreListedAboveExitMostRecentFirst) {
    // Taken before anything is opened, so the later comparison covers the whole menu without
    // spelling out its fixed items.
    const std::vector<QString> partMenu = fileMenuTexts();
    ASSERT_EQ(partMenu.back(), "E&xit");
    EXPECT_EQ(entry(0), nullptr);

    const std::string a = jascFile("a.pal", 4);
    const std::string b = jascFile("b.pal", 8);
    open(a);
    open(b);
    std::vector<QString> expected = partMenu;
    // end() - 1 is the position of "E&xit", so the two files and their closing separator go just
    // before it.
    expected.insert(expected.end() - 1, {"&1 b.pal", "&2 a.pal", "-"});
    EXPECT_EQ(fileMenuTexts(), expected);
    EXPECT_EQ(entry(0)->toolTip().toStdString(), b);
    EXPECT_EQ(settings().recentFiles, (std::vector<std::string>{b, a}));

    prompter.answerSave(SaveChoice{dir.file("c.gpl"), 2});
    command(CommandId::SaveAs);
    // The list is now c, b, a, which puts a.pal at index 2.
    EXPECT_EQ(entry(0)->text(), "&1 c.gpl");
    EXPECT_EQ(entry(2)->text(), "&3 a.pal");

    // Reopening one moves it up rather than listing it twice.
    open(a);
    EXPECT_EQ(entry(0)->text(), "&1 a.pal");
    // Three files are known, in the order a, c, b. A fourth entry would mean a.pal had been listed
    // again.
    EXPECT_EQ(entry(3), nullptr);
}

TEST_F(RecentFilesTest, ChoosingAnEntryOpensItAfterTheSaveQuestion) {
    const std::string a = jascFile("a.pal", 4);
    open(a);
    open(jascFile("b.pal", 8));
    // A change on "Apply Effects", so the save question comes first.
    tabs()->selectTab(1);
    command(CommandId::SelectAll);
    command(CommandId::Reverse);
    prompter.answerYesNoCancel(Answer::Cancel);
    entry(1)->trigger();
    // b.pal has 8 entries and a.pal has 4, so the size tells which of them is open.
    EXPECT_EQ(document()->size(), 8);

    prompter.answerYesNoCancel(Answer::No);
    // Index 1 still means a.pal, since the cancelled attempt did not reorder the list.
    entry(1)->trigger();
    EXPECT_EQ(document()->size(), 4);
    EXPECT_EQ(document()->fileName(), a);
    EXPECT_EQ(entry(0)->text(), "&1 a.pal");
}

TEST_F(RecentFilesTest, AMissingFileIsDroppedWithAMessage) {
    const std::string a = jascFile("a.pal", 4);
    const std::string b = jascFile("b.pal", 8);
    open(a);
    open(b);
    // Deleted only after both files are listed, so the menu still offers a.pal, at index 1, when
    // it is triggered.
    std::filesystem::remove(a);
    prompter.expectError();
    entry(1)->trigger();
    EXPECT_NE(prompter.last().text.find(a), std::string::npos);
    EXPECT_EQ(document()->fileName(), b);
    EXPECT_EQ(entry(1), nullptr);
    EXPECT_EQ(settings().recentFiles, (std::vector<std::string>{b}));
}

TEST_F(RecentFilesTest, TheWelcomeScreenListsThemFromTheStoredSettings) {
    const std::string a = jascFile("a.pal", 4);
    const std::string gone = dir.file("gone.pal");
    Settings stored;
    stored.recentFiles = {gone, a};
    // SetUp has already started a window. It is taken down first, so that start() loads the stored
    // list as a fresh program would.
    stop();
    storeSettings(registry, stored, 800, 600);
    start(96);
    ASSERT_NE(intro(), nullptr);
    ASSERT_EQ(intro()->recentButtons().size(), 2u);
    EXPECT_EQ(intro()->recentButtons()[1]->text(), "&2 a.pal");
    EXPECT_EQ(entry(1)->text(), "&2 a.pal");
    const QRect open = intro()->button(IntroUI::OpenButton)->geometry();
    EXPECT_GT(intro()->recentButtons()[0]->geometry().top(), open.bottom());

    // The missing one goes, and the screen stays with one button left.
    prompter.expectError();
    QTest::mouseClick(intro()->recentButtons()[0], Qt::LeftButton);
    ASSERT_NE(intro(), nullptr);
    ASSERT_EQ(intro()->recentButtons().size(), 1u);
    EXPECT_EQ(intro()->recentButtons()[0]->text(), "&1 a.pal");

    QTest::mouseClick(intro()->recentButtons()[0], Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(intro(), nullptr);
    ASSERT_NE(document(), nullptr);
    EXPECT_EQ(document()->fileName(), a);
}

}  // namespace
}  // namespace tintwell::testing
