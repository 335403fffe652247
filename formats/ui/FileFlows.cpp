/*
 * Carries out the open and save commands on the workspace's document. Opening reads a file into
 * either a finished palette or true-color pixels; pixels go through a question and a conversion
 * before they replace the document. Saving writes in place or goes through the Save As dialog, and
 * querySave builds on it to decide whether the caller may go on. The bool results mean that the
 * save went through, so a cancelled dialog counts the same as a failed write.
 */
#include "formats/ui/FileFlows.h"

#include <new>
#include <variant>

#include "formats/ImageReading.h"
#include "formats/PaletteLoader.h"
#include "formats/Saving.h"
#include "formats/TrueColor.h"
#include "formats/ui/RecentFiles.h"

namespace tintwell {

void loadPaletteFile(const PageContext& context, const std::string& path) {
    Workspace& workspace = *context.workspace;
    const Rgb blank = workspace.settings.blank;
    LoadOutcome outcome = readPaletteFile(path, blank);
    if (!outcome) {
        context.showError(outcome.error());
        return;
    }
    // The outcome holds one of two kinds. A palette is installed with its path and format, so a
    // later Save can know where and how to write it.
    if (auto* loaded = std::get_if<LoadedPalette>(&*outcome)) {
        replaceDocument(workspace, std::move(loaded->palette), false, path, loaded->format);
        rememberFile(context, path);
        return;
    }
    auto& image = std::get<TrueColorPixels>(*outcome);
    const int32_t count = countImageColors(image.pixels);
    // Without a prompter nobody can be asked, which counts as cancelled.
    const int32_t choice =
        context.prompter ? context.prompter->createFromImage(count, workspace.settings) : 0;
    if (choice == 0) return;
    std::unique_ptr<Palette> palette;
    try {
        // A choice of 256 uses all colors in 256 entries, -256 reduces to 256. The method is read
        // from the settings only now, after the question, which is handed the same settings and
        // may change them.
        palette = choice > 0
                      ? useAllColors(choice, colorsForUseAll(image), blank)
                      : reduceColors(-choice, image.pixels, blank,
                                     static_cast<ReduceMethod>(workspace.settings.reduceMethod));
    } catch (const std::bad_alloc&) {
        // The median cut needs working memory per different colour; the document stays.
        context.showError(read_messages::NoMemory);
        return;
    }
    // Clearing alone would keep the capacity, so shrink_to_fit asks for the pixel memory back
    // before the new document is installed.
    image.pixels.clear();
    image.pixels.shrink_to_fit();
    // The new palette gets no path and format 0, because the file it came from is an image and not
    // its own palette file. The image is still listed among the recent files.
    replaceDocument(workspace, std::move(palette), true, std::nullopt, 0);
    rememberFile(context, path);
}

std::vector<FileFilter> openFilters() {
    return {
        {"All Supported File Types",
         "*.act;*.anm;*.clp;*.cmp;*.col;*.csv;*.gpl;*.lbm;*.map;*.pal;*.bmp;*.dib;*.gif;*.pcx;"
         "*.png;*.tga;*.tif;*.tiff;*.xcf;*.aco;*.ase;*.hex;*.txt;*.jpg;*.jpeg;*.kpl"},
        {"Palettes (*.act, *.clp, *.cmp, *.col, *.csv, *.map, *.pal, *.aco, *.ase, *.hex, "
         "*.txt, *.kpl)",
         "*.act;*.clp;*.cmp;*.col;*.csv;*.map;*.pal;*.aco;*.ase;*.hex;*.txt;*.kpl"},
        {"Images (*.anm, *.bmp, *.clp, *.dib, *.gif, *.lbm, *.pcx, *.png, *.tga, *.tif, *.tiff, "
         "*.xcf, *.jpg, *.jpeg)",
         "*.anm;*.bmp;*.clp;*.dib;*.gif;*.lbm;*.pcx;*.png;*.tga;*.tif;*.tiff;*.xcf;*.jpg;*.jpeg"},
        {"All Files", "*"},
    };
}

// Keeps the order of saveFilters(), since saveDocumentAs hands the index chosen from this list on
// to pick the extension and the format.
std::vector<FileFilter> saveFilterList() {
    std::vector<FileFilter> list;
    for (const SaveFilter& f : saveFilters()) list.push_back({f.text, f.pattern});
    return list;
}

void openCommand(const PageContext& context) {
    Prompter* prompter = context.prompter;
    if (!prompter) return;
    // A cancelled dialog gives no path, and nothing happens.
    if (auto path = prompter->openFile(openFilters(), 1)) loadPaletteFile(context, *path);
}

namespace {

// A save to a kind that cannot hold names drops them without a question, as other editors
// do; the status bar says what was left out.
void noteWhatWasDropped(const PageContext& context, const PaletteDocument& doc, uint32_t format) {
    const std::string dropped = droppedOnSave(doc.palette(), format);
    if (!dropped.empty() && context.workspace->host) context.workspace->host->showNotice(dropped);
}

}  // namespace

bool saveDocument(const PageContext& context) {
    PaletteDocument* doc = context.workspace->document.get();
    if (!doc) return false;
    // Comes before any writing: a format that cannot be written in place needs a name and kind
    // from the user, and the result of Save As becomes the result of Save.
    if (!saveWritesInPlace(doc->saveFormat())) return saveDocumentAs(context);
    const uint32_t format = doc->saveFormat();
    if (auto saved =
            savePaletteFile(*doc, doc->fileName(), format, context.workspace->settings.blank);
        !saved) {
        context.showError(saved.error());
        return false;
    }
    // Reached only after a successful write, so a failed save neither enters the recent files nor
    // reports dropped names.
    rememberFile(context, doc->fileName());
    noteWhatWasDropped(context, *doc, format);
    return true;
}

bool saveDocumentAs(const PageContext& context) {
    PaletteDocument* doc = context.workspace->document.get();
    Prompter* prompter = context.prompter;
    if (!doc || !prompter) return false;
    auto choice = prompter->saveFile(saveFilterList(),
                                     static_cast<int>(proposedSaveFilter(doc->saveFormat())));
    if (!choice) return false;
    const auto filter = static_cast<uint32_t>(choice->filterIndex);
    // The extension is settled before the overwrite question, so the question is about the name
    // that will really be written.
    const std::string name = withSaveExtension(choice->path, filter);
    const uint32_t format = PaletteFormat::kindOfFilter(filter);
    if (overwriteQuestionNeeded(name) &&
        !prompter->askYesNo(OverwriteQuestionTitle, OverwriteQuestion))
        return false;
    if (auto saved = savePaletteFile(*doc, name, format, context.workspace->settings.blank);
        !saved) {
        context.showError(saved.error());
        return false;
    }
    rememberFile(context, name);
    noteWhatWasDropped(context, *doc, format);
    return true;
}

bool querySave(const PageContext& context) {
    PaletteDocument* doc = context.workspace->document.get();
    // No document, or one without changes, has nothing to lose, so the caller may go on unasked.
    if (!doc || doc->changeCount() == 0) return true;
    Prompter* prompter = context.prompter;
    // There are unsaved changes but no way to ask about them, so the caller is held back.
    if (!prompter) return false;
    switch (prompter->askYesNoCancel(SaveChangesCaption, SaveChangesQuestion)) {
        case Answer::Yes:
            // Yes lets the caller go on only if the save succeeds; cancelling the Save As dialog
            // it may open also stops the caller and keeps the changes.
            return saveDocument(context);
        case Answer::No:
            return true;
        case Answer::Cancel:
            return false;
    }
    return false;
}

}  // namespace tintwell
