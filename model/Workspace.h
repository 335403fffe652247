#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "model/DocumentHost.h"
#include "model/PaletteDocument.h"
#include "model/Settings.h"

namespace tintwell {

// The process-wide state the engine works on: the preferences, the current document (none
// until the first palette is made or opened) and the window it reports to (none in the CLI).
struct Workspace {
    Settings settings;
    std::unique_ptr<PaletteDocument> document;
    DocumentHost* host = nullptr;
    // Counts the documents replaceDocument has installed. A new document may take the old
    // one's address, so work that outlives a message pump (re-mapping) compares this number
    // to tell its document from a successor.
    uint64_t documentSerial = 0;
};

// Installs a new current document: the old one goes with its history, the title, entry count
// and Undo/Redo items are refreshed, and the current screen is told.
void replaceDocument(Workspace& workspace, std::unique_ptr<Palette> palette, bool modified,
                     std::optional<std::string> fileName, uint32_t saveFormat);

}  // namespace tintwell
