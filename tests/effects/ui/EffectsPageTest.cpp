// The page in the running editor: its controls, what it paints, its parameter, "&Apply" and
// "Re&set".

#include <QApplication>
#include <QStyleOptionComboBox>

#include "effects/Effect.h"
#include "effects/ui/EffectsFixture.h"
#include "formats/ui/PaletteClipboard.h"
#include "model/CommandIds.h"

namespace tintwell::testing {
namespace {

// Drives the "Apply Effects" page inside the running editor and checks it from outside, through
// control geometry, pixels of a grabbed image and the document's colours. A test opens a palette,
// usually selects entries and an effect, and sets the parameter through the box, the strip, the
// wheel or the keyboard. It then compares three things that must agree: the effect's value, the
// box's position and what is painted. The preview must stay out of the document until Apply, so
// tests read swatches and document colours separately. Expected colours derive from the fixture's
// entry colours, where entry i is (i, 2i, 3i) modulo 256. Event processing before a grab lets
// queued updates reach the widgets first.
class EffectsPageTest : public EffectsTest {};

TEST_F(EffectsPageTest, IsShownWhenItsTabIsChosen) {
    open(16);
    EXPECT_EQ(page(), tabs()->page(1));
    ASSERT_NE(page()->window(), nullptr);
    EXPECT_TRUE(page()->window()->isVisible());
    EXPECT_EQ(page()->window()->geometry(), tabs()->pageRect());
}

// Positions are measured from the column's centre line c and from b, the top of the Reset row. The
// parameter box, the effect list and Apply share one right edge at c + 64: 16 + 48, -52 + 116 and
// 4 + 60. A changed width therefore needs a changed offset to keep them flush.
TEST_F(EffectsPageTest, NineControlsSitInTheColumnRightOfTheGrid) {
    open(256);
    EffectsTab* p = fx();
    const EffectsTab::Geometry g = geo();
    const int c = p->left() + g.centre;
    const int b = p->top() + g.bottom;
    // 256 entries are laid out in 16 columns here, so the grid's right side follows from the cell
    // size plus fixed spacing.
    EXPECT_EQ(g.gridRight, 16 * p->cellSize() + 10 + 2);
    EXPECT_EQ(p->redBox()->geometry().topLeft(), QPoint(c - 64, p->top() + 28));
    EXPECT_EQ(p->greenBox()->geometry().topLeft(), QPoint(c - 64, p->top() + 52));
    EXPECT_EQ(p->blueBox()->geometry().topLeft(), QPoint(c - 64, p->top() + 76));
    EXPECT_EQ(p->previewBox()->geometry().topLeft(), QPoint(c - 64, p->top() + 100));
    // The preview box starts 100 below the page's top and fills the space down to b, so it ends
    // exactly where the Reset row begins.
    EXPECT_EQ(p->previewBox()->height(), g.bottom - 100);
    EXPECT_EQ(p->resetControl()->geometry(), QRect(c - 52, b, 60, 22));
    EXPECT_EQ(p->parameterControl()->geometry(), QRect(c + 16, b, 48, 22));
    EXPECT_EQ(p->effectControl()->geometry().topLeft(), QPoint(c - 52, b + 28));
    EXPECT_EQ(p->effectControl()->width(), 116);
    EXPECT_EQ(p->applyControl()->geometry(), QRect(c + 4, b + 58, 60, 22));
    // The casts to the common base class give the braced list a single element type, which the
    // loop needs to deduce its range. All three channels and the preview start switched on.
    for (QAbstractButton* box :
         {static_cast<QAbstractButton*>(p->redBox()), static_cast<QAbstractButton*>(p->greenBox()),
          static_cast<QAbstractButton*>(p->blueBox()),
          static_cast<QAbstractButton*>(p->previewBox())}) {
        EXPECT_TRUE(box->isChecked()) << box->text().toStdString();
        EXPECT_TRUE(box->isVisible());
    }
    EXPECT_EQ(p->redBox()->text(), "&Red");
    EXPECT_EQ(p->previewBox()->text(), "Pre&view");
    EXPECT_EQ(p->resetControl()->text(), "Re&set");
    EXPECT_EQ(p->applyControl()->text(), "&Apply");
    ASSERT_EQ(p->effectControl()->count(), EffectCount);
    EXPECT_EQ(p->effectControl()->itemText(3), QString::fromUtf8("Brightness (±)"));
    EXPECT_EQ(p->effectControl()->itemText(13), "Translucent paste");
    // The "Color" effect of the default settings, at its initial value.
    EXPECT_EQ(p->effectControl()->currentIndex(), 5);
    EXPECT_EQ(p->parameterControl()->position(), 100);
    EXPECT_EQ(p->parameterControl()->minimum(), -100);
    EXPECT_EQ(p->parameterControl()->maximum(), 200);
}

// Replaces a palette of two entries by one of four on a page wide enough that only the number of
// columns differs, then checks that the controls followed the grid's new right side.
TEST_F(EffectsPageTest, ControlsMoveWithTheGridWhenItsColumnsChange) {
    // A wide page: two entries and four entries get the same cell size in one row.
    window->resize(1800, 400);
    QCoreApplication::processEvents();
    open(2);
    const int cell = fx()->cellSize();
    const int before = fx()->applyControl()->x();
    Palette bigger(4);
    for (int i = 0; i < 4; ++i) bigger.setColor(i, entryColor(i));
    // The new palette goes straight into the workspace while the window keeps its size, so no
    // resize event can be what moves the controls.
    replaceDocument(processObjects().workspace, std::make_unique<Palette>(bigger), false,
                    std::nullopt, 0);
    QCoreApplication::processEvents();
    // With an equal cell size, a changed position can only come from the column count. If the
    // cells had changed too, the test would prove less, so it stops here.
    ASSERT_EQ(fx()->cellSize(), cell);
    ASSERT_EQ(fx()->columns(), 4);
    EXPECT_EQ(fx()->applyControl()->x(), fx()->left() + geo().centre + 4);
    EXPECT_NE(fx()->applyControl()->x(), before);
}

// Samples the strip's grey ramp at its ends and middle, its two side edges, and the marker beside
// it.
TEST_F(EffectsPageTest, StripRunsFromBlackToWhiteAndTheMarkerPointsAtTheValue) {
    open(64);
    const QImage shot = grabClient();
    const EffectsTab::Geometry g = geo();
    const int x = (g.stripLeft + g.stripRight) / 2;
    const int S = g.strip;
    // Row r counts upward from the strip's bottom, where the level is 0. The division truncates,
    // so the top row is not always full white: with S = 200, row 199 gives 199 * 256 / 200 = 254.
    for (int r : {0, 1, S / 2, S - 1}) {
        const auto level = static_cast<uint8_t>(r * 256 / S);
        EXPECT_EQ(seen(shot, x, g.margin + 1 + S - r), (Rgb{level, level, level})) << "row " << r;
    }
    // The left bound is the strip's first column and the right bound is the first column past it,
    // which is why one probe subtracts 1 and the other does not.
    EXPECT_EQ(seen(shot, g.stripLeft - 1, g.margin + 10), systemColor(SystemColor::Window));
    EXPECT_EQ(seen(shot, g.stripRight, g.margin + 10), systemColor(SystemColor::Window));
    // "Color" at 100 of -100 ... 200: a third of the way down.
    const int y = g.margin + 2 + (100 * (S - 1)) / 300;
    EXPECT_EQ(fx()->markerY(), y);
    const Rgb ink = systemColor(SystemColor::WindowText);
    const int mx = g.centre + 48;
    // Columns 19 to either side lie inside the triangles, which reach from about 17 to 21 columns
    // out. Twenty rows higher the same column must be free of ink.
    EXPECT_EQ(seen(shot, mx - 19, y), ink);
    EXPECT_EQ(seen(shot, mx + 19, y), ink);
    EXPECT_NE(seen(shot, mx - 19, y - 20), ink);
}

// The marker's two triangles, as the user sees them at both densities and at both ends of the
// strip: mirror images of each other about the marker's x, [21] - [17] wide and 2 x DPI / 24
// high, narrowing one column a row from the middle.
TEST_F(EffectsPageTest, TheMarkersTrianglesAreMirrorImages) {
    // The density is fixed when the editor starts, so each round stops it, starts it again and
    // opens the page anew.
    for (const int dpi : {96, 144}) {
        stop();
        start(dpi);
        open(64);
        // Each bound is scaled and truncated by itself before subtracting. At 96 DPI this is 21 -
        // 17 = 4, at 144 DPI it is 31 - 25 = 6.
        const int depth = 21 * dpi / 96 - 17 * dpi / 96;
        const int h = dpi / 24;
        for (const double at : {0.0, 0.5, 1.0}) {
            SCOPED_TRACE(std::to_string(dpi) + " DPI, value at " + std::to_string(at));
            // The fraction runs from the top of the strip, so 0 gives the maximum and 1 the
            // minimum; for -100 ... 200, 0.5 gives 50. Widening to 64 bits keeps the subtraction
            // from overflowing on a wide range.
            fx()->parameterControl()->setPosition(static_cast<int32_t>(
                fx()->effect().maximum() -
                at * (int64_t(fx()->effect().maximum()) - fx()->effect().minimum())));
            QCoreApplication::processEvents();
            const QImage shot = grabClient();
            const int x = geo().centre + dpi / 2;
            const int y = fx()->markerY();
            const Rgb ink = systemColor(SystemColor::WindowText);
            const int base = 21 * dpi / 96;
            // Columns from the middle outward, beyond the strip (dark at its bottom).
            const int outside = geo().stripRight - x;
            // The axis lies between columns x - 1 and x, so i columns out means x - 1 - i on the
            // left and x + i on the right. The strip must be symmetrical about the same axis, or
            // one starting offset could not clear it on both sides.
            ASSERT_EQ(x - geo().stripLeft, outside);
            int rows = 0, widest = 0;
            // Two spare rows above and below, and two spare columns outside, let a triangle that
            // is too large show up in the counts instead of going unseen.
            for (int r = y - h - 2; r < y + h + 2; ++r) {
                int left = 0, right = 0;
                for (int i = outside; i < base + 2; ++i) {
                    const bool l = seen(shot, x - 1 - i, r) == ink;
                    const bool m = seen(shot, x + i, r) == ink;
                    EXPECT_EQ(l, m) << "row " << r - y << ", " << i << " from the middle";
                    left += l;
                    right += m;
                }
                rows += left > 0;
                widest = std::max(widest, left);
                // Twice the distance from the axis to the centre of the pixel row, which keeps it
                // an integer. Rows y - 1 and y both give 1, so the upper and lower halves mirror
                // each other.
                const int fromMiddle = std::abs(2 * (r - y) + 1);
                if (r >= y - h && r < y + h) {
                    // The width shrinks linearly from the middle and is rounded up. With depth 4
                    // and h 4, the rows from y downward give 35 / 8, 27 / 8, 19 / 8 and 11 / 8,
                    // that is 4, 3, 2 and 1 columns.
                    EXPECT_EQ(left, (depth * (2 * h - fromMiddle) + 2 * h - 1) / (2 * h))
                        << "row " << r - y;
                }
            }
            EXPECT_EQ(rows, 2 * h);
            EXPECT_EQ(widest, depth);
        }
    }
}

// The frame tells whether an entry is selected and the swatch shows the effect's result, so the
// two are probed at different points of the cell.
TEST_F(EffectsPageTest, CellsShowTheSelectionInTheirFramesAndThePreviewInTheirSwatches) {
    open(64);
    selectOnly({3, 4});
    chooseEffect(10);  // "Negative"
    fx()->parameterControl()->setPosition(0);
    QCoreApplication::processEvents();
    QImage shot = grabClient();
    EXPECT_EQ(frame(shot, 3), systemColor(SystemColor::WindowText));
    EXPECT_EQ(frame(shot, 5), systemColor(SystemColor::Window));
    const Rgb c = entryColor(3);
    // Entry 3 is (3, 6, 9), so its negative shows as (252, 249, 246). Entry 5 is not selected and
    // keeps its own colour.
    EXPECT_EQ(swatch(shot, 3),
              (Rgb{uint8_t(255 - c.red), uint8_t(255 - c.green), uint8_t(255 - c.blue)}));
    EXPECT_EQ(swatch(shot, 5), entryColor(5));
    // The document itself is untouched until "&Apply".
    EXPECT_EQ(document()->color(3), entryColor(3));

    fx()->previewBox()->click();
    QCoreApplication::processEvents();
    shot = grabClient();
    EXPECT_EQ(swatch(shot, 3), entryColor(3));
}

// Choosing an effect must store its index in the settings and load its range and initial value
// into both the effect and the box. Rotate, at index 12, takes its range from the palette: 40
// entries give -40 ... 40.
TEST_F(EffectsPageTest, EachEffectStartsAtItsInitialValueAndRotateSpansThePaletteSize) {
    open(40);
    struct Case {
        int index;
        int32_t minimum, maximum, value;
    };
    for (const Case& k : {Case{11, 2, 256, 256}, Case{7, 1, 1000, 100}, Case{14, 1, 1000, 100},
                          Case{12, -40, 40, 0}, Case{3, -255, 255, 0}}) {
        chooseEffect(k.index);
        EXPECT_EQ(processObjects().workspace.settings.effect, k.index);
        EXPECT_EQ(fx()->effect().value(), k.value) << k.index;
        EXPECT_EQ(fx()->parameterControl()->position(), k.value) << k.index;
        EXPECT_EQ(fx()->parameterControl()->minimum(), k.minimum) << k.index;
        EXPECT_EQ(fx()->parameterControl()->maximum(), k.maximum) << k.index;
    }
    chooseEffect(12);
    // The answer has to be waiting before the command runs, because Resize asks the prompter for
    // the new size. Rotate is chosen first so that its range is seen to follow the size from 40 to
    // 100.
    prompter.answerNewPalette(NewPaletteResult{100});
    command(CommandId::Resize);
    QCoreApplication::processEvents();
    EXPECT_EQ(fx()->effect().minimum(), -100);
    EXPECT_EQ(fx()->parameterControl()->maximum(), 100);
}

// Every effect's widest number is seen whole in the parameter box, at the box's width: in the
// page's font where it fits, and in a smaller one for Rotate on the largest palette.
TEST_F(EffectsPageTest, TheWidestParameterIsShownWhole) {
    open(1024);
    const QFont font = processObjects().uiFont;
    UpDownEdit* box = fx()->parameterControl();
    QLineEdit* field = box->findChild<QLineEdit*>();
    // The width is taken once before the loop: the box must not grow for a long number, only its
    // font may shrink.
    const int width = box->width();
    for (int index : {3, 4, 7, 11, 12}) {
        chooseEffect(index);
        // The minus sign counts like one more digit, so the minimum is the wider text unless it is
        // less than about a tenth of the maximum. For -100 ... 200, 100 > 20 picks "-100"; for 1
        // ... 1000, -1 > 100 fails and picks "1000".
        const int widest = -box->minimum() > box->maximum() / 10 ? box->minimum() : box->maximum();
        box->setPosition(widest);
        QCoreApplication::processEvents();
        SCOPED_TRACE(field->text().toStdString());
        EXPECT_EQ(box->width(), width);
        EXPECT_TRUE(showsWholeText(box, field));
        if (index == 12 || index == 7)  // "-1024", and Gamma's "1000"
            EXPECT_LT(QFontMetrics(field->font()).horizontalAdvance(field->text()),
                      QFontMetrics(font).horizontalAdvance(field->text()));
        else
            EXPECT_EQ(field->font(), font);
    }
    // A smaller palette's Rotate fits again in the page's font.
    prompter.answerNewPalette(NewPaletteResult{100});
    command(CommandId::Resize);
    QCoreApplication::processEvents();
    // Rotate is still chosen from the loop's last round, so "-100" is now the widest text it can
    // show.
    box->setPosition(-100);
    EXPECT_EQ(field->font(), font);
    EXPECT_TRUE(showsWholeText(box, field));
}

// Each effect's name is seen whole in the closed list: in the page's font where it fits, and
// smaller, but not cut at the box's edge, where it does not ("Translucent paste").
TEST_F(EffectsPageTest, TheClosedListShowsEachNameWhole) {
    open(16);
    const QFont font = processObjects().uiFont;
    DropDownList* list = fx()->effectControl();
    // Guards the test itself: if every name fitted, the branch for shrunken names would never run
    // and the test would pass without checking it.
    bool someShrunk = false;
    for (int index = 0; index < list->count(); ++index) {
        chooseEffect(index);
        const QString text = list->currentText();
        SCOPED_TRACE(text.toStdString());
        QStyleOptionComboBox option;
        option.initFrom(list);
        option.editable = false;
        // The style decides where the closed list draws its label, so the field is asked of the
        // style instead of being assumed. Both the rectangle and the grabbed image use the list's
        // own coordinates.
        const QRect field = list->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                          QStyle::SC_ComboBoxEditField, list);
        const auto [first, last] = inkColumns(list->grab().toImage(), field);
        ASSERT_GE(first, 0);
        const int full = inkWidth(font, text);
        if (full <= field.width() - 4) {
            EXPECT_NEAR(last - first + 1, full, 1);  // the pen may start between pixels
        } else {
            someShrunk = true;
            EXPECT_LT(last, field.right() - 1);  // not cut where the label is clipped
            // The lower bound rejects a name that is cut short or shrunk too far: one that is 120
            // wide in the page's font must still cover more than 84.
            EXPECT_GT(last - first + 1, full * 7 / 10);
        }
    }
    EXPECT_TRUE(someShrunk);
}

// Calls the page's notification handler directly, so each code is tested without the others that a
// real click or focus change would bring along.
TEST_F(EffectsPageTest, OnlyAChoiceInTheListRestartsTheParameter) {
    open(16);
    chooseEffect(3);
    fx()->parameterControl()->setPosition(40);
    EXPECT_EQ(fx()->effect().value(), 40);
    for (int code :
         {Notify::ListSetFocus, Notify::ListKillFocus, Notify::DropDown, Notify::CloseUp}) {
        fx()->controlCommand(fx()->effectControl(), code);
        EXPECT_EQ(fx()->effect().value(), 40) << "notification " << code;
        EXPECT_EQ(fx()->parameterControl()->position(), 40) << "notification " << code;
    }
    fx()->controlCommand(fx()->effectControl(), Notify::SelChange);  // even of the same effect
    EXPECT_EQ(fx()->effect().value(), 0);
    EXPECT_EQ(fx()->parameterControl()->position(), 0);
}

// With the keyboard alone: a value typed into the box, Tab through the list to Apply, Space.
TEST_F(EffectsPageTest, AValueTypedAndTabbedPastTheListIsTheOneApplied) {
    open(16);
    selectOnly({1});
    chooseEffect(3);  // "Brightness (+-)", 0 at first
    UpDownEdit* spin = fx()->parameterControl();
    // Selecting the old text first makes the typed digits replace it instead of joining it.
    spin->setFocus();
    spin->selectAll();
    type(spin, "20");
    // The key goes to whichever widget holds the focus, as a real one would. The value must
    // survive both the arrival of the focus in the list and its departure, since neither is a
    // choice of an effect.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), fx()->effectControl());
    EXPECT_EQ(fx()->effect().value(), 20);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), fx()->applyControl());
    QTest::keyClick(fx()->applyControl(), Qt::Key_Space);
    const Rgb before = entryColor(1);
    // Entry 1 is (1, 2, 3), so an increase of 20 gives (21, 22, 23).
    EXPECT_EQ(document()->color(1), (Rgb{uint8_t(before.red + 20), uint8_t(before.green + 20),
                                         uint8_t(before.blue + 20)}));
}

TEST_F(EffectsPageTest, SpinnerStepsAreCutToTheRangeAndTypingSetsTheParameter) {
    open(16);
    chooseEffect(4);  // "Brightness (%)": -100 ... 200
    UpDownEdit* spin = fx()->parameterControl();
    spin->setPosition(198);
    // 198 + 10 would be 208, so the step ends at the maximum of 200, and one more step from there
    // changes nothing.
    spin->stepBy(10);
    EXPECT_EQ(fx()->effect().value(), 200);
    EXPECT_EQ(spin->position(), 200);
    spin->stepBy(1);
    EXPECT_EQ(fx()->effect().value(), 200);

    // A change reported by another control and one whose step is 0 must both be answered with a
    // non-zero result.
    UpDownChange fromElsewhere{fx()->applyControl(), 100, 1};
    EXPECT_NE(fx()->upDownDelta(fromElsewhere), 0);
    UpDownChange none{spin, 100, 0};
    EXPECT_NE(fx()->upDownDelta(none), 0);

    spin->setFocus();
    spin->selectAll();
    type(spin, "57");
    EXPECT_EQ(fx()->effect().value(), 57);
    // The arrow key steps from the typed 57, which shows that the box and the effect hold the same
    // number after typing.
    QTest::keyClick(spin, Qt::Key_Up);
    EXPECT_EQ(fx()->effect().value(), 58);
}

// 120 wheel units make one notch and one step, while 60 units alone move nothing.
TEST_F(EffectsPageTest, AWheelNotchOverTheStripMovesTheParameterByOne) {
    open(16);
    chooseEffect(3);
    wheel(stripPoint(0.5), 120);
    EXPECT_EQ(fx()->effect().value(), 1);
    wheel(stripPoint(0.5), 60);
    EXPECT_EQ(fx()->effect().value(), 1);
    // Three notches down from 1 give -2. The earlier half notch is not carried over: -360 + 60
    // would make only two whole notches and leave -1.
    wheel(stripPoint(0.5), -360);
    EXPECT_EQ(fx()->effect().value(), -2);
    EXPECT_EQ(fx()->parameterControl()->position(), -2);
    // Away from the strip the wheel does nothing.
    wheel(cellPoint(0), 120);
    EXPECT_EQ(fx()->effect().value(), -2);
}

TEST_F(EffectsPageTest, DraggingTheStripSetsTheValueAndFocusesApply) {
    open(16);
    chooseEffect(0);  // "Binary AND": 0 ... 255, at 255
    const EffectsTab::Geometry g = geo();
    press(stripPoint(0.5));
    EXPECT_TRUE(fx()->applyControl()->hasFocus());
    // The same row that the press hit, computed in integers. If the strip is 256 high and starts
    // at margin + 2, this is 127 rows down and the value is 255 * (256 - 127) / 255 = 129.
    const int y = g.stripTop + (g.strip - 1) / 2;
    EXPECT_EQ(fx()->effect().value(), 255 * (g.margin + 2 + g.strip - y) / (g.strip - 1));
    // The pointer has left the strip but the button is still down, so the drag goes on and the
    // value is held at the end of the range.
    move(pagePoint(g.stripLeft, g.stripTop + g.strip + 40));  // below the strip: the minimum
    EXPECT_EQ(fx()->effect().value(), 0);
    release(pagePoint(g.stripLeft, g.stripTop + g.strip + 40));
    EXPECT_EQ(fx()->parameterControl()->position(), 0);
    EXPECT_EQ(fx()->markerY(), g.stripTop + g.strip - 1);
    // The drag is over: a later move changes nothing.
    move(stripPoint(0.1));
    EXPECT_EQ(fx()->effect().value(), 0);
}

TEST_F(EffectsPageTest, ApplyWritesThePreviewAsOneStepAndRestartsTheParameter) {
    open(16);
    selectOnly({1, 2});
    chooseEffect(3);
    // Switching green off shows that Apply honours the channels: entry 1 goes from (1, 2, 3) to
    // (11, 2, 13), its green unchanged.
    fx()->greenBox()->click();
    fx()->parameterControl()->setPosition(10);
    const int changes = document()->changeCount();
    fx()->applyControl()->click();
    EXPECT_EQ(document()->color(1), (Rgb{11, 2, 13}));
    EXPECT_EQ(document()->color(2), (Rgb{12, 4, 16}));
    EXPECT_EQ(document()->color(3), entryColor(3));
    EXPECT_EQ(fx()->effect().value(), 0);
    EXPECT_EQ(fx()->parameterControl()->position(), 0);
    // Two entries changed but only one step was recorded, so the single Undo below must restore
    // both.
    EXPECT_EQ(document()->changeCount(), changes + 1);
    command(CommandId::Undo);
    EXPECT_EQ(document()->color(1), entryColor(1));
    EXPECT_EQ(document()->color(2), entryColor(2));
}

// Two ways for Apply to have no effect on the colours: no selection, and a selection with every
// channel off. Either way an undo step is still recorded.
TEST_F(EffectsPageTest, ApplyWithNothingSelectedOrNoChannelStillRecordsAndChangesNothing) {
    open(16);
    chooseEffect(3);
    fx()->parameterControl()->setPosition(50);
    fx()->applyControl()->click();
    EXPECT_TRUE(document()->canUndo());
    EXPECT_EQ(document()->palette().color(7), entryColor(7));

    selectOnly({4});
    // The earlier Apply put the parameter back to its initial value, so it is set again. Otherwise
    // an unchanged colour would prove nothing about the channels.
    fx()->parameterControl()->setPosition(50);
    fx()->redBox()->click();
    fx()->greenBox()->click();
    fx()->blueBox()->click();
    EXPECT_EQ(fx()->channelMask(), 0u);
    QCoreApplication::processEvents();
    EXPECT_EQ(swatch(grabClient(), 4), entryColor(4));
    const int changes = document()->changeCount();
    fx()->applyControl()->click();
    EXPECT_EQ(document()->changeCount(), changes + 1);
    EXPECT_EQ(document()->color(4), entryColor(4));
}

TEST_F(EffectsPageTest, ResetPutsTheParameterBack) {
    open(16);
    chooseEffect(11);
    // Any value other than the initial 256 will do, so that the reset is visible.
    fx()->parameterControl()->setPosition(9);
    fx()->resetControl()->click();
    EXPECT_EQ(fx()->effect().value(), 256);
    EXPECT_EQ(fx()->parameterControl()->position(), 256);
}

TEST_F(EffectsPageTest, TranslucentPasteShowsTheClipboardPaletteBlendedIn) {
    open(16);
    // This has to follow open(), which clears the clipboard.
    putPaletteOnClipboard(std::vector<Rgb>{{200, 0, 100}, {0, 250, 50}});
    selectOnly({2, 6, 9});
    chooseEffect(13);
    fx()->parameterControl()->setPosition(100);
    QCoreApplication::processEvents();
    QImage shot = grabClient();
    EXPECT_EQ(swatch(shot, 2), (Rgb{200, 0, 100}));
    EXPECT_EQ(swatch(shot, 6), (Rgb{0, 250, 50}));
    // Clipboard colours go to the selected entries in order. There are two colours for three
    // entries, so the third finds none and keeps its own.
    EXPECT_EQ(swatch(shot, 9), entryColor(9));
    fx()->parameterControl()->setPosition(50);
    QCoreApplication::processEvents();
    shot = grabClient();
    const Rgb c = entryColor(2);
    // At 50 the two colours are mixed half and half, truncated: with entry 2 at (2, 4, 6) this
    // gives (101, 2, 53).
    EXPECT_EQ(swatch(shot, 2),
              (Rgb{uint8_t((200 * 50 + 50 * c.red) / 100), uint8_t((0 * 50 + 50 * c.green) / 100),
                   uint8_t((100 * 50 + 50 * c.blue) / 100)}));
}

// The two top menus are enabled on page 1 alone among the pages visited, and coming back to it
// must enable them again.
TEST_F(EffectsPageTest, SelectAndColorsMenusFollowThePage) {
    open(16);
    EXPECT_TRUE(menus().isTopMenuEnabled(2));
    EXPECT_TRUE(menus().isTopMenuEnabled(3));
    tabs()->selectTab(2);
    EXPECT_FALSE(menus().isTopMenuEnabled(2));
    EXPECT_FALSE(menus().isTopMenuEnabled(3));
    tabs()->selectTab(1);
    EXPECT_TRUE(menus().isTopMenuEnabled(2));
    tabs()->selectTab(0);
    EXPECT_FALSE(menus().isTopMenuEnabled(3));
}

}  // namespace
}  // namespace tintwell::testing
