#pragma once

// Every modal question the editor asks, and every window it opens outside itself, goes through
// one Prompter: the real one opens Qt dialogs, tests install one that answers from a script.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "generate/NewPalette.h"
#include "model/Rgb.h"
#include "model/Settings.h"

namespace tintwell {

enum class Answer { Yes, No, Cancel };

struct FileFilter {
    std::string name;      // as the user sees it
    std::string patterns;  // "*.act;*.pal"
};

// How the save dialog treats the name the user gives.
struct SaveOptions {
    // Added to a name typed without an extension ("bmp"); empty for none.
    std::string defaultExtension;
    // The dialog itself asks before an existing file is replaced.
    bool confirmOverwrite = false;
};

struct SaveChoice {
    std::string path;
    int filterIndex = 1;  // 1-based, as in the list given
};

class Prompter {
  public:
    virtual ~Prompter() = default;

    // Information box titled "Tintwell"; error box titled "Error".
    virtual void showInfo(const std::string& text) = 0;
    virtual void showError(const std::string& text) = 0;
    // Yes/No with the warning icon; true for Yes.
    virtual bool askYesNo(const std::string& caption, const std::string& text) = 0;
    // Yes/No/Cancel with the warning icon; closing the box is Cancel.
    virtual Answer askYesNoCancel(const std::string& caption, const std::string& text) = 0;

    // The file-open dialog: an existing file, or nothing on cancel. `filterIndex` is 1-based.
    virtual std::optional<std::string> openFile(const std::vector<FileFilter>& filters,
                                                int filterIndex) = 0;
    // The save dialog with `proposedIndex` selected; the name (as typed, unless the options
    // add an extension) and the chosen filter.
    virtual std::optional<SaveChoice> saveFile(const std::vector<FileFilter>& filters,
                                               int proposedIndex,
                                               const SaveOptions& options = {}) = 0;
    // The colour chooser, starting from `initial` with its sixteen custom colours (which it
    // may change); nothing on cancel.
    virtual std::optional<Rgb> chooseColor(Rgb initial, std::array<Rgb, 16>& customColors) = 0;

    // "DBNEW" in the given mode; size 0 in the result is a cancel. Updates `settings` as the
    // dialog's OK does.
    virtual NewPaletteResult newPalette(NewPaletteMode mode, Settings& settings) = 0;
    // "DBNEWFROMIMAGE": s > 0 use all colours with s entries, s < 0 reduce to -s, 0 cancel.
    virtual int32_t createFromImage(int64_t colorCount, Settings& settings) = 0;
    // A one-line text box titled `title`, with `label` above it, holding `current`: the text
    // on OK, nothing on Cancel. A prompter without such a box cancels.
    virtual std::optional<std::string> askText(const std::string& title, const std::string& label,
                                               const std::string& current) {
        (void)title, (void)label, (void)current;
        return std::nullopt;
    }
    // The About box.
    virtual void about() = 0;

    // Shows a submenu of the popup menus at a screen position; its command, if one is chosen,
    // reaches the menus' dispatch.
    virtual void popupMenu(int submenu, int screenX, int screenY) = 0;
    // Opens a document with the desktop's viewer (the read-me file). False when no viewer could
    // be started; what a started viewer then does is its own affair.
    virtual bool openDocument(const std::string& path) = 0;
};

}  // namespace tintwell
