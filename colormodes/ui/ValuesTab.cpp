#include "colormodes/ui/ValuesTab.h"

#include <algorithm>

#include "formats/ui/PaletteClipboard.h"
#include "model/CommandIds.h"
#include "pagekit/Prompter.h"

namespace tintwell {

namespace {

// Offsets of the three edit boxes from the panel centre, at 96 DPI.
constexpr std::array<int, 3> EditOffsets = {-72, -24, 24};

}  // namespace

ValuesTab::ValuesTab(const PageContext& context, int x, int y, int width, int height)
    : PaletteTab(context) {
    layoutGrid(x, y, width, height);
    PaletteDocument* doc = document();
    if (doc) doc->lock();
    const int32_t cx = controlCentre();
    const int32_t rowTop = controlRowTop();
    QWidget* parent = context.parent;
    for (size_t c = 0; c < 3; ++c) {
        auto* upDown = adopt(new UpDownEdit(parent, context.sink));
        upDown->setFont(context.font);
        upDown->setDigitsOnly(true);
        upDown->setGeometry(cx + scaled(EditOffsets[c]), rowTop, scaled(48), scaled(22));
        // Range 0 ... 255 at position 0, set without a notification: no page is current
        // while the editor is being built.
        upDown->setRange32(0, 255);
        upDowns_[c] = upDown;
    }
    leftUpDown = upDowns_[0];
    middleUpDown = upDowns_[1];
    rightUpDown = upDowns_[2];
    if (doc) doc->unlock();

    modeCombo = adopt(new DropDownList(parent, context.sink));
    modeCombo->setFont(context.font);
    for (std::string_view name : ColorModeNames)
        modeCombo->addItem(QString::fromLatin1(name.data(), qsizetype(name.size())));
    modeCombo->setSelection(settings().colorMode);
    placeModeList();

    createPageWindow(x, y, width, height);

    dragChannel = -1;
    currentEntry = 0;
    recordPending = true;
    createColorMode(settings().colorMode, 0, currentMode, *context.workspace);
    currentMode->setIndex(0);
    showEntryIndex(context.workspace->host, 0);
}

// ---- Geometry ----

int32_t ValuesTab::controlCentre() const {
    return (cols * cell + 2 + margin() + pageWidth) / 2 + pageLeft;
}

int32_t ValuesTab::controlRowTop() const {
    return pageTop + pageHeight - scaled(64);
}

SliderGeometry ValuesTab::sliders() const {
    return SliderGeometry(dpi(), gridRight(), pageWidth, pageHeight);
}

PixelRect ValuesTab::cellOf(int32_t entry) const {
    const int32_t left = (entry % cols) * cell + margin();
    const int32_t top = (entry / cols) * cell + margin();
    return {left, top, left + cell, top + cell};
}

void ValuesTab::placeModeList() {
    modeCombo->place(controlCentre() - scaled(44), controlRowTop() + scaled(30), scaled(80),
                     scaled(256));
}

bool ValuesTab::isEntry(int32_t entry) const {
    const PaletteDocument* doc = document();
    return doc && entry >= 0 && entry < doc->size();
}

// ---- Keeping the controls in step ----

void ValuesTab::loadControls(bool setRanges) {
    PaletteDocument* doc = document();
    if (!doc) return;
    doc->lock();
    // What the notifications below do is no change of the user's: nothing is recorded.
    recordPending = false;
    rewritingControls_ = true;
    for (int c = 0; c < 3; ++c) {
        if (setRanges)
            upDowns_[size_t(c)]->setRange32(currentMode->minimumOf(c), currentMode->maximumOf(c));
        upDowns_[size_t(c)]->setPosition(currentMode->getValue(c));
    }
    rewritingControls_ = false;
    doc->unlock();
    recordPending = true;
}

void ValuesTab::refreshControls() {
    currentMode->setIndex(currentEntry);
    loadControls(false);
    showCurrentEntry();
}

void ValuesTab::showCurrentEntry() {
    // The status bar shows the entry's colour beside its name: a colour or name that the
    // controls, undo, redo, clear or paste changed must not stay there as it was.
    showEntryIndex(context().workspace->host, document(), currentEntry);
}

void ValuesTab::invalidateCell(int32_t entry, int grow) {
    const PixelRect r = cellOf(entry);
    invalidateRect(r.left - grow, r.top - grow, r.right + grow, r.bottom + grow);
}

void ValuesTab::invalidateSliders() {
    invalidateCell(currentEntry, 0);
    const PixelRect area = sliders().sliderArea();
    invalidateRect(area.left, area.top, area.right, area.bottom);
}

void ValuesTab::invalidateCurrentMove(int32_t newEntry) {
    invalidateCell(currentEntry, 2);
    invalidateCell(newEntry, 2);
    const PixelRect area = sliders().sliderArea();
    invalidateRect(area.left, area.top, area.right, area.bottom);
}

int ValuesTab::channelOf(const QObject* control) const {
    for (int c = 0; c < 3; ++c)
        if (control == upDowns_[size_t(c)]) return c;
    return -1;
}

void ValuesTab::recordIfPending() {
    if (recordPending)
        if (PaletteDocument* doc = document()) doc->recordColor(currentEntry);
    recordPending = false;
}

void ValuesTab::changeChannel(int channel, int32_t value) {
    recordIfPending();
    currentMode->setValue(channel, value);
    upDowns_[size_t(channel)]->setPosition(value);
    invalidateSliders();
    showCurrentEntry();
}

// ---- Tab ----

void ValuesTab::layout(int x, int y, int width, int height, bool visible) {
    if (!layoutGrid(x, y, width, height)) return;
    PaletteDocument* doc = document();
    // Moving the controls to the values they already show is no change of the entry: the
    // notifications it causes neither write nor begin an undo step.
    const bool pending = recordPending;
    recordPending = false;
    rewritingControls_ = true;
    if (doc) doc->lock();
    const int32_t cx = controlCentre();
    const int32_t rowTop = controlRowTop();
    for (int c = 0; c < 3; ++c) {
        UpDownEdit* upDown = upDowns_[size_t(c)];
        const int32_t value = currentMode->getValue(c);
        upDown->setGeometry(cx + scaled(EditOffsets[size_t(c)]), rowTop, scaled(48), scaled(22));
        upDown->setRange32(currentMode->minimumOf(c), currentMode->maximumOf(c));
        upDown->setPosition(value);
        upDown->setVisible(visible);
    }
    if (doc) doc->unlock();
    rewritingControls_ = false;
    recordPending = pending;
    placeModeList();
    pageWindow->setGeometry(x, y, width, height);
    pageWindow->update();
}

void ValuesTab::show() {
    currentMode->setIndex(currentEntry);
    loadControls(true);
    pageWindow->show();
    for (UpDownEdit* upDown : upDowns_) upDown->show();
    modeCombo->show();
    showEntryIndex(context().workspace->host, document(), currentEntry);
}

void ValuesTab::hide() {
    pageWindow->hide();
    for (UpDownEdit* upDown : upDowns_) upDown->hide();
    modeCombo->hide();
}

void ValuesTab::colorsChanged() {
    refreshControls();
    invalidate();
}

void ValuesTab::paletteChanged(bool active) {
    currentEntry = 0;
    currentMode->setIndex(0);
    showEntryIndex(context().workspace->host, document(), 0);
    recordPending = false;
    PaletteTab::paletteChanged(active);
    recordPending = true;
}

void ValuesTab::controlCommand(QObject* control, int code) {
    if (!currentMode) return;
    const int channel = channelOf(control);
    if (channel >= 0) {
        // Only a changed number changes the entry. Focus coming or going is none, and
        // applying the number shown again would round the colour through a model that is not
        // RGB. The page's own rewrites still go to the setter, which rebuilds the strips
        // without writing.
        if (code != Notify::EditChange) return;
        const int32_t value = upDowns_[size_t(channel)]->position();
        if (!rewritingControls_ && value == currentMode->getValue(channel)) return;
        recordIfPending();
        currentMode->setValue(channel, value);
        invalidateSliders();
        // The page's own rewrites (a layout, say) change no entry, and leave a notice be.
        if (!rewritingControls_) showCurrentEntry();
        return;
    }
    // Only a choice in the list makes the model anew; opening it or moving the focus through
    // it would otherwise begin a new undo step and forget a hue kept through grey.
    if (control == modeCombo && code == Notify::SelChange) {
        const int chosen = modeCombo->selection();
        if (chosen < 0) return;
        settings().colorMode = static_cast<uint8_t>(chosen & 0xFF);
        createColorMode(settings().colorMode, currentEntry, currentMode, *context().workspace);
        show();
        invalidateSliders();
    }
}

int ValuesTab::upDownDelta(UpDownChange& change) {
    if (change.delta == 0) return -1;
    const int channel = channelOf(change.control);
    if (channel < 0) return -1;
    const int32_t min = currentMode->minimumOf(channel);
    const int32_t max = currentMode->maximumOf(channel);
    // An accelerated step that would pass the end of the range shrinks to reach it.
    for (int32_t delta = change.delta; delta != 0; delta += delta > 0 ? -1 : 1) {
        const int64_t v = int64_t(change.position) + delta;
        if (v < min || v > max) continue;
        recordIfPending();
        currentMode->setValue(channel, static_cast<int32_t>(v));
        change.delta = delta;
        invalidateSliders();
        showCurrentEntry();
        return 0;
    }
    return -1;
}

bool ValuesTab::mouse(int x, int y, int flags) {
    x -= pageLeft;
    y -= pageTop;
    const bool leftPress = (flags & MouseFlags::Left) && (flags & MouseFlags::Down);
    if (leftPress) {
        const int hit = sliders().rows >= 2 ? sliders().hitTest(x, y) : NoSlider;
        dragChannel = hit;
    }
    if (dragChannel >= 0) {
        const int channel = dragChannel;
        const int32_t v = sliders().valueForHeight(y, currentMode->minimumOf(channel),
                                                   currentMode->maximumOf(channel));
        if (v != currentMode->getValue(channel)) changeChannel(channel, v);
        if (flags & MouseFlags::Up) dragChannel = -1;
        return false;
    }
    const int32_t e = entryAt(x, y);
    const PaletteDocument* doc = document();
    // Whatever lies under a press is remembered, no entry included: a right-button release
    // over the same place then asks for the menu, which opens only over an entry.
    if (flags & MouseFlags::Down) pressedEntry = e;
    if (doc && e < doc->size()) {
        if ((flags & MouseFlags::Left) && e != currentEntry) {
            invalidateCurrentMove(e);
            currentEntry = e;
            refreshControls();
        }
    }
    return pressedEntry == e;
}

void ValuesTab::mouseWheel(int x, int y, int delta) {
    const SliderGeometry g = sliders();
    if (g.rows < 2) return;
    const int channel = g.hitTest(x, y);
    if (channel == NoSlider) return;
    const int32_t current = currentMode->getValue(channel);
    const int32_t v = wheelValue(current, delta, currentMode->minimumOf(channel),
                                 currentMode->maximumOf(channel));
    if (v != current) changeChannel(channel, v);
}

void ValuesTab::contextMenu(int screenX, int screenY) {
    // Whatever follows from the menu is a new step.
    recordPending = true;
    popupMenuAt(screenX, screenY, 1);
}

// ---- Painting ----

void ValuesTab::paint(Canvas& canvas) {
    const PaletteDocument* doc = document();
    if (!doc) {
        canvas.fillRect(0, 0, pageWidth, pageHeight, SystemColor::Window);
        return;
    }
    const int32_t right = drawCells(canvas, doc->palette());
    const Rgb window = systemColor(SystemColor::Window);
    const Rgb text = systemColor(SystemColor::WindowText);
    const int32_t shown = std::min<int64_t>(doc->size(), int64_t(cols) * rows);
    // The band around every other swatch, where a former ring may still be.
    for (int32_t i = 0; i < shown; ++i) {
        if (i == currentEntry) continue;
        const PixelRect r = cellOf(i);
        canvas.frameRect(r.left, r.top, r.right, r.bottom, window);
        canvas.frameRect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1, window);
    }
    if (currentEntry < shown) {
        const PixelRect r = cellOf(currentEntry);
        for (int grow = 2; grow >= -1; --grow)
            canvas.frameRect(r.left - grow, r.top - grow, r.right + grow, r.bottom + grow, text);
    }

    const SliderGeometry g(dpi(), right, pageWidth, pageHeight);
    paintBars(canvas, g);
    canvas.setBrush(window);
    for (const PixelRect& b : g.backgroundRects())
        canvas.rectangle(b.left, b.top, b.right, b.bottom);
    if (g.rows < 2) return;
    canvas.setBrush(text);
    for (int c = 0; c < 3; ++c)
        drawMarker(canvas, g.columnCentre(c),
                   g.markerY(currentMode->getValue(c), currentMode->minimumOf(c),
                             currentMode->maximumOf(c)));
}

void ValuesTab::paintBars(Canvas& canvas, const SliderGeometry& g) {
    // Each row of a bar is one band of a strip colour and one of a ramp colour; a drag repaints
    // every row at each step, so the rows are written into one image and drawn at once.
    const int32_t left = g.columnLeft(LeftChannel);
    const int32_t width = g.columnLeft(RightChannel) + scaled(32) - left;
    const int32_t top = g.topRow();
    if (g.rows <= 0 || width <= 0 || !canvas.needsRepaint(left, top, left + width, top + g.rows))
        return;
    if (bars_.width() != width || bars_.height() != g.rows)
        bars_ = QImage(width, g.rows, QImage::Format_RGB32);
    const auto pixel = [](Rgb c) { return qRgb(c.red, c.green, c.blue); };
    const QRgb gap = pixel(systemColor(SystemColor::Window));
    const int32_t strip = scaled(24);
    const int32_t column = scaled(32);
    const BrushTables& strips = currentMode->strips();
    const BrushTables& ramps = currentMode->ramps();
    for (int32_t j = 0; j < g.rows; ++j) {
        const size_t p = size_t(g.positionForRow(j));
        auto* line = reinterpret_cast<QRgb*>(bars_.scanLine(g.rowOf(j) - top));
        std::fill_n(line, width, gap);
        for (int c = 0; c < 3; ++c) {
            QRgb* x = line + (g.columnLeft(c) - left);
            std::fill_n(x, strip, pixel(strips[size_t(c)][p]));
            std::fill_n(x + strip, column - strip, pixel(ramps[size_t(c)][p]));
        }
    }
    canvas.drawImage(left, top, bars_);
}

// ---- Clipboard and commands ----

void ValuesTab::copy() {
    if (isEntry(currentEntry)) {
        const Rgb color = document()->color(currentEntry);
        putPaletteOnClipboard(std::span(&color, 1));
    }
    recordPending = true;
}

void ValuesTab::paste() {
    PaletteDocument* doc = document();
    if (!isEntry(currentEntry)) return;
    const auto colors = paletteFromClipboard();
    if (!colors || colors->empty()) return;
    doc->recordColor(currentEntry);
    doc->setColor(currentEntry, colors->front());
    refreshControls();
    invalidateSliders();
}

void ValuesTab::clear() {
    PaletteDocument* doc = document();
    if (!isEntry(currentEntry)) return;
    doc->recordColor(currentEntry);
    doc->setColor(currentEntry, settings().blank);
    refreshControls();
    invalidateSliders();
}

void ValuesTab::command(int id) {
    PaletteTab::command(id);
    if (id == CommandId::Rename) {
        if (isEntry(popupEntry)) renameEntry(popupEntry);
        return;
    }
    if (id != CommandId::EditColor) return;
    // Only the grid's popup sends it, and only over an entry; anything else has no entry.
    if (!isEntry(popupEntry)) return;
    const int32_t entry = popupEntry;
    document()->recordColor(entry);
    chooseEntryColor(entry);
    if (entry != currentEntry) {
        invalidateCell(entry, 0);
    } else {
        refreshControls();
        invalidateSliders();
    }
}

void ValuesTab::chooseEntryColor(int32_t entry) {
    PaletteDocument* doc = document();
    Prompter* ask = prompter();
    if (!doc || !ask) return;
    // The custom colours show the entry's row of sixteen, the blank colour past the end.
    std::array<Rgb, 16> custom{};
    const int32_t base = entry - entry % 16;
    for (int32_t k = 0; k < 16; ++k)
        custom[size_t(k)] = base + k < doc->size() ? doc->color(base + k) : settings().blank;
    if (const auto chosen = ask->chooseColor(doc->color(entry), custom))
        doc->setColor(entry, *chosen);
}

// The name travels with the entry through moves, undo and the kinds that hold names; an
// unchanged text records nothing.
void ValuesTab::renameEntry(int32_t entry) {
    PaletteDocument* doc = document();
    Prompter* ask = prompter();
    if (!doc || !ask) return;
    const auto name =
        ask->askText("Rename", "Name of entry " + std::to_string(entry) + ":", doc->name(entry));
    if (!name || *name == doc->name(entry)) return;
    doc->recordLabel(entry);
    doc->setName(entry, *name);
    if (entry == currentEntry) showEntryIndex(context().workspace->host, doc, entry);
}

}  // namespace tintwell
