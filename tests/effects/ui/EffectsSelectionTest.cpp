// Selecting entries with the mouse on "Apply Effects": free, row and range gestures, the keys
// that switch between them, the right button, the cursor and the pointer confinement.

#include <algorithm>

#include "effects/ui/EffectsFixture.h"
#include "model/CommandIds.h"

namespace tintwell::testing {
namespace {

class EffectsSelectionTest : public EffectsTest {
  protected:
    // Entry index of (column, row) on the 16 x 16 grid of a 256-entry palette.
    static int at(int col, int row) { return row * 16 + col; }
};

TEST_F(EffectsSelectionTest, AFreeDiagonalDragPaintsEveryCellUnderAndBetweenThePositions) {
    open(256);
    ASSERT_EQ(fx()->columns(), 16);
    press(cellPoint(at(0, 0)));
    EXPECT_TRUE(fx()->gesturePending());
    move(cellPoint(at(5, 5)));  // one jump across the diagonal
    move(cellPoint(at(8, 5)));
    release(cellPoint(at(8, 5)));
    std::vector<int> expected;
    for (int k = 0; k <= 5; ++k) expected.push_back(at(k, k));
    for (int c = 6; c <= 8; ++c) expected.push_back(at(c, 5));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(selected(), expected);
    EXPECT_FALSE(fx()->gesturePending());
    EXPECT_FALSE(fx()->pointerConfined());
    EXPECT_EQ(status(1), "");

    // One undo step for the whole gesture.
    command(CommandId::Undo);
    EXPECT_TRUE(selected().empty());
}

TEST_F(EffectsSelectionTest, AGestureStartingOnASelectedEntryDeselects) {
    open(256);
    selectOnly({at(2, 1), at(3, 1), at(4, 1)});
    press(cellPoint(at(2, 1)));
    move(cellPoint(at(3, 1)));
    EXPECT_EQ(status(1), std::to_string(at(3, 1)).c_str());
    release(cellPoint(at(3, 1)));
    EXPECT_EQ(selected(), std::vector<int>{at(4, 1)});
}

TEST_F(EffectsSelectionTest, RowModePaintsWholeRowsAndShowsTheRowCursor) {
    open(256);
    command(CommandId::RowSelection);
    EXPECT_EQ(processObjects().workspace.settings.selectionMode, 1);
    EXPECT_TRUE(menus().isItemChecked(CommandId::RowSelection));
    EXPECT_FALSE(menus().isItemChecked(CommandId::FreeSelection));
    press(cellPoint(at(5, 2)));
    move(cellPoint(at(1, 4)));
    release(cellPoint(at(1, 4)));
    std::vector<int> expected;
    for (int i = at(0, 2); i <= at(15, 4); ++i) expected.push_back(i);
    EXPECT_EQ(selected(), expected);
    move(cellPoint(at(3, 3)));
    EXPECT_EQ(fx()->window()->cursor().shape(), Qt::BitmapCursor);
    // Beside the grid the ordinary arrow.
    move(pagePoint(geo().gridRight + 5, 40));
    EXPECT_NE(fx()->window()->cursor().shape(), Qt::BitmapCursor);
}

TEST_F(EffectsSelectionTest, ARangeChangesTheSelectionOnlyOnReleaseAndShowsGreyFrames) {
    open(256);
    command(CommandId::RangeSelection);
    press(cellPoint(at(2, 0)));
    move(cellPoint(at(3, 1)));
    EXPECT_TRUE(selected().empty());
    const QImage shot = grabClient();
    const Rgb grey = systemColor(SystemColor::GrayText);
    EXPECT_EQ(frame(shot, at(2, 0)), grey);
    EXPECT_EQ(frame(shot, at(10, 0)), grey);
    EXPECT_EQ(frame(shot, at(3, 1)), grey);
    EXPECT_NE(frame(shot, at(4, 1)), grey);
    EXPECT_NE(frame(shot, at(1, 0)), grey);
    // Released far outside the grid: the confinement puts it on the grid's last row.
    const int changes = document()->changeCount();
    release(pagePoint(geo().margin + 3 * fx()->cellSize() + 5, fx()->height() + 8));
    std::vector<int> expected;
    for (int i = at(2, 0); i <= at(3, 15); ++i) expected.push_back(i);
    EXPECT_EQ(selected(), expected);
    EXPECT_EQ(document()->changeCount(), changes + 1);
    EXPECT_FALSE(fx()->pointerConfined());
}

TEST_F(EffectsSelectionTest, CtrlAndShiftSwitchTheModeInTheMiddleOfAGesture) {
    open(256);
    // Shift at the press: a range from entry (1, 1)...
    press(cellPoint(at(1, 1)), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(fx()->gestureMode(), EffectsTab::RangeMode);
    moveWith(cellPoint(at(4, 1)), Qt::ShiftModifier);
    EXPECT_TRUE(selected().empty());
    // ...then Ctrl and Shift: whole rows from there on...
    moveWith(cellPoint(at(4, 2)), Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(fx()->gestureMode(), EffectsTab::RowMode);
    std::vector<int> rows;
    for (int i = at(0, 2); i <= at(15, 2); ++i) rows.push_back(i);
    EXPECT_EQ(selected(), rows);
    // ...then Ctrl alone: free painting.
    moveWith(cellPoint(at(6, 3)), Qt::ControlModifier);
    EXPECT_EQ(fx()->gestureMode(), EffectsTab::FreeMode);
    release(cellPoint(at(6, 3)), Qt::LeftButton, Qt::ControlModifier);
    // The line from (4, 2) to (6, 3) crosses (4, 2) and (5, 2) before it reaches (6, 3).
    std::vector<int> expected = rows;
    expected.push_back(at(6, 3));
    EXPECT_EQ(selected(), expected);
    // Recorded once, before the first change: one undo clears it all.
    command(CommandId::Undo);
    EXPECT_TRUE(selected().empty());
}

TEST_F(EffectsSelectionTest, ARightClickOpensThePopupAndARightDragSelectsARange) {
    open(64);
    prompter.answerPopup(0, nullptr);
    click(cellPoint(9), Qt::RightButton);
    ASSERT_FALSE(prompter.asked().empty());
    EXPECT_EQ(prompter.last().kind, ScriptedPrompter::Kind::Popup);
    EXPECT_EQ(prompter.last().number, 2);
    EXPECT_EQ(fx()->popupEntryIndex(), 9);
    EXPECT_TRUE(selected().empty());

    const size_t asked = prompter.asked().size();
    press(cellPoint(3), Qt::RightButton);
    move(cellPoint(6));
    EXPECT_TRUE(fx()->pointerConfined());
    release(cellPoint(6), Qt::RightButton);
    EXPECT_EQ(prompter.asked().size(), asked);
    EXPECT_EQ(selected(), (std::vector<int>{3, 4, 5, 6}));
    // A right drag from a selected entry deselects.
    press(cellPoint(6), Qt::RightButton);
    move(cellPoint(5));
    release(cellPoint(5), Qt::RightButton);
    EXPECT_EQ(selected(), (std::vector<int>{3, 4}));
}

TEST_F(EffectsSelectionTest, ThePopupsCommandsUseTheEntryItWasOpenedOn) {
    open(16);
    selectOnly({1, 2, 3});
    prompter.answerPopup(CommandId::Fill, [this](int id) { menus().dispatch(id); });
    click(cellPoint(7), Qt::RightButton);
    for (int i : {1, 2, 3}) EXPECT_EQ(document()->color(i), entryColor(7));
    EXPECT_EQ(document()->color(4), entryColor(4));
}

TEST_F(EffectsSelectionTest, TheModeSettingIsStoredWithTheOtherSettings) {
    open(16);
    command(CommandId::RangeSelection);
    EXPECT_TRUE(menus().isItemChecked(CommandId::RangeSelection));
    command(CommandId::FreeSelection);
    command(CommandId::RangeSelection);
    window->close();
    EXPECT_EQ(registry.query("Selection mode", 1), std::vector<uint8_t>{2});
}

}  // namespace
}  // namespace tintwell::testing
