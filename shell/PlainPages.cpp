#include "shell/PlainPages.h"

namespace tintwell {

GridPage::GridPage(const PageContext& context, int x, int y, int width, int height, int submenu)
    : PaletteTab(context), submenu_(submenu) {
    layoutGrid(x, y, width, height);
    createPageWindow(x, y, width, height);
}

void GridPage::paint(Canvas& canvas) {
    // The band around each swatch is where the full pages draw their frames; here it stays
    // plain window colour.
    canvas.fillRect(0, 0, pageWidth, pageHeight, SystemColor::Window);
    if (const PaletteDocument* doc = document()) drawCells(canvas, doc->palette());
}

void GridPage::contextMenu(int screenX, int screenY) {
    popupMenuAt(screenX, screenY, submenu_);
}

void GridPage::layout(int x, int y, int width, int height, bool visible) {
    layoutGrid(x, y, width, height);
    pageWindow->setGeometry(x, y, width, height);
    pageWindow->setVisible(visible);
}

void GridPage::show() {
    pageWindow->show();
    invalidate();
}

void GridPage::hide() {
    pageWindow->hide();
}

bool GridPage::mouse(int, int, int flags) {
    // Only the right-button release matters here: it opens the grid's context menu.
    return (flags & MouseFlags::Right) && (flags & MouseFlags::Up);
}

}  // namespace tintwell
