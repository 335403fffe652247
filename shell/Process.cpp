#include "shell/Process.h"

#include "platform/Prompter.h"
#include "shell/MainWindow.h"

namespace tintwell {

Process& process() {
    static Process instance;
    return instance;
}

QWidget* clientArea() {
    return process().mainWindow ? process().mainWindow->clientArea() : nullptr;
}

ControlSink* controlSink() {
    return process().mainWindow;
}

void showInfo(const std::string& text) {
    if (Prompter* p = process().prompter) p->showInfo(text);
}

void showError(const std::string& text) {
    if (Prompter* p = process().prompter) p->showError(text);
}

}  // namespace tintwell
