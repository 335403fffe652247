#include "shell/ReadMe.h"

#include <filesystem>

#include "platform/Prompter.h"
#include "shell/Process.h"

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

void openReadMe() {
    if (Prompter* p = processObjects().prompter)
        p->openDocument(readMePath(processObjects().programDirectory));
}

}  // namespace tintwell
