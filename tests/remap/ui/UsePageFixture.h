#pragma once

// The editor on its "Use Palette" page, with images written as files for "&Load..." and the
// steps a user takes: load, process, look at the preview.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <string>
#include <vector>

#include "io/ByteOrder.h"
#include "platform/Clipboard.h"
#include "remap/RemapTestSupport.h"
#include "remap/ui/UseTab.h"
#include "shell/PageFixture.h"

namespace tintwell::testing {

using Bytes = std::vector<uint8_t>;

// A bitmap information block with the given colour table, rows stored bottom up and padded;
// `row(y)` gives the bytes of image row y (counted from the top).
inline Bytes dibBlock(int bits, int32_t width, int32_t height, const Bytes& table,
                      const std::function<Bytes(int32_t y)>& row) {
    std::vector<Bytes> rows;
    for (int32_t y = height - 1; y >= 0; --y) rows.push_back(row(y));
    return dibBlock(bits, width, height, table, rows);
}

inline Bytes bmpFile(const Bytes& dib, size_t tableBytes) {
    Bytes b = {'B', 'M'};
    appendU32le(b, uint32_t(14 + dib.size()));
    appendU32le(b, 0);
    appendU32le(b, uint32_t(54 + tableBytes));
    b.insert(b.end(), dib.begin(), dib.end());
    return b;
}

// A 24-bit image whose pixel (x, y) has the colour `color(x, y)`.
inline Bytes directDib(int32_t width, int32_t height,
                       const std::function<Rgb(int32_t, int32_t)>& color) {
    return dibBlock(24, width, height, {}, [&](int32_t y) {
        Bytes r;
        for (int32_t x = 0; x < width; ++x) {
            const Rgb c = color(x, y);
            r.insert(r.end(), {c.blue, c.green, c.red});
        }
        return r;
    });
}

// An 8-bit image with the colour table `colors` (padded to 256) and index `index(x, y)`.
inline Bytes indexedDib(int32_t width, int32_t height, const std::vector<Rgb>& colors,
                        const std::function<uint8_t(int32_t, int32_t)>& index) {
    Bytes table;
    for (size_t i = 0; i < 256; ++i) {
        const Rgb c = i < colors.size() ? colors[i] : Rgb{};
        table.insert(table.end(), {c.blue, c.green, c.red, 0});
    }
    return dibBlock(8, width, height, table, [&](int32_t y) {
        Bytes r;
        for (int32_t x = 0; x < width; ++x) r.push_back(index(x, y));
        return r;
    });
}

// Entry i of the fixture's palettes: (i, 2i, 3i) modulo 256.
inline Rgb paletteEntry(int i) {
    return {uint8_t(i % 256), uint8_t((2 * i) % 256), uint8_t((3 * i) % 256)};
}

class UsePageTest : public PageTest {
  protected:
    UseTab* use() const { return pageAs<UseTab>(); }

    std::string bitmapFile(const std::string& name, const Bytes& dib) {
        const std::string path = dir.file(name);
        const size_t tableBytes = dib.size() >= 16 && dib[14] == 8 ? 1024 : 0;
        writeFile(path, bmpFile(dib, tableBytes));
        return path;
    }

    // A user's click on one of the page's controls, through the window: on the box and its
    // text for check boxes and radio buttons, which take clicks there only.
    void clickControl(QWidget* control) {
        const QRect r = control->geometry();
        if (qobject_cast<QCheckBox*>(control) || qobject_cast<QRadioButton*>(control))
            click(QPoint(r.left() + r.height() / 2, r.center().y()));
        else
            click(r.center());
    }

    // "&Load..." with the open dialog answering `path`.
    void loadImage(const std::string& path) {
        prompter.answerOpen(path);
        clickControl(use()->loadControl());
    }

    // "&Process", and the event loop that starts it; returns once processing has ended.
    void processImage() {
        clickControl(use()->processControl());
        QCoreApplication::processEvents();
        ASSERT_FALSE(use() && use()->isProcessing());
        measuringEnded();
    }

    // Lets the measuring of the result, on a thread of its own, end and tell its notice, as
    // the event loop does.
    void measuringEnded() {
        QElapsedTimer waited;
        waited.start();
        while (use() && use()->isMeasuring() && waited.elapsed() < 60000) QTest::qWait(1);
        ASSERT_FALSE(use() && use()->isMeasuring()) << "the measuring did not end";
    }

    // Runs `action` once from inside the first progress step of the next processing that
    // has more than `afterRows` rows finished.
    void duringProcessing(std::function<void()> action, int32_t afterRows = -1) {
        auto* timer = new QTimer(client());
        timer->setInterval(0);
        QObject::connect(timer, &QTimer::timeout, timer, [this, timer, action, afterRows] {
            UseTab* page = use();
            if (!page || !page->isProcessing() || page->rowsFinished() <= afterRows) return;
            timer->stop();
            timer->deleteLater();
            ranDuringProcessing = true;
            action();
        });
        timer->start();
    }

    // What the window shows now as the platform holds it, client area only: the pixels
    // painted so far, those a scroll moved included, where grabClient paints all afresh.
    QImage onScreen() const {
        QCoreApplication::processEvents();
        QWindow* handle = window->windowHandle();
        const QImage shot = handle->screen()->grabWindow(handle->winId()).toImage();
        return shot.copy(QRect(client()->mapTo(window.get(), QPoint()), client()->size()));
    }

    // The colour the user sees at a point of the page.
    QColor seen(const QImage& grab, int x, int y) const { return grab.pixelColor(pagePoint(x, y)); }

    bool ranDuringProcessing = false;
};

inline QColor qcolor(Rgb c) {
    return QColor(c.red, c.green, c.blue);
}

}  // namespace tintwell::testing
