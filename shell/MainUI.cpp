/*
 * Maps a command id from the menus or accelerators to the action behind it, for whichever screen
 * is current. Creating or opening a palette may replace that screen during the call, so each case
 * returns without touching the object again, except when a recent file was not opened.
 */
#include "shell/MainUI.h"

#include "formats/ui/FileFlows.h"
#include "formats/ui/RecentFiles.h"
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
            newPaletteCommand(pageContext(), NewPaletteKind::Blank);
            break;
        case CommandId::NewGreyscale:
            newPaletteCommand(pageContext(), NewPaletteKind::Greyscale);
            break;
        case CommandId::NewRgb:
            newPaletteCommand(pageContext(), NewPaletteKind::Rgb);
            break;
        case CommandId::Open:
            // The save question comes before the file is chosen, and a refusal there leaves the
            // document as it is.
            if (currentDocument() && !querySave(pageContext())) return;
            openCommand(pageContext());
            break;
        case CommandId::Exit:
            // The close is queued, so the window is not torn down inside this call.
            if (processObjects().mainWindow) processObjects().mainWindow->postClose();
            break;
        case CommandId::ReadMe:
            openReadMe();
            break;
        case CommandId::About:
            if (processObjects().prompter) processObjects().prompter->about();
            break;
        default:
            // Both ranges include their ends, and an id in neither is ignored. FirstRecentFile + 2
            // opens index 2.
            if (id >= CommandId::FirstSystemPalette && id <= CommandId::LastSystemPalette)
                systemPaletteCommand(pageContext(), id);
            // A file that opens may end this screen; only one found missing leaves it be.
            if (id >= CommandId::FirstRecentFile && id <= CommandId::LastRecentFile &&
                !openRecentFile(pageContext(), size_t(id - CommandId::FirstRecentFile)))
                recentFilesChanged();
            break;
    }
}

}  // namespace tintwell
