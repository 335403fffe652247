#pragma once

// How a key pressed in the main window is shared out before the focused control and the menu
// bar see it, as the main window's dialog navigation does: the controls' mnemonics come
// before the menu bar's, and a focused text box keeps the keys that edit its text.

#include <QAbstractButton>
#include <QKeyEvent>
#include <QWidget>

namespace tintwell {

// The visible, enabled button among `area`'s descendants whose mnemonic (Alt and the letter
// after "&" in its text) the key is; null when there is none.
QAbstractButton* mnemonicButton(const QWidget* area, const QKeyEvent& key);

// Does what the button's mnemonic does: a push button is clicked where the focus is, a check
// box or radio button takes the focus and is clicked.
void pressMnemonic(QAbstractButton* button);

// Whether `focus` is a text box (an edit, or the edit of an up-down) and the key one that
// edits its text there: Delete, Backspace, select all, copy, cut and paste.
bool editsFocusedText(const QWidget* focus, const QKeyEvent& key);

}  // namespace tintwell
