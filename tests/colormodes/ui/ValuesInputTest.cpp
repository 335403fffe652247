// Changing the current entry through the page's controls: sliders, wheel, arrows, typing, the
// model list and the grid, each run of changes one undo step.

#include <functional>

#include "colormodes/ui/ValuesFixture.h"

namespace tintwell::testing {
namespace {

class ValuesInputTest : public ValuesPageTest {
  protected:
    void SetUp() override {
        ValuesPageTest::SetUp();
        // Focus changes only happen in the active window.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
};

TEST_F(ValuesInputTest, OneSliderDragIsOneUndoStepWhereverThePointerGoes) {
    openValues(256);
    click(cellPoint(5));
    ASSERT_EQ(entry(5), (Rgb{5, 10, 15}));
    const SliderGeometry g = values()->sliders();
    press(sliderPoint(MiddleChannel, g.topRow()));
    EXPECT_EQ(entry(5), (Rgb{5, 255, 15}));
    EXPECT_EQ(values()->channelControl(MiddleChannel)->position(), 255);
    move(sliderPoint(MiddleChannel, g.bottomRow() - (g.rows - 1) / 2));
    const int halfway = entry(5).green;
    EXPECT_GT(halfway, 100);
    EXPECT_LT(halfway, 155);
    // Off the column, over the grid: only the height counts, and the grid is not touched.
    move(QPoint(cellPoint(40).x(), sliderPoint(MiddleChannel, g.bottomRow()).y()));
    EXPECT_EQ(values()->currentEntryIndex(), 5);
    EXPECT_EQ(entry(5), (Rgb{5, 0, 15}));
    // Below the bar the value stays at the minimum.
    move(sliderPoint(MiddleChannel, g.bottomRow() + 30));
    EXPECT_EQ(entry(5), (Rgb{5, 0, 15}));
    release(sliderPoint(LeftChannel, g.bottomRow() - 40));
    EXPECT_EQ(entry(5).red, 5) << "the release belongs to the dragged slider";
    EXPECT_EQ(entry(5).green, g.valueForHeight(g.bottomRow() - 40, 0, 255));
    // A move after the release drags nothing.
    move(sliderPoint(MiddleChannel, g.topRow()));
    EXPECT_EQ(entry(5).green, g.valueForHeight(g.bottomRow() - 40, 0, 255));

    EXPECT_EQ(document()->changeCount(), 1);
    command(CommandId::Undo);
    EXPECT_EQ(entry(5), (Rgb{5, 10, 15}));
    EXPECT_FALSE(document()->canUndo());
    EXPECT_EQ(shownValues(), (std::vector<int>{5, 10, 15}));
}

TEST_F(ValuesInputTest, ASliderPressTakesItsValueFromTheHeight) {
    openValues(256);
    chooseMode(ModeHSV);
    const SliderGeometry g = values()->sliders();
    struct Case {
        const char* what;
        int x, y;
        int hue;  // -1: no slider was hit
    };
    const int cx = g.columnCentre(MiddleChannel);
    const Case cases[] = {
        {"top row", g.columnCentre(LeftChannel), g.topRow(), 359},
        {"just above the bar", g.columnCentre(LeftChannel), g.topRow() - 4, 359},
        {"bottom row", g.columnCentre(LeftChannel), g.bottomRow(), (1 * 359) / (g.rows - 1)},
        {"column edge", cx - 69, g.topRow(), 359},
        {"between columns", cx - 24, g.bottomRow(), -1},
        {"above the band", g.columnCentre(LeftChannel), g.topRow() - 5, -1},
    };
    for (const Case& c : cases) {
        setEntry(0, Rgb{255, 0, 0});  // hue 0
        click(pagePoint(c.x, c.y));
        EXPECT_EQ(values()->mode().getLeftValue(), c.hue == -1 ? 0 : c.hue) << c.what;
        EXPECT_EQ(values()->currentEntryIndex(), 0) << c.what;
    }
}

TEST_F(ValuesInputTest, WheelStepsTheSliderUnderThePointer) {
    openValues(256);
    click(cellPoint(20));  // (20, 40, 60)
    const int y = values()->sliders().topRow() + 50;
    struct Case {
        int delta;
        int green;
    };
    for (const Case c : {Case{120, 41}, Case{60, 41}, Case{-240, 39}, Case{-120 * 50, 0}}) {
        wheel(sliderPoint(MiddleChannel, y), c.delta);
        EXPECT_EQ(entry(20).green, c.green) << c.delta;
        EXPECT_EQ(values()->channelControl(MiddleChannel)->position(), c.green) << c.delta;
    }
    EXPECT_EQ(entry(20).red, 20);
    EXPECT_EQ(entry(20).blue, 60);
    // Outside the columns a turn does nothing.
    wheel(pagePoint(values()->sliders().columnCentre(MiddleChannel) - 24, y), 120);
    EXPECT_EQ(entry(20), (Rgb{20, 0, 60}));
    EXPECT_EQ(document()->changeCount(), 1);
}

TEST_F(ValuesInputTest, ArrowsStopAtTheEndsOfTheRange) {
    openValues(256);
    // The focus sits in the edit boxes already (clicking into one is a step of its own), and
    // another entry is current.
    clickIntoEdit(LeftChannel);
    click(cellPoint(3));
    setEntry(3, Rgb{255, 253, 0});
    const int steps = document()->changeCount();
    // Up at the maximum: refused, nothing recorded.
    clickArrow(LeftChannel, true);
    EXPECT_EQ(values()->channelControl(LeftChannel)->position(), 255);
    EXPECT_EQ(document()->changeCount(), steps);
    // An accelerated step of 5 two below the maximum becomes 2.
    values()->channelControl(MiddleChannel)->stepBy(5);
    EXPECT_EQ(values()->channelControl(MiddleChannel)->position(), 255);
    EXPECT_EQ(entry(3), (Rgb{255, 255, 0}));
    // Down at the minimum is refused too; a real click on the down arrow steps by one.
    clickArrow(RightChannel, false);
    EXPECT_EQ(entry(3).blue, 0);
    clickArrow(MiddleChannel, false);
    clickArrow(MiddleChannel, false);
    EXPECT_EQ(entry(3), (Rgb{255, 253, 0}));
    // One run of arrow changes: one step.
    EXPECT_EQ(document()->changeCount(), steps + 1);
    command(CommandId::Undo);
    EXPECT_EQ(entry(3), (Rgb{255, 253, 0}));
    EXPECT_EQ(shownValues(), (std::vector<int>{255, 253, 0}));
}

TEST_F(ValuesInputTest, NegativeChannelsAreReachedWithTheArrowsAndTyped) {
    openValues(256);
    chooseMode(ModeYUV);
    UpDownEdit* u = values()->channelControl(MiddleChannel);
    EXPECT_EQ(u->minimum(), -128);
    EXPECT_EQ(u->maximum(), 127);
    u->setFocus();
    QTest::keyClick(u, Qt::Key_Down);
    EXPECT_EQ(u->position(), -1);
    EXPECT_EQ(u->text(), "-1");
    EXPECT_EQ(values()->mode().getMiddleValue(), -1);
    // The minus may be typed where the channel goes below zero, and a negative number is
    // edited where the cursor is.
    u->selectAll();
    type(u, "-5");
    EXPECT_EQ(values()->mode().getMiddleValue(), -5);
    QTest::keyClick(u, Qt::Key_Backspace);
    type(u, "40");
    EXPECT_EQ(u->text(), "-40");
    EXPECT_EQ(values()->mode().getMiddleValue(), -40);
    EXPECT_EQ(entry(0), rgbFromYuv({0, -40, 0}));
    // The luma never goes below zero: no minus there.
    UpDownEdit* y = values()->channelControl(LeftChannel);
    y->setFocus();
    y->selectAll();
    type(y, "-9");
    EXPECT_EQ(y->text(), "9");
    EXPECT_EQ(values()->mode().getLeftValue(), 9);
    EXPECT_EQ(document()->changeCount(), 1);
}

TEST_F(ValuesInputTest, TypingIntoAnEditBoxIsOneStep) {
    openValues(256);
    click(cellPoint(7));  // (7, 14, 21)
    UpDownEdit* blue = values()->channelControl(RightChannel);
    clickIntoEdit(RightChannel);
    blue->selectAll();
    type(blue, "200");
    EXPECT_EQ(blue->text(), "200");
    EXPECT_EQ(entry(7), (Rgb{7, 14, 200}));
    EXPECT_EQ(document()->changeCount(), 1);
    command(CommandId::Undo);
    EXPECT_EQ(entry(7), (Rgb{7, 14, 21}));
    EXPECT_EQ(blue->text(), "21");
}

// Focus coming and going, and arrows that are refused, are no change: the colour, the numbers
// shown, the undo history and the modified mark all stay, and closing asks nothing.
TEST_F(ValuesInputTest, FocusAloneAndRefusedArrowsChangeNothing) {
    const auto tab = [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); };
    struct Case {
        const char* what;
        int mode;
        Rgb color;
        // Moves the channels away from what the colour gives, as one run; none if null.
        std::function<void()> before;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"a click into the hue box, then Tab",
         ModeHSL,
         {200, 90, 30},
         nullptr,
         [&] {
             clickIntoEdit(LeftChannel);
             tab();
         }},
        {"Tab five times, typing nothing",
         ModeYIQ,
         {255, 0, 0},
         nullptr,
         [&] {
             clickIntoEdit(LeftChannel);
             for (int i = 0; i < 5; ++i) tab();
         }},
        {"the up arrow at the maximum",
         ModeRGB,
         {255, 10, 20},
         nullptr,
         [&] { clickArrow(LeftChannel, true); }},
        {"the down arrow at -128, then Tab",
         ModeYIQ,
         {0, 0, 0},
         [&] {
             const int y = values()->sliders().topRow() + 50;
             wheel(sliderPoint(LeftChannel, y), 120 * 70);
             wheel(sliderPoint(MiddleChannel, y), -120 * 300);
             wheel(sliderPoint(RightChannel, y), -120 * 300);
             ASSERT_EQ(shownValues(), (std::vector<int>{70, -128, -128}));
         },
         [&] {
             clickArrow(MiddleChannel, false);
             tab();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openValues(256);
        chooseMode(c.mode);
        setEntry(0, c.color);
        if (c.before) c.before();
        const Rgb color = entry(0);
        const std::vector<int> shown = shownValues();
        const int steps = document()->changeCount();
        c.act();
        EXPECT_EQ(entry(0), color);
        EXPECT_EQ(shownValues(), shown);
        EXPECT_EQ(document()->changeCount(), steps);
        if (c.before) continue;
        EXPECT_FALSE(document()->isModified());
        EXPECT_FALSE(document()->canUndo());
        // No question on the way out.
        window->close();
        EXPECT_FALSE(window->isVisible());
        stop();
        start(96);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
}

// Opening the model list or passing the focus through it is no choice: the model keeps its
// numbers and the run of changes goes on as one step.
TEST_F(ValuesInputTest, TheModelListActsOnlyOnAChoice) {
    openValues(256);
    chooseMode(ModeHSV);
    setEntry(0, Rgb{200, 90, 30});
    const int hue = shownValues()[0];
    ASSERT_GT(hue, 0);
    const int y = values()->sliders().topRow() + 50;
    // Through grey: the colour has no hue left, the model keeps it.
    wheel(sliderPoint(MiddleChannel, y), -120 * 300);
    ASSERT_EQ(entry(0).red, entry(0).blue);
    QComboBox* list = values()->modeList();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Tab);
    EXPECT_FALSE(list->hasFocus());
    EXPECT_EQ(shownValues()[0], hue);
    wheel(sliderPoint(MiddleChannel, y), 120 * 255);
    EXPECT_EQ(entry(0), rgbFromHsv({hue, 255, shownValues()[2]}));
    EXPECT_EQ(document()->changeCount(), 1);
}

TEST_F(ValuesInputTest, AnotherModelKeepsTheColourAndIsTheNextStartsModel) {
    openValues(256);
    click(cellPoint(30));  // (30, 60, 90)
    chooseMode(ModeHSV);
    EXPECT_EQ(entry(30), (Rgb{30, 60, 90}));
    EXPECT_EQ(settings().colorMode, ModeHSV);
    EXPECT_EQ(values()->mode().leftMax, 359);
    EXPECT_EQ(values()->channelControl(LeftChannel)->maximum(), 359);
    const Channels hsv = hsvFromRgb(Rgb{30, 60, 90});
    EXPECT_EQ(shownValues(), (std::vector<int>{hsv.left, hsv.middle, hsv.right}));
    EXPECT_FALSE(document()->isModified());

    stop();
    start(96);
    openValues(16);
    EXPECT_EQ(values()->modeList()->selection(), ModeHSV);
    EXPECT_EQ(values()->mode().leftMax, 359);
}

TEST_F(ValuesInputTest, DraggingAcrossTheGridMakesEachEntryCurrentInTurn) {
    openValues(256);
    press(cellPoint(16));
    EXPECT_EQ(status(1), "16");
    for (int e : {17, 18, 34}) {
        move(cellPoint(e));
        EXPECT_EQ(values()->currentEntryIndex(), e);
        EXPECT_EQ(status(1), QString::number(e));
        EXPECT_EQ(shownValues(), (std::vector<int>{e, 2 * e, 3 * e}));
    }
    release(cellPoint(34));
    // A right click picks no entry.
    prompter.answerPopup(0, nullptr);
    click(cellPoint(3), Qt::RightButton);
    EXPECT_EQ(values()->currentEntryIndex(), 34);
    EXPECT_FALSE(document()->isModified());
}

TEST_F(ValuesInputTest, EachNewCurrentEntryBeginsANewStep) {
    openValues(256);
    click(cellPoint(1));
    wheel(sliderPoint(LeftChannel, 40), 120);
    wheel(sliderPoint(LeftChannel, 40), 120);
    click(cellPoint(2));
    wheel(sliderPoint(LeftChannel, 40), 120);
    EXPECT_EQ(document()->changeCount(), 2);
    command(CommandId::Undo);
    EXPECT_EQ(entry(2), (Rgb{2, 4, 6}));
    EXPECT_EQ(entry(1), (Rgb{3, 2, 3}));
    command(CommandId::Undo);
    EXPECT_EQ(entry(1), (Rgb{1, 2, 3}));
}

}  // namespace
}  // namespace tintwell::testing
