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
#include "pagekit/PageContext.h"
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

Process& processObjects();

// What the editor hands its pages, dialogs and file commands, made from the process objects as
// they are now (the client area and the window as parent and sink while there is a window).
PageContext pageContext();

// After the main window is gone (a test or a benchmark that makes several): nothing of it may
// stay reachable from the process objects.
void releaseWindowObjects();

// Shorthands for the shell's own commands (pages get a PageContext instead).
inline Settings& settings() {
    return processObjects().workspace.settings;
}
inline PaletteDocument* currentDocument() {
    return processObjects().workspace.document.get();
}
// The two ways of telling the user something, through the prompter.
void showInfo(const std::string& text);
void showError(const std::string& text);

}  // namespace tintwell
