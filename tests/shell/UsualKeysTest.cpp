// The keys users of today's desktop programs expect, pressed on the real window: they reach
// the same commands as the menu items, and the ones the menus show still work.

#include <QTest>

#include "formats/ui/FileFlows.h"
#include "model/CommandIds.h"
#include "shell/ShellFixture.h"

namespace tintwell::testing {
namespace {

class UsualKeysTest : public ShellTest {
  protected:
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window.get(), Qt::Key(key), modifiers);
        QCoreApplication::processEvents();
    }
    // A 16-entry palette with one change to undo.
    void changedPalette() {
        loadPaletteFile(pageContext(), jascFile("keys.pal", 16));
        // Selections and the Colors menu belong to "Apply Effects".
        tabs()->selectTab(1);
        command(CommandId::SelectAll);
        command(CommandId::Reverse);
        ASSERT_EQ(document()->color(0), (Rgb{15, 30, 45}));
    }
};

TEST_F(UsualKeysTest, BothRedoKeysRedoWhatUndoTookBack) {
    changedPalette();
    const Rgb reversed = document()->color(0);
    for (const Qt::KeyboardModifiers redo :
         {Qt::ControlModifier | Qt::ShiftModifier, Qt::KeyboardModifiers(Qt::ControlModifier)}) {
        press(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_NE(document()->color(0), reversed);
        press(redo == Qt::ControlModifier ? Qt::Key_Y : Qt::Key_Z, redo);
        EXPECT_EQ(document()->color(0), reversed);
    }
    // Nothing left to redo: the key does nothing, as the greyed item would.
    press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(document()->color(0), reversed);
}

TEST_F(UsualKeysTest, CtrlQQuitsThroughTheSaveQuestion) {
    changedPalette();
    prompter.answerYesNoCancel(Answer::Cancel);
    press(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(prompter.last().kind, ScriptedPrompter::Kind::YesNoCancel);
    EXPECT_TRUE(window->isVisible());

    prompter.answerYesNoCancel(Answer::No);
    press(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(UsualKeysTest, F1OpensTheReadMeOnEitherScreen) {
    writeFile(dir.file("readme.txt"), std::string("hello"));
    prompter.expectOpenDocument();
    press(Qt::Key_F1);
    EXPECT_EQ(prompter.last().text, dir.file("readme.txt"));

    prompter.answerNewPalette({16, 0, 1, 1, 1});
    command(CommandId::NewBlank);
    prompter.expectOpenDocument();
    press(Qt::Key_F1);
    EXPECT_EQ(prompter.last().kind, ScriptedPrompter::Kind::OpenDocument);
}

}  // namespace
}  // namespace tintwell::testing
