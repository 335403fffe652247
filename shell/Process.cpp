#include "shell/Process.h"

#include "platform/Prompter.h"
#include "shell/MainWindow.h"

namespace tintwell {

Process& processObjects() {
    static Process instance;
    return instance;
}

void showInfo(const std::string& text) {
    if (Prompter* p = processObjects().prompter) p->showInfo(text);
}

void showError(const std::string& text) {
    if (Prompter* p = processObjects().prompter) p->showError(text);
}

}  // namespace tintwell
