#pragma once

#include <QFont>
#include <QWidget>

#include <string>

#include "model/Workspace.h"
#include "platform/Controls.h"

namespace tintwell {

class Menus;
class Prompter;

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

    // The two ways of telling the user something, through the prompter (if there is one).
    void showInfo(const std::string& text) const;
    void showError(const std::string& text) const;
};

}  // namespace tintwell
