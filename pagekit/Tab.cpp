/*
 * Supplies the default behaviour of a page and its link to the surface it draws on. Repaint and
 * scroll requests stay in page coordinates, while wheel input and pointer confinement are shifted
 * by the page's origin. Most requests do nothing while there is no surface or host.
 */
#include "pagekit/Tab.h"

namespace tintwell {

Tab::~Tab() {
    releasePointer();
    // A QPointer turns null when its widget is deleted elsewhere, so such a control is skipped.
    // The surface is held by a plain pointer, so the page must be destroyed before the parent
    // widget deletes its children.
    for (const QPointer<QWidget>& control : controls_) delete control.data();
    delete pageWindow;
}

bool Tab::mouseInput(const MouseInput& input) {
    return input.action == MouseAction::RightUp;
}

void Tab::contextMenu(int, int) {}

bool Tab::controlWheel(int, int, int) {
    return false;
}

void Tab::command(int) {}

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
    PageHost* host = context_.host;
    // An empty rectangle leaves any confinement already in force as it is.
    if (!host || right <= left || bottom <= top) return;
    host->confinePointer(QRect(pageLeft + left, pageTop + top, right - left, bottom - top));
}

void Tab::releasePointer() {
    if (context_.host) context_.host->releasePointer();
}

bool Tab::pointerConfined() const {
    return context_.host && context_.host->pointerConfined();
}

void Tab::createPageWindow(int x, int y, int width, int height) {
    // The callback captures this page, so the surface must not paint after the page is gone.
    pageWindow = new PageWindow(context_.parent, [this](Canvas& canvas) { paint(canvas); });
    pageWindow->setGeometry(x, y, width, height);
    // A new child is stacked above its siblings, and pages make their controls first.
    if (context_.host)
        context_.host->placeSurface(pageWindow);
    else
        pageWindow->lower();
}

}  // namespace tintwell
