/*
 * Replaces the current document, destroying the old one before the new one is built, and tells the
 * host last, when the new document is in place.
 */
#include "model/Workspace.h"

#include <utility>

namespace tintwell {

void replaceDocument(Workspace& ws, std::unique_ptr<Palette> palette, bool modified,
                     std::optional<std::string> fileName, uint32_t saveFormat) {
    ws.document.reset();
    ++ws.documentSerial;
    // Read before the move empties the pointer; a null palette counts as 1, matching the one
    // PaletteDocument makes for it.
    const int32_t size = palette ? palette->size() : 1;
    ws.document = std::make_unique<PaletteDocument>(std::move(palette), modified,
                                                    std::move(fileName), saveFormat, ws.host);
    showEntryCount(ws.host, size);
    updateUndoMenus(ws.host, false, false);
    if (ws.host) ws.host->paletteChanged();
}

}  // namespace tintwell
