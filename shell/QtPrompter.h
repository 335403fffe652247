#pragma once

#include <QWidget>

#include "pagekit/Prompter.h"

namespace tintwell {

// The prompter of the running editor: Qt message boxes and dialogs, modal to the main window
// (without an owner before it exists).
class QtPrompter final : public Prompter {
  public:
    void showInfo(const std::string& text) override;
    void showError(const std::string& text) override;
    bool askYesNo(const std::string& caption, const std::string& text) override;
    Answer askYesNoCancel(const std::string& caption, const std::string& text) override;
    std::optional<std::string> openFile(const std::vector<FileFilter>& filters,
                                        int filterIndex) override;
    std::optional<SaveChoice> saveFile(const std::vector<FileFilter>& filters, int proposedIndex,
                                       const SaveOptions& options) override;
    std::optional<Rgb> chooseColor(Rgb initial, std::array<Rgb, 16>& customColors) override;
    std::optional<std::string> askText(const std::string& title, const std::string& label,
                                       const std::string& current) override;
    NewPaletteResult newPalette(NewPaletteMode mode, Settings& settings) override;
    int32_t createFromImage(int64_t colorCount, Settings& settings) override;
    void about() override;
    void popupMenu(int submenu, int screenX, int screenY) override;
    bool openDocument(const std::string& path) override;
};

// A file-dialog filter line: the visible name, then the patterns the dialog matches.
QString qtFilter(const FileFilter& filter);
// The 1-based position in `filters` of the filter a file dialog reports as chosen, 0 if none.
int chosenFilterIndex(const std::vector<FileFilter>& filters, const QString& selected);

}  // namespace tintwell
