#include "shell/ReadMe.h"

#include <filesystem>

#include "shell/Process.h"
#include "shell/Prompter.h"

namespace tintwell {

std::string readMePath(const std::string& programDirectory) {
    namespace fs = std::filesystem;
    const fs::path beside = fs::path(programDirectory) / "readme.txt";
    std::error_code ec;
    if (fs::exists(beside, ec)) return beside.string();
    const fs::path shared = fs::path(programDirectory) / ".." / "share" / "tintwell" / "readme.txt";
    if (fs::exists(shared, ec)) return fs::weakly_canonical(shared, ec).string();
    return beside.string();
}

std::string readMeNotOpenedMessage(const std::string& path) {
    return "No program is set up to show the read-me file. You can open it yourself; it is "
           "here:\n" +
           path;
}

void openReadMe() {
    Prompter* p = processObjects().prompter;
    if (!p) return;
    const std::string path = readMePath(processObjects().programDirectory);
    // Without a viewer the command would do nothing visible; the file's place is the next best.
    if (!p->openDocument(path)) p->showInfo(readMeNotOpenedMessage(path));
}

}  // namespace tintwell
