/*
 * Keeps public records of what reaches a page, in vectors of notifications, wheel turns and mouse
 * inputs that a test can read afterwards. The constructor stores the page rectangle, creates the
 * controls, then the page window, and places the controls from the stored rectangle; layout()
 * repeats the placing for a new one. The controls are created on the context's parent, not on the
 * page window, so showing, hiding and moving the page has to handle both.
 */
#pragma once

// A page that makes one control of every kind the pages use, before its surface as every page
// does, and paints its surface in one loud colour, so what covers what can be seen.

#include <memory>
#include <vector>

#include "pagekit/Tab.h"
#include "platform/Controls.h"
#include "platform/Cursors.h"

namespace tintwell::testing {

inline const QColor ProbeColor(255, 0, 255);

class ProbePage : public Tab {
  public:
    ProbePage(const PageContext& context, int x, int y, int width, int height) : Tab(context) {
        setPageRect(x, y, width, height);
        QWidget* parent = context.parent;
        ControlSink* sink = context.sink;
        button = adopt(new PushButton(parent, QStringLiteral("&Apply"), sink));
        check = adopt(new CheckBox(parent, QStringLiteral("&Red"), sink));
        radio = adopt(new RadioButton(parent, QStringLiteral("&Dither"), sink));
        label = adopt(new Label(parent, QStringLiteral("Width:")));
        upDown = adopt(new UpDownEdit(parent, sink));
        upDown->setRange32(-10, 255);
        upDown->setDigitsOnly(true);
        anyText = adopt(new UpDownEdit(parent, sink));
        anyText->setRange32(1, 1000);
        // Setting a position sends an edit change to the sink, so this control notifies while the
        // page is still being built.
        anyText->setPosition(32);
        list = adopt(new DropDownList(parent, sink));
        for (const char* name : {"CMY", "HSI", "HSL", "HSV", "RGB"}) list->addItem(name);
        list->setSelection(4);
        horizontal = adopt(new ScrollBar(Qt::Horizontal, parent, sink));
        vertical = adopt(new ScrollBar(Qt::Vertical, parent, sink));
        for (QWidget* w : controls()) w->setFont(context.font);
        createPageWindow(x, y, width, height);
        place();
    }
    // The shared list behind the font, show() and hide(). A control added to the page but left out
    // here keeps its default font and is skipped by both.
    std::vector<QWidget*> controls() const {
        return {button, check, radio, label, upDown, anyText, list, horizontal, vertical};
    }

    // What the controls notified, in order.
    struct Notification {
        QObject* control;
        int code;
    };
    std::vector<Notification> notifications;
    // Filters by the control's address and keeps the order: records (A, 1), (B, 2), (A, 3) give 1,
    // 3 for A. A control without records gives an empty list.
    std::vector<int> codesFrom(QObject* control) const {
        std::vector<int> codes;
        for (const Notification& n : notifications)
            if (n.control == control) codes.push_back(n.code);
        return codes;
    }
    struct Wheel {
        int x, y, delta;
    };
    std::vector<Wheel> wheels;

    // Every mouse input the page got, as it got it.
    std::vector<MouseInput> inputs;
    bool mouseInput(const MouseInput& input) override {
        inputs.push_back(input);
        return false;
    }
    // The row cursor over the left half of the page.
    std::optional<QCursor> cursorAt(int x, int) override {
        // The division rounds down: in a page 101 wide, x 49 gets the row cursor and x 50 gets
        // none.
        if (x < pageWidth / 2) return rowCursor();
        return std::nullopt;
    }

    void paint(Canvas& canvas) override {
        canvas.fillRect(0, 0, pageWidth, pageHeight, toRgb(ProbeColor));
    }
    // Returning 0 with the change untouched lets a step through at its full size; a sink that
    // returns 1 refuses it.
    int upDownDelta(UpDownChange&) override { return 0; }
    void mouseWheel(int x, int y, int delta) override { wheels.push_back({x, y, delta}); }
    void layout(int x, int y, int width, int height, bool visible) override {
        // The new rectangle has to be stored before place() reads it. The visible flag goes to the
        // page window alone; the controls are moved but keep their own visibility.
        setPageRect(x, y, width, height);
        pageWindow->setGeometry(x, y, width, height);
        pageWindow->setVisible(visible);
        place();
    }
    void controlCommand(QObject* control, int code) override {
        notifications.push_back({control, code});
    }
    void colorsChanged() override {}
    void paletteChanged(bool) override {}
    void show() override {
        pageWindow->show();
        for (QWidget* w : controls()) w->show();
    }
    void hide() override {
        pageWindow->hide();
        for (QWidget* w : controls()) w->hide();
    }
    void copy() override {}
    void paste() override {}
    void clear() override {}

    PushButton* button = nullptr;
    CheckBox* check = nullptr;
    RadioButton* radio = nullptr;
    Label* label = nullptr;
    UpDownEdit* upDown = nullptr;   // digits only, -10 ... 255
    UpDownEdit* anyText = nullptr;  // any text, 1 ... 1000
    DropDownList* list = nullptr;
    ScrollBar* horizontal = nullptr;
    ScrollBar* vertical = nullptr;

  private:
    // Controls form a column at the right edge, with the two scroll bars to its left. Suppose
    // scaled() changes nothing at 96 dpi and the page is 400 wide: the column starts at 260, the
    // horizontal bar runs from 4 to 236 and the vertical one from 236 to 253.
    void place() {
        const int x = pageLeft + pageWidth - scaled(140);
        const int y = pageTop;
        button->setGeometry(x, y + scaled(10), scaled(60), scaled(22));
        check->setGeometry(x, y + scaled(40), scaled(64), dpi() / 4);
        radio->setGeometry(x, y + scaled(64), scaled(120), scaled(20));
        label->setGeometry(x, y + scaled(90), scaled(60), scaled(20));
        upDown->setGeometry(x, y + scaled(116), scaled(60), scaled(22));
        anyText->setGeometry(x + scaled(66), y + scaled(116), scaled(60), scaled(22));
        list->place(x, y + scaled(146), scaled(80), scaled(256));
        const int bar = scaled(17);
        horizontal->setGeometry(pageLeft + dpi() / 24, y + pageHeight - scaled(20),
                                pageWidth - scaled(168), bar);
        // At 96 dpi this bar starts 4 below the top and is 24 shorter than the page, so it ends 20
        // above the bottom, where the horizontal bar begins.
        vertical->setGeometry(pageLeft + pageWidth - scaled(164), y + dpi() / 24, bar,
                              pageHeight - dpi() / 4);
    }
};

}  // namespace tintwell::testing
