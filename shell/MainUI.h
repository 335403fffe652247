#pragma once

#include <QObject>

#include "platform/Canvas.h"
#include "platform/Controls.h"
#include "platform/MouseInput.h"

namespace tintwell {

struct ClientRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// A screen of the main window: the welcome screen or the tabbed editor. The main window hands
// it commands, control notifications, sizing, painting and mouse input. onCommand carries the
// commands both screens share.
class MainUI {
  public:
    virtual ~MainUI() = default;

    // Menus, accelerators and popup menus.
    virtual void onCommand(int id);
    // Mouse input anywhere in the client area not taken by a control. True asks for the
    // context menu (after a right-button release), as default processing would.
    virtual bool mouseInput(const MouseInput& input) = 0;
    // A context-menu request at a screen position (-1, -1 from the keyboard).
    virtual void contextMenu(int screenX, int screenY) = 0;
    // The pointer is at client (x, y): the screen may set the cursor there.
    virtual void updateCursor(int, int) {}
    // A wheel turn at client coordinates, in 120ths of a notch.
    virtual void mouseWheel(int x, int y, int delta) = 0;
    // The same with Ctrl held: true when the screen took it (to zoom), false to have it
    // turn as a plain wheel.
    virtual bool controlWheel(int, int, int) { return false; }
    // An up-down control's step request; 0 accepts it.
    virtual int upDownDelta(UpDownChange& change) = 0;
    // The client area less the status bar.
    virtual void resize(int width, int height) = 0;
    virtual void controlCommand(QObject* control, int code) = 0;
    virtual void paint(Canvas& canvas, const ClientRect& rect) = 0;
    virtual void paletteChanged() = 0;
    // The list of recent files changed while this screen stays.
    virtual void recentFilesChanged() {}
};

}  // namespace tintwell
