/*
 * Stores the latest title, menu state and status texts a document sends, and counts title, menu
 * and palette calls, so tests can check both the result and how often it was sent.
 */
#pragma once

// A DocumentHost that remembers what the document told the window.

#include <array>
#include <string>

#include "model/DocumentHost.h"

namespace tintwell::testing {

struct RecordingHost : DocumentHost {
    std::string title;
    int titleWrites = 0;
    // Both start true, so a document that disables them makes a visible change.
    bool canUndo = true;
    bool canRedo = true;
    int menuUpdates = 0;
    std::array<std::string, 3> status;
    int paletteChanges = 0;

    void setWindowTitle(const std::string& t) override {
        title = t;
        ++titleWrites;
    }
    void setUndoRedoEnabled(bool u, bool r) override {
        canUndo = u;
        canRedo = r;
        ++menuUpdates;
    }
    // at() throws for a part outside 0 to 2.
    void setStatusText(int part, const std::string& text) override { status.at(part) = text; }
    void paletteChanged() override { ++paletteChanges; }
};

}  // namespace tintwell::testing
