#pragma once

// The editor open on "Apply Effects", with helpers that speak in entries and strip positions.

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include <vector>

#include "effects/ui/EffectsTab.h"
#include "model/Rgb.h"
#include "shell/PageFixture.h"

namespace tintwell::testing {

class EffectsTest : public PageTest {
  protected:
    void open(int entries = 256) {
        openPage(1, entries);
        ASSERT_NE(fx(), nullptr) << "the Apply Effects page is not an EffectsTab";
        QGuiApplication::clipboard()->clear();
    }

    EffectsTab* fx() const { return pageAs<EffectsTab>(); }
    EffectsTab::Geometry geo() const { return fx()->geometry(); }

    // The centre of entry i's cell, in client coordinates.
    QPoint cellPoint(int i) const {
        const int c = fx()->cellSize();
        const int m = geo().margin;
        return pagePoint(m + (i % fx()->columns()) * c + c / 2,
                         m + (i / fx()->columns()) * c + c / 2);
    }
    // The point of the strip that stands for `fraction` of its height from the top.
    QPoint stripPoint(double fraction) const {
        const EffectsTab::Geometry g = geo();
        return pagePoint((g.stripLeft + g.stripRight) / 2,
                         g.stripTop + static_cast<int>(fraction * (g.strip - 1)));
    }

    // A move with the buttons of the last press still held and these keys down.
    void moveWith(QPoint at, Qt::KeyboardModifiers keys) {
        QTest::mouseEvent(QTest::MouseMove, window->windowHandle(), Qt::NoButton, keys,
                          client()->mapTo(window.get(), at));
    }

    // Chooses with the arrow keys over the closed list, as the user may.
    void chooseEffect(int index) {
        DropDownList* list = fx()->effectControl();
        if (index > 0) {
            list->setSelection(index - 1);
            QTest::keyClick(list, Qt::Key_Down);
        } else {
            list->setSelection(1);
            QTest::keyClick(list, Qt::Key_Up);
        }
        QCoreApplication::processEvents();
    }

    std::vector<int> selected() const {
        std::vector<int> out;
        for (int i = 0; i < document()->size(); ++i)
            if (document()->isSelected(i)) out.push_back(i);
        return out;
    }
    void selectOnly(std::initializer_list<int> entries) {
        for (int i = 0; i < document()->size(); ++i) document()->deselect(i);
        for (int i : entries) document()->select(i);
        fx()->invalidate();
    }

    // What the user sees at a point of the page.
    Rgb seen(const QImage& shot, int pageX, int pageY) const {
        const QPoint p = pagePoint(pageX, pageY);
        return toRgb(shot.pixelColor(p));
    }
    // The swatch colour shown for entry i.
    Rgb swatch(const QImage& shot, int i) const {
        const QPoint p = cellPoint(i);
        return toRgb(shot.pixelColor(p));
    }
    // The outline colour of entry i's cell.
    Rgb frame(const QImage& shot, int i) const {
        const int c = fx()->cellSize();
        const int m = geo().margin;
        return seen(shot, m + (i % fx()->columns()) * c + c / 2, m + (i / fx()->columns()) * c);
    }

    static Rgb entryColor(int i) {
        return {static_cast<uint8_t>(i % 256), static_cast<uint8_t>((2 * i) % 256),
                static_cast<uint8_t>((3 * i) % 256)};
    }
};

}  // namespace tintwell::testing
