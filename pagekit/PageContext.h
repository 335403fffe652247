#pragma once

#include <QFont>
#include <QWidget>

#include "model/Workspace.h"
#include "platform/Controls.h"

namespace tintwell {

class Menus;
class Prompter;

// What the editor gives every page: the workspace (settings, current document and the window
// it reports to), the prompter for modal questions, the menus, the parent and sink of the
// page's controls, the DPI and the UI font.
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
};

}  // namespace tintwell
