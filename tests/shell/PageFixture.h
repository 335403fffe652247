#pragma once

// The editor open on one of its pages, for the pages' own tests: a palette is loaded, the
// page is current, and the helpers below act as the user does, through the real window.
//
//   class MyPageTest : public PageTest {};
//   TEST_F(MyPageTest, Something) {
//       openPage(1, 256);                       // "Apply Effects", a 256-entry palette
//       auto* effects = pageAs<EffectsTab>();
//       click(pagePoint(20, 20));               // a left click at page (20, 20)
//       const QImage seen = grabClient();       // what the user sees
//   }

#include <QtTest/qtestspontaneevent.h>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <string>
#include <utility>

#include "formats/ui/FileFlows.h"
#include "pagekit/Tab.h"
#include "shell/ShellFixture.h"
#include "shell/TabsUI.h"

namespace tintwell::testing {

class PageTest : public ShellTest {
  protected:
    // Opens an `entries`-entry palette (entry i = (i, 2i, 3i) modulo 256, from a JASC file)
    // and makes page `index` current: 0 "Edit Values", 1 "Apply Effects", 2 "Use Palette".
    void openPage(int index, int entries = 256) {
        loadPaletteFile(pageContext(), jascFile("page.pal", entries));
        ASSERT_NE(tabs(), nullptr) << "the tabbed editor did not start";
        tabs()->selectTab(index);
        QCoreApplication::processEvents();
    }

    Tab* page() const { return tabs() ? tabs()->currentPage() : nullptr; }
    template <class T>
    T* pageAs() const {
        return dynamic_cast<T*>(page());
    }
    QWidget* client() const { return window->clientArea(); }

    // A point of the page (pageWindow coordinates) in client coordinates.
    QPoint pagePoint(int x, int y) const { return QPoint(page()->left() + x, page()->top() + y); }

    // The client area as the user sees it: every control drawn over the page's surface.
    QImage grabClient() const { return client()->grab().toImage(); }
    // Only what the page paints, without its controls.
    QImage grabPage() const { return page()->window()->render(); }

    // Mouse input at a client point, delivered to the window as the platform delivers it:
    // to the widget under the pointer (or the one holding the mouse), and on from there.
    void press(QPoint at, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers k = {}) {
        QTest::mousePress(window->windowHandle(), b, k, toWindow(at));
    }
    void release(QPoint at, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers k = {}) {
        QTest::mouseRelease(window->windowHandle(), b, k, toWindow(at));
    }
    // With the buttons of the last press still held, if it was not released.
    void move(QPoint at) { QTest::mouseMove(window->windowHandle(), toWindow(at)); }
    void click(QPoint at, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers k = {}) {
        press(at, b, k);
        release(at, b, k);
    }
    // A wheel turn of `delta` (120 a notch) at a client point, as the platform delivers it:
    // to the widget under the pointer, and on to those beneath when it leaves it.
    void wheel(QPoint at, int delta, Qt::KeyboardModifiers keys = Qt::NoModifier) {
        const QPoint inWindow = toWindow(at);
        QWheelEvent event(QPointF(inWindow), QPointF(window->mapToGlobal(inWindow)), QPoint(),
                          QPoint(0, delta), Qt::NoButton, keys, Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&event);
        QApplication::sendEvent(window->windowHandle(), &event);
    }

    // Types text into the focused control, as the keyboard does.
    void type(QWidget* control, const QString& text) { QTest::keyClicks(control, text); }

  private:
    QPoint toWindow(QPoint clientPoint) const { return client()->mapTo(window.get(), clientPoint); }
};

// The columns of `image` within `area` that hold ink darker than a light grey: first and last.
inline std::pair<int, int> inkColumns(const QImage& image, const QRect& area) {
    int first = -1, last = -1;
    for (int x = area.left(); x <= area.right(); ++x)
        for (int y = area.top(); y <= area.bottom(); ++y)
            if (qGray(image.pixel(x, y)) < 208) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return {first, last};
}

// How wide the ink of `text` is, drawn on its own in `font`.
inline int inkWidth(const QFont& font, const QString& text) {
    const QFontMetrics metrics(font);
    QImage alone(metrics.horizontalAdvance(text) + 8, metrics.height(), QImage::Format_RGB32);
    alone.fill(Qt::white);
    QPainter painter(&alone);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPoint(4, metrics.ascent()), text);
    painter.end();
    const auto [first, last] = inkColumns(alone, alone.rect());
    return last - first + 1;
}

// Whether a box shows its whole text: the ink seen inside its text field is as wide as the
// same text drawn on its own in the field's font.
inline bool showsWholeText(QWidget* box, QLineEdit* field) {
    const QImage seen = box->grab().toImage();
    const auto [first, last] = inkColumns(seen, field->geometry());
    return first >= 0 && last - first + 1 >= inkWidth(field->font(), field->text());
}

}  // namespace tintwell::testing
