#include "shell/MainUI.h"

#include "formats/ui/FileFlows.h"
#include "generate/ui/NewCommands.h"
#include "platform/Prompter.h"
#include "shell/MainWindow.h"
#include "shell/Process.h"
#include "shell/ReadMe.h"

namespace tintwell {

void MainUI::onCommand(int id) {
    switch (id) {
        case 1:
            newPaletteCommand(NewPaletteKind::Blank);
            break;
        case 11:
            newPaletteCommand(NewPaletteKind::Greyscale);
            break;
        case 12:
            newPaletteCommand(NewPaletteKind::Rgb);
            break;
        case 13:
            if (currentDocument() && !querySave()) return;
            openCommand();
            break;
        case 16:
            if (process().mainWindow) process().mainWindow->postClose();
            break;
        case 60:
            openReadMe();
            break;
        case 61:
            if (process().prompter) process().prompter->about();
            break;
        default:
            if (id >= 2 && id <= 10) systemPaletteCommand(id);
            break;
    }
}

}  // namespace tintwell
