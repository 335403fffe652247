#include "formats/ui/FileFlows.h"

#include <new>
#include <variant>

#include "formats/ImageReading.h"
#include "formats/PaletteLoader.h"
#include "formats/Saving.h"
#include "formats/TrueColor.h"
#include "shell/Process.h"

namespace tintwell {

void loadPaletteFile(const std::string& path) {
    Process& p = processObjects();
    const Rgb blank = p.workspace.settings.blank;
    LoadOutcome outcome = readPaletteFile(path, blank);
    if (auto* loaded = std::get_if<LoadedPalette>(&outcome)) {
        replaceDocument(p.workspace, std::move(loaded->palette), false, path, loaded->format);
        return;
    }
    if (auto* failure = std::get_if<LoadFailure>(&outcome)) {
        showError(failure->message);
        return;
    }
    auto& image = std::get<TrueColorPixels>(outcome);
    const int32_t count = countImageColors(image.pixels);
    const int32_t choice =
        p.prompter ? p.prompter->createFromImage(count, p.workspace.settings) : 0;
    if (choice == 0) return;
    std::unique_ptr<Palette> palette;
    try {
        palette = choice > 0 ? useAllColors(choice, image.pixels, blank)
                             : reduceColors(-choice, image.pixels, blank);
    } catch (const std::bad_alloc&) {
        // The median cut needs working memory per different colour; the document stays.
        showError(read_messages::NoMemory);
        return;
    }
    image.pixels.clear();
    image.pixels.shrink_to_fit();
    replaceDocument(p.workspace, std::move(palette), true, std::nullopt, 0);
}

std::vector<FileFilter> openFilters() {
    return {
        {"All Supported File Types",
         "*.act;*.anm;*.clp;*.cmp;*.col;*.csv;*.gpl;*.lbm;*.map;*.pal;*.bmp;*.dib;*.gif;*.pcx;"
         "*.png;*.tga;*.tif;*.tiff;*.xcf;*.aco;*.ase;*.hex;*.txt;*.jpg;*.jpeg"},
        {"Palettes (*.act, *.clp, *.cmp, *.col, *.csv, *.map, *.pal, *.aco, *.ase, *.hex, "
         "*.txt)",
         "*.act;*.clp;*.cmp;*.col;*.csv;*.map;*.pal;*.aco;*.ase;*.hex;*.txt"},
        {"Images (*.anm, *.bmp, *.clp, *.dib, *.gif, *.lbm, *.pcx, *.png, *.tga, *.tif, *.tiff, "
         "*.xcf, *.jpg, *.jpeg)",
         "*.anm;*.bmp;*.clp;*.dib;*.gif;*.lbm;*.pcx;*.png;*.tga;*.tif;*.tiff;*.xcf;*.jpg;*.jpeg"},
        {"All Files", "*"},
    };
}

std::vector<FileFilter> saveFilterList() {
    std::vector<FileFilter> list;
    for (const SaveFilter& f : saveFilters()) list.push_back({f.text, f.pattern});
    return list;
}

void openCommand() {
    Prompter* prompter = processObjects().prompter;
    if (!prompter) return;
    if (auto path = prompter->openFile(openFilters(), 1)) loadPaletteFile(*path);
}

bool saveDocument() {
    PaletteDocument* doc = currentDocument();
    if (!doc) return false;
    if (!saveWritesInPlace(doc->saveFormat())) return saveDocumentAs();
    if (auto message =
            savePaletteFile(*doc, doc->fileName(), doc->saveFormat(), settings().blank)) {
        showError(*message);
        return false;
    }
    return true;
}

bool saveDocumentAs() {
    PaletteDocument* doc = currentDocument();
    Prompter* prompter = processObjects().prompter;
    if (!doc || !prompter) return false;
    auto choice = prompter->saveFile(saveFilterList(),
                                     static_cast<int>(proposedSaveFilter(doc->saveFormat())));
    if (!choice) return false;
    const auto filter = static_cast<uint32_t>(choice->filterIndex);
    const std::string name = withSaveExtension(choice->path, filter);
    if (overwriteQuestionNeeded(name) &&
        !prompter->askYesNo(OverwriteQuestionTitle, OverwriteQuestion))
        return false;
    if (auto message = savePaletteFile(*doc, name, filter, settings().blank)) {
        showError(*message);
        return false;
    }
    return true;
}

bool querySave() {
    PaletteDocument* doc = currentDocument();
    if (!doc || doc->changeCount() == 0) return true;
    Prompter* prompter = processObjects().prompter;
    if (!prompter) return false;
    switch (prompter->askYesNoCancel(SaveChangesCaption, SaveChangesQuestion)) {
        case Answer::Yes:
            return saveDocument();
        case Answer::No:
            return true;
        case Answer::Cancel:
            return false;
    }
    return false;
}

}  // namespace tintwell
