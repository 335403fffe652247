// The editor's entry point: settings, the main window, the file named on the command line, and
// the event loop.
//
// What shell/ holds: the application that puts the pages together. The pages, their dialogs
// and the file commands are built on pagekit/ and never include anything here.
//   main.cpp          start-up: the process objects, the stored settings, the window.
//   Process.h         the process-wide objects (DPI, window, menus, workspace, prompter,
//                     preferences key), gathered in one place; pageContext() hands what the
//                     pages may reach to a page, a dialog or a file command.
//   MainWindow.h      the one top-level window and its client area: it owns the status bar
//                     and menus, is the document's host (title, Undo/Redo, status bar) and
//                     the sink of every control, and passes input, paints, sizes and
//                     commands to the current screen. SizingRule.h: its minimum size.
//   MainUI.h          a screen of the window, with the commands both screens share (new,
//                     open, system palettes, About, Exit).
//   IntroUI.h         the welcome screen; it gives way to the editor when the first
//                     document is installed (MainWindow::switchToEditor).
//   TabsUI.h          the tabbed editor: the tab control, the three pages made through their
//                     factories, the document commands (save, undo, copy and paste, resize,
//                     reports), and the pages' host (pointer confinement, stacking).
//   QtPrompter.h      the real prompter: message boxes, file and colour dialogs, popup menus.
//   AboutDialog.h, ReadMe.h   "&About..." and "&Read me".
//
// How things flow. Input reaches the client area (ClientArea in MainWindow.cpp), which passes
// it to the current screen; the tabbed editor passes it to the current page. A control
// notifies the window (its sink), and the notification takes the same way down. A change of
// the document reaches the window as the document's host, which tells the screen; the
// tabbed editor tells every page (colorsChanged, paletteChanged). Menu commands and
// accelerators go to MainWindow::command, then the screen's onCommand.

#include <QApplication>
#include <QScreen>

#include <cmath>

#include "model/Settings.h"
#include "platform/QtRegistryKey.h"
#include "shell/MainWindow.h"
#include "shell/Process.h"
#include "shell/QtPrompter.h"

int main(int argc, char** argv) {
    using namespace tintwell;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tintwell"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/mainicon.png")));

    Process& p = processObjects();
    QtPrompter prompter;
    QtRegistryKey registry;
    p.prompter = &prompter;
    p.registry = &registry;

    const QScreen* screen = QGuiApplication::primaryScreen();
    const int dpi = screen ? static_cast<int>(std::lround(screen->logicalDotsPerInchY())) : 96;
    const WindowSize size = loadSettings(&registry, dpi, p.workspace.settings);

    int status = 0;
    {
        MainWindow window(dpi, size);
        window.show();

        p.programDirectory = QCoreApplication::applicationDirPath().toStdString();
        window.openCommandLine(QCoreApplication::arguments());

        status = app.exec();
    }
    registry.sync();
    p.prompter = nullptr;
    p.registry = nullptr;
    return status;
}
