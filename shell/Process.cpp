#include "shell/Process.h"

#include "platform/Prompter.h"

namespace tintwell {

Process& process() {
    static Process instance;
    return instance;
}

void showInfo(const std::string& text) {
    if (Prompter* p = process().prompter) p->showInfo(text);
}

void showError(const std::string& text) {
    if (Prompter* p = process().prompter) p->showError(text);
}

}  // namespace tintwell
