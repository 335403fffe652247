#include "generate/ui/NewCommands.h"

#include "formats/ui/FileFlows.h"
#include "generate/SystemPalettes.h"
#include "pagekit/Prompter.h"
#include "shell/Process.h"

namespace tintwell {

void newPaletteCommand(NewPaletteKind kind) {
    Process& p = processObjects();
    if (currentDocument() && !querySave()) return;
    if (!p.prompter) return;
    const NewPaletteResult result =
        p.prompter->newPalette(dialogModeFor(kind), p.workspace.settings);
    if (result.size == 0) return;
    installNewPalette(p.workspace, kind, result);
}

void systemPaletteCommand(int id) {
    if (currentDocument() && !querySave()) return;
    installSystemPalette(processObjects().workspace, id);
}

void resizeCommand() {
    Process& p = processObjects();
    if (!currentDocument() || !p.prompter) return;
    const NewPaletteResult result =
        p.prompter->newPalette(NewPaletteMode::SizeOnly, p.workspace.settings);
    if (result.size == 0) return;
    resizeDocument(p.workspace, result);
}

}  // namespace tintwell
