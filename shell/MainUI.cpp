#include "shell/MainUI.h"

#include "formats/ui/FileFlows.h"
#include "generate/ui/NewCommands.h"
#include "model/CommandIds.h"
#include "pagekit/Prompter.h"
#include "shell/MainWindow.h"
#include "shell/Process.h"
#include "shell/ReadMe.h"

namespace tintwell {

void MainUI::onCommand(int id) {
    switch (id) {
        case CommandId::NewBlank:
            newPaletteCommand(NewPaletteKind::Blank);
            break;
        case CommandId::NewGreyscale:
            newPaletteCommand(NewPaletteKind::Greyscale);
            break;
        case CommandId::NewRgb:
            newPaletteCommand(NewPaletteKind::Rgb);
            break;
        case CommandId::Open:
            if (currentDocument() && !querySave()) return;
            openCommand();
            break;
        case CommandId::Exit:
            if (processObjects().mainWindow) processObjects().mainWindow->postClose();
            break;
        case CommandId::ReadMe:
            openReadMe();
            break;
        case CommandId::About:
            if (processObjects().prompter) processObjects().prompter->about();
            break;
        default:
            if (id >= CommandId::FirstSystemPalette && id <= CommandId::LastSystemPalette)
                systemPaletteCommand(id);
            break;
    }
}

}  // namespace tintwell
