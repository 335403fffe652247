#pragma once

#include "generate/NewPalette.h"
#include "pagekit/PageContext.h"

namespace tintwell {

// New blank, greyscale or RGB palette: the save question, the new-palette dialog, the palette.
void newPaletteCommand(const PageContext& context, NewPaletteKind kind);
// Commands 2..10: the save question, then the system palette.
void systemPaletteCommand(const PageContext& context, int id);
// "R&esize...": the dialog in its size-only mode, then one undoable resize.
void resizeCommand(const PageContext& context);

}  // namespace tintwell
