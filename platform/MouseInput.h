#pragma once

namespace tintwell {

// Mouse input as the main window's client area receives it. Double clicks arrive as presses:
// the window asks for no double-click messages.
enum class MouseAction { Move, LeftDown, LeftUp, RightDown, RightUp, MiddleDown, MiddleUp };

// Keys and buttons held, in the bits the pages test.
namespace MouseKeys {
inline constexpr int Left = 1;
inline constexpr int Right = 2;
inline constexpr int Shift = 4;
inline constexpr int Control = 8;
inline constexpr int Middle = 16;
}  // namespace MouseKeys

struct MouseInput {
    MouseAction action = MouseAction::Move;
    int x = 0;  // client coordinates of the main window
    int y = 0;
    int keys = 0;  // MouseKeys held during the event (a released button no longer counts)
    int screenX = 0;
    int screenY = 0;
};

}  // namespace tintwell
