#include "pagekit/Tab.h"

#include "shell/MainWindow.h"

namespace tintwell {

Tab::~Tab() {
    releasePointer();
    delete pageWindow;
}

bool Tab::mouseInput(const MouseInput& input) {
    return input.action == MouseAction::RightUp;
}

void Tab::contextMenu(int, int) {}

std::optional<QCursor> Tab::cursorAt(int, int) {
    return std::nullopt;
}

void Tab::wheelInput(int clientX, int clientY, int delta) {
    mouseWheel(clientX - pageLeft, clientY - pageTop, delta);
}

void Tab::invalidate() {
    if (pageWindow) pageWindow->update();
}

void Tab::invalidateRect(int left, int top, int right, int bottom) {
    if (pageWindow && right > left && bottom > top)
        pageWindow->update(QRect(left, top, right - left, bottom - top));
}

void Tab::scrollRect(int dx, int dy, int left, int top, int right, int bottom) {
    if (!pageWindow || right <= left || bottom <= top || (dx == 0 && dy == 0)) return;
    const QRect area(left, top, right - left, bottom - top);
    // A hidden surface has nothing on screen to move; it is painted whole when shown.
    if (!pageWindow->isVisible()) {
        pageWindow->update(area);
        return;
    }
    pageWindow->scroll(dx, dy, area);
}

void Tab::confinePointer(int left, int top, int right, int bottom) {
    auto* client = qobject_cast<ClientArea*>(context_.parent);
    if (!client || right <= left || bottom <= top) return;
    client->confinePointer(QRect(pageLeft + left, pageTop + top, right - left, bottom - top));
}

void Tab::releasePointer() {
    if (auto* client = qobject_cast<ClientArea*>(context_.parent)) client->releasePointer();
}

bool Tab::pointerConfined() const {
    auto* client = qobject_cast<ClientArea*>(context_.parent);
    return client && client->confinement().has_value();
}

void Tab::createPageWindow(int x, int y, int width, int height) {
    pageWindow = new PageWindow(context_.parent, [this](Canvas& canvas) { paint(canvas); });
    pageWindow->setGeometry(x, y, width, height);
    // A new child is stacked above its siblings, and pages make their controls first: the
    // surface goes to the bottom, then the tab control below it.
    pageWindow->lower();
    for (QObject* child : context_.parent->children())
        if (auto* tabs = qobject_cast<TabControl*>(child)) tabs->lower();
}

}  // namespace tintwell
