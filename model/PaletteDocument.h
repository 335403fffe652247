#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "model/DocumentHost.h"
#include "model/Palette.h"
#include "model/PaletteDifference.h"

namespace tintwell {

// The name of a document that has no file.
inline constexpr const char* UntitledName = "\\Untitled";

// "Tintwell - " and the part of the file name after its last path separator.
std::string windowTitleFor(const std::string& fileName);

// The one open palette: entries, undo and redo history, the lock that guards control
// notifications, the change counter, and where Save writes it.
class PaletteDocument {
  public:
    PaletteDocument(std::unique_ptr<Palette> palette, bool modified,
                    std::optional<std::string> fileName, uint32_t saveFormat,
                    DocumentHost* host = nullptr);
    ~PaletteDocument();
    PaletteDocument(const PaletteDocument&) = delete;
    PaletteDocument& operator=(const PaletteDocument&) = delete;

    // Reading; indices are the caller's duty (0 <= i < size()).
    int32_t size() const { return palette_->size(); }
    uint8_t red(int32_t i) const { return palette_->red()[i]; }
    uint8_t green(int32_t i) const { return palette_->green()[i]; }
    uint8_t blue(int32_t i) const { return palette_->blue()[i]; }
    Rgb color(int32_t i) const { return palette_->color(i); }
    bool isSelected(int32_t i) const { return palette_->isSelected(i); }
    const EntryLabel& label(int32_t i) const { return palette_->label(i); }
    const std::string& name(int32_t i) const { return palette_->name(i); }
    int32_t selectedCount() const;
    const Palette& palette() const { return *palette_; }

    bool isModified() const { return changeCount_ != 0; }
    int32_t changeCount() const { return changeCount_; }
    uint32_t saveFormat() const { return saveFormat_; }
    const std::string& fileName() const { return fileName_; }
    bool canUndo() const { return undoChain_ != nullptr; }
    bool canRedo() const { return redoChain_ != nullptr; }

    // After a successful save: not modified, and Save now writes this file in this format.
    // The history is kept, so an undo afterwards makes the document modified again.
    void markSaved(const std::string& fileName, uint32_t saveFormat);

    // Stores the name and, when it differs from the stored one, retitles the window.
    void setFileName(const std::string& name);

    // Writing: ignored while locked or for an index outside the palette. Nothing is recorded.
    void setColor(int32_t i, uint8_t r, uint8_t g, uint8_t b);
    void setColor(int32_t i, Rgb c) { setColor(i, c.red, c.green, c.blue); }
    void setRed(int32_t i, uint8_t v);
    void setGreen(int32_t i, uint8_t v);
    void setBlue(int32_t i, uint8_t v);
    void setLabel(int32_t i, EntryLabel label);
    void setName(int32_t i, std::string name);
    // Selection ignores the lock (mouse selection runs while the Values page holds it).
    void select(int32_t i);
    void deselect(int32_t i);
    void lock() { locked_ = true; }
    bool isLocked() const { return locked_; }
    void unlock() { locked_ = false; }

    // History. The record calls come just before the caller makes its change.
    void recordColor(int32_t i);
    // Also keeps every entry's label, for the edits that move entries.
    void recordColors();
    void recordLabel(int32_t i);  // before a rename of entry i
    void recordSelection();
    // Colours, labels and selection together, before the selected entries move elsewhere.
    void recordEntries();
    void resize(int32_t n, Rgb fill);  // records and performs the change of size
    void undo();
    void redo();

  private:
    void pushRecord(PaletteDifference* record);
    bool inside(int32_t i) const { return i >= 0 && i < palette_->size(); }

    PaletteDifference* undoChain_ = nullptr;
    PaletteDifference* redoChain_ = nullptr;
    std::unique_ptr<Palette> palette_;
    bool locked_ = false;
    int32_t changeCount_ = 0;
    uint32_t saveFormat_ = 0;
    std::string fileName_;
    DocumentHost* host_ = nullptr;
};

// The shell functions that go with the document. `host` may be null (no window).
void updateUndoMenus(DocumentHost* host, bool canUndo, bool canRedo);
void showEntryCount(DocumentHost* host, int32_t n);
void showEntryIndex(DocumentHost* host, int32_t i);  // and no entry name
// The same, and the entry's name and colour when it has a name (nothing otherwise, so the
// palettes of the older kinds show what they always showed).
void showEntryIndex(DocumentHost* host, const PaletteDocument* document, int32_t i);
// The text that names entry i: its name and colour as "Name (#RRGGBB)", or "" for an entry
// without a name.
std::string entryLabelText(const Palette& palette, int32_t i);

}  // namespace tintwell
