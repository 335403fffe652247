#include "shell/ReadMe.h"

#include <QDir>
#include <QFileInfo>

#include "pagekit/Prompter.h"
#include "shell/Process.h"

namespace tintwell {

// Through Qt, whose names are UTF-8 in std::string on every system (std::filesystem would
// read a plain string in the ANSI code page on Windows).
std::string readMePath(const std::string& programDirectory) {
    const QDir folder(QString::fromStdString(programDirectory));
    const QString beside = folder.filePath("readme.txt");
    if (QFileInfo::exists(beside)) return beside.toStdString();
    const QString shared = folder.filePath("../share/tintwell/readme.txt");
    if (QFileInfo::exists(shared)) return QFileInfo(shared).canonicalFilePath().toStdString();
    return beside.toStdString();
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
