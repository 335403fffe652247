// The page's controls, their layout and states, its painting and scrolling, through the real
// window on the offscreen platform.

#include <QStyleOptionSlider>
#include <QTest>
#include <QToolButton>

#include <set>

#include "model/CommandIds.h"
#include "remap/ui/UsePageFixture.h"
#include "support/TestFiles.h"

namespace tintwell::testing {
namespace {

// Page 2 of the tab control must be the UseTab itself, shown exactly where the tabs leave room for
// a page. The other tests here reach their controls through the same use() pointer, so they mean
// nothing if this one fails.
TEST_F(UsePageTest, IsTheRealPageInTheEditor) {
    openPage(2, 16);
    ASSERT_NE(use(), nullptr);
    EXPECT_EQ(page(), tabs()->page(2));
    EXPECT_TRUE(page()->window()->isVisible());
    EXPECT_EQ(page()->window()->geometry(), tabs()->pageRect());
    EXPECT_EQ(status(1), QString());
}

// Where each control sits for a page of w x h, at 96 and at 144 DPI.
struct Place {
    // Names the control in failure messages, since one loop checks the whole table.
    const char* name;
    // A function rather than a widget pointer, because the table exists before any page does and
    // the page is a new one after each restart. The test calls it on the page that is open at that
    // moment.
    QWidget* (*control)(UseTab*);
    // Expected rectangle in page coordinates for a page of w x h. The test moves it by the page's
    // corner before comparing.
    QRect (*at96)(int w, int h);
    // The 96 DPI numbers times 1.5, with fractions dropped: a bar 17 thick becomes 25, not 25.5 or
    // 26, and a button 56 x 22 becomes 84 x 33. They are written out, so a change to the page's
    // own scaling cannot shift the expectation along with the result.
    QRect (*at144)(int w, int h);
};

// The lambdas capture nothing, so they convert to the plain function pointers of Place. The
// accessors return derived types, hence the spelled out QWidget* result, without which the
// conversion would not compile. The bars meet without a gap: the horizontal one ends at 4 + (w -
// 168) = w - 164, where the vertical one begins, and that one ends at 4 + (h - 24) = h - 20, the
// top of the horizontal one. Everything else hangs on the right edge, at a fixed height from the
// top.
const Place places[] = {
    {"horizontal bar", [](UseTab* t) -> QWidget* { return t->horizontalBar(); },
     [](int w, int h) { return QRect(4, h - 20, w - 168, 17); },
     [](int w, int h) { return QRect(6, h - 30, w - 252, 25); }},
    {"vertical bar", [](UseTab* t) -> QWidget* { return t->verticalBar(); },
     [](int w, int h) { return QRect(w - 164, 4, 17, h - 24); },
     [](int w, int h) { return QRect(w - 246, 6, 25, h - 36); }},
    {"Load", [](UseTab* t) -> QWidget* { return t->loadControl(); },
     [](int w, int) { return QRect(w - 132, 8, 56, 22); },
     [](int w, int) { return QRect(w - 198, 12, 84, 33); }},
    {"Maintain", [](UseTab* t) -> QWidget* { return t->maintainControl(); },
     [](int w, int) { return QRect(w - 132, 36, 132, 20); },
     [](int w, int) { return QRect(w - 198, 54, 198, 30); }},
    {"Nearest", [](UseTab* t) -> QWidget* { return t->nearestControl(); },
     [](int w, int) { return QRect(w - 132, 56, 132, 20); },
     [](int w, int) { return QRect(w - 198, 84, 198, 30); }},
    {"Dither", [](UseTab* t) -> QWidget* { return t->ditherControl(); },
     [](int w, int) { return QRect(w - 132, 76, 132, 20); },
     [](int w, int) { return QRect(w - 198, 114, 198, 30); }},
    {"Protect color", [](UseTab* t) -> QWidget* { return t->protectColorControl(); },
     [](int w, int) { return QRect(w - 120, 96, 120, 20); },
     [](int w, int) { return QRect(w - 180, 144, 180, 30); }},
    {"protected index", [](UseTab* t) -> QWidget* { return t->protectIndexControl(); },
     [](int w, int) { return QRect(w - 64, 116, 48, 22); },
     [](int w, int) { return QRect(w - 96, 174, 72, 33); }},
    {"Protect grid", [](UseTab* t) -> QWidget* { return t->protectGridControl(); },
     [](int w, int) { return QRect(w - 120, 140, 120, 20); },
     [](int w, int) { return QRect(w - 180, 210, 180, 30); }},
    {"cell width", [](UseTab* t) -> QWidget* { return t->cellWidthControl(); },
     [](int w, int) { return QRect(w - 64, 160, 48, 22); },
     [](int w, int) { return QRect(w - 96, 240, 72, 33); }},
    {"cell height", [](UseTab* t) -> QWidget* { return t->cellHeightControl(); },
     [](int w, int) { return QRect(w - 64, 184, 48, 22); },
     [](int w, int) { return QRect(w - 96, 276, 72, 33); }},
    {"Process", [](UseTab* t) -> QWidget* { return t->processControl(); },
     [](int w, int) { return QRect(w - 132, 214, 56, 22); },
     [](int w, int) { return QRect(w - 198, 321, 84, 33); }},
    {"Save as", [](UseTab* t) -> QWidget* { return t->saveControl(); },
     [](int w, int) { return QRect(w - 72, 214, 56, 22); },
     [](int w, int) { return QRect(w - 108, 321, 84, 33); }},
};

// Runs the editor once per resolution and measures every entry of the table at two window sizes.
// Page and controls are fetched again in each round, so nothing is kept across a restart.
TEST_F(UsePageTest, ControlsSitWhereTheLayoutPutsThemAtBothResolutions) {
    for (const int dpi : {96, 144}) {
        SCOPED_TRACE(dpi);
        // An editor is already running when a test body begins, so it is ended before one with the
        // wanted DPI starts.
        stop();
        start(dpi);
        openPage(2, 16);
        // A second size, after a resize of the window, to see the column follow the edge.
        for (const int grow : {0, 120}) {
            // The first round grows by 0 and checks the layout as opened, the second adds 120
            // pixels both ways.
            window->resize(window->width() + grow, window->height() + grow);
            // The layout follows the resize through the event loop, so sizes are read only after
            // it has run.
            QCoreApplication::processEvents();
            const int w = page()->width();
            const int h = page()->height();
            // A control's geometry counts from the same origin as the page's own left and top,
            // while the table counts from the page's corner. The shift brings the two together.
            const QPoint corner(page()->left(), page()->top());
            for (const Place& p : places) {
                QWidget* control = p.control(use());
                const QRect expected =
                    (dpi == 96 ? p.at96(w, h) : p.at144(w, h)).translated(corner);
                QRect seen = control->geometry();
                // The two lower buttons may widen to their text (TextsAreShownWhole).
                if (qobject_cast<QPushButton*>(control) && control != use()->loadControl()) {
                    // Only a wider button is accepted. Once that is checked, the width is set to
                    // the expected one, so the comparison below still holds the left edge, top and
                    // height to the exact values.
                    EXPECT_GE(seen.width(), expected.width()) << p.name;
                    seen.setWidth(expected.width());
                }
                EXPECT_EQ(seen, expected) << p.name << " on a page of " << w << " x " << h;
                EXPECT_TRUE(control->isVisible()) << p.name;
                // Scroll bars draw no text, so their font is left out.
                if (!qobject_cast<QScrollBar*>(control)) {
                    EXPECT_EQ(control->font(), processObjects().uiFont) << p.name;
                }
            }
        }
    }
}

// The palette has 16 entries here, which is what makes 15 the highest index that can be protected.
TEST_F(UsePageTest, ControlsShowTheirTextsAndStartStates) {
    openPage(2, 16);
    UseTab* t = use();
    EXPECT_EQ(t->loadControl()->text(), "&Load...");
    EXPECT_EQ(t->maintainControl()->text(), "&Maintain mapping");
    EXPECT_EQ(t->nearestControl()->text(), "&Nearest match");
    EXPECT_EQ(t->ditherControl()->text(), "&Dither");
    EXPECT_EQ(t->protectColorControl()->text(), "Protect &color:");
    EXPECT_EQ(t->protectGridControl()->text(), "Protect gr&id:");
    EXPECT_EQ(t->processControl()->text(), "&Process");
    EXPECT_EQ(t->saveControl()->text(), "&Save as...");
    EXPECT_TRUE(t->maintainControl()->isChecked());
    EXPECT_EQ(t->protectIndexControl()->position(), 0);
    EXPECT_EQ(t->protectIndexControl()->maximum(), 15);
    EXPECT_EQ(t->cellWidthControl()->position(), 32);
    EXPECT_EQ(t->cellHeightControl()->position(), 32);
    EXPECT_EQ(t->cellWidthControl()->text(), "32");
    // No image: only "&Load..." works.
    EXPECT_TRUE(t->loadControl()->isEnabled());
    // The list's type is spelled out because the accessors return pointers to different classes,
    // from which a plain braced list could not deduce one element type.
    for (QWidget* c : std::initializer_list<QWidget*>{
             t->maintainControl(), t->nearestControl(), t->ditherControl(),
             t->protectColorControl(), t->protectIndexControl(), t->protectGridControl(),
             t->cellWidthControl(), t->cellHeightControl(), t->processControl(), t->saveControl(),
             t->horizontalBar(), t->verticalBar()})
        EXPECT_FALSE(c->isEnabled()) << c->metaObject()->className();
}

// The two files cover both kinds of image: the GIF arrives with its indices, the JPEG as direct
// colours. The second load also shows that a new image replaces the one before it on the same
// page.
TEST_F(UsePageTest, LoadsPngJpegAndGifImagesThroughTheirOwnFilter) {
    openPage(2, 16);
    UseTab* t = use();
    const std::string data = tintwell::testing::dataDir();
    loadImage(data + "/scene-pil-local.gif");
    // Must hold before the next line reads entry 1 of the list, so this stops the test instead of
    // reading past the end.
    ASSERT_EQ(prompter.lastFilters().size(), 3u);
    EXPECT_EQ(prompter.lastFilters()[1].patterns, "*.png;*.jpg;*.jpeg;*.gif");
    EXPECT_TRUE(t->image().indexed());
    EXPECT_EQ(t->image().width, 37);
    loadImage(data + "/scene-pil-progressive.jpg");
    EXPECT_FALSE(t->image().indexed());
    EXPECT_EQ(t->image().height, 23);
    EXPECT_TRUE(t->processControl()->isEnabled());
}

TEST_F(UsePageTest, MethodButtonsFollowTheKindOfImage) {
    openPage(2, 16);
    UseTab* t = use();
    // One colour is given and the rest of the table is padded with the default colour. Each pixel
    // uses index 0, as only the kind of image matters here.
    loadImage(bitmapFile("indexed.bmp", indexedDib(8, 4, {{1, 2, 3}}, [](int, int) { return 0; })));
    EXPECT_TRUE(t->image().indexed());
    EXPECT_TRUE(t->maintainControl()->isEnabled());
    EXPECT_TRUE(t->nearestControl()->isEnabled());
    EXPECT_TRUE(t->ditherControl()->isEnabled());
    EXPECT_TRUE(t->processControl()->isEnabled());
    EXPECT_TRUE(t->maintainControl()->isChecked());
    EXPECT_EQ(t->method(), MaintainMapping);

    // A direct image cannot keep its indices: the choice moves on to "&Nearest match".
    loadImage(bitmapFile("direct.bmp", directDib(8, 4, [](int, int) { return Rgb{9, 9, 9}; })));
    EXPECT_FALSE(t->image().indexed());
    EXPECT_FALSE(t->maintainControl()->isEnabled());
    EXPECT_FALSE(t->maintainControl()->isChecked());
    EXPECT_TRUE(t->nearestControl()->isChecked());
    EXPECT_EQ(t->method(), NearestMatch);
    EXPECT_TRUE(t->processControl()->isEnabled());

    // Back to an indexed image: the choice stays where it went.
    loadImage(bitmapFile("indexed.bmp", indexedDib(8, 4, {{1, 2, 3}}, [](int, int) { return 0; })));
    EXPECT_TRUE(t->maintainControl()->isEnabled());
    EXPECT_TRUE(t->nearestControl()->isChecked());
}

// As with native radio buttons, the group's one Tab stop is its checked button, whether the
// mouse or the program checked it: Tab lands on the chosen method, and the arrow keys move
// the choice from there.
TEST_F(UsePageTest, TabLandsOnTheCheckedMethodAndArrowsMoveTheChoice) {
    openPage(2, 16);
    UseTab* t = use();
    loadImage(bitmapFile("direct.bmp", directDib(8, 4, [](int, int) { return Rgb{9, 9, 9}; })));
    ASSERT_TRUE(t->nearestControl()->isChecked()) << "checked by the page on loading";
    // Puts the focus on a known control, sends one key and returns where the focus went. Each
    // check therefore starts afresh and does not depend on where the previous one left the focus.
    const auto tabFrom = [](QWidget* from, Qt::Key key = Qt::Key_Tab) {
        from->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(from, key);
        return QApplication::focusWidget();
    };
    EXPECT_EQ(tabFrom(t->loadControl()), t->nearestControl());

    clickControl(t->ditherControl());
    ASSERT_EQ(t->method(), Dither);
    EXPECT_EQ(tabFrom(t->loadControl()), t->ditherControl());
    // Comes into the group from its far side: going backwards must also land on the checked
    // button, not on the last or nearest one in the order.
    EXPECT_EQ(tabFrom(t->protectColorControl(), Qt::Key_Backtab), t->ditherControl());

    // The arrow key both moves the focus and checks the button it reaches. No click is involved,
    // so the method and the protection controls below can only be right if the page hears of the
    // change itself.
    QTest::keyClick(t->ditherControl(), Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), t->nearestControl());
    EXPECT_TRUE(t->nearestControl()->isChecked());
    EXPECT_EQ(t->method(), NearestMatch) << "the page heard of the choice";
    EXPECT_FALSE(t->protectColorControl()->isEnabled());
    EXPECT_EQ(tabFrom(t->loadControl()), t->nearestControl());
}

// Enabling works in two steps: the method Dither enables the two check boxes, and a ticked check
// box enables its own number boxes. The test walks up both steps, unticks one box, then leaves
// Dither with the grid still ticked.
TEST_F(UsePageTest, ProtectionControlsWorkOnlyForDither) {
    openPage(2, 16);
    UseTab* t = use();
    loadImage(bitmapFile("direct.bmp", directDib(20, 10, [](int, int) { return Rgb{9, 9, 9}; })));
    EXPECT_FALSE(t->protectColorControl()->isEnabled());
    EXPECT_FALSE(t->protectGridControl()->isEnabled());

    clickControl(t->ditherControl());
    EXPECT_EQ(t->method(), Dither);
    EXPECT_TRUE(t->protectColorControl()->isEnabled());
    EXPECT_TRUE(t->protectGridControl()->isEnabled());
    EXPECT_FALSE(t->protectIndexControl()->isEnabled()) << "not checked yet";
    EXPECT_FALSE(t->cellWidthControl()->isEnabled());

    clickControl(t->protectColorControl());
    EXPECT_TRUE(t->protectIndexControl()->isEnabled());
    clickControl(t->protectGridControl());
    EXPECT_TRUE(t->cellWidthControl()->isEnabled());
    EXPECT_TRUE(t->cellHeightControl()->isEnabled());
    // The second click takes the tick away again, which must disable the index box.
    clickControl(t->protectColorControl());
    EXPECT_FALSE(t->protectIndexControl()->isEnabled());

    clickControl(t->nearestControl());
    EXPECT_EQ(t->method(), NearestMatch);
    for (QWidget* c : std::initializer_list<QWidget*>{
             t->protectColorControl(), t->protectIndexControl(), t->protectGridControl(),
             t->cellWidthControl(), t->cellHeightControl()})
        EXPECT_FALSE(c->isEnabled());
    // The ticks stay for the next dither.
    EXPECT_TRUE(t->protectGridControl()->isChecked());
}

// The darkest pixel of the "Width:" and "Height:" labels.
QColor labelInk(const QImage& grab, QPoint from, QPoint to) {
    // White is the lightest start, so a region without ink returns white and matches neither of
    // the two text colours tested for.
    QColor darkest = Qt::white;
    for (int y = from.y(); y < to.y(); ++y)
        for (int x = from.x(); x < to.x(); ++x) {
            const QColor c = grab.pixelColor(x, y);
            // Smoothed letters have edges lighter than the text colour, so the darkest pixel
            // stands for the colour the text was drawn in.
            if (c.lightness() < darkest.lightness()) darkest = c;
        }
    return darkest;
}

TEST_F(UsePageTest, GridLabelsAreDarkOnlyWhileTheGridProtectsADither) {
    openPage(2, 16);
    UseTab* t = use();
    loadImage(bitmapFile("direct.bmp", directDib(20, 10, [](int, int) { return Rgb{9, 9, 9}; })));
    const int w = page()->width();
    // The rectangle covers both labels at 96 DPI: rows 162 to 203 span the two number boxes at 160
    // and 184. It stops before column w - 64, where those boxes begin, so their frames and digits
    // do not count as ink.
    auto ink = [&] {
        QCoreApplication::processEvents();
        return labelInk(grabClient(), pagePoint(w - 104, 162), pagePoint(w - 64, 204));
    };
    const QColor grey = qcolor(systemColor(SystemColor::GrayText));
    const QColor text = qcolor(systemColor(SystemColor::WindowText));
    EXPECT_EQ(ink(), grey);
    clickControl(t->ditherControl());
    EXPECT_EQ(ink(), grey) << "the grid is not ticked";
    clickControl(t->protectGridControl());
    EXPECT_EQ(ink(), text);
    clickControl(t->nearestControl());
    EXPECT_EQ(ink(), grey) << "the grid still ticked, but no dither";
}

// The interface font here is wider than the one the layout was made for: no text may be cut
// off by its button's edge or hidden under the box beside it.
TEST_F(UsePageTest, TextsAreShownWhole) {
    for (const int dpi : {96, 144}) {
        SCOPED_TRACE(dpi);
        stop();
        start(dpi);
        openPage(2, 16);
        UseTab* t = use();
        loadImage(bitmapFile("direct.bmp", directDib(20, 10, [](int, int) {
                                 return Rgb{9, 9, 9};
                             })));
        // Dither with a ticked grid puts the labels in their dark colour, which the search for ink
        // further down relies on.
        clickControl(t->ditherControl());
        clickControl(t->protectGridControl());
        const QFontMetrics metrics(processObjects().uiFont);
        for (PushButton* button : {t->loadControl(), t->processControl(), t->saveControl()}) {
            // Asks the style for the room inside the button's frame, which is smaller than the
            // button itself. Measuring against the full geometry would let text run under the
            // frame unnoticed.
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            const QRect room =
                button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
            // The ampersand marks the shortcut letter and is not drawn, so it must not count
            // towards the width.
            const QString shown = QString(button->text()).remove(QLatin1Char('&'));
            EXPECT_GE(room.width(), metrics.horizontalAdvance(shown)) << shown.toStdString();
        }
        // Widening to the text uses up the gap between the buttons, which is small: at 96 DPI
        // "Process" ends at w - 132 + 56 = w - 76 in the plain layout, and "Save as" starts at w -
        // 72.
        EXPECT_LE(t->processControl()->geometry().right(), t->saveControl()->geometry().left());
        EXPECT_LE(t->saveControl()->geometry().right(), page()->left() + page()->width());
        // The drop-down beside "&Dither" lies within the radio button's rectangle, right of its
        // indicator and text.
        const QRect radio = t->ditherControl()->geometry();
        const QRect choices = t->choicesControl()->geometry();
        EXPECT_TRUE(radio.contains(choices));
        QStyle* style = t->ditherControl()->style();
        // The radio button's text starts after its indicator and the style's spacing, so the sum
        // is where "Dither" ends. The drop-down has to begin to the right of that.
        EXPECT_LT(radio.left() + style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) +
                      style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing) +
                      metrics.horizontalAdvance(QStringLiteral("Dither")),
                  choices.left());

        // Each label's ink, from its first dark column to its last, is as wide as its text.
        // With GDI fonts (Windows) Qt's bounding rectangle is wider than the ink by several
        // pixels, so there the ink says nothing.
#if !defined(_WIN32)
        QCoreApplication::processEvents();
        const QImage grab = grabClient();
        const int w = page()->width();
        // In page coordinates, as seen() takes them, hence the page's left edge is subtracted.
        const int boxLeft = t->cellWidthControl()->geometry().left() - page()->left();
        const struct {
            const char* label;
            QWidget* box;
        } labels[] = {{"Width:", t->cellWidthControl()}, {"Height:", t->cellHeightControl()}};
        for (const auto& l : labels) {
            // A label stands on the same rows as its box, so the box's top and height bound the
            // search.
            const int top = l.box->geometry().top() - page()->top();
            int first = -1, last = -1;
            // The search starts just right of the vertical bar, which ends at w - 164 + 17 = w -
            // 147 at 96 DPI. At 144 DPI the integer division gives 220, one column inside the
            // bar's end at w - 221. Starting further left would take the bar for ink. Columns run
            // from left to right, so the first hit is the label's left edge and the latest its
            // right edge.
            for (int x = w - dpi * 147 / 96; x < boxLeft; ++x)
                for (int y = top; y < top + l.box->height(); ++y)
                    if (seen(grab, x, y).lightness() < 160) {  // the ink, smoothed edges too
                        if (first < 0) first = x;
                        last = x;
                    }
            // No ink at all leaves first at -1, and the width computed from it would mean nothing.
            ASSERT_GE(first, 0) << l.label;
            // The ink covers last - first + 1 columns, so adding 4 allows it to be 3 pixels
            // narrower than the font's bounding rectangle. A rectangle 40 wide, for example, needs
            // ink from column 100 to at least 136.
            EXPECT_GE(last - first + 4, metrics.boundingRect(QString::fromLatin1(l.label)).width())
                << l.label;
        }
#endif
    }
}

// Before the first image, and with a result that fits the view, both bars are disabled and,
// as a grab of each shows, have no thumb: the groove between the arrows is one colour along
// its length. A bar with something to scroll does show one.
TEST_F(UsePageTest, DisabledScrollBarsShowNoThumb) {
#if defined(_WIN32)
    GTEST_SKIP() << "the windowsvista style draws a groove in more than one colour, so one colour "
                    "is no sign of a missing thumb there";
#endif
    openPage(2, 16);
    // Counts the different colours along the bar's middle line between its arrows. One colour
    // means a bare groove; a thumb with its edges adds more.
    const auto groove = [](ScrollBar* bar) {
        QCoreApplication::processEvents();
        const QImage seen = bar->grab().toImage();
        const bool across = bar->orientation() == Qt::Horizontal;
        const int length = across ? seen.width() : seen.height();
        // The arrow buttons are taken to be square, so the bar's thickness is also their length.
        // On a bar 17 thick and 300 long the loop visits 18 to 281, leaving out both arrows and
        // one pixel beside each.
        const int arrow = across ? seen.height() : seen.width();
        std::set<QRgb> colors;
        for (int i = arrow + 1; i < length - arrow - 1; ++i)
            colors.insert(across ? seen.pixel(i, seen.height() / 2)
                                 : seen.pixel(seen.width() / 2, i));
        return colors.size();
    };
    for (ScrollBar* bar : {use()->horizontalBar(), use()->verticalBar()}) {
        ASSERT_FALSE(bar->isEnabled());
        EXPECT_EQ(groove(bar), 1u) << "before the first image";
    }
    loadImage(bitmapFile("small.bmp", directDib(20, 10, [](int, int) { return Rgb{9, 9, 9}; })));
    processImage();
    for (ScrollBar* bar : {use()->horizontalBar(), use()->verticalBar()}) {
        ASSERT_FALSE(bar->isEnabled());
        EXPECT_EQ(groove(bar), 1u) << "a result that fits";
    }
    // Larger than the view in both directions, so both bars get something to scroll. It is of a
    // single colour like the small one, as the pixels play no part in the count.
    loadImage(bitmapFile("big.bmp", directDib(3000, 3000, [](int, int) { return Rgb{9, 9, 9}; })));
    processImage();
    for (ScrollBar* bar : {use()->horizontalBar(), use()->verticalBar()}) {
        ASSERT_TRUE(bar->isEnabled());
        EXPECT_GT(groove(bar), 1u) << "a result to scroll";
    }
}

TEST_F(UsePageTest, SpinnersStopAtThePaletteAndTheImage) {
    openPage(2, 16);
    UseTab* t = use();
    loadImage(bitmapFile("direct.bmp", directDib(20, 10, [](int, int) { return Rgb{9, 9, 9}; })));
    // The number boxes take keys only while they are enabled, which needs Dither and both ticks.
    clickControl(t->ditherControl());
    clickControl(t->protectColorControl());
    clickControl(t->protectGridControl());

    // One key pressed on a box that already holds a typed number. The typed text replaces what was
    // there, so the cases do not depend on their order.
    struct Case {
        const char* name;
        UpDownEdit* box;
        const char* typed;
        int key;
        int32_t expected;
    };
    // The limits come from the set-up: 16 palette entries give a last index of 15, and the image
    // of 20 x 10 limits the cell to 20 wide and 10 high. The page-up case starts at 10 and must
    // end at 15 exactly: a step that goes too far is shortened, not refused.
    const Case cases[] = {
        {"index: one more", t->protectIndexControl(), "14", Qt::Key_Up, 15},
        {"index: past the last entry", t->protectIndexControl(), "15", Qt::Key_Up, 15},
        {"index: a page up is cut at the last entry", t->protectIndexControl(), "10",
         Qt::Key_PageUp, 15},
        {"width: up to the image width", t->cellWidthControl(), "19", Qt::Key_Up, 20},
        {"width: past the image width", t->cellWidthControl(), "20", Qt::Key_Up, 20},
        {"height: past the image height", t->cellHeightControl(), "10", Qt::Key_Up, 10},
        {"height: down", t->cellHeightControl(), "10", Qt::Key_Down, 9},
        {"height: not below 1", t->cellHeightControl(), "1", Qt::Key_Down, 1},
    };
    for (const Case& c : cases) {
        c.box->setFocus();
        // With the old text selected, typing replaces it; otherwise the digits would be added to
        // the number already there.
        c.box->selectAll();
        type(c.box, c.typed);
        QTest::keyClick(c.box, static_cast<Qt::Key>(c.key));
        EXPECT_EQ(c.box->position(), c.expected) << c.name;
    }
}

// An image whose pixel (x, y) is palette entry (x + y) mod 256 exactly, so the re-mapped
// result shows pixel (x, y) in the colour of that entry.
Bytes diagonalImage(int32_t width, int32_t height) {
    // The 256 entries differ from one another, as red is the index itself, so each pixel has one
    // exact match. Pixel (39, 29) has entry 68, and a sum of 300 wraps to entry 44.
    return directDib(width, height, [](int x, int y) { return paletteEntry((x + y) % 256); });
}

TEST_F(UsePageTest, PreviewShowsTheMessageThenTheResult) {
    openPage(2, 256);
    UseTab* t = use();
    const QRect v = t->viewRect();
    const QColor face = qcolor(systemColor(SystemColor::ButtonFace));
    const QColor windowColor = qcolor(systemColor(SystemColor::Window));
    // Counts the pixels in the top left 160 x 40 of the view that are not button face. It tells
    // that something is written and roughly how much, without depending on the font's exact
    // shapes.
    auto textPixels = [&](const QImage& grab) {
        int n = 0;
        for (int y = v.top(); y < v.top() + 40; ++y)
            for (int x = v.left(); x < v.left() + 160; ++x)
                if (seen(grab, x, y) != face) ++n;
        return n;
    };
    QImage grab = grabClient();
    // Kept to compare with the next message, which is longer and so must colour more pixels.
    const int noImage = textPixels(grab);
    EXPECT_GT(noImage, 20) << "\"No image\" is written in the view";
    EXPECT_EQ(seen(grab, v.left() + 200, v.top() + 100), face);
    EXPECT_EQ(seen(grab, 1, 1), windowColor) << "margin";
    EXPECT_EQ(seen(grab, page()->width() - 140, page()->height() - 10), windowColor) << "column";

    loadImage(bitmapFile("small.bmp", diagonalImage(40, 30)));
    QCoreApplication::processEvents();
    grab = grabClient();
    EXPECT_GT(textPixels(grab), noImage) << "\"Image available\" is the longer text";

    processImage();
    QCoreApplication::processEvents();
    grab = grabClient();
    // The four corners and one inner point. A picture shown upside down would have entry 29
    // instead of 0 in the top left corner, and one shifted by a single column would be off by one
    // entry everywhere.
    for (const QPoint p :
         {QPoint(0, 0), QPoint(39, 0), QPoint(0, 29), QPoint(39, 29), QPoint(17, 11)})
        EXPECT_EQ(seen(grab, v.left() + p.x(), v.top() + p.y()),
                  qcolor(paletteEntry(p.x() + p.y())))
            << p.x() << ", " << p.y();
    // A result smaller than the view: the rest of the view is button face, nothing scrolls.
    EXPECT_EQ(seen(grab, v.left() + 40, v.top() + 5), face);
    // The first row below the result, which is 30 rows high.
    EXPECT_EQ(seen(grab, v.left() + 5, v.top() + 30), face);
    EXPECT_EQ(seen(grab, v.right(), v.bottom()), face);
    EXPECT_FALSE(t->horizontalBar()->isEnabled());
    EXPECT_FALSE(t->verticalBar()->isEnabled());
    EXPECT_EQ(t->scrollPositionX(), 0);
    EXPECT_EQ(t->scrollPositionY(), 0);
    EXPECT_TRUE(t->saveControl()->isEnabled());

    // Clear goes back to the image without a result.
    command(CommandId::Clear);
    QCoreApplication::processEvents();
    EXPECT_TRUE(t->result().empty());
    EXPECT_FALSE(t->saveControl()->isEnabled());
    // This point lay inside the 40 x 30 result, where it showed entry 55, so button face here
    // means that the result is gone from the view.
    EXPECT_EQ(seen(grabClient(), v.left() + 30, v.top() + 25), face);
}

// Adds two ways to judge a scrolled view. One computes the expected colours from the scroll
// position, which works for the diagonal image only. The other compares the screen with a full
// repaint and works for any image. The scrambled image serves the second: showScrambledResult
// needs a page that is already open, while showResult opens one itself.
class UseScrollTest : public UsePageTest {
  protected:
    // Loads and processes a diagonal image of w x h.
    void showResult(int32_t width, int32_t height) {
        openPage(2, 256);
        loadImage(bitmapFile("big.bmp", diagonalImage(width, height)));
        processImage();
    }

    // The view shows the result from the scroll position on.
    void expectViewAtScrollPosition() {
        QCoreApplication::processEvents();
        const QImage grab = grabClient();
        const QRect v = use()->viewRect();
        const int sx = use()->scrollPositionX();
        const int sy = use()->scrollPositionY();
        // The lowest probe is at row 80 or, in a shorter result, at its last row: a result 8 high
        // is probed at row 7. The probe at (37, 3) needs a result of at least 38 x 4.
        const int lowest = std::min(80, use()->result().height - 1);
        for (const QPoint p : {QPoint(0, 0), QPoint(37, 3), QPoint(5, lowest)})
            EXPECT_EQ(seen(grab, v.left() + p.x(), v.top() + p.y()),
                      qcolor(paletteEntry((sx + p.x() + sy + p.y()) % 256)))
                << "at " << p.x() << ", " << p.y() << " scrolled to " << sx << ", " << sy;
    }

    // A result in which no two nearby pixels of a row or column have the same colour, and
    // no small move of the view shows the same picture again.
    void showScrambledResult(int32_t width, int32_t height) {
        // A step to the right changes the entry by y + 3 and a step down by x + 7, so the change
        // differs from row to row and column to column. The diagonal image would not do: moved one
        // right and one up, it looks the same, and a wrong move could pass.
        loadImage(bitmapFile("scrambled.bmp", directDib(width, height, [](int x, int y) {
                                 return paletteEntry((x * y + 3 * x + 7 * y) % 256);
                             })));
        processImage();
    }

    // The preview area on screen, where scrolling moved what was drawn before, is what a
    // repaint of all of it draws. (The scroll bars in it draw themselves, a thumb held or
    // under the pointer differently from a fresh one.)
    void expectScreenAsRepainted(const std::string& after) {
        // This runs the event loop before taking its picture, so paints still waiting are done and
        // the comparison is with what the user ends up seeing.
        const QImage screen = onScreen();
        const QImage fresh = grabClient();
        // Stops 147 pixels before the page's right edge, where the vertical bar ends at 96 DPI, so
        // the column of controls is left out.
        const QRect area(pagePoint(0, 0), pagePoint(page()->width() - 147, page()->height()));
        const QRect bars[] = {use()->horizontalBar()->geometry(), use()->verticalBar()->geometry()};
        for (int y = area.top(); y < area.bottom(); ++y)
            for (int x = area.left(); x < area.right(); ++x)
                if (!bars[0].contains(x, y) && !bars[1].contains(x, y) &&
                    screen.pixel(x, y) != fresh.pixel(x, y)) {
                    ADD_FAILURE() << "after " << after << ": client pixel " << x << ", " << y
                                  << " is " << std::hex << screen.pixel(x, y) << ", repainted "
                                  << fresh.pixel(x, y);
                    // One pixel is enough to place the fault; a view moved wrongly would otherwise
                    // report thousands. The failure does not end the test, so later steps are
                    // still compared.
                    return;
                }
    }

    // Gives the centre of one part of a bar, such as an arrow, the thumb or the groove beside it,
    // in client coordinates for click() and press(). The thumb and the groove parts move with the
    // position, so the point has to be asked for again before each use.
    QPoint barPart(QScrollBar* bar, QStyle::SubControl part) {
        // Filled in by hand because the bar's own initStyleOption is protected.
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = bar->orientation();
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = bar->sliderPosition();
        option.sliderValue = bar->value();
        option.singleStep = bar->singleStep();
        option.pageStep = bar->pageStep();
        // Styles read the direction from the state flag as well as from the orientation.
        if (bar->orientation() == Qt::Horizontal) option.state |= QStyle::State_Horizontal;
        const QRect r = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, bar);
        return bar->mapTo(client(), r.center());
    }
};

TEST_F(UseScrollTest, BarsArrowsAndPagesMoveTheView) {
    showResult(1500, 2000);
    UseTab* t = use();
    ScrollBar* v = t->verticalBar();
    ASSERT_TRUE(v->isEnabled());
    ASSERT_TRUE(t->horizontalBar()->isEnabled());
    EXPECT_EQ(v->pageSize(), t->viewRect().height());
    // This is the last row of the 2000, not the last scroll position, which is lower by the height
    // of the view.
    EXPECT_EQ(v->maximum32(), 1999);

    click(barPart(v, QStyle::SC_ScrollBarAddLine));
    EXPECT_EQ(t->scrollPositionY(), 1);
    // A page is the height H of the view, so the position goes from 1 to 1 + H, and the line up
    // that follows leaves exactly H.
    click(barPart(v, QStyle::SC_ScrollBarAddPage));
    EXPECT_EQ(t->scrollPositionY(), 1 + t->viewRect().height());
    click(barPart(v, QStyle::SC_ScrollBarSubLine));
    EXPECT_EQ(t->scrollPositionY(), t->viewRect().height());
    click(barPart(t->horizontalBar(), QStyle::SC_ScrollBarAddLine));
    EXPECT_EQ(t->scrollPositionX(), 1);
    expectViewAtScrollPosition();
}

TEST_F(UseScrollTest, WhatScrollingMovesOnScreenIsWhatARepaintDraws) {
    // The same steps run with both ways of painting. The limit is set before the image is loaded,
    // so the result is never painted the other way in that round.
    for (const bool ownBitmap : {true, false}) {
        SCOPED_TRACE(ownBitmap ? "result in a bitmap" : "result painted block by block");
        stop();
        start(96);
        openPage(2, 256);
        if (!ownBitmap) use()->setBitmapLimit(0);
        showScrambledResult(1500, 1300);
        UseTab* t = use();
        ScrollBar* v = t->verticalBar();
        ScrollBar* h = t->horizontalBar();
        // Two moves between press and release, so the view follows the thumb in more than one step
        // before it is let go.
        auto drag = [&](ScrollBar* bar, QPoint by) {
            const QPoint thumb = barPart(bar, QStyle::SC_ScrollBarSlider);
            press(thumb);
            move(thumb + by / 2);
            move(thumb + by);
            release(thumb + by);
        };
        // The steps build on one another: each starts where the last one stopped, and the ones
        // going up or left need the earlier ones to have made room. The captured bars belong to
        // the page of this round.
        const std::vector<std::pair<std::string, std::function<void()>>> steps = {
            {"a line down", [&] { click(barPart(v, QStyle::SC_ScrollBarAddLine)); }},
            {"a line right", [&] { click(barPart(h, QStyle::SC_ScrollBarAddLine)); }},
            {"a wheel notch", [&] { wheel(pagePoint(100, 100), -120); }},
            {"a page down", [&] { click(barPart(v, QStyle::SC_ScrollBarAddPage)); }},
            {"a line up", [&] { click(barPart(v, QStyle::SC_ScrollBarSubLine)); }},
            {"a page right", [&] { click(barPart(h, QStyle::SC_ScrollBarAddPage)); }},
            {"the thumb dragged down", [&] { drag(v, QPoint(0, 37)); }},
            {"the thumb dragged left", [&] { drag(h, QPoint(-23, 0)); }},
            {"two notches up", [&] { wheel(pagePoint(100, 100), 240); }},
            {"a line left", [&] { click(barPart(h, QStyle::SC_ScrollBarSubLine)); }},
            {"up past the top",
             [&] {
                 // Far more than the 1300 rows of the result, so the position must stop at 0. The
                 // next step goes a line down from there and so is sure to move.
                 wheel(pagePoint(100, 100), 12000);
                 ASSERT_EQ(t->scrollPositionY(), 0);
             }},
            {"new colours, then a line down before they were painted",
             [&] {
                 // Entry 3 is used throughout the scrambled result, so the pixels on screen are
                 // out of date when the click scrolls them. Moving them along is not enough: the
                 // new colour has to show up as well.
                 document()->recordColor(3);
                 document()->setColor(3, Rgb{250, 0, 250});
                 command(CommandId::Undo);
                 command(CommandId::Redo);
                 click(barPart(v, QStyle::SC_ScrollBarAddLine));
             }},
        };
        expectScreenAsRepainted("processing");
        for (const auto& [name, step] : steps) {
            // A step that scrolled nothing would match the repaint trivially, so the position must
            // really have changed.
            const QPoint before(t->scrollPositionX(), t->scrollPositionY());
            step();
            EXPECT_NE(QPoint(t->scrollPositionX(), t->scrollPositionY()), before) << name;
            expectScreenAsRepainted(name);
        }
    }
}

TEST_F(UseScrollTest, ScrollingWhileTheResultComesInShowsWhatARepaintDraws) {
    openPage(2, 256);
    showScrambledResult(1500, 1300);
    // Dithered again, so the rows still to come differ from those of the last result.
    clickControl(use()->ditherControl());
    // Shows that the innermost action ran. If processing ended before it, nothing would have been
    // compared and the test would pass empty.
    bool compared = false;
    // Set up before processImage, which returns only when processing is over. Each nested call
    // waits for a later progress step, so more rows have come in between the scrolling and the
    // comparison. The references captured stay valid, because processing ends inside this
    // function.
    duringProcessing([&] {
        // Rows already shown and rows still to come move up; those below come in next.
        wheel(pagePoint(100, 100), -24);
        click(barPart(use()->horizontalBar(), QStyle::SC_ScrollBarAddLine));
        duringProcessing([&] {
            duringProcessing([&] {
                expectScreenAsRepainted("scrolling while processing");
                compared = true;
            });
        });
    });
    processImage();
    EXPECT_TRUE(compared);
    expectScreenAsRepainted("processing");
}

TEST_F(UseScrollTest, ResultsTooLargeForABitmapArePaintedAsTheyAreShown) {
    openPage(2, 256);
    use()->setBitmapLimit(0);
    loadImage(bitmapFile("big.bmp", diagonalImage(1500, 2000)));
    processImage();
    expectViewAtScrollPosition();
    wheel(pagePoint(100, 100), -120);
    click(barPart(use()->horizontalBar(), QStyle::SC_ScrollBarAddPage));
    // Without a real move to the right, the check that follows would repeat the first one for the
    // columns.
    ASSERT_GT(use()->scrollPositionX(), 0);
    expectViewAtScrollPosition();
    // A part of the view repainted alone shows the same.
    page()->invalidateRect(100, 100, 140, 130);
    expectViewAtScrollPosition();
}

// One notch of 120 moves the view by 120 pixels, so three notches at different places give 120,
// 240 and 360 if each place reaches the page.
TEST_F(UseScrollTest, TheWheelScrollsDownFirstThenAcross) {
    showResult(1500, 1200);
    UseTab* t = use();
    wheel(pagePoint(100, 100), -120);
    EXPECT_EQ(t->scrollPositionY(), 120);
    EXPECT_EQ(t->scrollPositionX(), 0);
    // Anywhere on the page, the control column included.
    wheel(pagePoint(page()->width() - 20, page()->height() - 20), -120);
    EXPECT_EQ(t->scrollPositionY(), 240);
    // Over either scroll bar, too.
    wheel(t->horizontalBar()->geometry().center(), -120);
    EXPECT_EQ(t->scrollPositionY(), 360);
    // Four notches up from 360 would lead to -120.
    wheel(pagePoint(100, 100), 480);
    EXPECT_EQ(t->scrollPositionY(), 0) << "stopped at the top";
    expectViewAtScrollPosition();

    // With nothing to scroll downwards the wheel moves the view across.
    showResult(1500, 100);
    // showResult opened the page again, so the pointer is fetched anew.
    t = use();
    ASSERT_FALSE(t->verticalBar()->isEnabled());
    wheel(pagePoint(100, 50), -120);
    EXPECT_EQ(t->scrollPositionX(), 120);
    // A thousand notches, far past the end: the position must stop where the last column touches
    // the view's right edge.
    wheel(t->horizontalBar()->geometry().center(), -120000);
    EXPECT_EQ(t->scrollPositionX(), 1500 - t->viewRect().width());
    expectViewAtScrollPosition();
}

// Positions beyond 65535 do not fit in 16 bits. One cut to that size would show the wrong part of
// the image: at position 70000 the first pixel must have entry 70000 mod 256 = 112.
TEST_F(UseScrollTest, ThumbDraggedPastSixteenBitPositions) {
    showResult(100000, 8);
    UseTab* t = use();
    ScrollBar* bar = t->horizontalBar();
    ASSERT_TRUE(bar->isEnabled());
    // The bar's own maximum is the last scroll position, so the width of the view is already taken
    // off.
    EXPECT_EQ(bar->maximum(), 100000 - t->viewRect().width());
    const QPoint thumb = barPart(bar, QStyle::SC_ScrollBarSlider);
    press(thumb);
    // Most of the way, then to the far end; each move is a tracking request.
    const QPoint end = bar->mapTo(client(), QPoint(bar->width() - 1, bar->height() / 2));
    // To pass 65535 of nearly 100000, the thumb has to go about two thirds of its way. Three
    // quarters along the bar is enough, and the far end is still left for the next move.
    move(QPoint((thumb.x() + end.x()) * 3 / 4, thumb.y()));
    EXPECT_GT(t->scrollPositionX(), 65535);
    expectViewAtScrollPosition();
    // The pointer goes 50 pixels beyond the bar, and the position must still stop at the maximum.
    move(QPoint(end.x() + 50, thumb.y()));
    release(QPoint(end.x() + 50, thumb.y()));
    EXPECT_EQ(t->scrollPositionX(), 100000 - t->viewRect().width());
    expectViewAtScrollPosition();
}

TEST_F(UseScrollTest, GrowingThePageAtTheBottomKeepsTheLastRowsInView) {
    showResult(300, 900);
    UseTab* t = use();
    wheel(pagePoint(50, 50), -120000);
    // The last position at which the view is full: with a view 400 high it would be 500.
    const int bottom = 900 - t->viewRect().height();
    ASSERT_EQ(t->scrollPositionY(), bottom);

    window->resize(window->width(), window->height() + 60);
    QCoreApplication::processEvents();
    EXPECT_EQ(t->scrollPositionY(), 900 - t->viewRect().height());
    // The view grew by 60 rows, so the position has to fall by 60 to keep the last row at the
    // bottom edge. In the example it goes from 500 to 440; staying at 500 would leave 60 empty
    // rows below the result.
    EXPECT_EQ(t->scrollPositionY(), bottom - 60);
    expectViewAtScrollPosition();

    // Tall enough for the whole result: nothing left to scroll.
    window->resize(window->width(), window->height() + 900);
    QCoreApplication::processEvents();
    ASSERT_GE(t->viewRect().height(), 900);
    // With the whole result in view, the position must return to 0, or the first rows would stay
    // hidden with a disabled bar and no way back to them.
    EXPECT_EQ(t->scrollPositionY(), 0);
    EXPECT_FALSE(t->verticalBar()->isEnabled());
    expectViewAtScrollPosition();
}

}  // namespace
}  // namespace tintwell::testing
