#pragma once

// The menu bar "MAINMENU", the popup menus "MAINPOPUP" and the accelerators "MAINACCEL" as
// data. Texts keep their '&' mnemonics and the '\t' before the key name.

#include <span>

namespace tintwell {

struct MenuEntry {
    enum Kind { Item, Separator, Submenu, End };
    Kind kind = Item;
    int id = 0;
    const char* text = "";
    bool grey = false;
    int radioGroup = 0;  // items sharing a non-zero group are checked one at a time
};

// Top-level popups of the menu bar, each a Submenu entry closed by End; nested likewise.
std::span<const MenuEntry> mainMenuTable();
// Three Submenu entries: 0 "NewPopup", 1 "ValuesPopup", 2 "EffectsPopup".
std::span<const MenuEntry> mainPopupTable();

struct Accelerator {
    int key;        // Qt::Key
    int modifiers;  // Qt::KeyboardModifiers
    int id;
    // The key is taken while the command is greyed too, and then does nothing: for keys that
    // a focused control would otherwise act on in a way of its own.
    bool heldWhenGrey = false;
};
std::span<const Accelerator> acceleratorTable();

}  // namespace tintwell
