#pragma once

// The process-wide objects of the editor, gathered in one place: the screen's DPI, the main
// window with its status bar, UI font and menus, the current screen, the workspace (settings,
// current document and the window it reports to), the program's folder, the preferences key
// and the prompter that asks every modal question.

#include <QFont>
#include <QWidget>

#include <memory>
#include <string>

#include "model/Workspace.h"
#include "shell/MainUI.h"

namespace tintwell {

class MainWindow;
class StatusBar;
class Menus;
class Prompter;
class RegistryKey;

struct Process {
    int dpi = 96;
    MainWindow* mainWindow = nullptr;
    StatusBar* statusBar = nullptr;
    QFont uiFont;
    Menus* menus = nullptr;
    // Set once the tabbed editor has taken the menu bar over; before that the Undo and Redo
    // items of the menu bar are left alone.
    bool menuBarFetched = false;
    std::unique_ptr<MainUI> currentScreen;
    Workspace workspace;
    std::string programDirectory;
    RegistryKey* registry = nullptr;
    Prompter* prompter = nullptr;
};

Process& process();

class ControlSink;

// Shorthands for what nearly every page needs.
inline Settings& settings() {
    return process().workspace.settings;
}
inline PaletteDocument* currentDocument() {
    return process().workspace.document.get();
}
// The parent of every page's controls and drawing surface: the main window's client area.
QWidget* clientArea();
// Where a page's controls report (the main window, which passes it on to the current page).
ControlSink* controlSink();

// The two ways of telling the user something, through the prompter.
void showInfo(const std::string& text);
void showError(const std::string& text);

}  // namespace tintwell
