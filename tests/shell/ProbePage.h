#pragma once

// A page that makes one control of every kind the pages use, before its surface as every page
// does, and paints its surface in one loud colour, so what covers what can be seen.

#include <memory>
#include <vector>

#include "platform/Controls.h"
#include "platform/Cursors.h"
#include "shell/Tab.h"

namespace tintwell::testing {

inline const QColor ProbeColor(255, 0, 255);

class ProbePage : public Tab {
  public:
    ProbePage(const PageContext& context, int x, int y, int width, int height) : Tab(context) {
        pageLeft = x;
        pageTop = y;
        pageWidth = width;
        pageHeight = height;
        QWidget* parent = context.parent;
        button = new QPushButton(QStringLiteral("&Apply"), parent);
        upDown = new UpDownEdit(parent, context.sink);
        upDown->setRange32(0, 255);
        for (QWidget* w : controls()) w->setFont(context.font);
        createPageWindow(x, y, width, height);
        place();
    }
    ~ProbePage() override {
        for (QWidget* w : controls()) delete w;
    }

    std::vector<QWidget*> controls() const { return {button, upDown}; }

    // Every mouse input the page got, as it got it.
    std::vector<MouseInput> inputs;
    bool mouseInput(const MouseInput& input) override {
        inputs.push_back(input);
        return false;
    }
    // The row cursor over the left half of the page.
    std::optional<QCursor> cursorAt(int x, int) override {
        if (x < pageWidth / 2) return rowCursor();
        return std::nullopt;
    }

    void paint(Canvas& canvas) override {
        canvas.fillRect(0, 0, pageWidth, pageHeight, toRgb(ProbeColor));
    }
    int upDownDelta(UpDownChange&) override { return 0; }
    void mouseWheel(int, int, int) override {}
    void layout(int x, int y, int width, int height, bool visible) override {
        pageLeft = x;
        pageTop = y;
        pageWidth = width;
        pageHeight = height;
        pageWindow->setGeometry(x, y, width, height);
        pageWindow->setVisible(visible);
        place();
    }
    void controlCommand(QObject*, int) override {}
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

    QPushButton* button = nullptr;
    UpDownEdit* upDown = nullptr;

  private:
    void place() {
        const int x = pageLeft + pageWidth - scaled(150);
        button->setGeometry(x, pageTop + scaled(10), scaled(60), scaled(22));
        upDown->setGeometry(x, pageTop + scaled(40), scaled(48), scaled(22));
    }
};

}  // namespace tintwell::testing
