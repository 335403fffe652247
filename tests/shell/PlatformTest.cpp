// The platform layer's promises the pages build on: drawing semantics, the up-down hook, the
// status bar parts.

#include <QImage>
#include <QPainter>
#include <QTest>

#include "formats/ui/FileFlows.h"
#include "pagekit/PaletteTab.h"
#include "platform/Canvas.h"
#include "platform/Controls.h"
#include "shell/ShellFixture.h"

namespace tintwell::testing {
namespace {

QImage drawn(int w, int h, const std::function<void(Canvas&)>& draw) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    Canvas canvas(painter);
    draw(canvas);
    painter.end();
    return image;
}

bool isWhite(const QImage& image, int x, int y) {
    return image.pixelColor(x, y) == QColor(Qt::white);
}

TEST(Canvas, RectangleLeavesItsLastColumnAndRowFillAndFrameDoNot) {
    struct Probe {
        int x, y;
        bool white;
    };
    // rectangle(2, 2, 6, 6) with the null pen covers x and y 2..4.
    const QImage rect = drawn(10, 10, [](Canvas& c) {
        c.setBrush(Rgb{255, 255, 255});
        c.rectangle(2, 2, 6, 6);
    });
    for (const Probe& p : {Probe{2, 2, true}, Probe{4, 4, true}, Probe{5, 4, false},
                           Probe{4, 5, false}, Probe{1, 2, false}})
        EXPECT_EQ(isWhite(rect, p.x, p.y), p.white) << "rectangle " << p.x << "," << p.y;

    const QImage fill = drawn(10, 10, [](Canvas& c) {
        c.fillRect(2, 2, 6, 6, Rgb{255, 255, 255});
    });
    for (const Probe& p : {Probe{5, 5, true}, Probe{6, 5, false}, Probe{2, 2, true}})
        EXPECT_EQ(isWhite(fill, p.x, p.y), p.white) << "fill " << p.x << "," << p.y;

    const QImage frame = drawn(10, 10, [](Canvas& c) {
        c.frameRect(2, 2, 6, 6, Rgb{255, 255, 255});
    });
    for (const Probe& p : {Probe{2, 2, true}, Probe{5, 5, true}, Probe{5, 3, true},
                           Probe{3, 3, false}, Probe{4, 4, false}, Probe{6, 6, false}})
        EXPECT_EQ(isWhite(frame, p.x, p.y), p.white) << "frame " << p.x << "," << p.y;
}

TEST(Canvas, FillsOutsideTheRepaintAreaAreSkipped) {
    const QImage image = drawn(10, 10, [](Canvas& c) {
        c.fillRect(0, 0, 10, 10, Rgb{0, 0, 0});
        // Two separate parts: what lies between them is not being repainted either.
        c.setRepaintArea(QRegion(0, 0, 5, 5) + QRegion(9, 9, 1, 1));
        EXPECT_TRUE(c.needsRepaint(4, 4, 6, 6));
        EXPECT_FALSE(c.needsRepaint(5, 0, 8, 5));
        EXPECT_FALSE(c.needsRepaint(6, 6, 8, 8));
        c.fillRect(3, 3, 10, 8, Rgb{255, 0, 0});  // meets the area: drawn
        c.fillRect(6, 0, 10, 4, Rgb{0, 0, 255});  // outside it: skipped
    });
    EXPECT_EQ(image.pixelColor(8, 7), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(8, 1), QColor(0, 0, 0));
}

TEST(Canvas, DrawImageCopiesTheBlockAtTheSourcePosition) {
    // A 300000 x 2 strip (wider than any 16-bit position) whose pixel x is grey x mod 256 in
    // row 0 and white in row 1.
    QImage source(300000, 2, QImage::Format_RGB32);
    for (int x = 0; x < source.width(); ++x) {
        source.setPixel(x, 0, qRgb(x % 256, x % 256, x % 256));
        source.setPixel(x, 1, qRgb(255, 255, 255));
    }
    const QImage image =
        drawn(10, 4, [&](Canvas& c) { c.drawImage(2, 1, source, 270000, 0, 5, 3); });
    // 270000 mod 256 = 176: the block starts there, one image row and the missing third row
    // (outside the source) stay black.
    EXPECT_EQ(qRed(image.pixel(2, 1)), 176);
    EXPECT_EQ(qRed(image.pixel(6, 1)), 180);
    EXPECT_EQ(image.pixel(7, 1), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(2, 2), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(2, 3), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(1, 1), qRgb(0, 0, 0));
}

// A sink that refuses steps from positions above a limit and halves the rest.
struct HalvingSink : ControlSink {
    int notifications = 0;
    int limit = 100;
    void controlCommand(QObject*, int code) override {
        if (code == Notify::EditChange) ++notifications;
    }
    int upDownDelta(UpDownChange& change) override {
        if (change.position >= limit) return 1;
        change.delta /= 2;
        return 0;
    }
};

TEST(UpDownEdit, StepsGoThroughTheHookAndSetPositionNotifies) {
    HalvingSink sink;
    UpDownEdit edit(nullptr, &sink);
    edit.setRange32(0, 255);
    edit.setPosition(10);
    EXPECT_EQ(edit.position(), 10);
    EXPECT_EQ(edit.text(), "10");
    EXPECT_EQ(sink.notifications, 1);
    // Rewriting the same value still notifies, as the buddy's text is set again.
    edit.setPosition(10);
    EXPECT_EQ(sink.notifications, 2);

    edit.stepBy(8);
    EXPECT_EQ(edit.position(), 14);
    edit.stepBy(1);  // halved to nothing
    EXPECT_EQ(edit.position(), 14);
    sink.limit = 14;
    edit.stepBy(8);  // refused
    EXPECT_EQ(edit.position(), 14);
}

class GridDrawingTest : public ShellTest {};

TEST_F(GridDrawingTest, MarkerTrianglesPointAtTheValue) {
    loadPaletteFile(pageContext(), jascFile("p.pal", 4));
    auto* grid = dynamic_cast<PaletteTab*>(tabs()->page(0));
    ASSERT_NE(grid, nullptr);
    const QImage image = drawn(100, 60, [grid](Canvas& c) {
        c.setBrush(Rgb{255, 255, 255});
        grid->drawMarker(c, 50, 30);
    });
    // Left triangle: tip at x 33, base at x 29 spanning y 26..34; the right one mirrors it.
    EXPECT_TRUE(isWhite(image, 30, 30));
    EXPECT_TRUE(isWhite(image, 70, 30));
    EXPECT_FALSE(isWhite(image, 35, 30));
    EXPECT_FALSE(isWhite(image, 50, 30));
    EXPECT_FALSE(isWhite(image, 65, 30));
    EXPECT_FALSE(isWhite(image, 30, 36));
}

TEST_F(GridDrawingTest, StatusBarPartsHaveFixedRightEdges) {
    // In a font narrow enough for every text, the edges are the fixed ones.
    QFont narrow = processObjects().uiFont;
    narrow.setPixelSize(6);
    processObjects().statusBar->setFont(narrow);
    EXPECT_EQ(processObjects().statusBar->partRight(0), 80);
    EXPECT_EQ(processObjects().statusBar->partRight(1), 160);
    EXPECT_EQ(processObjects().statusBar->partRight(2), 392);
    EXPECT_EQ(processObjects().statusBar->geometry().bottom(), window->clientArea()->height() - 1);
    EXPECT_EQ(processObjects().statusBar->width(), window->clientArea()->width());
}

}  // namespace
}  // namespace tintwell::testing
