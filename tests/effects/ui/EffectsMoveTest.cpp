// Moving the selected entries on "Apply Effects": a Ctrl drag on the grid, which shows where
// they will go, and "Move left" / "Move right" in the Colors menu and on Alt+Left / Alt+Right,
// wherever the keyboard focus is. The other gestures keep what they did.

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTabBar>

#include <memory>
#include <numeric>

#include "effects/ui/EffectsFixture.h"
#include "model/CommandIds.h"

namespace tintwell::testing {
namespace {

class EffectsMoveTest : public EffectsTest {
  protected:
    // A point in the left or the right quarter of entry i's cell.
    QPoint sidePoint(int i, bool right) const {
        const int c = fx()->cellSize();
        const int m = geo().margin;
        return pagePoint(m + (i % fx()->columns()) * c + (right ? 3 * c / 4 : c / 4),
                         m + (i / fx()->columns()) * c + c / 2);
    }
    void ctrlDrag(int from, QPoint to) {
        press(cellPoint(from), Qt::LeftButton, Qt::ControlModifier);
        moveWith(to, Qt::ControlModifier);
    }
    // Entry i holds the colour and name that entry order[i] had; the selection is `selection`.
    void expectOrder(const std::vector<int>& order, const std::vector<int>& selection,
                     const std::string& what) {
        for (int i = 0; i < document()->size(); ++i) {
            const int from = order[static_cast<size_t>(i)];
            EXPECT_EQ(document()->color(i), entryColor(from)) << what << " entry " << i;
            EXPECT_EQ(document()->name(i), "n" + std::to_string(from)) << what << " entry " << i;
        }
        EXPECT_EQ(selected(), selection) << what;
    }
    void nameEntries() {
        for (int i = 0; i < document()->size(); ++i)
            document()->setName(i, "n" + std::to_string(i));
    }
    static std::vector<int> inPlace(int n) {
        std::vector<int> order(static_cast<size_t>(n));
        std::iota(order.begin(), order.end(), 0);
        return order;
    }
    // The colour at the band between two cells, on the left edge of cell i.
    Rgb bandLeftOf(const QImage& shot, int i, int dx) const {
        const int c = fx()->cellSize();
        const int m = geo().margin;
        return seen(shot, m + (i % fx()->columns()) * c + dx,
                    m + (i / fx()->columns()) * c + c / 2);
    }
    bool enabled(int id) const { return menus().isItemEnabled(MenuScope::Bar, id); }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(window->windowHandle(), k, modifiers);
        QCoreApplication::processEvents();
    }
};

TEST_F(EffectsMoveTest, ACtrlDragShowsTheInsertionPointAndDropsTheSelectionThere) {
    open(16);
    nameEntries();
    selectOnly({1, 4, 6});
    const Rgb bar = systemColor(SystemColor::Highlight);
    ASSERT_NE(bar, systemColor(SystemColor::Window));
    ASSERT_NE(bar, systemColor(SystemColor::WindowText));

    ctrlDrag(4, sidePoint(9, false));
    ASSERT_EQ(fx()->dropGap(), std::optional<int32_t>(9));
    QImage shot = grabClient();
    // Both frame bands between cells 8 and 9, over the cell's height; the swatches stay.
    for (int dx : {-2, -1, 0, 1}) EXPECT_EQ(bandLeftOf(shot, 9, dx), bar) << dx;
    EXPECT_EQ(swatch(shot, 9), entryColor(9));
    EXPECT_EQ(swatch(shot, 8), entryColor(8));
    // Where the first of the three will land: after the six unselected entries before 9.
    EXPECT_EQ(status(1), "6");
    EXPECT_TRUE(fx()->pointerConfined());
    // Nothing has moved yet.
    expectOrder(inPlace(16), {1, 4, 6}, "while dragging");

    // The insertion point follows the pointer: the right half of a cell is the gap after it.
    moveWith(sidePoint(2, true), Qt::ControlModifier);
    EXPECT_EQ(fx()->dropGap(), std::optional<int32_t>(3));
    release(sidePoint(2, true), Qt::LeftButton, Qt::ControlModifier);
    const std::vector<int> moved = {0, 2, 1, 4, 6, 3, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    expectOrder(moved, {2, 3, 4}, "dropped");
    EXPECT_EQ(fx()->dropGap(), std::nullopt);
    EXPECT_FALSE(fx()->pointerConfined());
    EXPECT_EQ(status(1), "");
    shot = grabClient();
    for (int dx : {-2, -1, 0, 1}) EXPECT_NE(bandLeftOf(shot, 3, dx), bar) << dx;
    EXPECT_EQ(swatch(shot, 3), entryColor(4));

    // One undo step puts back the colours, the names and the selection.
    EXPECT_EQ(document()->changeCount(), 1);
    command(CommandId::Undo);
    expectOrder(inPlace(16), {1, 4, 6}, "undone");
    EXPECT_EQ(swatch(grabClient(), 3), entryColor(3));
    command(CommandId::Redo);
    expectOrder(moved, {2, 3, 4}, "redone");
}

TEST_F(EffectsMoveTest, DropPointsAtTheRowEndsThePaletteEndAndOnItself) {
    open(20);
    ASSERT_GT(fx()->columns() * fx()->rowCount(), 20) << "the grid needs empty cells";
    nameEntries();
    const int cols = fx()->columns();
    const Rgb bar = systemColor(SystemColor::Highlight);

    // The right half of a row's last cell: after it, the bar at the grid's right edge.
    selectOnly({0});
    ctrlDrag(0, sidePoint(cols - 1, true));
    EXPECT_EQ(fx()->dropGap(), std::optional<int32_t>(cols));
    const QImage shot = grabClient();
    const int c = fx()->cellSize();
    const int m = geo().margin;
    EXPECT_EQ(seen(shot, m + cols * c - 1, m + c / 2), bar);
    EXPECT_NE(seen(shot, m - 1, m + c + c / 2), bar) << "not at the start of the next row";
    release(sidePoint(cols - 1, true), Qt::LeftButton, Qt::ControlModifier);
    std::vector<int> order = inPlace(20);
    order.erase(order.begin());
    order.insert(order.begin() + (cols - 1), 0);
    expectOrder(order, {cols - 1}, "after the row's end");
    command(CommandId::Undo);

    // An empty cell past the last entry stands for the end.
    selectOnly({3, 5});
    ctrlDrag(3, cellPoint(22));
    EXPECT_EQ(fx()->dropGap(), std::optional<int32_t>(20));
    release(cellPoint(22), Qt::LeftButton, Qt::ControlModifier);
    order = inPlace(20);
    order.erase(order.begin() + 5);
    order.erase(order.begin() + 3);
    order.push_back(3);
    order.push_back(5);
    expectOrder(order, {18, 19}, "at the end");
    command(CommandId::Undo);

    // Back where it came from: nothing moves and nothing is recorded.
    selectOnly({6, 7, 8});
    const int changes = document()->changeCount();
    ctrlDrag(7, sidePoint(8, true));
    release(sidePoint(8, true), Qt::LeftButton, Qt::ControlModifier);
    expectOrder(inPlace(20), {6, 7, 8}, "dropped on itself");
    EXPECT_EQ(document()->changeCount(), changes);
}

// A Ctrl click is still a free gesture on one entry, a Ctrl drag from an unselected entry
// still selects, Ctrl and Shift still select rows, and a plain drag from a selected entry
// still deselects: only a Ctrl drag from a selected entry moves.
TEST_F(EffectsMoveTest, TheOtherGesturesKeepTheirMeaning) {
    const struct {
        const char* what;
        int from;
        int to;
        Qt::KeyboardModifiers keys;
        std::vector<int> after;
    } cases[] = {
        {"Ctrl click on a selected entry", 5, 5, Qt::ControlModifier, {6}},
        {"Ctrl click on an unselected entry", 2, 2, Qt::ControlModifier, {2, 5, 6}},
        {"Ctrl drag from an unselected entry", 1, 3, Qt::ControlModifier, {1, 2, 3, 5, 6}},
        {"plain drag from a selected entry", 5, 7, {}, {}},
        {"Ctrl Shift drag from a selected entry",
         5,
         5,
         Qt::ControlModifier | Qt::ShiftModifier,
         {}},
    };
    for (const auto& c : cases) {
        open(16);
        nameEntries();
        selectOnly({5, 6});
        press(cellPoint(c.from), Qt::LeftButton, c.keys);
        moveWith(cellPoint(c.to), c.keys);
        EXPECT_EQ(fx()->dropGap(), std::nullopt) << c.what;
        release(cellPoint(c.to), Qt::LeftButton, c.keys);
        EXPECT_EQ(selected(), c.after) << c.what;
        for (int i = 0; i < 16; ++i) EXPECT_EQ(document()->color(i), entryColor(i)) << c.what;
        EXPECT_EQ(document()->changeCount(), 1) << c.what << ": one selection step";
        command(CommandId::Undo);
        EXPECT_EQ(selected(), (std::vector<int>{5, 6})) << c.what;
    }
}

TEST_F(EffectsMoveTest, TheColorsMenuOffersBothMovesAfterTheSortsAndGreysThemWhenNothingCanMove) {
    open(16);
    nameEntries();
    QAction* left = menus().item(MenuScope::Bar, CommandId::MoveLeft);
    QAction* right = menus().item(MenuScope::Bar, CommandId::MoveRight);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    auto* colors = qobject_cast<QMenu*>(left->parent());
    ASSERT_NE(colors, nullptr);
    EXPECT_EQ(colors->title(), "&Colors");
    QStringList texts;
    for (QAction* a : colors->actions()) texts << (a->isSeparator() ? "-" : a->text());
    EXPECT_EQ(texts, (QStringList{"&Gradient", "&Bright gradient", "S&wap channels", "S&ort", "-",
                                  "Move &left\tAlt+Left", "Move &right\tAlt+Right"}));

    // The selection as the user makes it: clicks in free mode, and the Select menu.
    const auto clickEntries = [&](std::initializer_list<int> entries) {
        command(CommandId::SelectNone);
        for (int i : entries) click(cellPoint(i));
    };
    const struct {
        const char* what;
        std::function<void()> select;
        bool left;
        bool right;
    } cases[] = {
        {"nothing selected", [&] { command(CommandId::SelectNone); }, false, false},
        {"a run at the start",
         [&] {
             clickEntries({0, 1});
         },
         false, true},
        {"a run at the end",
         [&] {
             clickEntries({14, 15});
         },
         true, false},
        {"the first and one in the middle",
         [&] {
             clickEntries({0, 5});
         },
         true, true},
        {"everything", [&] { command(CommandId::SelectAll); }, false, false},
    };
    for (const auto& c : cases) {
        c.select();
        EXPECT_EQ(enabled(CommandId::MoveLeft), c.left) << c.what;
        EXPECT_EQ(enabled(CommandId::MoveRight), c.right) << c.what;
    }

    // The items move; the state follows the moved selection, and undo.
    clickEntries({13});
    right->trigger();
    right->trigger();
    expectOrder({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 13}, {15}, "twice right");
    EXPECT_FALSE(enabled(CommandId::MoveRight));
    EXPECT_TRUE(enabled(CommandId::MoveLeft));
    command(CommandId::Undo);
    EXPECT_TRUE(enabled(CommandId::MoveRight));
    left->trigger();
    expectOrder(inPlace(16), {13}, "right, then left");

    // Greyed on the other pages, with the Colors menu.
    tabs()->selectTab(0);
    EXPECT_FALSE(enabled(CommandId::MoveLeft));
    EXPECT_FALSE(enabled(CommandId::MoveRight));
    tabs()->selectTab(1);
    EXPECT_TRUE(enabled(CommandId::MoveLeft));
}

// The keys come through the window as the platform delivers them. The menu bar is given the
// style in which a lone Alt press opens its keyboard navigation, as on Windows, so that a
// key it took away would show.
TEST_F(EffectsMoveTest, AltLeftAndRightReachTheMoveWhereverTheFocusIs) {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    std::unique_ptr<QStyle> altNavigating(QStyleFactory::create(QStringLiteral("Windows")));
    ASSERT_NE(altNavigating, nullptr);
    QMenuBar* bar = window->menuBar();
    bar->setStyle(altNavigating.get());
    ASSERT_TRUE(bar->style()->styleHint(QStyle::SH_MenuBar_AltKeyNavigation, nullptr, bar));

    open(16);
    nameEntries();
    // The style's navigation is live: Alt alone takes the keyboard to the menu bar.
    key(Qt::Key_Alt);
    EXPECT_NE(bar->activeAction(), nullptr);
    key(Qt::Key_Escape);
    ASSERT_EQ(bar->activeAction(), nullptr);

    command(CommandId::SelectNone);
    click(cellPoint(2));
    click(cellPoint(3));
    const int32_t parameter = fx()->effect().value();
    const int effect = fx()->effectControl()->selection();
    const struct {
        const char* what;
        QWidget* focus;
    } focuses[] = {
        {"the tab bar", tabs()->tabControl()->tabBar()},
        {"the parameter box", fx()->parameterControl()},
        {"the effect list", fx()->effectControl()},
        {"the Apply button", fx()->applyControl()},
    };
    for (const auto& f : focuses) {
        f.focus->setFocus();
        ASSERT_TRUE(f.focus->hasFocus()) << f.what;
        key(Qt::Key_Right, Qt::AltModifier);
        expectOrder({0, 1, 4, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {3, 4}, f.what);
        key(Qt::Key_Left, Qt::AltModifier);
        expectOrder(inPlace(16), {2, 3}, f.what);
        EXPECT_EQ(tabs()->currentIndex(), 1) << f.what;
        EXPECT_EQ(bar->activeAction(), nullptr) << f.what;
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << f.what;
        EXPECT_EQ(fx()->effect().value(), parameter) << f.what;
        EXPECT_EQ(fx()->effectControl()->selection(), effect) << f.what;
        EXPECT_TRUE(f.focus->hasFocus()) << f.what;
    }
    EXPECT_EQ(document()->changeCount(), 3 + 8) << "three selection steps, eight single moves";

    // With nothing to move the key does nothing, where a focused tab bar would have turned
    // it into a change of page, as it does the plain arrow.
    command(CommandId::SelectAll);
    QWidget* tabBar = tabs()->tabControl()->tabBar();
    tabBar->setFocus();
    const int changes = document()->changeCount();
    key(Qt::Key_Left, Qt::AltModifier);
    key(Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(tabs()->currentIndex(), 1);
    EXPECT_EQ(document()->changeCount(), changes);
    EXPECT_EQ(bar->activeAction(), nullptr);
    key(Qt::Key_Left);
    EXPECT_EQ(tabs()->currentIndex(), 0);

    // The Edit Values page has no moves: the keys change nothing there.
    key(Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(tabs()->currentIndex(), 0);
    EXPECT_EQ(document()->changeCount(), changes);
    bar->setStyle(nullptr);
}

}  // namespace
}  // namespace tintwell::testing
