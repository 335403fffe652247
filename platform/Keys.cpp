/*
 * Sorts key presses using the key, the widget's type and button state. The two queries change
 * nothing; a button found by mnemonicButton goes to pressMnemonic, which needs it non-null.
 */
#include "platform/Keys.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace tintwell {

namespace {

// Leaves out KeypadModifier, so a key from the numeric pad counts as unmodified.
constexpr Qt::KeyboardModifiers HeldModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

}  // namespace

QAbstractButton* mnemonicButton(const QWidget* area, const QKeyEvent& key) {
    if ((key.modifiers() & HeldModifiers) != Qt::AltModifier) return nullptr;
    // For "&Open", Alt+O equals the mnemonic; text without one yields an empty sequence, which
    // never matches.
    const QKeySequence pressed(QKeyCombination(Qt::AltModifier, Qt::Key(key.key())));
    for (QAbstractButton* button : area->findChildren<QAbstractButton*>()) {
        if (!button->isVisible() || !button->isEnabled()) continue;
        if (QKeySequence::mnemonic(button->text()) == pressed) return button;
    }
    return nullptr;
}

void pressMnemonic(QAbstractButton* button) {
    if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button))
        button->setFocus(Qt::ShortcutFocusReason);
    button->click();
}

bool editsFocusedText(const QWidget* focus, const QKeyEvent& key) {
    if (!qobject_cast<const QAbstractSpinBox*>(focus) && !qobject_cast<const QLineEdit*>(focus))
        return false;
    // Held modifiers rule out this branch, so Ctrl+Backspace returns false unless a standard
    // sequence below matches it.
    if ((key.modifiers() & HeldModifiers) == Qt::NoModifier &&
        (key.key() == Qt::Key_Delete || key.key() == Qt::Key_Backspace))
        return true;
    for (const QKeySequence::StandardKey k :
         {QKeySequence::SelectAll, QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste})
        if (key.matches(k)) return true;
    return false;
}

}  // namespace tintwell
