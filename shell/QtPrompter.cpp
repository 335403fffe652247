/*
 * Puts each question to the user through a Qt dialog that runs until it is closed, so the caller
 * gets the answer as a return value. Text passes from std::string to QString on the way in and
 * back again on the way out. A cancelled dialog yields an empty optional, a default result or 0,
 * depending on the method. The two file dialogs share the filter helpers, which turn filters into
 * Qt's lines and the chosen line back into a 1-based position.
 */
#include "shell/QtPrompter.h"

#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QUrl>

#include "formats/ui/CreateFromImageDialog.h"
#include "generate/ui/NewPaletteDialog.h"
#include "platform/Canvas.h"
#include "platform/Menus.h"
#include "shell/AboutDialog.h"
#include "shell/MainWindow.h"
#include "shell/Process.h"

namespace tintwell {

namespace {

// Looked up again for each dialog, because the main window can come and go; null gives a dialog
// without a parent.
QWidget* owner() {
    return processObjects().mainWindow;
}

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

QStringList filterList(const std::vector<FileFilter>& filters) {
    QStringList list;
    for (const FileFilter& f : filters) list << qtFilter(f);
    return list;
}

}  // namespace

QString qtFilter(const FileFilter& filter) {
    QString patterns = q(filter.patterns);
    // Qt expects spaces between the patterns in the parentheses: the name "Images" with
    // "*.png;*.jpg" becomes "Images (*.png *.jpg)".
    patterns.replace(';', ' ');
    return q(filter.name) + QStringLiteral(" (") + patterns + QStringLiteral(")");
}

int chosenFilterIndex(const std::vector<FileFilter>& filters, const QString& selected) {
    // A dialog that hides the pattern details reports the name as shown; others report the
    // whole filter line. Only the whole line is unambiguous, so it is tried first.
    for (size_t i = 0; i < filters.size(); ++i)
        if (selected == qtFilter(filters[i])) return static_cast<int>(i) + 1;
    // Where two filters share a name, this pass can only give the first of them.
    for (size_t i = 0; i < filters.size(); ++i)
        if (selected == q(filters[i].name)) return static_cast<int>(i) + 1;
    return 0;
}

void QtPrompter::showInfo(const std::string& text) {
    QMessageBox box(QMessageBox::Information, QStringLiteral("Tintwell"), q(text), QMessageBox::Ok,
                    owner());
    box.exec();
}

void QtPrompter::showError(const std::string& text) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), q(text), QMessageBox::Ok,
                    owner());
    box.exec();
}

bool QtPrompter::askYesNo(const std::string& caption, const std::string& text) {
    QMessageBox box(QMessageBox::Warning, q(caption), q(text), QMessageBox::Yes | QMessageBox::No,
                    owner());
    // Escape counts as No, the box's only button with a rejecting role, so false covers a
    // dismissed box too.
    return box.exec() == QMessageBox::Yes;
}

Answer QtPrompter::askYesNoCancel(const std::string& caption, const std::string& text) {
    QMessageBox box(QMessageBox::Warning, q(caption), q(text),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, owner());
    // Makes Escape and the close button report Cancel, which the default branch below turns into
    // Answer::Cancel.
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        default:
            return Answer::Cancel;
    }
}

std::optional<std::string> QtPrompter::openFile(const std::vector<FileFilter>& filters,
                                                int filterIndex) {
    QFileDialog dialog(owner());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Our names already list their patterns; the dialog need not repeat them.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    const QStringList list = filterList(filters);
    dialog.setNameFilters(list);
    // Positions count from 1, so 0 or one past the end leaves the dialog's own first choice and
    // never indexes outside the list.
    if (filterIndex >= 1 && filterIndex <= list.size())
        dialog.selectNameFilter(list[filterIndex - 1]);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
}

std::optional<SaveChoice> QtPrompter::saveFile(const std::vector<FileFilter>& filters,
                                               int proposedIndex, const SaveOptions& options) {
    QFileDialog dialog(owner());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Without the dialog's own question, the caller asks once its extension rule has settled
    // the name.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !options.confirmOverwrite);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    const QStringList list = filterList(filters);
    dialog.setNameFilters(list);
    // A bare name takes the extension of the type chosen for it where that type has one of
    // its own ("*.png"), the default extension otherwise.
    const auto suffixFor = [&](const QString& chosen) {
        const int index = chosenFilterIndex(filters, chosen);
        const QString pattern = index >= 1 ? q(filters[size_t(index - 1)].patterns) : QString();
        // "*.png" passes and gives "png"; "*.jpg;*.jpeg" fails on the semicolon and "*.*" on its
        // second star, so both take the default extension.
        const bool own = pattern.startsWith(QStringLiteral("*.")) &&
                         !pattern.contains(QLatin1Char(';')) &&
                         pattern.count(QLatin1Char('*')) == 1;
        // An empty default extension turns suffixes off altogether, even for a type with its own,
        // and the typed name stays as it is.
        if (options.defaultExtension.empty()) return QString();
        return own ? pattern.mid(2) : QString::fromStdString(options.defaultExtension);
    };
    if (proposedIndex >= 1 && proposedIndex <= list.size())
        dialog.selectNameFilter(list[proposedIndex - 1]);
    // The signal is connected only afterwards, so the preselected filter needs its suffix set
    // here.
    dialog.setDefaultSuffix(suffixFor(dialog.selectedNameFilter()));
    // Follows the user's changes of type while the dialog is open. The captured references stay
    // valid because exec() runs within this call.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&](const QString& chosen) { dialog.setDefaultSuffix(suffixFor(chosen)); });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    // If the reported filter matches none of ours, the index is 0 and the caller gets its proposed
    // position back.
    const int index = chosenFilterIndex(filters, dialog.selectedNameFilter());
    return SaveChoice{dialog.selectedFiles().front().toStdString(),
                      index < 1 ? proposedIndex : index};
}

std::optional<Rgb> QtPrompter::chooseColor(Rgb initial, std::array<Rgb, 16>& customColors) {
    // Qt keeps one table of custom colours for the whole process, so the caller's sixteen are
    // loaded before the dialog opens.
    for (int i = 0; i < 16; ++i) QColorDialog::setCustomColor(i, toQColor(customColors[size_t(i)]));
    const QColor chosen = QColorDialog::getColor(toQColor(initial), owner());
    // Read back before the check for a cancelled dialog, so custom colours edited there are kept
    // even when no colour is chosen.
    for (int i = 0; i < 16; ++i) customColors[size_t(i)] = toRgb(QColorDialog::customColor(i));
    if (!chosen.isValid()) return std::nullopt;
    return toRgb(chosen);
}

std::optional<std::string> QtPrompter::askText(const std::string& title, const std::string& label,
                                               const std::string& current) {
    QInputDialog dialog(owner());
    dialog.setWindowTitle(q(title));
    dialog.setLabelText(q(label));
    dialog.setTextValue(q(current));
    dialog.setFont(processObjects().uiFont);
    // Only cancelling gives an empty optional; accepting a blank field returns an empty string,
    // which callers can tell apart.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.textValue().toStdString();
}

NewPaletteResult QtPrompter::newPalette(NewPaletteMode mode, Settings& settings) {
    NewPaletteDialog dialog(mode, settings, pageContext(), owner());
    if (dialog.exec() != QDialog::Accepted) return NewPaletteResult{};
    return dialog.result();
}

int32_t QtPrompter::createFromImage(int64_t colorCount, Settings& settings) {
    CreateFromImageDialog dialog(colorCount, settings, processObjects().dpi,
                                 processObjects().uiFont, owner());
    // 0 stands for a cancelled dialog.
    if (dialog.exec() != QDialog::Accepted) return 0;
    return dialog.choice();
}

void QtPrompter::about() {
    AboutDialog dialog(processObjects().dpi, processObjects().uiFont, owner());
    dialog.exec();
}

void QtPrompter::popupMenu(int submenu, int screenX, int screenY) {
    if (!processObjects().menus) return;
    // The number is cast unchecked, so it must match a MenuScope value. exec() returns once the
    // menu has closed.
    if (QMenu* menu = processObjects().menus->popup(static_cast<MenuScope>(submenu)))
        menu->exec(QPoint(screenX, screenY));
}

bool QtPrompter::openDocument(const std::string& path) {
    // fromLocalFile keeps characters such as '#' part of the path, where parsing it as a URL would
    // cut it there. The result tells whether the desktop took the request.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(q(path)));
}

}  // namespace tintwell
