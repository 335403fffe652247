// The page as the user sees it: its controls, the ring of the current entry, the sliders, and
// what a resize or a new palette does to them.

#include <QBackingStore>
#include <QLineEdit>
#include <QPainter>

#include <utility>

#include "colormodes/ui/ValuesFixture.h"

namespace tintwell::testing {
namespace {

TEST_F(ValuesPageTest, IsTheEditValuesPageOfTheEditor) {
    openValues(16);
    ASSERT_NE(values(), nullptr);
    EXPECT_EQ(page(), tabs()->page(0));
    EXPECT_TRUE(page()->window()->isVisible());
    EXPECT_EQ(page()->window()->geometry(), tabs()->pageRect());
    EXPECT_EQ(status(1), "0");
}

// Every control in its place, seen over the page's surface, at both densities.
class ValuesPageAtDpi : public ValuesPageTest, public ::testing::WithParamInterface<int> {};

TEST_P(ValuesPageAtDpi, ShowsItsControlsBesideTheGrid) {
    const int dpi = GetParam();
    stop();
    start(dpi);
    openValues(256);
    ValuesTab* v = values();
    const auto s = [dpi](int n) { return n * dpi / 96; };
    const int cx = (v->columns() * v->cellSize() + 2 + s(10) + v->width()) / 2 + v->left();
    const int rowTop = v->top() + v->height() - s(64);
    const int offsets[] = {-72, -24, 24};
    for (int c = 0; c < 3; ++c) {
        UpDownEdit* control = v->channelControl(c);
        EXPECT_TRUE(control->isVisible()) << c;
        EXPECT_EQ(control->geometry(), QRect(cx + s(offsets[c]), rowTop, s(48), s(22))) << c;
    }
    QComboBox* list = v->modeList();
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(list->geometry().topLeft(), QPoint(cx - s(44), rowTop + s(30)));
    EXPECT_EQ(list->geometry().width(), s(80));
    ASSERT_EQ(list->count(), 9);
    const char* names[] = {"CMY", "HSI", "HSL", "HSV", "RGB", "YCbCr", "YDbDr", "YIQ", "YUV"};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(list->itemText(i), names[i]);
    EXPECT_EQ(list->currentIndex(), ModeRGB);  // the setting's default
    EXPECT_EQ(list->currentText(), "RGB");

    // Entry 0 is (0, 0, 0): the three edit boxes show it.
    EXPECT_EQ(shownValues(), (std::vector<int>{0, 0, 0}));
    for (int c = 0; c < 3; ++c) EXPECT_EQ(v->channelControl(c)->text(), "0");

    // The page leaves a hole for each control and paints nothing there (the surface grab
    // starts magenta); what the user sees there is the control.
    const QImage client = grabClient();
    const QImage surface = grabPage();
    const QColor unpainted(255, 0, 255);
    for (QWidget* w :
         {static_cast<QWidget*>(v->channelControl(0)), static_cast<QWidget*>(v->channelControl(1)),
          static_cast<QWidget*>(v->channelControl(2)), static_cast<QWidget*>(list)}) {
        const QPoint inside = w->geometry().topLeft() + QPoint(s(4), s(4));
        EXPECT_EQ(surface.pixelColor(inside - QPoint(v->left(), v->top())), unpainted)
            << w->metaObject()->className();
        EXPECT_NE(client.pixelColor(inside), unpainted) << w->metaObject()->className();
    }
    // Around them the page's own background, in the window colour.
    const QColor windowColor = toQColor(systemColor(SystemColor::Window));
    EXPECT_EQ(surface.pixelColor(cx - v->left(), rowTop - v->top() + s(26)), windowColor);
    EXPECT_EQ(surface.pixelColor(cx - v->left() - s(76), rowTop - v->top() + s(10)), windowColor);
}

// Named by the density: /96, /144.
INSTANTIATE_TEST_SUITE_P(Densities, ValuesPageAtDpi, ::testing::Values(96, 144),
                         ::testing::PrintToStringParamName());

// The widest number of each channel's range, "-128" among them, is seen whole in its box: its
// ink, seen in a grab of the box inside its text field, is as wide as the same text drawn on
// its own.
TEST_P(ValuesPageAtDpi, EveryChannelsWidestNumberIsShownWhole) {
    const int dpi = GetParam();
    stop();
    start(dpi);
    openValues(16);
    const QFont font = processObjects().uiFont;
    for (int mode = 0; mode < 9; ++mode) {
        chooseMode(mode);
        for (int c = 0; c < 3; ++c) {
            UpDownEdit* box = values()->channelControl(c);
            const int min = values()->mode().minimumOf(c);
            const int max = values()->mode().maximumOf(c);
            const int widest =
                QString::number(min).size() > QString::number(max).size() ? min : max;
            box->setPosition(widest);
            const QString text = QString::number(widest);
            SCOPED_TRACE(values()->modeList()->currentText().toStdString() + " " +
                         text.toStdString());
            ASSERT_EQ(box->text(), text);
            QLineEdit* field = box->findChild<QLineEdit*>();
            // In the page's own font: none of these ranges needs a smaller one.
            EXPECT_EQ(field->font(), font);
            EXPECT_TRUE(showsWholeText(box, field));
        }
    }
}

TEST_F(ValuesPageTest, RingsTheCurrentEntryFourPixelsWide) {
    openValues(256);
    const QImage client = grabClient();
    const QColor text = toQColor(systemColor(SystemColor::WindowText));
    const QColor windowColor = toQColor(systemColor(SystemColor::Window));
    // Entry 0 is current: two pixels outside its cell and two inside, then its swatch.
    const PixelRect r = values()->cellOf(0);
    const int midY = (r.top + r.bottom) / 2;
    for (int x = r.left - 2; x < r.left + 2; ++x) EXPECT_EQ(seenOnPage(client, x, midY), text) << x;
    EXPECT_EQ(seenOnPage(client, r.left + 2, midY), QColor(0, 0, 0));
    for (int y = r.bottom - 2; y < r.bottom + 2; ++y)
        EXPECT_EQ(seenOnPage(client, (r.left + r.right) / 2, y), text) << y;
    EXPECT_EQ(seenOnPage(client, r.left - 3, midY), windowColor);
    // Another entry has no ring: its band is window colour around its swatch.
    const PixelRect o = values()->cellOf(18);
    const int oy = (o.top + o.bottom) / 2;
    EXPECT_EQ(seenOnPage(client, o.left, oy), windowColor);
    EXPECT_EQ(seenOnPage(client, o.left + 1, oy), windowColor);
    EXPECT_EQ(seenOnPage(client, o.left + 2, oy), QColor(18, 36, 54));

    // A click moves the ring, and the old one is gone.
    click(cellPoint(18));
    QCoreApplication::processEvents();
    const QImage after = grabClient();
    EXPECT_EQ(seenOnPage(after, o.left - 2, oy), text);
    EXPECT_EQ(seenOnPage(after, o.left + 1, oy), text);
    EXPECT_EQ(seenOnPage(after, r.left - 2, midY), windowColor);
    EXPECT_EQ(seenOnPage(after, r.left, midY), windowColor);
    EXPECT_EQ(seenOnPage(after, r.left + 2, midY), QColor(0, 0, 0));
}

TEST_F(ValuesPageTest, StripsShowTheEntryAtEveryValueAndRampsTheChannelAlone) {
    openValues(256);
    setEntry(0, Rgb{200, 90, 30});
    QCoreApplication::processEvents();
    const QImage client = grabClient();
    const SliderGeometry g = values()->sliders();
    ASSERT_GE(g.rows, 2);
    const int top = g.rows - 1;
    const int topP = top * 255 / g.rows;
    const int strip = g.columnLeft(MiddleChannel) + 2;
    // Middle (green) strip: (200, 0, 30) at the bottom row, (200, topP, 30) at the top.
    EXPECT_EQ(seenOnPage(client, strip, g.rowOf(0)), QColor(200, 0, 30));
    EXPECT_EQ(seenOnPage(client, strip, g.rowOf(top)), QColor(200, topP, 30));
    EXPECT_EQ(seenOnPage(client, strip, g.topRow()), QColor(200, topP, 30));
    EXPECT_EQ(seenOnPage(client, strip, g.bottomRow()), QColor(200, 0, 30));
    // Red ramp: black to (topP, 0, 0), whatever the entry.
    const int ramp = g.columnLeft(LeftChannel) + scaledLength(24, 96) + 2;
    EXPECT_EQ(seenOnPage(client, ramp, g.rowOf(0)), QColor(0, 0, 0));
    EXPECT_EQ(seenOnPage(client, ramp, g.rowOf(top)), QColor(topP, 0, 0));
    // Above and below the bars: window colour.
    const QColor windowColor = toQColor(systemColor(SystemColor::Window));
    EXPECT_EQ(seenOnPage(client, strip, g.topRow() - 1), windowColor);
    EXPECT_EQ(seenOnPage(client, strip, g.bottomRow() + 1), windowColor);
}

TEST_F(ValuesPageTest, MarkersPointAtEachChannelsValue) {
    openValues(256);
    setEntry(0, Rgb{255, 0, 128});
    QCoreApplication::processEvents();
    const QImage client = grabClient();
    const QColor text = toQColor(systemColor(SystemColor::WindowText));
    const QColor windowColor = toQColor(systemColor(SystemColor::Window));
    const SliderGeometry g = values()->sliders();
    const int values[] = {255, 0, 128};
    for (int c = 0; c < 3; ++c) {
        const int y = g.markerY(values[c], 0, 255);
        // The tip of the left triangle sits [17] left of the column centre.
        const int x = g.columnCentre(c) - 19;
        EXPECT_EQ(seenOnPage(client, x, y), text) << c;
        EXPECT_EQ(seenOnPage(client, x, y - 10), windowColor) << c;
    }
    EXPECT_EQ(g.markerY(255, 0, 255), g.topRow());
    EXPECT_EQ(g.markerY(0, 0, 255), g.bottomRow());
}

TEST_F(ValuesPageTest, ARunOfChangesRepaintsOnlyTheCurrentCellAndTheSliders) {
    openValues(256);
    QCoreApplication::processEvents();
    PaintSpy spy(page()->window());
    wheel(sliderPoint(MiddleChannel, values()->sliders().topRow() + 20), 120);
    QCoreApplication::processEvents();
    ASSERT_FALSE(spy.region.isEmpty()) << "nothing was repainted";
    const QRegion allowed =
        QRegion(toQRect(values()->cellOf(0))) + toQRect(values()->sliders().sliderArea());
    EXPECT_TRUE((spy.region - allowed).isEmpty()) << "repainted outside the cell and sliders";
    EXPECT_FALSE((spy.region & toQRect(values()->sliders().sliderArea())).isEmpty());
}

TEST_F(ValuesPageTest, WhatPartialRepaintsLeaveOnScreenIsTheWholePage) {
#if defined(_WIN32)
    GTEST_SKIP() << "in the windows style two rows just below the colour-model list are left to "
                    "the window's own white background, which a grab of the page alone lacks";
#endif
    openValues(256);
    QCoreApplication::processEvents();
    const SliderGeometry g = values()->sliders();
    click(cellPoint(17));
    press(sliderPoint(RightChannel, g.topRow() + 10));
    move(sliderPoint(RightChannel, g.bottomRow() - 100));
    release(sliderPoint(RightChannel, g.bottomRow() - 100));
    wheel(sliderPoint(LeftChannel, g.topRow() + 10), 5 * 120);
    click(cellPoint(18));
    QCoreApplication::processEvents();
    // The window's backing store holds what the partial repaints left; a grab paints afresh.
    auto* stored = dynamic_cast<QImage*>(window->backingStore()->paintDevice());
    ASSERT_NE(stored, nullptr);
    const QPoint origin = client()->mapTo(window.get(), QPoint(0, 0));
    const QImage full = grabPage();
    int differing = 0;
    for (int y = 0; y < full.height(); y += 1)
        for (int x = 0; x < values()->width(); x += 1) {
            const QPoint client = pagePoint(x, y);
            bool underControl = values()->modeList()->geometry().contains(client);
            for (int c = 0; c < 3; ++c)
                underControl =
                    underControl || values()->channelControl(c)->geometry().contains(client);
            if (underControl) continue;
            if (stored->pixelColor(client + origin) != full.pixelColor(x, y)) ++differing;
        }
    EXPECT_EQ(differing, 0);
}

TEST_F(ValuesPageTest, ResizingTheWindowKeepsEachArrowOnItsChannelsRange) {
    openValues(256);
    chooseMode(ModeHSV);
    window->resize(window->width() + 120, window->height() + 40);
    QCoreApplication::processEvents();
    ValuesTab* v = values();
    // The controls moved with the panel.
    const int cx = (v->columns() * v->cellSize() + 2 + 10 + v->width()) / 2 + v->left();
    EXPECT_EQ(v->channelControl(0)->geometry().topLeft(),
              QPoint(cx - 72, v->top() + v->height() - 64));
    EXPECT_EQ(v->channelControl(0)->maximum(), 359);
    EXPECT_EQ(v->channelControl(1)->maximum(), 255);
    // Entry 0 is black; its hue goes up to 359 with the arrows and no further.
    v->channelControl(0)->setFocus();
    for (int i = 0; i < 3; ++i) QTest::keyClick(v->channelControl(0), Qt::Key_Down);  // refused
    EXPECT_EQ(v->channelControl(0)->position(), 0);
    v->channelControl(0)->stepBy(358);
    QTest::keyClick(v->channelControl(0), Qt::Key_Up);
    EXPECT_EQ(v->channelControl(0)->position(), 359);
    QTest::keyClick(v->channelControl(0), Qt::Key_Up);
    EXPECT_EQ(v->channelControl(0)->position(), 359);
    EXPECT_EQ(v->mode().getLeftValue(), 359);
}

TEST_F(ValuesPageTest, ResizingTheWindowIsNoChangeOfThePalette) {
    openValues(256);
    click(cellPoint(3));
    window->resize(window->width() + 100, window->height() + 60);
    QCoreApplication::processEvents();
    EXPECT_FALSE(document()->isModified());
    EXPECT_FALSE(document()->canUndo());
    EXPECT_EQ(entry(3), (Rgb{3, 6, 9}));
    EXPECT_EQ(shownValues(), (std::vector<int>{3, 6, 9}));
}

TEST_F(ValuesPageTest, ANewOrResizedPaletteStartsAtEntryZero) {
    openValues(256);
    click(cellPoint(40));
    ASSERT_EQ(values()->currentEntryIndex(), 40);
    EXPECT_EQ(status(1), "40");
    // Resized (through the document, as the Resize dialog does).
    document()->resize(64, Rgb{});
    window->paletteChanged();
    EXPECT_EQ(values()->currentEntryIndex(), 0);
    EXPECT_EQ(status(1), "0");

    click(cellPoint(9));
    ASSERT_EQ(values()->currentEntryIndex(), 9);
    loadPaletteFile(pageContext(), jascFile("other.pal", 32));
    EXPECT_EQ(values()->currentEntryIndex(), 0);
    EXPECT_EQ(status(1), "0");
    EXPECT_EQ(values()->mode().index(), 0);
    EXPECT_EQ(shownValues(), (std::vector<int>{0, 0, 0}));
}

TEST_F(ValuesPageTest, ThePageFollowsUndoAndRedo) {
    openValues(256);
    click(cellPoint(5));
    wheel(sliderPoint(LeftChannel, values()->sliders().topRow() + 30), 3 * 120);
    EXPECT_EQ(entry(5), (Rgb{8, 10, 15}));
    command(CommandId::Undo);
    EXPECT_EQ(entry(5), (Rgb{5, 10, 15}));
    EXPECT_EQ(shownValues(), (std::vector<int>{5, 10, 15}));
    command(CommandId::Redo);
    EXPECT_EQ(shownValues(), (std::vector<int>{8, 10, 15}));
}

}  // namespace
}  // namespace tintwell::testing
