#pragma once

#include <cstdint>

#include "model/Palette.h"
#include "pagekit/Tab.h"

namespace tintwell {

// Hit testing's answer where there is no entry.
inline constexpr int32_t NoEntry = 2147483647;

// Mouse flags passed to `mouse`.
namespace MouseFlags {
inline constexpr int Left = 1;
inline constexpr int Right = 2;
inline constexpr int Shift = 4;
inline constexpr int Control = 8;
inline constexpr int Down = 16;
inline constexpr int Up = 32;
}  // namespace MouseFlags

// A page that shows the palette as a grid of square cells: geometry, drawing, hit testing,
// the grid's context menus and "Use as &blank color".
class PaletteTab : public Tab {
  public:
    explicit PaletteTab(const PageContext& context) : Tab(context) {}

    bool mouseInput(const MouseInput& input) override;
    void paletteChanged(bool active) override;

    // Mouse input in client coordinates with the flags above; true lets the right-button
    // release go on to the context menu.
    virtual bool mouse(int x, int y, int flags) = 0;
    void command(int id) override;

    int32_t columns() const { return cols; }
    int32_t rowCount() const { return rows; }
    int32_t cellSize() const { return cell; }
    int32_t popupEntryIndex() const { return popupEntry; }

    // Grid helpers.
    bool layoutGrid(int x, int y, int width, int height);
    int32_t entryAt(int x, int y) const;
    bool popupMenuAt(int screenX, int screenY, int submenu);
    int drawCells(Canvas& canvas, const Palette& palette);
    void drawMarker(Canvas& canvas, int x, int y);
    // The grid's margin, 10 at 96 DPI.
    int margin() const;
    // Entries of the current document (1 while there is none, as the grid lays out).
    int32_t paletteSize() const;

  protected:
    int32_t cols = 1;
    int32_t rows = 1;
    int32_t cell = 0;
    int32_t popupEntry = NoEntry;
};

}  // namespace tintwell
