/*
 * Lets the user select palette entries with the mouse and try an effect on them before applying
 * it. Mouse and control events change shared state, mainly the document's selection and the value
 * of currentEffect, and then invalidate; paint() runs the effect into previewPalette and draws the
 * result. A selecting gesture starts with a press that sets lastEntry, rangeEnd and paintValue,
 * goes on through leftGesture() and ends in finishGesture(). A Ctrl drag of selected entries goes
 * through moveGesture() and endMoveGesture() instead. Both endings release the confined pointer.
 * Whenever createEffect() replaces the effect, updateSpinner() has to follow so that the box takes
 * over the new range.
 */
#include "effects/ui/EffectsTab.h"

#include <QApplication>

#include <algorithm>
#include <cmath>

#include "formats/ui/PaletteClipboard.h"
#include "generate/PaletteOperations.h"
#include "model/CommandIds.h"
#include "model/EntryMoves.h"
#include "platform/Cursors.h"
#include "platform/Menus.h"

namespace tintwell {

namespace {

// The top-level menus the page owns: "&Select" and "&Colors".
constexpr int SelectMenuPosition = 2;
constexpr int ColorsMenuPosition = 3;

// The pair is tested first because each single test would also match it. With neither key held,
// the user's stored mode applies.
int32_t modeForKeys(int flags, int32_t setting) {
    const bool ctrl = flags & MouseFlags::Control;
    const bool shift = flags & MouseFlags::Shift;
    if (ctrl && shift) return EffectsTab::RowMode;
    if (ctrl) return EffectsTab::FreeMode;
    if (shift) return EffectsTab::RangeMode;
    return setting;
}

}  // namespace

std::optional<std::vector<Rgb>> ClipboardPaletteSource::palette() {
    return paletteFromClipboard();
}

EffectsTab::EffectsTab(const PageContext& context, int x, int y, int width, int height)
    : PaletteTab(context) {
    // This comes before placeControls(), which works from the grid's measures through geometry().
    layoutGrid(x, y, width, height);
    rowCursor = tintwell::rowCursor();
    if (context.menus)
        context.menus->checkRadioItem(CommandId::FreeSelection + settings().selectionMode);
    // Before any gesture the row cursor follows the chosen mode.
    dragMode = settings().selectionMode;
    // Without a document the preview still gets one entry, so the pointer can be dereferenced by
    // preview() and paint code without a null test.
    previewPalette =
        std::make_unique<Palette>(document() ? document()->size() : 1, settings().blank);

    QWidget* parent = context.parent;
    ControlSink* sink = context.sink;
    const auto checkBox = [&](const char* text) {
        auto* box = adopt(new CheckBox(parent, QString::fromUtf8(text), sink));
        box->setChecked(true);
        return box;
    };
    redCheck = checkBox("&Red");
    greenCheck = checkBox("&Green");
    blueCheck = checkBox("&Blue");
    previewCheck = checkBox("Pre&view");
    resetButton = adopt(new PushButton(parent, QStringLiteral("Re&set"), sink));
    parameterSpin = adopt(new UpDownEdit(parent, sink));
    parameterSpin->setDigitsOnly(true);
    // This range is provisional. updateSpinner() replaces it at the end of the constructor, once
    // an effect exists to ask.
    parameterSpin->setRange32(0, 255);
    parameterSpin->setPosition(0);
    effectList = adopt(new DropDownList(parent, sink));
    for (std::string_view text : EffectListTexts)
        effectList->addItem(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    // The list index is used directly as the effect number, both here and in controlCommand(), so
    // the order of EffectListTexts has to match the numbering that createEffect() takes.
    effectList->setSelection(settings().effect);
    applyButton = adopt(new PushButton(parent, QStringLiteral("&Apply"), sink));
    // The controls are children of the parent, not of the page window, so hiding the window would
    // not hide them. They stay hidden until show().
    for (QWidget* control : controls()) {
        control->setFont(context.font);
        control->hide();
    }
    placeControls();
    createPageWindow(x, y, width, height);
    for (int level = 0; level < 256; ++level) {
        const auto v = static_cast<uint8_t>(level);
        greyBrushes[static_cast<size_t>(level)] = Rgb{v, v, v};
    }
    createEffect(settings().effect);
    updateSpinner();
}

// The constructor, show() and hide() treat the controls as a group through this array. It reads
// the member pointers at the call, so it is usable only after all of them have been created.
std::array<QWidget*, 8> EffectsTab::controls() const {
    return {redCheck,    greenCheck,    blueCheck,  previewCheck,
            resetButton, parameterSpin, effectList, applyButton};
}

ChannelMask EffectsTab::channelMask() const {
    return (redCheck->isChecked() ? RedChannel : 0) | (greenCheck->isChecked() ? GreenChannel : 0) |
           (blueCheck->isChecked() ? BlueChannel : 0);
}

// Worked out afresh at each call, so it follows the current grid and page size. For example, 16
// columns of 20 pixels with a margin of 8 give gridRight 330, and a page 600 wide then has its
// centre at 465. On a very short page the strip height can reach zero or below; paint() then draws
// no strip and mouse() leaves the value alone.
EffectsTab::Geometry EffectsTab::geometry() const {
    Geometry g{};
    const int d = dpi();
    g.margin = margin();
    g.gridRight = cols * cell + g.margin + 2;
    g.centre = (g.gridRight + pageWidth) / 2;
    g.bottom = pageHeight - scaled(88);
    g.strip = pageHeight - scaled(100) - scaled(10) - 2;
    g.stripLeft = g.centre + d / 3;
    g.stripRight = g.centre + 2 * (d / 3);
    g.stripTop = g.margin + 2;
    return g;
}

// The maximum sits at the top row and the minimum at the last row, strip - 1 further down. With a
// range of 0 to 100, a strip of 201 rows and the value 25, the offset is 75 * 200 / 100 = 150. A
// range of a single value would divide by zero, so it returns the top row. The 64-bit arithmetic
// keeps wide ranges from overflowing.
int EffectsTab::markerY() const {
    const Geometry g = geometry();
    const int64_t span = int64_t(currentEffect->maximum()) - currentEffect->minimum();
    if (span <= 0) return g.stripTop;
    const int64_t offset =
        (int64_t(currentEffect->maximum()) - currentEffect->value()) * (g.strip - 1) / span;
    return g.stripTop + static_cast<int>(offset);
}

// The band reaches a 24th of an inch past both ends of the strip, so the extreme values are easy
// to hit. Positions out there give values beyond the range, which mouse() clamps.
bool EffectsTab::inStripBand(int x, int y) const {
    const Geometry g = geometry();
    const int h = dpi() / 24;
    return x >= g.centre + scaled(27) && x < g.centre + scaled(69) && y >= g.stripTop - h &&
           y < g.stripTop + g.strip + h;
}

void EffectsTab::createEffect(int32_t index) {
    tintwell::createEffect(index, currentEffect, *context().workspace, &clipboardSource_);
}

void EffectsTab::updateSpinner() {
    // Narrowing the range may move the box's value and tell us so; the effect's value stands.
    const int32_t value = currentEffect->value();
    // The value is read before this call because a box that moves reports to controlCommand(),
    // which writes the box's position into the effect. If the box stood at 200 and the new maximum
    // is 100, the effect could be left at 100 without the saved value.
    parameterSpin->setRange32(currentEffect->minimum(), currentEffect->maximum());
    parameterSpin->setPosition(value);
}

// Shared by the strip and the wheel. The effect is set before the box, so a notification from
// setPosition() finds the same value already there. The early return saves a repaint when a drag
// stays on one value.
void EffectsTab::setParameter(int32_t value) {
    const int32_t v = std::clamp(value, currentEffect->minimum(), currentEffect->maximum());
    if (v == currentEffect->value()) return;
    currentEffect->setValue(v);
    parameterSpin->setPosition(v);
    invalidate();
}

void EffectsTab::invalidateGrid() {
    // Every change of the selection on this page ends here, so the move items follow it.
    updateMoveItems();
    // Repaints the grid side at full height and leaves the strip alone. Changes of the parameter
    // call invalidate() instead, because the marker has to move too.
    invalidateRect(0, 0, geometry().gridRight, pageHeight);
}

void EffectsTab::updateMoveItems() {
    Menus* menus = context().menus;
    if (!menus) return;
    const PaletteDocument* doc = document();
    // Elsewhere the keys are the other pages' to ignore, as the Colors menu is greyed there.
    const auto movable = [&](MoveStep step) {
        // Without a document, or while another page is shown, the test stops before it touches the
        // palette and both items end up disabled.
        return current_ && doc && canStep(doc->palette().selected(), step);
    };
    menus->setItemEnabled(MenuScope::Bar, CommandId::MoveLeft, movable(MoveStep::Left));
    menus->setItemEnabled(MenuScope::Bar, CommandId::MoveRight, movable(MoveStep::Right));
}

void EffectsTab::placeControls() {
    const Geometry g = geometry();
    const int d = dpi();
    // geometry() measures from the page window, but the controls are placed in the parent's
    // coordinates, hence the added page offsets.
    const int c = pageLeft + g.centre;
    const int b = pageTop + g.bottom;
    const int top = pageTop;
    // The boxes are at least their 64 pixels wide and, where a label needs more, may reach on
    // to the strip's mouse band: this platform's check mark and spacing are wider.
    int boxWidth = scaled(64);
    // All four boxes share the width of the widest label, so their mouse areas line up.
    for (QWidget* box : {redCheck, greenCheck, blueCheck, previewCheck})
        boxWidth = std::max(boxWidth, box->sizeHint().width());
    // The boxes start 64 units left of the centre and the strip's mouse band starts 27 right of
    // it, so 91 is where the two meet. A label wanting 80 gets 80; one wanting 120 is cut to 91.
    boxWidth = std::min(boxWidth, scaled(64 + 27));
    redCheck->setGeometry(c - scaled(64), top + scaled(28), boxWidth, d / 4);
    greenCheck->setGeometry(c - scaled(64), top + scaled(52), boxWidth, d / 4);
    blueCheck->setGeometry(c - scaled(64), top + scaled(76), boxWidth, d / 4);
    // This height makes the box end exactly at the top of the bottom group of controls.
    previewCheck->setGeometry(c - scaled(64), top + scaled(100), boxWidth, g.bottom - scaled(100));
    resetButton->setGeometry(c - scaled(52), b, scaled(60), scaled(22));
    parameterSpin->setGeometry(c + d / 6, b, d / 2, scaled(22));
    effectList->place(c - scaled(52), b + scaled(28), scaled(116), scaled(256));
    applyButton->setGeometry(c + d / 24, b + scaled(58), scaled(60), scaled(22));
    placedGridRight_ = g.gridRight;
}

void EffectsTab::paint(Canvas& canvas) {
    const PaletteDocument* doc = document();
    if (!doc) {
        canvas.fillRect(0, 0, pageWidth, pageHeight, SystemColor::Window);
        return;
    }
    // The effect is run at each paint with a document, even when the preview box is unticked. That
    // is why a new parameter or channel choice needs no more than an invalidate to show up.
    currentEffect->apply(channelMask(), *previewPalette);
    const Palette& shown = previewCheck->isChecked() ? *previewPalette : doc->palette();
    const Geometry g = geometry();
    const Rgb window = systemColor(SystemColor::Window);

    // Each cell's two frames (its outline and the ring just inside) fill the band around its
    // swatch, which the cells drawn next leave alone. Filling the whole cell first and the
    // swatch over it gives the same pixels; neighbours with one frame colour share one fill.
    const Rgb text = systemColor(SystemColor::WindowText);
    const Rgb grey = systemColor(SystemColor::GrayText);
    // A pending range is only drawn in grey here; the document's selection does not change until
    // finishGesture(). The anchor may lie after the pointer, so the ends are sorted: anchor 9 and
    // pointer 4 mark entries 4 to 9.
    const bool pending = dragMode == RangeMode && paintValue != -1;
    const int32_t low = std::min(lastEntry, rangeEnd);
    const int32_t high = std::max(lastEntry, rangeEnd);
    // A palette larger than the visible grid is cut to the cells that fit.
    const int32_t count = std::min<int64_t>(doc->size(), int64_t(cols) * rows);
    const auto frameOf = [&](int32_t i) {
        if (pending && i >= low && i <= high) return grey;
        return doc->isSelected(i) ? text : window;
    };
    // Runs stop at the end of a row because one rectangle cannot wrap. With 16 columns, entries
    // 14, 15 and 16 of one colour give a fill for 14 and 15 and a second one for 16.
    for (int32_t i = 0; cell > 0 && i < count;) {
        const Rgb frame = frameOf(i);
        int32_t end = i + 1;
        while (end < count && end % cols != 0 && frameOf(end) == frame) ++end;
        const int left = (i % cols) * cell + g.margin;
        const int top = (i / cols) * cell + g.margin;
        canvas.fillRect(left, top, left + (end - i) * cell, top + cell, frame);
        i = end;
    }
    // The swatches must follow the frame fills, which cover whole cells, and the drop bar must
    // follow both or it would be painted over.
    const int gridRight = drawCells(canvas, shown);
    paintDropBar(canvas);

    canvas.fillRect(gridRight, 0, pageWidth, pageHeight, window);
    // Row r from the bottom has grey level r * 256 / S; rows of one level share one fill.
    for (int r = 0; r < g.strip;) {
        // With 512 rows, rows 0 and 1 both have level 0 and become one fill; with 100 rows, row 50
        // has level 128 and the top row 99 has 253. Since r stays below the strip height, the
        // level stays below 256.
        const int64_t level = (int64_t(r) * 256) / g.strip;
        int next = r + 1;
        while (next < g.strip && (int64_t(next) * 256) / g.strip == level) ++next;
        const int bottom = g.margin + 2 + g.strip - r;
        canvas.fillRect(g.stripLeft, bottom - (next - r), g.stripRight, bottom,
                        greyBrushes[static_cast<size_t>(std::min<int64_t>(level, 255))]);
        r = next;
    }
    canvas.setBrush(SystemColor::WindowText);
    drawMarker(canvas, g.centre + dpi() / 2, markerY());
}

// Returns 0 to accept the step, possibly shortened, and 1 to refuse it. With a maximum of 100, a
// step of 5 from 98 becomes 2. From 105 the same step would have to go back to 100, so it is
// refused.
int EffectsTab::upDownDelta(UpDownChange& change) {
    if (change.delta == 0 || change.control != parameterSpin) return 1;
    const int64_t wanted = int64_t(change.position) + change.delta;
    const int64_t p =
        std::clamp<int64_t>(wanted, currentEffect->minimum(), currentEffect->maximum());
    // The step may only shrink toward zero; one that would have to turn round is refused.
    const int64_t delta = p - change.position;
    // The size test catches a box below the minimum: from -10 with a minimum of 0, a step of 1
    // would have to grow to 10.
    if (delta == 0 || (delta > 0) != (change.delta > 0) ||
        std::abs(delta) > std::abs(int64_t(change.delta)))
        return 1;
    currentEffect->setValue(static_cast<int32_t>(p));
    change.delta = static_cast<int32_t>(delta);
    invalidate();
    return 0;
}

// A full wheel notch is 120 units, so a delta of -240 lowers the value by 2, and a delta of 60
// divides to 0 and changes nothing. The sum is clamped in 64 bits before it is narrowed.
void EffectsTab::mouseWheel(int x, int y, int delta) {
    if (!inStripBand(x, y)) return;
    setParameter(static_cast<int32_t>(
        std::clamp<int64_t>(int64_t(currentEffect->value()) + delta / 120, currentEffect->minimum(),
                            currentEffect->maximum())));
}

// The mode is settled before the event is passed on, so the move is handled in the new mode. A
// move of entries is left out because it begins with Ctrl held and relies on dragMode staying
// FreeMode.
bool EffectsTab::mouseInput(const MouseInput& input) {
    // The mode follows the keys held while the left button drags, so a gesture changes mode
    // when Ctrl or Shift changes.
    if (input.action == MouseAction::Move && (input.keys & MouseKeys::Left) &&
        moveDrag_ == MoveDrag::Idle)
        dragMode = modeForKeys(input.keys, settings().selectionMode);
    return PaletteTab::mouseInput(input);
}

void EffectsTab::contextMenu(int screenX, int screenY) {
    popupMenuAt(screenX, screenY, static_cast<int>(MenuScope::EffectsPopup));
}

// A drag of entries takes precedence over the row cursor. The row cursor shows only over a grid
// cell, and elsewhere the page asks for no cursor of its own.
std::optional<QCursor> EffectsTab::cursorAt(int x, int y) {
    if (moveDrag_ == MoveDrag::Dragging) return QCursor(Qt::DragMoveCursor);
    if (dragMode == RowMode && entryAt(x, y) != NoEntry) return rowCursor;
    return std::nullopt;
}

void EffectsTab::layout(int x, int y, int width, int height, bool visible) {
    // layoutGrid() is on the left of the test so that it runs in either case and geometry() then
    // sees its result.
    if (!layoutGrid(x, y, width, height) && geometry().gridRight == placedGridRight_) return;
    placeControls();
    updateSpinner();
    parameterSpin->setVisible(visible);
    pageWindow->setGeometry(x, y, width, height);
}

void EffectsTab::controlCommand(QObject* control, int code) {
    if (control == redCheck || control == greenCheck || control == blueCheck ||
        control == previewCheck) {
        // The channels and the preview choice affect only the cells, so the strip needs no
        // repaint.
        invalidateGrid();
    } else if (control == resetButton) {
        // Making the same effect again is what brings its parameter back to the initial value.
        createEffect(settings().effect);
        updateSpinner();
        invalidate();
    } else if (control == parameterSpin) {
        // Typing and the spinner both end here; the box holds the value inside the range.
        currentEffect->setValue(std::clamp(parameterSpin->position(), currentEffect->minimum(),
                                           currentEffect->maximum()));
        invalidate();
    } else if (control == effectList) {
        // Only a choice in the list starts the effect anew. Tabbing through the list or
        // opening it would otherwise throw away a value just typed into the box, and Apply,
        // the next control, would then apply the effect's initial value: nothing at all.
        if (code != Notify::SelChange) return;
        const int index = effectList->selection();
        // An index outside the known effects, such as a negative one for no selection, leaves the
        // setting alone, and the effect chosen before is started again.
        if (index >= 0 && index < EffectCount) settings().effect = static_cast<uint8_t>(index);
        createEffect(settings().effect);
        updateSpinner();
        invalidate();
    } else if (control == applyButton) {
        PaletteDocument* doc = document();
        if (!doc) return;
        // The colours have to be recorded before the first setColor(), as this is the state that
        // undo returns to.
        doc->recordColors();
        // The effect is run again here because the preview may date from before the latest change
        // of value or channels, if no paint has happened since.
        currentEffect->apply(channelMask(), *previewPalette);
        for (int32_t i = 0; i < doc->size() && i < previewPalette->size(); ++i)
            doc->setColor(i, previewPalette->color(i));
        // A fresh effect at its initial value replaces the one just applied, which would otherwise
        // act a second time on the colours now in the document.
        createEffect(settings().effect);
        updateSpinner();
        invalidate();
    }
}

void EffectsTab::colorsChanged() {
    // An undo or redo may have changed the selection.
    updateMoveItems();
    invalidate();
}

// The preview has a fixed size, so another palette needs a new one. A move under way is dropped
// because its entry and gap belong to the former palette.
void EffectsTab::paletteChanged(bool active) {
    moveDrag_ = MoveDrag::Idle;
    previewPalette =
        std::make_unique<Palette>(document() ? document()->size() : 1, settings().blank);
    createEffect(settings().effect);
    updateSpinner();
    updateMoveItems();
    PaletteTab::paletteChanged(active);
}

void EffectsTab::show() {
    if (Menus* menus = context().menus) {
        menus->setTopMenuEnabled(SelectMenuPosition, true);
        menus->setTopMenuEnabled(ColorsMenuPosition, true);
    }
    // updateMoveItems() reads this flag, so it is set first. hide() clears it before the same call
    // for the same reason, which greys both items.
    current_ = true;
    updateMoveItems();
    updateSpinner();
    pageWindow->show();
    for (QWidget* control : controls()) control->show();
    showEntryIndex(context().workspace->host, -1);
}

void EffectsTab::hide() {
    if (Menus* menus = context().menus) {
        menus->setTopMenuEnabled(SelectMenuPosition, false);
        menus->setTopMenuEnabled(ColorsMenuPosition, false);
    }
    current_ = false;
    moveDrag_ = MoveDrag::Idle;
    updateMoveItems();
    pageWindow->hide();
    for (QWidget* control : controls()) control->hide();
}

// Gathers the selected entries in palette order and closes the gaps: entries 3, 7 and 8 become 0,
// 1 and 2 on the clipboard. The whole colour is copied whichever channel boxes are ticked.
void EffectsTab::copy() {
    const PaletteDocument* doc = document();
    if (!doc) return;
    std::vector<Rgb> colors;
    std::vector<std::string> names;
    for (int32_t i = 0; i < doc->size(); ++i) {
        if (!doc->isSelected(i)) continue;
        colors.push_back(doc->color(i));
        names.push_back(doc->name(i));
    }
    putPaletteOnClipboard(colors, names);
}

void EffectsTab::paste() {
    PaletteDocument* doc = document();
    if (!doc) return;
    const std::optional<std::vector<Rgb>> colors = paletteFromClipboard();
    // Leaving here, ahead of recordColors(), means a clipboard without a palette adds no undo
    // step.
    if (!colors) return;
    // Entries copied inside the editor come with their names, and like every move of whole
    // entries they take them along (setSelectedColors).
    const std::vector<std::string> names = namesFromClipboard(colors->size());
    Palette list(static_cast<int32_t>(colors->size()));
    for (size_t k = 0; k < colors->size(); ++k) {
        list.setColor(static_cast<int32_t>(k), (*colors)[k]);
        // Names are optional, but when there are some they are indexed alongside the colours,
        // which is why namesFromClipboard() was given the number of colours.
        if (!names.empty()) list.setName(static_cast<int32_t>(k), names[k]);
    }
    doc->recordColors();
    setSelectedColors(*doc, channelMask(), list);
    invalidateGrid();
}

// Entries are not removed; their ticked channels take the value of the blank colour. With a blank
// of 255, 255, 255 and only red ticked, the colour 10, 20, 30 becomes 255, 20, 30.
void EffectsTab::clear() {
    PaletteDocument* doc = document();
    if (!doc) return;
    doc->recordColors();
    const ChannelMask mask = channelMask();
    const Rgb blank = settings().blank;
    for (int32_t i = 0; i < doc->size(); ++i) {
        if (!doc->isSelected(i)) continue;
        if (mask & RedChannel) doc->setRed(i, blank.red);
        if (mask & GreenChannel) doc->setGreen(i, blank.green);
        if (mask & BlueChannel) doc->setBlue(i, blank.blue);
    }
    invalidateGrid();
}

void EffectsTab::command(int id) {
    PaletteTab::command(id);
    switch (id) {
        case CommandId::FreeSelection:
        case CommandId::RowSelection:
        case CommandId::RangeSelection:
            if (Menus* menus = context().menus) menus->checkRadioItem(id);
            // The three command ids must be consecutive and in the order of FreeMode, RowMode and
            // RangeMode, because the stored mode is the distance from the first. The constructor
            // does the reverse to tick the menu item.
            settings().selectionMode = static_cast<uint8_t>(id - CommandId::FreeSelection);
            return;
        default:
            break;
    }
    PaletteDocument* doc = document();
    if (doc && runPaletteCommand(*doc, id, channelMask(), popupEntry)) invalidateGrid();
}

// Runs just before the first select or deselect of a gesture, so undo goes back to the selection
// as it was at the press. The flag is cleared again at each press on an entry and when
// moveGesture() replays a click.
void EffectsTab::recordGestureSelection() {
    if (gestureRecorded_) return;
    gestureRecorded_ = true;
    if (PaletteDocument* doc = document()) doc->recordSelection();
}

// paintValue is 1 to select, 0 to deselect and -1 when no gesture is painting. Entries out of
// range are ignored, which lets callers pass positions without checking them.
void EffectsTab::paintEntry(int32_t entry) {
    PaletteDocument* doc = document();
    if (!doc || paintValue == -1 || entry < 0 || entry >= doc->size()) return;
    recordGestureSelection();
    if (paintValue == 1)
        doc->select(entry);
    else
        doc->deselect(entry);
}

// Both rows are included. In a last row that is only partly filled, paintEntry() skips the columns
// past the end of the palette.
void EffectsTab::paintRows(int32_t firstRow, int32_t lastRow) {
    for (int32_t row = firstRow; row <= lastRow; ++row)
        for (int32_t col = 0; col < cols; ++col) paintEntry(row * cols + col);
}

// Free and row gestures have painted as they went, so only a range is still to be written. A right
// button let go on the anchor itself writes nothing, while the left button writes even a range of
// one entry.
void EffectsTab::finishGesture(bool leftReleased) {
    if (dragMode == RangeMode && paintValue != -1 && (leftReleased || rangeEnd != lastEntry)) {
        const int32_t low = std::max(0, std::min(lastEntry, rangeEnd));
        const int32_t high = std::max(lastEntry, rangeEnd);
        for (int32_t i = low; i <= high; ++i) paintEntry(i);
    }
    releasePointer();
    // Cleared only after the loop above, since paintEntry() does nothing once the value is -1.
    paintValue = -1;
    showEntryIndex(context().workspace->host, -1);
    invalidateGrid();
}

void EffectsTab::leftGesture(int32_t e, bool pressed, bool released) {
    switch (dragMode) {
        case FreeMode:
            if (pressed) {
                paintEntry(e);
            } else if (e != lastEntry && lastEntry >= 0 && paintValue != -1) {
                const int32_t c0 = lastEntry % cols;
                const int32_t r0 = lastEntry / cols;
                const int32_t dc = e % cols - c0;
                const int32_t dr = e / cols - r0;
                const double length = std::sqrt(double(dc) * dc + double(dr) * dr);
                // Fast pointer moves skip cells, so the line between the two positions is sampled
                // about one cell apart. With 16 columns, going from entry 0 to 35 is 2 rows down
                // and 3 columns across, length about 3.6; the three samples hit entries 0, 17 and
                // 18.
                for (int32_t t = 1; t <= length; ++t) {
                    const auto row = static_cast<int32_t>(r0 + dr * t / length);
                    const auto col = static_cast<int32_t>(c0 + dc * t / length);
                    if (col >= 0 && col < cols) paintEntry(row * cols + col);
                }
                // The samples stop short of a length that is not whole, so the cell under the
                // pointer is painted separately.
                paintEntry(e);
            }
            lastEntry = e;
            break;
        case RowMode: {
            const int32_t row = e / cols;
            if (pressed) {
                paintRows(row, row);
            } else if (lastEntry >= 0) {
                const int32_t lastRow = lastEntry / cols;
                // The previous row is already painted, so only those after it up to the current
                // one are added. Going from row 2 to row 5 paints 3 to 5, and coming back to row 3
                // goes over 3 and 4 again with the same value.
                if (row > lastRow) paintRows(lastRow + 1, row);
                if (row < lastRow) paintRows(row, lastRow - 1);
            }
            lastEntry = e;
            break;
        }
        default:
            // lastEntry stays put as the anchor. When the keys change the mode in mid-drag, the
            // range therefore starts at the last entry the free or row gesture reached.
            rangeEnd = e;
            break;
    }
    if (released) {
        finishGesture(true);
    } else {
        showEntryIndex(context().workspace->host, document(), e);
        invalidateGrid();
    }
}

// A strip drag comes first, then a move of entries, then selecting. Each of the first two keeps
// all its events until it ends, even when the pointer is over something else.
bool EffectsTab::mouse(int x, int y, int flags) {
    const int px = x - pageLeft;
    const int py = y - pageTop;
    const bool down = flags & MouseFlags::Down;
    const bool up = flags & MouseFlags::Up;
    const bool left = flags & MouseFlags::Left;
    const bool right = flags & MouseFlags::Right;

    if (left && down) {
        if (inStripBand(px, py)) {
            stripDrag = 3;
            applyButton->setFocus();
        } else {
            // A left press outside the band also ends a strip drag that never saw its release.
            stripDrag = -1;
        }
    }
    if (stripDrag == 3) {
        const Geometry g = geometry();
        if (g.strip > 1) {
            const int64_t span = int64_t(currentEffect->maximum()) - currentEffect->minimum();
            // The reverse of markerY(): with a range of 0 to 100 and 201 rows, a point 150 below
            // the top gives 100 * 51 / 200 = 25. Above the strip the result passes the maximum,
            // hence the clamp.
            const int64_t value =
                currentEffect->minimum() + span * (g.margin + 2 + g.strip - py) / (g.strip - 1);
            setParameter(static_cast<int32_t>(
                std::clamp<int64_t>(value, currentEffect->minimum(), currentEffect->maximum())));
        }
        if (up) stripDrag = -1;
        return false;
    }

    const PaletteDocument* doc = document();
    if (moveDrag_ != MoveDrag::Idle) {
        // The right button has nothing to add to a move under way.
        if (left) moveGesture(px, py, up);
        return false;
    }
    const int32_t e = entryAt(px, py);
    if (e == NoEntry || !doc) return false;
    if (e >= doc->size()) {
        // A release over the unused cells after the last entry still has to end the gesture, or
        // the pointer would stay confined and paintValue set.
        if (up)
            finishGesture(left);
        else
            invalidateGrid();
        return false;
    }

    if (down) {
        lastEntry = e;
        rangeEnd = e;
        gestureRecorded_ = false;
        if (left && (flags & MouseFlags::Control) && !(flags & MouseFlags::Shift) &&
            doc->isSelected(e)) {
            // If the press turns out to be a click, moveGesture() replays it through
            // leftGesture(), which goes by dragMode.
            dragMode = FreeMode;
            moveDrag_ = MoveDrag::Pending;
            moveFrom_ = e;
            movePress_ = QPoint(px, py);
            const Geometry g = geometry();
            confinePointer(g.margin, g.margin, g.margin + cols * cell, g.margin + rows * cell);
            return false;
        }
        if (left) {
            dragMode = modeForKeys(flags, settings().selectionMode);
            // The pressed entry decides for the whole gesture: starting on an unselected entry
            // selects, starting on a selected one deselects. It has to be read before
            // leftGesture() changes that entry.
            paintValue = doc->isSelected(e) ? 0 : 1;
            const Geometry g = geometry();
            confinePointer(g.margin, g.margin, g.margin + cols * cell, g.margin + rows * cell);
            leftGesture(e, true, false);
            return lastEntry == e;
        }
        // A right press only notes what to do and paints nothing yet; dragging away from the entry
        // turns it into a range.
        if (right) paintValue = doc->isSelected(e) ? 0 : 1;
    }

    if (left) {
        leftGesture(e, false, up);
        return lastEntry == e;
    }
    if (right) {
        if (e == lastEntry) {
            // Back on the anchor there is no range, and finishGesture() writes only in RangeMode,
            // so letting go here changes nothing.
            dragMode = FreeMode;
        } else {
            // The pointer is confined only on entering the range mode, not at each move.
            if (dragMode != RangeMode) {
                dragMode = RangeMode;
                const Geometry g = geometry();
                confinePointer(g.margin, g.margin, g.margin + cols * cell, g.margin + rows * cell);
            }
            rangeEnd = e;
        }
        if (up)
            finishGesture(false);
        else
            invalidateGrid();
        return lastEntry == e;
    }
    if (up)
        finishGesture(false);
    else
        invalidateGrid();
    return lastEntry == e;
}

std::optional<int32_t> EffectsTab::dropGap() const {
    if (moveDrag_ != MoveDrag::Dragging || drop_.gap < 0) return std::nullopt;
    return drop_.gap;
}

// The half of the cell under the pointer picks the gap. With cells 20 wide, a point 12 pixels into
// entry 5 is in the right half and gives gap 6, while 8 pixels in gives gap 5. The cell and side
// are kept as well because one gap can have two places: with 16 columns, gap 16 is both the end of
// the first row and the start of the second.
EffectsTab::DropPoint EffectsTab::dropPointAt(int x, int y) const {
    const int32_t e = entryAt(x, y);
    const int32_t size = paletteSize();
    if (e == NoEntry) return {};
    // Past the last entry the selection goes to the end, after the last cell.
    if (e >= size) return {size, size - 1, true};
    const int left = margin() + (e % cols) * cell;
    const bool right = 2 * (x - left) >= cell;
    return {right ? e + 1 : e, e, right};
}

void EffectsTab::moveGesture(int x, int y, bool released) {
    // The event that passes the drag distance goes on as a drag below, so even a release that
    // arrives this way drops the entries.
    if (moveDrag_ == MoveDrag::Pending &&
        (QPoint(x, y) - movePress_).manhattanLength() >= QApplication::startDragDistance())
        moveDrag_ = MoveDrag::Dragging;
    if (moveDrag_ == MoveDrag::Pending) {
        if (!released) return;
        // A click: what Ctrl and a press on a selected entry did before there were moves, a
        // free gesture that deselects that entry.
        const int32_t e = moveFrom_;
        endMoveGesture();
        // The entry was selected when it was pressed, so the replayed click always deselects.
        paintValue = 0;
        lastEntry = e;
        rangeEnd = e;
        gestureRecorded_ = false;
        leftGesture(e, true, false);
        leftGesture(e, false, true);
        return;
    }
    drop_ = dropPointAt(x, y);
    if (released) {
        // The gap is copied out because endMoveGesture() resets drop_. Outside the grid it is -1,
        // and the drag then ends without moving anything.
        const int32_t gap = drop_.gap;
        endMoveGesture();
        if (PaletteDocument* doc = document(); doc && gap >= 0) moveSelectedTo(*doc, gap);
        invalidateGrid();
        return;
    }
    // The status bar names where the first moved entry would land.
    const PaletteDocument* doc = document();
    showEntryIndex(context().workspace->host,
                   doc && drop_.gap >= 0 ? landingOf(doc->palette().selected(), drop_.gap) : -1);
    invalidateGrid();
}

void EffectsTab::endMoveGesture() {
    moveDrag_ = MoveDrag::Idle;
    drop_ = {};
    releasePointer();
    showEntryIndex(context().workspace->host, -1);
}

void EffectsTab::paintDropBar(Canvas& canvas) const {
    if (moveDrag_ != MoveDrag::Dragging || drop_.cell < 0 || cell <= 0) return;
    // The bar fills the frame bands of the two cells it stands between, so it hides no swatch.
    const int m = margin();
    // The bar for a right side is drawn one column further on, past the last column if need be, so
    // at the end of a row it stays in that row.
    const int x = m + (drop_.cell % cols + (drop_.right ? 1 : 0)) * cell;
    const int top = m + (drop_.cell / cols) * cell;
    canvas.fillRect(x - 2, top, x + 2, top + cell, SystemColor::Highlight);
}

}  // namespace tintwell
