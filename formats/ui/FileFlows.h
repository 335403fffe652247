#pragma once

// The editor's file commands over the engine: opening a file (and building a palette from a
// true-colour bitmap), Save, Save As and the save-changes question.

#include <string>
#include <vector>

#include "pagekit/PageContext.h"
#include "pagekit/Prompter.h"

namespace tintwell {

// Each works on the context's workspace and asks and reports through its prompter.

// Reads `path` and installs its palette as the current document; every failure is shown and
// leaves the current document as it was. The caller has asked the save question.
void loadPaletteFile(const PageContext& context, const std::string& path);

// The Open dialog, then loadPaletteFile. No save question here.
void openCommand(const PageContext& context);

// Save: in place when the document has a format of its own, otherwise Save As.
bool saveDocument(const PageContext& context);
// Save As: the dialog, the extension rule, the overwrite question, the write.
bool saveDocumentAs(const PageContext& context);
// The save-changes question; true when the caller may go on.
bool querySave(const PageContext& context);

// The file types of the Open dialog and the Save As dialog.
std::vector<FileFilter> openFilters();
std::vector<FileFilter> saveFilterList();

}  // namespace tintwell
