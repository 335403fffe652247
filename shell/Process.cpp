/*
 * Keeps the shared objects in a single instance, created on first use, and gathers from it what
 * pages need. The message shorthands do nothing while no prompter is set.
 */
#include "shell/Process.h"

#include "pagekit/Prompter.h"
#include "shell/MainWindow.h"

namespace tintwell {

Process& processObjects() {
    static Process instance;
    return instance;
}

PageContext pageContext() {
    Process& p = processObjects();
    PageContext context;
    context.workspace = &p.workspace;
    context.prompter = p.prompter;
    context.menus = p.menus;
    // Before a window exists the parent keeps the context's own default, since clientArea() can't
    // be called through a null pointer.
    if (p.mainWindow) context.parent = p.mainWindow->clientArea();
    context.sink = p.mainWindow;
    context.dpi = p.dpi;
    context.font = p.uiFont;
    return context;
}

void releaseWindowObjects() {
    Process& p = processObjects();
    p.workspace.host = nullptr;
    p.workspace.document.reset();
    p.currentScreen.reset();
    p.menuBarFetched = false;
    p.prompter = nullptr;
    p.registry = nullptr;
}

void showInfo(const std::string& text) {
    if (Prompter* p = processObjects().prompter) p->showInfo(text);
}

void showError(const std::string& text) {
    if (Prompter* p = processObjects().prompter) p->showError(text);
}

}  // namespace tintwell
