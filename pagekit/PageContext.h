#pragma once

#include <QFont>
#include <QRect>
#include <QWidget>

#include <string>

#include "model/Workspace.h"
#include "platform/Controls.h"

namespace tintwell {

class Menus;
class Prompter;

// The editor around the pages: the client area's pointer confinement, and the place of a
// page's surface among the client area's children.
class PageHost {
  public:
    virtual ~PageHost() = default;

    // While confined, the positions handed to the page are clamped to `rect` (client
    // coordinates) and the pointer is moved back into it where the platform lets us.
    virtual void confinePointer(const QRect& rect) = 0;
    virtual void releasePointer() = 0;
    virtual bool pointerConfined() const = 0;
    // Stacks a page's new surface directly above the tab control and below every control.
    virtual void placeSurface(QWidget* surface) = 0;
};

// What the editor gives every page, dialog and file command: the workspace (settings, current
// document and the window it reports to), the prompter for modal questions, the menus, the
// parent and sink of the page's controls, the DPI and the UI font.
struct PageContext {
    Workspace* workspace = nullptr;
    Prompter* prompter = nullptr;
    Menus* menus = nullptr;
    // The main window's client area: parent of `pageWindow` and of every control of a page.
    QWidget* parent = nullptr;
    // Where the page's controls report; it passes notifications on to the current page.
    ControlSink* sink = nullptr;
    int dpi = 96;
    QFont font;
    // The tabbed editor the pages sit in; none for a page or dialog made outside it.
    PageHost* host = nullptr;

    // The two ways of telling the user something, through the prompter (if there is one).
    void showInfo(const std::string& text) const;
    void showError(const std::string& text) const;
};

}  // namespace tintwell
