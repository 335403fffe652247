/*
 * Gives pages their default behaviour: input handlers that subclasses may override, and a drawing
 * surface that calls back into paint.
 */
#include "shell/Tab.h"

#include "shell/MainWindow.h"
#include "shell/Process.h"

namespace tintwell {

Tab::~Tab() {
    delete pageWindow;
}

bool Tab::mouseInput(const MouseInput& input) {
    return input.action == MouseAction::RightUp;
}

void Tab::contextMenu(int, int) {}

void Tab::wheelInput(int clientX, int clientY, int delta) {
    mouseWheel(clientX - pageLeft, clientY - pageTop, delta);
}

void Tab::invalidate() {
    if (pageWindow) pageWindow->update();
}

void Tab::createPageWindow(int x, int y, int width, int height) {
    // The callback holds this, so the surface must not outlive the page; the destructor deletes
    // it.
    pageWindow = new PageWindow(process().mainWindow->clientArea(),
                                [this](Canvas& canvas) { paint(canvas); });
    pageWindow->setGeometry(x, y, width, height);
}

}  // namespace tintwell
