/*
 * Carries out the palette commands in steps that can each end the command before the document
 * changes. Where an open document would be replaced, the save question comes first, then any
 * dialog, then the install.
 */
#include "generate/ui/NewCommands.h"

#include "formats/ui/FileFlows.h"
#include "generate/SystemPalettes.h"
#include "pagekit/Prompter.h"

namespace tintwell {

void newPaletteCommand(const PageContext& context, NewPaletteKind kind) {
    Workspace& workspace = *context.workspace;
    if (workspace.document && !querySave(context)) return;
    if (!context.prompter) return;
    const NewPaletteResult result =
        context.prompter->newPalette(dialogModeFor(kind), workspace.settings);
    // Size 0 means the dialog was cancelled, so the open document stays.
    if (result.size == 0) return;
    installNewPalette(workspace, kind, result);
}

void systemPaletteCommand(const PageContext& context, int id) {
    if (context.workspace->document && !querySave(context)) return;
    installSystemPalette(*context.workspace, id);
}

// Asks no save question, since the document is kept and the resize can be undone.
void resizeCommand(const PageContext& context) {
    Workspace& workspace = *context.workspace;
    if (!workspace.document || !context.prompter) return;
    const NewPaletteResult result =
        context.prompter->newPalette(NewPaletteMode::SizeOnly, workspace.settings);
    if (result.size == 0) return;
    resizeDocument(workspace, result);
}

}  // namespace tintwell
