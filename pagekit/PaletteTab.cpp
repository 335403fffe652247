/*
 * Lays a palette out as a grid of square cells, draws it and turns points back into entries.
 * layoutGrid picks the columns, rows and cell size that drawing and hit testing share, so it has
 * to run before either is of use. Raw mouse input is repacked into one set of flags for the page's
 * own mouse handler. A menu request stores the entry under the pointer, and a command arriving
 * later acts on that stored entry.
 */
#include "pagekit/PaletteTab.h"

#include <algorithm>
#include <cstdlib>

#include "model/CommandIds.h"
#include "pagekit/Prompter.h"

namespace tintwell {

int32_t PaletteTab::paletteSize() const {
    const PaletteDocument* doc = document();
    return doc ? doc->size() : 1;
}

int PaletteTab::margin() const {
    return scaled(10);
}

bool PaletteTab::mouseInput(const MouseInput& in) {
    // Only Shift and Control are kept from the keys; the button and its direction come from the
    // action itself.
    const int modifiers = in.keys & (MouseFlags::Shift | MouseFlags::Control);
    switch (in.action) {
        case MouseAction::Move:
            // Moves with neither button held are dropped. The mask 15 leaves room for the Left,
            // Right, Shift and Control flags, so a move carries neither Down nor Up.
            if (in.keys & (MouseKeys::Left | MouseKeys::Right)) mouse(in.x, in.y, in.keys & 15);
            return false;
        case MouseAction::LeftDown:
            mouse(in.x, in.y, modifiers | MouseFlags::Down | MouseFlags::Left);
            return false;
        case MouseAction::LeftUp:
            mouse(in.x, in.y, modifiers | MouseFlags::Up | MouseFlags::Left);
            return false;
        case MouseAction::RightDown:
            mouse(in.x, in.y, modifiers | MouseFlags::Down | MouseFlags::Right);
            return false;
        case MouseAction::RightUp:
            // The only case that returns the handler's answer, since only a right-button release
            // can lead to a context menu.
            return mouse(in.x, in.y, modifiers | MouseFlags::Up | MouseFlags::Right);
        case MouseAction::MiddleDown:
        case MouseAction::MiddleUp:
            return false;
    }
    return false;
}

void PaletteTab::paletteChanged(bool active) {
    // The entry count may have changed, so the page is laid out again in its present rectangle.
    // The repaint is requested separately because colours can change while the geometry stays the
    // same.
    layout(pageLeft, pageTop, pageWidth, pageHeight, active);
    invalidate();
}

void PaletteTab::command(int id) {
    if (id != CommandId::UseAsBlank) return;
    const PaletteDocument* doc = document();
    // The entry was stored when the menu was requested, so it is checked again against the current
    // document. NoEntry, the largest int32_t, fails the size test too.
    if (!doc || popupEntry < 0 || popupEntry >= doc->size()) return;
    settings().blank = doc->color(popupEntry);
}

bool PaletteTab::layoutGrid(int x, int y, int width, int height) {
    const int m = margin();
    const int controls = scaled(160);
    const int32_t size = paletteSize();
    int32_t c = 1;
    int32_t r = 1;
    // Doubles whichever side has the larger cells until every entry fits, so both counts are
    // powers of two. With 256 entries on an 800 x 600 page at 96 DPI, 640 x 580 is available; the
    // loop ends at 16 x 16, and the cell is min(580 / 16, 640 / 16) = 36.
    while (c * r < size) {
        const int cw = (width - controls) / c;
        const int ch = (height - 2 * m) / r;
        if (cw < ch)
            r *= 2;
        else
            c *= 2;
    }
    cols = c;
    rows = r;
    const int newCell = std::min((height - 2 * m) / rows, (width - controls) / cols);
    if (hasPageRect(x, y, width, height) && newCell == cell) return false;
    setPageRect(x, y, width, height);
    cell = newCell;
    return true;
}

int32_t PaletteTab::entryAt(int x, int y) const {
    const int m = margin();
    // A page too small for any cell has no entries to hit.
    if (cell <= 0) return NoEntry;
    // Tested before dividing, because integer division rounds towards zero and would put points
    // just inside the margin into the first column or row.
    if (x < m || x >= cols * cell + m || y < m || y >= rows * cell + m) return NoEntry;
    // With margin 10, cell 36 and 16 columns, (50, 90) gives column 1, row 2 and so entry 33. The
    // result can lie past the palette's end when the grid has spare slots; callers check that.
    return (x - m) / cell + ((y - m) / cell) * cols;
}

bool PaletteTab::popupMenuAt(int screenX, int screenY, int submenu) {
    const QPoint local = context().parent->mapFromGlobal(QPoint(screenX, screenY));
    // A request from the keyboard has no position and so never lands on the grid.
    const bool keyboard = screenX == -1 && screenY == -1;
    const int32_t index = keyboard ? NoEntry : entryAt(local.x() - pageLeft, local.y() - pageTop);
    // Stored before the menu opens, as the chosen command reads it. A miss overwrites the previous
    // entry as well.
    popupEntry = index;
    if (index == NoEntry) return true;
    if (index >= paletteSize()) return true;
    if (Prompter* p = prompter()) p->popupMenu(submenu, screenX, screenY);
    return true;
}

int PaletteTab::drawCells(Canvas& canvas, const Palette& palette) {
    const int m = margin();
    const Rgb window = systemColor(SystemColor::Window);
    const int32_t count = std::min<int64_t>(palette.size(), int64_t(cols) * rows);
    for (int32_t i = 0; i < count; ++i) {
        const int left = m + (i % cols) * cell;
        const int top = m + (i / cols) * cell;
        // The inset of 2 on each side leaves a 4-pixel gap between neighbouring colours, which is
        // not painted here.
        canvas.fillRect(left + 2, top + 2, left + cell - 2, top + cell - 2, palette.color(i));
    }
    // Slots after the last entry are cleared over the whole cell, gaps included.
    for (int32_t i = count; i < cols * rows; ++i) {
        const int left = m + (i % cols) * cell;
        const int top = m + (i / cols) * cell;
        canvas.fillRect(left, top, left + cell, top + cell, window);
    }
    const int right = cols * cell + m;
    const int bottom = rows * cell + m;
    canvas.fillRect(0, 0, right + 2, m, window);
    canvas.fillRect(0, m, m, bottom, window);
    canvas.fillRect(right, m, right + 2, bottom, window);
    canvas.fillRect(0, bottom, right + 2, pageHeight, window);
    // The first column not painted here; whatever lies to its right is left to the caller.
    return right + 2;
}

void PaletteTab::drawMarker(Canvas& canvas, int x, int y) {
    // Filled polygons would come out a pixel apart on the two sides, so the triangles are laid
    // down row by row, the right one the mirror image of the left about x. Row y + r reaches
    // from the base as far as the triangle's outline at the row's middle, rounded up.
    const int h = dpi() / 24;
    const int base = scaled(21);
    const int depth = base - scaled(17);
    if (h <= 0) return;
    for (int r = -h; r < h; ++r) {
        const int fromMiddle = std::abs(2 * r + 1);  // in half pixels
        // Adding 2h - 1 before dividing rounds up. At 96 DPI h and depth are both 4, so the rows
        // reach 1, 2, 3, 4, 4, 3, 2, 1 pixels.
        const int reach = (depth * (2 * h - fromMiddle) + 2 * h - 1) / (2 * h);
        canvas.fillRect(x - base, y + r, x - base + reach, y + r + 1, canvas.brush());
        canvas.fillRect(x + base - reach, y + r, x + base, y + r + 1, canvas.brush());
    }
}

}  // namespace tintwell
