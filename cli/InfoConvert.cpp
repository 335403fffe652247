/*
 * Tells what a file holds and converts it to another palette format. Both commands read their
 * input through readInput, whose outcome is either a palette or the pixels of a true-colour image,
 * and branch on which one it is. For a palette, info lists the entries and convert writes them
 * out; for an image, info counts the colours, while convert builds a palette from them and needs
 * --all or --reduce to do so. Both are run through reportingMemory, so that running out of memory
 * becomes an ordinary error message.
 */
#include <array>
#include <iostream>
#include <new>
#include <string>
#include <variant>

#include "cli/Args.h"
#include "cli/Commands.h"
#include "cli/Json.h"
#include "cli/Progress.h"
#include "colormodes/ColorMode.h"
#include "formats/ImageReading.h"
#include "formats/PaletteFormat.h"
#include "formats/PaletteLoader.h"
#include "formats/TrueColor.h"

namespace tintwell::cli {
namespace {

// Used for the "(default)" mark in the usage and as the starting model in info(), which
// dereferences the result of the lookup unchecked. It must therefore be a name that
// colorModeNumber knows.
constexpr std::string_view DefaultModel = "RGB";

// The usage of info, with the colour models as the models name themselves.
std::string infoUsage() {
    // Puts ", " between the names and " or " before the last one: three names A, B and C give "A,
    // B or C", and a single name gets no separator.
    std::string models;
    for (size_t i = 0; i < ColorModeNames.size(); ++i) {
        if (i > 0) models += i + 1 == ColorModeNames.size() ? " or " : ", ";
        models += ColorModeNames[i];
        if (ColorModeNames[i] == DefaultModel) models += " (default)";
    }
    return "Usage: tintwell-cli info FILE [--model NAME] [--in-format FMT] [--json] [--quiet]\n"
           "\n"
           "Tells what kind of file FILE is and lists its palette, one line per entry:\n"
           "\"<index> <a> <b> <c>\", red green blue or the three channels of the colour model,\n"
           "then the colour's name if it has one; a palette's name and columns come first.\n"
           "A true-colour bitmap gives the number of different colours instead.\n"
           "\n"
           "  --model NAME       " +
           models +
           "\n"
           "  --in-format FMT    read FILE as this kind (a name of convert's --format) rather\n"
           "                     than by its bytes and name\n"
           "  --json             the same as one JSON document (see the README for its fields)\n"
           "  --quiet            no progress bar (one shows on a terminal while the colours of\n"
           "                     a large image are counted for more than half a second)\n";
}

constexpr const char* ConvertUsage =
    "Usage: tintwell-cli convert IN OUT [--format FMT]\n"
    "                            [--all N | --reduce N [--method median-cut|best]]\n"
    "                            [--blank R,G,B] [--in-format FMT] [--quiet]\n"
    "\n"
    "Reads IN as the editor's Open does and writes OUT as Save As does.\n"
    "With --out-dir DIR in place of OUT, IN may be several files: each is written into DIR\n"
    "under its own name, with the extension of the kind written (-j N: N files at once;\n"
    "on a terminal a bar counts the files done, which --quiet leaves out).\n"
    "\n"
    "  --format FMT   act, cmp, colortable, csv, drhalo, gimp, jasc, map, msdraw, riff, clp\n"
    "                 hex, paintnet, aco, ase, kpl (or 1 to 15); without it the kind OUT's\n"
    "                 extension belongs to alone (.act, .cmp, .csv, .gpl, .map, .clp, .hex,\n"
    "                 .txt, .aco, .ase), else the input's own format, when it has one\n"
    "  --all N        true-colour bitmap: a palette of N entries holding every colour\n"
    "                 (N at least the number of colours)\n"
    "  --reduce N     true-colour bitmap: N entries chosen by median cut\n"
    "  --method M     how --reduce chooses them: median-cut (the default) or best (the\n"
    "                 median cut refined by k-means in CIELAB, for the least visible error;\n"
    "                 slower)\n"
    "  --blank R,G,B  colour of entries nothing else fills (default 0,0,0)\n"
    "  --in-format FMT  read IN as this kind (a name of --format) rather than by its bytes\n"
    "                 and name\n"
    "  --quiet        no progress bar (one shows on a terminal while --all or --reduce\n"
    "                 works on a large image for more than half a second)\n";

// --all / --reduce N: the palette size of the bitmap path, when the option is given.
Result<std::optional<int32_t>> paletteSizeOption(const Args& args, const std::string& option) {
    // There are three outcomes: a Failure for a bad number, an empty optional when the option is
    // absent, and otherwise the size. Callers must test the Result first and the optional inside
    // it second.
    const auto text = args.value(option);
    if (!text) return std::optional<int32_t>();
    const auto n = parseInteger(*text);
    // The range is tested before the cast below, so a number too large for int32_t is refused and
    // not wrapped.
    if (!n || *n < 1 || *n > 1024) return Failure{"The palette size must be from 1 to 1024."};
    return std::optional<int32_t>(static_cast<int32_t>(*n));
}

// Building a palette from a large image needs memory in proportion to its pixels; running
// out is reported like any other failure rather than ending the program.
int reportingMemory(int (*command)(const Args&), const Args& args) {
    // Only std::bad_alloc is turned into a message; other exceptions pass through. By the time the
    // handler runs, the command's own objects, large pixel buffers included, have been destroyed.
    // The handler names positional[0], so both commands need at least one file argument.
    try {
        return command(args);
    } catch (const std::bad_alloc&) {
        return failReading(args.positional[0], read_messages::NoMemory);
    }
}

// The palette's own name and its columns, a line each before the entries, when it has them.
std::string paletteInfoLines(const Palette& palette) {
    // An empty name or a column count of 0 adds no line, so the result can be empty and the caller
    // can append it without a test.
    std::string text;
    if (!palette.info().name.empty()) text += "name: " + palette.info().name + "\n";
    if (palette.info().columns > 0)
        text += "columns: " + std::to_string(palette.info().columns) + "\n";
    return text;
}

// info --json for a palette: the file, its kind and format, the palette's name and columns
// when it has them, and every entry's index, colour, name and group (when it has them) and,
// with --model, its three values in that model.
std::string infoJson(const std::string& path, const LoadedPalette& loaded,
                     const std::vector<std::array<int, 3>>* values) {
    // The pointer values is null unless --model was given; when set, it must hold one triple for
    // each entry, since it is indexed by entry number.
    const Palette& palette = *loaded.palette;
    Json json;
    json.beginObject().key("file").value(path).key("kind").value(loaded.kind);
    json.key("format").value(loaded.format).key("size").value(palette.size());
    // Optional keys are left out altogether when there is nothing to say, so a reader of the JSON
    // must not count on "name" or "columns" being there.
    if (!palette.info().name.empty()) json.key("name").value(palette.info().name);
    if (palette.info().columns > 0) json.key("columns").value(palette.info().columns);
    json.key("entries").beginArray();
    for (int32_t i = 0; i < palette.size(); ++i) {
        const Rgb c = palette.color(i);
        json.beginObject().key("index").value(i);
        json.key("r").value(int32_t{c.red}).key("g").value(int32_t{c.green});
        json.key("b").value(int32_t{c.blue});
        if (values) {
            json.key("values").beginArray();
            for (int v : (*values)[static_cast<size_t>(i)]) json.value(int32_t{v});
            json.endArray();
        }
        const EntryLabel& label = palette.label(i);
        if (!label.name.empty()) json.key("name").value(label.name);
        // The flag decides, not the group's own value, so whatever group is stored for an
        // ungrouped entry is not shown.
        if (label.grouped) json.key("group").value(label.group);
        json.endObject();
    }
    json.endArray().endObject();
    return json.text();
}

// Settles the model and the reading options before opening the file, so that a misspelt name is
// reported at once.
int info(const Args& args) {
    int32_t model = *colorModeNumber(DefaultModel);
    if (const auto name = args.value("--model")) {
        const auto number = colorModeNumber(*name);
        if (!number)
            return wrongUsage("Unknown colour model \"" + *name + "\": use one of " +
                              joinedNames(ColorModeNames, [](std::string_view m) { return m; }) +
                              ".");
        model = *number;
    }
    const auto options = readOptions(args);
    if (!options) return wrongUsage(options.error());

    const std::string& path = args.positional[0];
    LoadOutcome outcome = readInput(path, *options);
    if (!outcome) return failReading(path, outcome.error());
    const bool json = args.has("--json");
    // A true-colour image has no entries to list, so only its colour count is reported and the
    // chosen model plays no part.
    if (auto* image = std::get_if<TrueColorPixels>(&*outcome)) {
        int32_t count = 0;
        {
            // The inner block ends the bar's life before anything is written to std::cout.
            ProgressBar bar("Counting colors", 1, args.has("--quiet"), "");
            count = countImageColors(image->pixels, colorProgressOn(bar));
        }
        if (json) {
            Json document;
            document.beginObject().key("file").value(path).key("kind").value(image->kind);
            document.key("colors").value(count).endObject();
            std::cout << document.text() << "\n";
            return 0;
        }
        std::cout << "kind: " << image->kind << "\ncolors: " << count << "\n";
        return 0;
    }
    auto& loaded = std::get<LoadedPalette>(*outcome);
    // Computed for both output forms. The text listing always shows these values, in RGB by
    // default, while the JSON has r, g and b anyway and adds them only when --model was given.
    const auto values = modelValues(model, *loaded.palette);

    const Palette& palette = *loaded.palette;
    if (json) {
        std::cout << infoJson(path, loaded, args.has("--model") ? &values : nullptr) << "\n";
        return 0;
    }
    // The listing is gathered in one string and printed once at the end.
    std::string text = "kind: " + loaded.kind + "\nformat: " + std::to_string(loaded.format) +
                       "\nentries: " + std::to_string(palette.size()) + "\n";
    text += paletteInfoLines(palette);
    // There is one triple per entry in the same order, so i serves as the entry's index too. For
    // entry 5 with the values 255, 128, 0 and the name Orange, the line is "5 255 128 0 Orange";
    // without a name it ends after the third number.
    for (size_t i = 0; i < values.size(); ++i) {
        const auto& v = values[i];
        text += std::to_string(i) + " " + std::to_string(v[0]) + " " + std::to_string(v[1]) + " " +
                std::to_string(v[2]);
        const std::string& name = palette.name(static_cast<int32_t>(i));
        if (!name.empty()) text += " " + name;
        text += "\n";
    }
    std::cout << text;
    return 0;
}

int convert(const Args& args) {
    const auto options = readOptions(args);
    if (!options) return wrongUsage(options.error());
    const Rgb blank = options->blank;
    // A bad format name is refused before a large image is read and counted for nothing.
    const auto format = formatOption(args);
    if (!format) return wrongUsage(format.error());
    // Tested before the two numbers are parsed, so giving both is reported as such even when one
    // of them is also invalid.
    if (args.has("--all") && args.has("--reduce"))
        return wrongUsage("Use either --all or --reduce, not both.");
    const auto allOption = paletteSizeOption(args, "--all");
    if (!allOption) return wrongUsage(allOption.error());
    const auto reduceOption = paletteSizeOption(args, "--reduce");
    if (!reduceOption) return wrongUsage(reduceOption.error());
    const std::optional<int32_t> all = *allOption, reduce = *reduceOption;
    ReduceMethod method = ReduceMethod::MedianCut;
    if (const auto name = args.value("--method")) {
        // Since --method only steers --reduce, it is refused with --all and on its own, before its
        // value is looked at.
        if (!reduce) return wrongUsage("--method applies to --reduce only.");
        if (*name == "best") {
            method = ReduceMethod::Best;
        } else if (*name != "median-cut") {
            return wrongUsage("Unknown method \"" + *name + "\": use median-cut or best.");
        }
    }

    const std::string& in = args.positional[0];
    const std::string& out = args.positional[1];
    LoadOutcome outcome = readInput(in, *options);
    if (!outcome) return failReading(in, outcome.error());
    // A file with a palette is written straight out. The size options are refused here and not
    // earlier, because only reading the file shows which kind it is.
    if (auto* loaded = std::get_if<LoadedPalette>(&*outcome)) {
        if (all || reduce)
            return failReading(in,
                               "--all and --reduce apply only to true-color bitmaps; this file "
                               "has a palette of its own.");
        return writeOutputPalette(*loaded->palette, in, out, *format, loaded->format, blank);
    }

    auto& image = std::get<TrueColorPixels>(*outcome);
    // How many entries to make is left to the user: without either option the image is refused
    // before its colours are counted.
    if (!all && !reduce)
        return failReading(in,
                           "This image does not have a palette: make one from its colors with "
                           "--all N (use all colors) or --reduce N (reduce colors).");
    // One bar serves both the counting and the building of the palette, through the same progress
    // object. It lives until the function returns, so it is erased explicitly before a message or
    // the result is written.
    ProgressBar bar("Counting colors", 1, args.has("--quiet"), "");
    const ColorProgress progress = colorProgressOn(bar);
    const int32_t count = countImageColors(image.pixels, progress);
    std::unique_ptr<Palette> palette;
    if (all) {
        // All colours must fit: an image with 300 colours is refused with --all 256 and accepted
        // with --all 300 or more. The exact count is known only now, so this cannot be checked
        // along with the other options.
        if (*all < count) {
            bar.erase();
            return wrongUsage(colorCountLine(count) + " Use all colors needs a size of at least " +
                              std::to_string(count) + "; use --reduce for a smaller palette.");
        }
        // Only one of the two options can be set here, so the other branch may dereference reduce
        // without a test.
        palette = useAllColors(*all, colorsForUseAll(image), blank, progress);
    } else {
        palette = reduceColors(*reduce, image.pixels, blank, method, progress);
    }
    bar.erase();
    image.pixels = {};
    // An image has no palette format of its own, hence None where the palette branch passes
    // loaded->format.
    return writeOutputPalette(*palette, in, out, *format, PaletteFormat::None, blank);
}

}  // namespace

const Command& infoCommand() {
    // The lambda captures nothing and only puts info() inside the memory guard; info() itself
    // relies on the count of 1 for its file argument.
    static const Command command{"info",
                                 {{"--model", "--in-format"}, {"--json", "--quiet"}},
                                 infoUsage(),
                                 1,
                                 "Expected one file.\n",
                                 [](const Args& args) { return reportingMemory(info, args); }};
    return command;
}

const Command& convertCommand() {
    // The count of 2 is what allows convert() to read IN and OUT without a check. Batch::Palettes
    // goes with the --out-dir form described in the usage.
    static const Command command{
        "convert",
        {{"--format", "--all", "--reduce", "--method", "--blank", "--in-format"}, {"--quiet"}},
        ConvertUsage,
        2,
        "Expected an input and an output file.\n",
        [](const Args& args) { return reportingMemory(convert, args); },
        Batch::Palettes};
    return command;
}

}  // namespace tintwell::cli
