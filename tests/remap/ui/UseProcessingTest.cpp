// "&Process": the re-mapping as the page runs it, with the window responsive in between, and
// what the rest of the editor may do meanwhile. The sanitized suite runs these too, which is
// where a page or document used after it went would show.

#include <QTest>

#include <algorithm>
#include <functional>

#include "model/CommandIds.h"
#include "remap/ui/UsePageFixture.h"

namespace tintwell::testing {
namespace {

class UseProcessingTest : public UsePageTest {
  protected:
    // A direct image tall enough for many progress steps, its pixels palette entries.
    void loadTallImage(int32_t width = 300, int32_t height = 2000) {
        loadImage(bitmapFile("tall.bmp", directDib(width, height, [](int x, int y) {
                                 return paletteEntry((x + y) % 256);
                             })));
    }

    std::vector<QWidget*> workingControls() const {
        UseTab* t = use();
        return {t->loadControl(),        t->maintainControl(),     t->nearestControl(),
                t->ditherControl(),      t->protectColorControl(), t->protectIndexControl(),
                t->protectGridControl(), t->cellWidthControl(),    t->cellHeightControl(),
                t->saveControl()};
    }

    int enabledWorkingControls() const {
        int n = 0;
        for (QWidget* c : workingControls()) n += c->isEnabled();
        return n;
    }
};

TEST_F(UseProcessingTest, ProgressShowsThePartialResultWithTheControlsDisabled) {
    openPage(2, 256);
    loadTallImage();
    // Something else on the clipboard to paste, which must not replace the image meanwhile.
    putDibOnClipboard(directDib(5, 5, [](int, int) { return Rgb{1, 2, 3}; }), QImage());
    int enabled = -1;
    QString processText;
    bool processEnabled = false;
    int32_t finished = 0;
    std::vector<std::pair<int32_t, QColor>> rowsSeen;
    duringProcessing([&] {
        enabled = enabledWorkingControls();
        processText = use()->processControl()->text();
        processEnabled = use()->processControl()->isEnabled();
        const QImage grab = grabClient();
        const QRect v = use()->viewRect();
        // Later rows may be done already on other threads; the preview shows those the step
        // found finished, and index 0 below them.
        finished = use()->rowsFinished();
        for (int32_t row : {0, finished - 1, finished, 400})
            if (row >= 0 && row < v.height())
                rowsSeen.emplace_back(row, seen(grab, v.left() + 7, v.top() + row));
        use()->loadImage();  // would ask the scripted prompter, which has no answer
        clickControl(use()->loadControl());
        command(CommandId::Paste);
        command(CommandId::Clear);
    });
    processImage();
    EXPECT_TRUE(ranDuringProcessing);
    EXPECT_EQ(enabled, 0);
    EXPECT_EQ(processText, "Stop");
    EXPECT_TRUE(processEnabled);
    EXPECT_GE(finished, 1) << "row 0 is done at the first step";
    ASSERT_FALSE(rowsSeen.empty());
    for (const auto& [row, color] : rowsSeen)
        EXPECT_EQ(color, qcolor(paletteEntry(row < finished ? (7 + row) % 256 : 0)))
            << "row " << row << " with " << finished << " finished";
    EXPECT_EQ(use()->image().width, 300) << "nothing pasted while processing";
    ASSERT_EQ(use()->result().height, 2000) << "nothing cleared while processing";
    EXPECT_EQ(use()->result().pixels[size_t(1999) * 300 + 10], (1999 + 10) % 256);
    // Afterwards everything is back as the image and the method allow, "&Save as..." too.
    EXPECT_TRUE(use()->loadControl()->isEnabled());
    EXPECT_FALSE(use()->maintainControl()->isEnabled());
    EXPECT_TRUE(use()->processControl()->isEnabled());
    EXPECT_EQ(use()->processControl()->text(), "&Process");
    EXPECT_TRUE(use()->saveControl()->isEnabled());
}

TEST_F(UseProcessingTest, AnotherPageMeanwhileDoesNotLetTheControlsBack) {
    openPage(2, 256);
    loadTallImage();
    // A dither this small runs on one thread, so there is surely a step after the first:
    // worker threads might finish every row before the first step has returned.
    clickControl(use()->ditherControl());
    int enabledOnReturn = -1;
    int enabledAtNextStep = -1;
    duringProcessing([&] {
        tabs()->selectTab(0);
        tabs()->selectTab(2);
        enabledOnReturn = enabledWorkingControls();
        duringProcessing([&] { enabledAtNextStep = enabledWorkingControls(); },
                         use()->rowsFinished());
    });
    processImage();
    EXPECT_GT(enabledOnReturn, 0) << "showing the page enables them as ever";
    EXPECT_EQ(enabledAtNextStep, 0);
    EXPECT_EQ(use()->result().height, 2000);
}

TEST_F(UseProcessingTest, OpeningAnotherPaletteStopsProcessingAndDropsTheResult) {
    openPage(2, 256);
    loadTallImage();
    const std::string other = jascFile("other.pal", 16);
    prompter.answerOpen(other);
    duringProcessing([&] { command(CommandId::Open); });
    processImage();
    ASSERT_TRUE(ranDuringProcessing);
    EXPECT_EQ(title(), "Tintwell - other.pal");
    EXPECT_EQ(document()->size(), 16);
    EXPECT_TRUE(use()->result().empty());
    EXPECT_FALSE(use()->image().empty()) << "the image stays";
    EXPECT_TRUE(use()->processControl()->isEnabled());
    EXPECT_FALSE(use()->saveControl()->isEnabled());
    EXPECT_EQ(page(), tabs()->page(2));

    // And the next "&Process" works with the new palette.
    processImage();
    ASSERT_EQ(use()->result().height, 2000);
    for (uint8_t index : use()->result().pixels) ASSERT_LT(index, 16);
}

// A palette resized meanwhile (here to 16 entries while a dither of 256 runs) ends processing
// as a new palette does: rows already made hold indices the palette no longer has, which the
// preview would show black and a 4-bit file would write as others. The next "&Process" uses
// the smaller palette throughout.
TEST_F(UseProcessingTest, ResizingThePaletteMeanwhileStopsProcessingAndDropsTheResult) {
    openPage(2, 256);
    // On one thread, so that the step surely comes before the last rows are done.
    use()->setThreads(1);
    loadTallImage();
    clickControl(use()->ditherControl());
    NewPaletteResult smaller;
    smaller.size = 16;
    prompter.answerNewPalette(smaller);
    duringProcessing([&] { command(CommandId::Resize); });
    processImage();
    ASSERT_TRUE(ranDuringProcessing);
    EXPECT_EQ(document()->size(), 16);
    EXPECT_TRUE(use()->result().empty());
    EXPECT_FALSE(use()->saveControl()->isEnabled());
    EXPECT_TRUE(use()->processControl()->isEnabled());
    EXPECT_EQ(use()->processControl()->text(), "&Process");

    processImage();
    ASSERT_EQ(use()->result().height, 2000);
    for (uint8_t index : use()->result().pixels) ASSERT_LT(index, 16);
}

// A long re-map is stopped by a second press of its button, which reads "Stop" meanwhile, or
// by Escape; what it made so far is dropped, as when the palette is replaced.
TEST_F(UseProcessingTest, StopAndEscapeEndALongProcessAndDropTheResult) {
    openPage(2, 256);
    use()->setThreads(1);
    loadTallImage();
    clickControl(use()->ditherControl());
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const std::function<void()> stops[] = {
        [&] { clickControl(use()->processControl()); },
        [&] { QTest::keyClick(window->windowHandle(), Qt::Key_Escape); },
    };
    for (const auto& stop : stops) {
        ranDuringProcessing = false;
        duringProcessing(stop);
        processImage();
        ASSERT_TRUE(ranDuringProcessing);
        EXPECT_TRUE(use()->result().empty());
        EXPECT_LT(use()->rowsFinished(), 2000);
        EXPECT_FALSE(use()->saveControl()->isEnabled());
        EXPECT_TRUE(use()->processControl()->isEnabled());
        EXPECT_EQ(use()->processControl()->text(), "&Process");
        EXPECT_TRUE(use()->loadControl()->isEnabled());
    }
    // Escape with nothing running does nothing; the next "&Process" runs to the end.
    QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
    processImage();
    EXPECT_EQ(use()->result().height, 2000);
    EXPECT_TRUE(use()->saveControl()->isEnabled());
}

TEST_F(UseProcessingTest, ClosingTheWindowMeanwhileEndsProcessingCleanly) {
    for (const bool dither : {false, true}) {
        SCOPED_TRACE(dither ? "dither" : "nearest match");
        stop();
        start(96);
        openPage(2, 256);
        // Large enough that worker threads are busy with it when the window goes.
        loadTallImage(2100, 2000);
        if (dither) clickControl(use()->ditherControl());
        duringProcessing([&] { window->close(); });
        clickControl(use()->processControl());
        QCoreApplication::processEvents();
        EXPECT_TRUE(ranDuringProcessing);
        EXPECT_EQ(screen(), nullptr) << "the editor and its pages are gone";
        EXPECT_EQ(document(), nullptr);
        ranDuringProcessing = false;
    }
}

TEST_F(UseProcessingTest, ColourChangesRecolourTheResultWithoutRemapping) {
    openPage(2, 256);
    loadImage(bitmapFile(
        "small.bmp", directDib(40, 30, [](int x, int y) { return paletteEntry((x + y) % 256); })));
    processImage();
    const QRect v = use()->viewRect();
    const Rgb changed{200, 10, 10};
    document()->recordColor(5);
    document()->setColor(5, changed);
    command(CommandId::Undo);
    command(CommandId::Redo);
    QCoreApplication::processEvents();
    const QImage grab = grabClient();
    EXPECT_EQ(seen(grab, v.left() + 5, v.top()), qcolor(changed));
    EXPECT_EQ(seen(grab, v.left() + 2, v.top() + 3), qcolor(changed));
    EXPECT_EQ(seen(grab, v.left() + 6, v.top()), qcolor(paletteEntry(6)));
    EXPECT_EQ(use()->result().pixels[5], 5) << "the indices stay";
}

TEST_F(UseProcessingTest, ProcessingAgainKeepsTheScrollPositionUnlessTheSizeChanged) {
    openPage(2, 256);
    loadTallImage(300, 2000);
    processImage();
    wheel(pagePoint(50, 50), -240);
    ASSERT_EQ(use()->scrollPositionY(), 240);
    processImage();
    EXPECT_EQ(use()->scrollPositionY(), 240);
    loadTallImage(300, 1900);
    processImage();
    EXPECT_EQ(use()->scrollPositionY(), 0);
}

TEST_F(UseProcessingTest, TheChosenMethodAndProtectionsReachTheRemapping) {
    openPage(2, 256);
    auto color = [](int x, int y) {
        return Rgb{uint8_t(x * 5), uint8_t(y * 7), uint8_t((x ^ y) * 3)};
    };
    loadImage(bitmapFile("dither.bmp", directDib(48, 36, color)));
    clickControl(use()->ditherControl());
    clickControl(use()->protectColorControl());
    clickControl(use()->protectGridControl());
    for (auto [box, text] :
         {std::pair{use()->protectIndexControl(), "7"}, std::pair{use()->cellWidthControl(), "8"},
          std::pair{use()->cellHeightControl(), "5"}}) {
        box->setFocus();
        box->selectAll();
        type(box, text);
    }
    processImage();

    std::vector<Rgb> colors;
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 48; ++x) colors.push_back(color(x, y));
    Image image;
    image.width = 48;
    image.height = 36;
    for (const Rgb& c : colors) image.pixels.insert(image.pixels.end(), {c.blue, c.green, c.red});
    RemapSettings settings;
    settings.mode = Dither;
    settings.protectColor = true;
    settings.protectIndex = 7;
    settings.protectGrid = true;
    settings.cellWidth = 8;
    settings.cellHeight = 5;
    RemapResult expected;
    ASSERT_EQ(tintwell::process(*document(), image, expected, settings), ProcessOutcome::Finished);
    EXPECT_EQ(use()->result().pixels, expected.pixels);
}

}  // namespace
}  // namespace tintwell::testing
