#pragma once

#include <QCursor>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

#include "model/Workspace.h"
#include "pagekit/PageContext.h"
#include "platform/Canvas.h"
#include "platform/Controls.h"
#include "platform/MouseInput.h"
#include "platform/PageWindow.h"

namespace tintwell {

// A page of the tabbed editor. The editor drives it through these operations; the page owns
// its drawing surface `pageWindow` (a child of the client area at the page rectangle) and its
// controls.
class Tab {
  public:
    explicit Tab(const PageContext& context) : context_(context) {}

    // Drawing `pageWindow`.
    virtual void paint(Canvas& canvas) = 0;
    // An up-down control's step request: 0 accepts it (the delta may be changed), non-zero
    // refuses it.
    virtual int upDownDelta(UpDownChange& change) = 0;
    // A wheel turn at `pageWindow` coordinates, in 120ths of a notch.
    virtual void mouseWheel(int x, int y, int delta) = 0;
    virtual ~Tab();

    // Mouse input in main-window client coordinates. The base asks for the context menu after
    // a right-button release, as default processing does; PaletteTab translates to `mouse`.
    virtual bool mouseInput(const MouseInput& input);
    // A context-menu request at a screen position (-1, -1 from the keyboard). Nothing here.
    virtual void contextMenu(int screenX, int screenY);
    // The cursor to show with the pointer at (x, y) in `pageWindow` coordinates; nothing for
    // the ordinary arrow. Asked whenever the pointer moves over the page or a button changes.
    virtual std::optional<QCursor> cursorAt(int x, int y);
    // A wheel turn with Ctrl held, at `pageWindow` coordinates: true when the page took it
    // (the Use page zooms), false to have it turn as a plain one. Nothing here.
    virtual bool controlWheel(int x, int y, int delta);
    // A menu, accelerator or popup command the tabbed editor hands the current page after its
    // own. Nothing here.
    virtual void command(int id);
    // Wheel input from the editor in client coordinates: passed on in page coordinates.
    void wheelInput(int clientX, int clientY, int delta);

    // Repaints `pageWindow` entirely.
    virtual void invalidate();
    virtual void layout(int x, int y, int width, int height, bool visible) = 0;
    virtual void controlCommand(QObject* control, int code) = 0;
    virtual void colorsChanged() = 0;
    virtual void paletteChanged(bool active) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void copy() = 0;
    virtual void paste() = 0;
    virtual void clear() = 0;

    int32_t left() const { return pageLeft; }
    int32_t top() const { return pageTop; }
    int32_t width() const { return pageWidth; }
    int32_t height() const { return pageHeight; }
    PageWindow* window() const { return pageWindow; }
    const PageContext& context() const { return context_; }

    // Repaints part of `pageWindow`: [left, right) x [top, bottom) in its coordinates.
    void invalidateRect(int left, int top, int right, int bottom);
    // Moves what `pageWindow` shows in [left, right) x [top, bottom) by (dx, dy) and repaints
    // only the part left uncovered; repaints still pending there move along. The page must
    // paint that rectangle as it painted it before, shifted.
    void scrollRect(int dx, int dy, int left, int top, int right, int bottom);

    // Keeps the pointer in [left, right) x [top, bottom) of `pageWindow` until releasePointer:
    // positions passed to the page are clamped to it, and the pointer is moved back into it
    // where the platform allows. The page's own hide and destruction release it too.
    void confinePointer(int left, int top, int right, int bottom);
    void releasePointer();
    bool pointerConfined() const;

  protected:
    // Hands the page `control`, made for it as a child of the client area: it goes with the
    // page.
    template <class Control>
    Control* adopt(Control* control) {
        controls_.emplace_back(control);
        return control;
    }

    // Makes `pageWindow` at the given rectangle, hidden, painting through `paint`. It sits
    // directly above the tab control and below every control of the page, whenever they were
    // made.
    void createPageWindow(int x, int y, int width, int height);

    PaletteDocument* document() const { return context_.workspace->document.get(); }
    Settings& settings() const { return context_.workspace->settings; }
    Prompter* prompter() const { return context_.prompter; }
    int dpi() const { return context_.dpi; }
    // n at 96 DPI, scaled to the screen.
    int32_t scaled(int32_t n) const { return n * context_.dpi / 96; }

    // The page rectangle, in the client area: where layout puts the page.
    bool hasPageRect(int x, int y, int width, int height) const {
        return x == pageLeft && y == pageTop && width == pageWidth && height == pageHeight;
    }
    void setPageRect(int x, int y, int width, int height) {
        pageLeft = x;
        pageTop = y;
        pageWidth = width;
        pageHeight = height;
    }
    int32_t pageLeft = 0;
    int32_t pageTop = 0;
    int32_t pageWidth = 0;
    int32_t pageHeight = 0;
    PageWindow* pageWindow = nullptr;

  private:
    PageContext context_;
    // The page's controls, deleted before its surface (unless something deleted one already).
    std::vector<QPointer<QWidget>> controls_;
};

}  // namespace tintwell
