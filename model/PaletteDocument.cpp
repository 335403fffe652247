/*
 * Edits one palette behind a lock and an index check, and keeps its history as two chains of
 * difference records. A caller records first and writes afterwards, so that the record sees the
 * state before the change. A new record goes in front of the undo chain once the redo chain has
 * been discarded. Undo and redo move the front record from one chain to the other and step the
 * change counter down or up. Title, menu state and status text go out through the host, which may
 * be null.
 */
#include "model/PaletteDocument.h"

#include <algorithm>
#include <utility>

namespace tintwell {

std::string windowTitleFor(const std::string& fileName) {
    // Backslash is the separator of the names the editor stores ("\Untitled", Windows
    // paths); on systems whose paths use '/', that separates as well.
#ifdef _WIN32
    const char* separators = "\\";
#else
    const char* separators = "\\/";
#endif
    // "\Untitled" has its separator at 0, so the title becomes "Tintwell - Untitled"; a name
    // without a separator is used whole.
    const size_t cut = fileName.find_last_of(separators);
    return "Tintwell - " + (cut == std::string::npos ? fileName : fileName.substr(cut + 1));
}

// A null palette is replaced by Palette(1), so the methods can dereference palette_ without a
// check. A document that starts modified has its counter at 1 with no record behind it, so undoing
// every later edit still leaves it modified until it is saved.
PaletteDocument::PaletteDocument(std::unique_ptr<Palette> palette, bool modified,
                                 std::optional<std::string> fileName, uint32_t saveFormat,
                                 DocumentHost* host)
    : palette_(palette ? std::move(palette) : std::make_unique<Palette>(1)),
      changeCount_(modified ? 1 : 0),
      saveFormat_(saveFormat),
      host_(host) {
    // The name starts empty, so a new document always sets the title.
    setFileName(fileName ? *fileName : std::string(UntitledName));
}

PaletteDocument::~PaletteDocument() {
    // The chains are raw pointers, so they are discarded by hand. This body runs before the
    // members are destroyed, so palette_ can still give its size.
    discardChain(undoChain_, palette_->size());
    discardChain(redoChain_, palette_->size());
}

int32_t PaletteDocument::selectedCount() const {
    auto flags = palette_->selected();
    return static_cast<int32_t>(
        std::count_if(flags.begin(), flags.end(), [](uint8_t f) { return f != 0; }));
}

void PaletteDocument::markSaved(const std::string& fileName, uint32_t saveFormat) {
    // Only the counter restarts, the chains stay: an undo right after a save takes it to -1, which
    // still counts as modified, and a redo brings it back to 0.
    changeCount_ = 0;
    saveFormat_ = saveFormat;
    setFileName(fileName);
}

void PaletteDocument::setFileName(const std::string& name) {
    if (name == fileName_) return;
    fileName_ = name;
    if (host_) host_->setWindowTitle(windowTitleFor(fileName_));
}

void PaletteDocument::setColor(int32_t i, uint8_t r, uint8_t g, uint8_t b) {
    if (locked_ || !inside(i)) return;
    palette_->setColor(i, {r, g, b});
}
void PaletteDocument::setRed(int32_t i, uint8_t v) {
    if (!locked_ && inside(i)) palette_->red()[i] = v;
}
void PaletteDocument::setGreen(int32_t i, uint8_t v) {
    if (!locked_ && inside(i)) palette_->green()[i] = v;
}
void PaletteDocument::setBlue(int32_t i, uint8_t v) {
    if (!locked_ && inside(i)) palette_->blue()[i] = v;
}
void PaletteDocument::setLabel(int32_t i, EntryLabel label) {
    if (!locked_ && inside(i)) palette_->setLabel(i, std::move(label));
}
void PaletteDocument::setName(int32_t i, std::string name) {
    if (!locked_ && inside(i)) palette_->setName(i, std::move(name));
}
// An index outside the palette would write past the flags; it is ignored like other writes.
void PaletteDocument::select(int32_t i) {
    if (inside(i)) palette_->selected()[i] = 1;
}
void PaletteDocument::deselect(int32_t i) {
    if (inside(i)) palette_->selected()[i] = 0;
}

// The record must already have been built with the old undoChain_ as its next link, because the
// head is simply overwritten here. Redo is greyed since the callers discard that chain first.
void PaletteDocument::pushRecord(PaletteDifference* record) {
    undoChain_ = record;
    updateUndoMenus(host_, true, false);
    ++changeCount_;
}

void PaletteDocument::recordColor(int32_t i) {
    // An index outside the palette still counts as a change but leaves both chains alone, whereas
    // recordLabel ignores it altogether.
    if (!inside(i)) {
        ++changeCount_;
        return;
    }
    discardChain(redoChain_, palette_->size());
    // The three channels are read now, before the caller writes, so the record holds the old
    // colour.
    pushRecord(new PaletteDifferenceColor(undoChain_, i, palette_->red()[i], palette_->green()[i],
                                          palette_->blue()[i]));
}

void PaletteDocument::recordColors() {
    discardChain(redoChain_, palette_->size());
    pushRecord(new PaletteDifferenceColors(undoChain_, *palette_));
}

void PaletteDocument::recordLabel(int32_t i) {
    if (!inside(i)) return;
    discardChain(redoChain_, palette_->size());
    pushRecord(new PaletteDifferenceLabel(undoChain_, i, palette_->label(i)));
}

void PaletteDocument::recordSelection() {
    discardChain(redoChain_, palette_->size());
    pushRecord(new PaletteDifferenceSelection(undoChain_, *palette_));
}

void PaletteDocument::recordEntries() {
    discardChain(redoChain_, palette_->size());
    pushRecord(new PaletteDifferenceEntries(undoChain_, *palette_));
}

void PaletteDocument::resize(int32_t n, Rgb fill) {
    // The redo chain goes first, while palette_ still has the size handed to discardChain; the
    // next step changes it. The record is given palette_ itself, not just the palette it points
    // to, and carries out the resize.
    discardChain(redoChain_, palette_->size());
    pushRecord(new PaletteDifferenceSize(undoChain_, palette_, n, fill));
}

void PaletteDocument::undo() {
    if (!undoChain_) return;  // the command is greyed then; nothing to do if it arrives anyway
    PaletteDifference* record = undoChain_;
    // The swap needs the redo head as it was, so it runs before redoChain_ is overwritten, and
    // what it returns becomes the new undo head. With A in front of B and nothing to redo, B is
    // left to undo and A is ready to redo.
    undoChain_ = record->swap(palette_, redoChain_);
    redoChain_ = record;
    updateUndoMenus(host_, undoChain_ != nullptr, true);
    --changeCount_;
}

// Mirrors undo with the chains exchanged. Undo is certain to be available afterwards, as the
// record has just landed there, and the counter regains what the undo took.
void PaletteDocument::redo() {
    if (!redoChain_) return;
    PaletteDifference* record = redoChain_;
    redoChain_ = record->swap(palette_, undoChain_);
    undoChain_ = record;
    updateUndoMenus(host_, true, redoChain_ != nullptr);
    ++changeCount_;
}

void updateUndoMenus(DocumentHost* host, bool canUndo, bool canRedo) {
    if (host) host->setUndoRedoEnabled(canUndo, canRedo);
}

void showEntryCount(DocumentHost* host, int32_t n) {
    if (!host) return;
    host->setStatusText(0, std::to_string(n) + (n == 1 ? " entry" : " entries"));
}

void showEntryIndex(DocumentHost* host, int32_t i) {
    if (!host) return;
    // An index of -1 means no entry and blanks the field; other values are printed as they are.
    host->setStatusText(1, i == -1 ? std::string() : std::to_string(i));
    host->showEntryLabel({});
}

std::string entryLabelText(const Palette& palette, int32_t i) {
    // The range is checked before the name is read, because showEntryIndex passes its index on
    // unchecked, -1 included.
    if (i < 0 || i >= palette.size() || palette.name(i).empty()) return {};
    static const char* const digits = "0123456789ABCDEF";
    const Rgb c = palette.color(i);
    std::string hex = "#";
    for (uint8_t v : {c.red, c.green, c.blue}) {
        // High digit first, always two per channel: 200 gives 12 and 8, so "C8", and 5 gives "05".
        hex += digits[v >> 4];
        hex += digits[v & 15];
    }
    return palette.name(i) + " (" + hex + ")";
}

void showEntryIndex(DocumentHost* host, const PaletteDocument* document, int32_t i) {
    if (!host) return;
    host->setStatusText(1, i == -1 ? std::string() : std::to_string(i));
    host->showEntryLabel(document ? entryLabelText(document->palette(), i) : std::string());
}

}  // namespace tintwell
