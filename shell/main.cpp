// The editor's entry point: settings, the main window, the file named on the command line, and
// the event loop.

#include <QApplication>
#include <QScreen>

#include <cmath>

#include "model/Settings.h"
#include "platform/QtRegistryKey.h"
#include "platform/WindowsRegistryKey.h"
#include "shell/MainWindow.h"
#include "shell/Process.h"
#include "shell/QtPrompter.h"

#if defined(_WIN32)
using PreferencesKey = tintwell::WindowsRegistryKey;
#else
using PreferencesKey = tintwell::QtRegistryKey;
#endif

int main(int argc, char** argv) {
    using namespace tintwell;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tintwell"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/mainicon.png")));

    Process& p = processObjects();
    QtPrompter prompter;
    PreferencesKey registry;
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
