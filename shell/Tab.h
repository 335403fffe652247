#pragma once

#include <QObject>

#include <cstdint>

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

  protected:
    // Makes `pageWindow` at the given rectangle, hidden, painting through `paint`.
    void createPageWindow(int x, int y, int width, int height);

    int32_t pageLeft = 0;
    int32_t pageTop = 0;
    int32_t pageWidth = 0;
    int32_t pageHeight = 0;
    PageWindow* pageWindow = nullptr;
};

}  // namespace tintwell
