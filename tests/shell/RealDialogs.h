#pragma once

// Driving the real Qt dialogs the editor opens: a test arranges what to do with the next modal
// dialog, then calls the code that opens it; the arranged steps run inside the dialog's own
// event loop, through its widgets.

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace tintwell::testing {

// Runs `drive` on the next modal dialog of type T once it is on screen. A dialog that never
// appears, or that `drive` leaves open, fails the test and is closed, so no test hangs.
template <class T>
void whenShown(std::function<void(T*)> drive) {
    auto* poll = new QTimer(qApp);
    poll->setInterval(5);
    auto ticks = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, ticks, drive] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) {
            if (++*ticks > 1000) {
                ADD_FAILURE() << "the expected dialog never appeared";
                poll->deleteLater();
                poll->stop();
            }
            return;
        }
        poll->stop();
        poll->deleteLater();
        drive(dialog);
        QTimer::singleShot(2000, [dialog = QPointer<T>(dialog)] {
            if (dialog && dialog->isVisible()) {
                ADD_FAILURE() << "the dialog was left open";
                dialog->reject();
            }
        });
    });
    poll->start();
}

// Runs `drive` on the next popup menu once it is open.
inline void whenMenuShown(std::function<void(QMenu*)> drive) {
    auto* poll = new QTimer(qApp);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, drive] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        drive(menu);
    });
    poll->start();
}

// The parts of Qt's own (non-native) file dialog a user works with.
struct FileDialogParts {
    QComboBox* types = nullptr;
    QLineEdit* name = nullptr;
    QPushButton* accept = nullptr;
};

inline FileDialogParts fileDialogParts(QFileDialog* dialog) {
    FileDialogParts parts;
    parts.types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    parts.name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (auto* box = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox")))
        for (QAbstractButton* b : box->buttons())
            if (box->buttonRole(b) == QDialogButtonBox::AcceptRole)
                parts.accept = qobject_cast<QPushButton*>(b);
    return parts;
}

// The names the dialog lists for its current folder, once at least `atLeast` are in: the
// folder is read in the background.
inline QStringList listedNames(QFileDialog* dialog, int atLeast) {
    QStringList listed;
    auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
    if (!view) return listed;
    (void)QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) >= atLeast; });
    for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
        listed << view->model()->index(row, 0, view->rootIndex()).data().toString();
    return listed;
}

// Picks the type at `index` (0-based) as the keyboard does, types `name` and presses the
// accept button.
inline void chooseTypeAndName(QFileDialog* dialog, int index, const QString& name) {
    const FileDialogParts parts = fileDialogParts(dialog);
    if (!parts.types || !parts.name || !parts.accept) {
        ADD_FAILURE() << "not Qt's own file dialog ";
        dialog->reject();
        return;
    }
    parts.types->setFocus();
    QTest::keyClick(parts.types, Qt::Key_Home);
    for (int i = 0; i < index; ++i) QTest::keyClick(parts.types, Qt::Key_Down);
    parts.name->setFocus();
    parts.name->selectAll();
    QTest::keyClicks(parts.name, name);
    QTest::mouseClick(parts.accept, Qt::LeftButton);
}

}  // namespace tintwell::testing
