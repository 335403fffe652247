#pragma once

#include <string>

namespace tintwell {

// What the document needs from the main window: its title, the Undo/Redo items of the menu
// bar and the two palette popups, the status bar, and the current screen. The editor
// implements it over the real window; without a window (the CLI, most tests) there is none.
class DocumentHost {
  public:
    virtual ~DocumentHost() = default;

    virtual void setWindowTitle(const std::string& title) = 0;
    // Enables or greys command 20 (Undo) and 21 (Redo) in every menu that carries them.
    virtual void setUndoRedoEnabled(bool canUndo, bool canRedo) = 0;
    // Status bar part 0 (entry count), 1 (entry index) or 2 (version).
    virtual void setStatusText(int part, const std::string& text) = 0;
    // The name of the entry under the mouse ("" for none), and a notice that stays until the
    // next name is shown, both beside the version. Hosts without that place ignore them.
    virtual void showEntryLabel(const std::string&) {}
    virtual void showNotice(const std::string&) {}
    // Takes a notice away (the entry's name, if any, stays as it is).
    virtual void clearNotice() {}
    // The current screen's paletteChanged(); nothing while there is no screen.
    virtual void paletteChanged() = 0;
};

}  // namespace tintwell
