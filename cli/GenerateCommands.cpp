// new, resize, op and report: the palette generation and operation commands.

#include <array>
#include <iostream>
#include <optional>
#include <string>
#include <variant>

#include "cli/Args.h"
#include "cli/Commands.h"
#include "cli/Json.h"
#include "formats/PaletteFormat.h"
#include "generate/NewPalette.h"
#include "generate/PaletteOperations.h"
#include "generate/SystemPalettes.h"
#include "model/CommandIds.h"
#include "model/EntryMoves.h"
#include "model/PaletteDocument.h"
#include "model/Settings.h"

namespace tintwell::cli {

namespace {

// The kinds, sizes and defaults in this text are typed by hand: a change to Kinds, to the size and
// level bounds or to initialFields has to be repeated here.
constexpr const char* NewUsage =
    "Usage: tintwell-cli new KIND -o OUT [--format FMT] [--size N] [--levels R,G,B]\n"
    "                        [--windows-colors] [--blank R,G,B]\n"
    "\n"
    "Makes a new palette and writes it to OUT.\n"
    "  KIND  blank, greyscale, rgb (sized as in the new-palette dialog), or a system\n"
    "        palette: cga-cold, cga-warm, cga-mode5, cga, ega, vga, web-safe, windows,\n"
    "        halftone\n"
    "  --size N            entries, 1 to 1024 (default 256); blank, greyscale, rgb\n"
    "  --levels R,G,B      red, green, blue levels, 1 to 256 each (default 6,7,6); rgb\n"
    "  --windows-colors    include the twenty Windows colours; blank, rgb\n"
    "  --blank R,G,B       colour of the entries no other rule fills (default 0,0,0)\n"
    "  --format FMT        act, cmp, colortable, csv, drhalo, gimp, jasc, map, msdraw,\n"
    "                      riff, clp, hex, paintnet, aco, ase, kpl (or 1 to 15); needed unless\n"
    "                      OUT's extension belongs to one kind alone (.gpl, .act, .hex, ...)\n";

constexpr const char* ResizeUsage =
    "Usage: tintwell-cli resize IN OUT --size N [--blank R,G,B] [--format FMT]\n"
    "                          [--in-format FMT]\n"
    "\n"
    "Changes the number of entries to N (1 to 1024). New entries take the blank colour\n"
    "(default 0,0,0). OUT is written in the kind --format names, else the one its extension\n"
    "belongs to alone, else IN's format. --in-format FMT reads IN as that kind rather than\n"
    "by its bytes and name.\n";

// The operation names are listed by hand and must follow the Operations table, which is what the
// command really matches against.
constexpr const char* OpUsage =
    "Usage: tintwell-cli op IN OUT --op NAME [--entry E] [--to N] [--channels C]\n"
    "                       [--select LIST] [--format FMT] [--blank R,G,B] [--in-format FMT]\n"
    "\n"
    "Applies one palette operation to the selected entries and writes the result.\n"
    "With --out-dir DIR in place of OUT, IN may be several files: each is written into DIR\n"
    "under its own name, with the extension of the kind written (-j N: N files at once;\n"
    "on a terminal a bar counts the files done, which --quiet leaves out).\n"
    "  NAME  gradient, bright-gradient, swap-red-green, swap-green-blue, swap-blue-red,\n"
    "        reverse, sort-intensity, sort-red, sort-green, sort-blue, sort-deviation,\n"
    "        sort-hue, sort-saturation, sort-lightness (OKLab L), sort-similarity (a chain\n"
    "        of nearest colours from the first selected entry),\n"
    "        fill (takes its colour from entry E, given with --entry),\n"
    "        move-left, move-right (each run of selected entries one place),\n"
    "        move (the selected entries, in their order, to place N, given with --to)\n"
    "  --to N         where move puts the first selected entry: 0 for the start, up to the\n"
    "                 number of unselected entries for the end\n"
    "  --channels C   the channels the operation may change: a subset of rgb, or none\n"
    "                 (default rgb); the moves take whole entries\n"
    "  --select LIST  indices and ranges such as 0-15,20, or all (default), or none\n"
    "  --format FMT   the kind OUT is written in, as for convert; without it the kind OUT's\n"
    "                 extension belongs to alone, else IN's format\n"
    "  --in-format FMT  read IN as this kind rather than by its bytes and name\n";

constexpr const char* ReportUsage =
    "Usage: tintwell-cli report IN (--count | --average) [--select LIST] [--blank R,G,B]\n"
    "                          [--in-format FMT] [--json]\n"
    "\n"
    "Prints what \"Count colors\" (--count) or \"Average color\" (--average) shows.\n"
    "  --select LIST  indices and ranges such as 0-15,20, or all (default), or none\n"
    "  --in-format FMT  read IN as this kind rather than by its bytes and name\n"
    "  --json         the same as one JSON document (see the README for its fields)\n";

// This family's message for a wrong number of files.
std::string wrongArguments(const char* command) {
    return "Wrong arguments for \"" + std::string(command) + "\".\n";
}

// Without --size the default comes from initialFields, the same source newPalette takes its other
// defaults from, so the two cannot drift apart. Text that is given goes through boundedInteger,
// whose failure message the caller prints. The resize command does not use this, as it has no
// default size.
Result<int32_t> sizeOption(const Args& args) {
    const auto text = args.value("--size");
    if (!text) return initialFields(Settings{}).size;
    return boundedInteger(*text, "size", MinPaletteSize, MaxPaletteSize);
}

// One row of the new command's KIND argument. The field sized decides how the palette is made:
// with a value the dialog's path is taken and systemId is not read; with nullopt systemId selects
// a fixed palette.
struct PaletteKind {
    const char* name;
    std::optional<NewPaletteKind> sized;  // the dialog's kinds; otherwise a system palette
    int32_t systemId;
};

// The order of the rows is also the order of the names in the "Unknown palette kind" message. The
// array's count must equal the number of rows: a larger one would add rows with a null name, which
// findKind would then compare.
constexpr std::array<PaletteKind, 12> Kinds = {{
    {"blank", NewPaletteKind::Blank, 0},
    {"greyscale", NewPaletteKind::Greyscale, 0},
    {"rgb", NewPaletteKind::Rgb, 0},
    {"cga-cold", std::nullopt, CgaColdPalette},
    {"cga-warm", std::nullopt, CgaWarmPalette},
    {"cga-mode5", std::nullopt, CgaMode5Palette},
    {"cga", std::nullopt, Cga4BitPalette},
    {"ega", std::nullopt, EgaPalette},
    {"vga", std::nullopt, VgaPalette},
    {"web-safe", std::nullopt, WebSafePalette},
    {"windows", std::nullopt, Windows4BitPalette},
    {"halftone", std::nullopt, HalftonePalette},
}};

// Matches the whole name, case included. The pointer returned is into the constant table, so it
// stays valid for the whole run; an unknown name gives nullptr, which the caller must test.
const PaletteKind* findKind(const std::string& name) {
    for (const PaletteKind& k : Kinds)
        if (name == k.name) return &k;
    return nullptr;
}

// Ties a name of --op to the id that operation acts on. The id is either a menu command, run by
// runPaletteCommand, or MoveToPlace, which takes a path of its own.
struct Operation {
    const char* name;
    int commandId;
};

// Not a menu command: the drop of a Ctrl drag on the Apply Effects page.
constexpr int MoveToPlace = -1;

// Adding an operation means adding a row and raising the count. If it needs an option of its own,
// as fill and move do, the checks in operation() must learn of it too.
constexpr std::array<Operation, 19> Operations = {{
    {"gradient", CommandId::Gradient},
    {"bright-gradient", CommandId::BrightGradient},
    {"swap-red-green", CommandId::SwapRedGreen},
    {"swap-green-blue", CommandId::SwapGreenBlue},
    {"swap-blue-red", CommandId::SwapBlueRed},
    {"reverse", CommandId::Reverse},
    {"sort-intensity", CommandId::SortByIntensity},
    {"sort-red", CommandId::SortByRed},
    {"sort-green", CommandId::SortByGreen},
    {"sort-blue", CommandId::SortByBlue},
    {"sort-deviation", CommandId::SortByDeviation},
    {"sort-hue", CommandId::SortByHue},
    {"sort-saturation", CommandId::SortBySaturation},
    {"sort-lightness", CommandId::SortByLightness},
    {"sort-similarity", CommandId::SortBySimilarity},
    {"fill", CommandId::Fill},
    {"move-left", CommandId::MoveLeft},
    {"move-right", CommandId::MoveRight},
    {"move", MoveToPlace},
}};

// IN read with --blank, --in-format and --select applied and wrapped in a document, as the
// editor holds an opened file; or the exit status of the failure, its message printed.
struct OpenedDocument {
    // Owns the palette once it has been moved out of the loaded input.
    std::unique_ptr<PaletteDocument> document;
    // Kept beside the document because the caller passes it to writeOutputPalette as the input's
    // format.
    uint32_t format = 0;
};

std::variant<OpenedDocument, int> openDocument(const std::string& path, const Args& args,
                                               const ReadOptions& options) {
    // The list is parsed before the file is read, so a malformed one is reported without touching
    // the disk. It can be applied only afterwards, when there is a palette to select in.
    const auto selection = selectionOption(args);
    if (!selection) return wrongUsage(selection.error());
    auto input = readInputPalette(path, options);
    if (!input) return failReading(path, input.error());
    // Selecting has to come before the move into the document below, since input->palette is null
    // after it.
    if (auto selected = applySelection(*selection, *input->palette); !selected)
        return wrongUsage(selected.error());
    OpenedDocument opened;
    opened.format = input->format;
    opened.document =
        std::make_unique<PaletteDocument>(std::move(input->palette), false, path, input->format);
    return opened;
}

// Works in three stages: it finds the kind, refuses options that do not fit together, then builds
// the palette and writes it. Nothing is built until the output format is known to be available.
int newPalette(const Args& args) {
    const PaletteKind* kind = findKind(args.positional[0]);
    if (!kind)
        return wrongUsage("Unknown palette kind \"" + args.positional[0] + "\". Kinds: " +
                          joinedNames(Kinds, [](const PaletteKind& k) { return k.name; }) + ".");
    auto out = args.value("-o");
    if (!out) return wrongUsage("Name the output file with -o OUT.");
    const auto format = formatOption(args);
    if (!format) return wrongUsage(format.error());
    // The format has two levels: a failed Result means a bad --format, while an empty optional
    // inside a good one means none was given. In the second case the extension of OUT has to
    // settle it, because there is no input file whose format could be used.
    if (!*format && !formatOfName(*out))
        return wrongUsage("Choose the output format with --format.");
    auto blank = blankOption(args);
    if (!blank) return wrongUsage(blank.error());

    // Comparing an empty optional with a value gives false, so for a system palette both of these
    // flags are false without a separate test.
    const bool isRgb = kind->sized == NewPaletteKind::Rgb;
    const bool takesWindowsColors = isRgb || kind->sized == NewPaletteKind::Blank;
    // System palettes have a fixed content, so the options that shape a palette are refused for
    // them. For example, "new ega --size 16" fails here, and "new greyscale --windows-colors"
    // fails at the next check.
    if (!kind->sized && args.has("--size"))
        return wrongUsage("--size applies only to blank, greyscale and rgb palettes.");
    if (!takesWindowsColors && args.has("--windows-colors"))
        return wrongUsage("--windows-colors applies only to blank and rgb palettes.");
    if (!isRgb && args.has("--levels")) return wrongUsage("--levels applies only to rgb palettes.");

    std::unique_ptr<Palette> palette;
    if (kind->sized) {
        // The settings carry --blank to both initialFields and buildNewPalette, so it must be set
        // before either is called.
        Settings settings;
        settings.blank = *blank;
        NewPaletteFields fields = initialFields(settings);
        auto size = sizeOption(args);
        if (!size) return wrongUsage(size.error());
        fields.size = *size;
        fields.windowsColors = args.has("--windows-colors");
        // The three numbers are in the order red, green, blue: "4,8,4" gives 4 red, 8 green and 4
        // blue levels. Without the option the levels from initialFields remain.
        if (auto text = args.value("--levels")) {
            const auto levels = tripleOption(*text, "levels", MinLevels, MaxLevels);
            if (!levels) return wrongUsage(levels.error());
            fields.redLevels = (*levels)[0];
            fields.greenLevels = (*levels)[1];
            fields.blueLevels = (*levels)[2];
        }
        // The fields pass through the same check as the dialog's OK button, which can still refuse
        // them. The palette is built from the fields it returns, not from those filled in above.
        const auto pressed = pressOk(dialogModeFor(*kind->sized), fields, settings);
        if (!pressed) return wrongUsage(pressed.error());
        palette = buildNewPalette(*kind->sized, *pressed, settings);
    } else {
        palette = systemPalette(kind->systemId);
    }
    // PaletteFormat::None says that there is no input format to fall back on; the earlier check
    // has made sure that --format or the extension of OUT names one.
    return writeOutputPalette(*palette, "", *out, *format, PaletteFormat::None, *blank);
}

// Reads IN, changes its size as a document and writes it. The size is required and checked before
// the file is read, and options.blank serves both as the colour of the added entries and as the
// writer's blank colour.
int resize(const Args& args) {
    auto sizeText = args.value("--size");
    if (!sizeText) return wrongUsage("Give the new number of entries with --size N.");
    auto size = boundedInteger(*sizeText, "size", MinPaletteSize, MaxPaletteSize);
    if (!size) return wrongUsage(size.error());
    auto read = readPaletteInput(args);
    if (const int* status = std::get_if<int>(&read)) return *status;
    // References into read: the palette is moved into the document below, but format and
    // input.format are still used when writing.
    auto& [options, format, input] = std::get<PaletteInput>(read);

    const std::string& in = args.positional[0];
    PaletteDocument document(std::move(input.palette), false, in, input.format);
    Settings settings;
    const auto pressed = pressOk(NewPaletteMode::SizeOnly, {*size}, settings);
    document.resize(pressed->size, options.blank);
    return writeOutputPalette(document.palette(), in, args.positional[1], format, input.format,
                              options.blank);
}

// Checks the options against each other first, then reads IN, then checks the numbers whose limits
// depend on the palette, and only then changes it. A failure at any of these checks returns before
// anything is written.
int operation(const Args& args) {
    auto name = args.value("--op");
    if (!name) return wrongUsage("Name the operation with --op NAME.");
    // Stays null when no row matches, which is how an unknown name is told from a known one.
    const Operation* op = nullptr;
    for (const Operation& o : Operations)
        if (*name == o.name) op = &o;
    if (!op)
        return wrongUsage("Unknown operation \"" + *name + "\". Operations: " +
                          joinedNames(Operations, [](const Operation& o) { return o.name; }) + ".");
    const auto mask = channelsOption(args);
    if (!mask) return wrongUsage(mask.error());
    // The next four checks tie --entry to fill and --to to move in both directions: each is
    // required by its own operation and refused by the others.
    if (op->commandId == CommandId::Fill && !args.has("--entry"))
        return wrongUsage("Fill takes its colour from an entry: give it with --entry E.");
    if (op->commandId != CommandId::Fill && args.has("--entry"))
        return wrongUsage("--entry applies only to --op fill.");
    if (op->commandId == MoveToPlace && !args.has("--to"))
        return wrongUsage("Say where to move the entries with --to N.");
    if (op->commandId != MoveToPlace && args.has("--to"))
        return wrongUsage("--to applies only to --op move.");
    // The entry's range is the palette's, checked once it is read.
    const auto entryText = args.value("--entry");
    // Held in a wide type until it has been compared with the palette's size, so that a huge
    // number cannot wrap into a valid index. It stays 0 for operations other than fill.
    long long entry = 0;
    if (entryText) {
        const auto number = parseInteger(*entryText);
        if (!number || *number < 0)
            return wrongUsage("Invalid entry \"" + *entryText + "\": use a whole number from 0.");
        entry = *number;
    }
    const auto options = readOptions(args);
    if (!options) return wrongUsage(options.error());
    const auto format = formatOption(args);
    if (!format) return wrongUsage(format.error());

    const std::string& in = args.positional[0];
    auto opened = openDocument(in, args, *options);
    if (const int* status = std::get_if<int>(&opened)) return *status;
    // Refers to the document owned by opened, which must stay alive until the result has been
    // written.
    PaletteDocument& document = *std::get<OpenedDocument>(opened).document;

    if (entry >= document.size())
        return wrongUsage("Invalid entry \"" + *entryText + "\": use a whole number from 0 to " +
                          std::to_string(document.size() - 1) + ".");
    if (op->commandId == MoveToPlace) {
        // The places there are: before each unselected entry, and the end.
        const int32_t last = document.size() - document.selectedCount();
        // Safe to dereference, because move without --to was refused above.
        const std::string text = *args.value("--to");
        const auto place = parseInteger(text);
        if (!place || *place < 0 || *place > last)
            return wrongUsage("Invalid place \"" + text + "\": use a whole number from 0 to " +
                              std::to_string(last) + ".");
        // The place counts unselected entries only, while moveSelectedTo is given a gap, so
        // gapForLanding translates between them using the current selection. The channel mask is
        // not passed on, as entries move whole.
        moveSelectedTo(document,
                       gapForLanding(document.palette().selected(), static_cast<int32_t>(*place)));
    } else {
        // The mask and the entry are passed whatever the command is; for anything but fill the
        // entry is just the 0 it started with.
        runPaletteCommand(document, op->commandId, *mask, static_cast<int32_t>(entry));
    }
    return writeOutputPalette(document.palette(), in, args.positional[1], *format,
                              std::get<OpenedDocument>(opened).format, options->blank);
}

int report(const Args& args) {
    // The two flags are equal when both are given and when neither is, so one comparison catches
    // both mistakes.
    if (args.has("--count") == args.has("--average"))
        return wrongUsage("Choose one of --count and --average.");
    const auto options = readOptions(args);
    if (!options) return wrongUsage(options.error());

    auto opened = openDocument(args.positional[0], args, *options);
    if (const int* status = std::get_if<int>(&opened)) return *status;
    const PaletteDocument& document = *std::get<OpenedDocument>(opened).document;
    const int id = args.has("--count") ? CommandId::CountColors : CommandId::AverageColor;
    // The text is made in both modes: the plain report prints it as it is, and the JSON form
    // splits it into its messages array.
    const std::string text = paletteReport(document, id).value_or("");
    if (!args.has("--json")) {
        std::cout << text << "\n";
        return 0;
    }
    // Besides the text, the JSON carries the numbers themselves, obtained from the document
    // directly and not parsed out of the message. The fields between "report" and "messages"
    // depend on which report was chosen.
    Json json;
    json.beginObject().key("file").value(args.positional[0]);
    json.key("size").value(document.size()).key("selected").value(document.selectedCount());
    if (id == CommandId::CountColors) {
        const ColorCounts counts = countDifferentColors(document);
        json.key("report").value("count").key("colors").value(counts.palette);
        json.key("selectedColors").value(counts.selection);
    } else {
        const Rgb average = averageOfColors(document);
        json.key("report").value("average").key("average").beginObject();
        // The braces turn each channel into an int32_t and would not compile if that could lose a
        // value.
        json.key("r").value(int32_t{average.red}).key("g").value(int32_t{average.green});
        json.key("b").value(int32_t{average.blue}).endObject();
    }
    // The lines the editor's message box shows, as they are.
    json.key("messages").beginArray();
    // Splits the text at line breaks. For "ab\ncd", of length 5, start is 0 and end 2, giving
    // "ab"; then start is 3 and end 5, giving "cd"; start becomes 6 and the loop ends. Since start
    // may equal the length, an empty text gives one empty string, and so does a final line break.
    for (size_t start = 0; start <= text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        json.value(std::string_view(text).substr(start, end - start));
        start = end + 1;
    }
    json.endArray().endObject();
    std::cout << json.text() << "\n";
    return 0;
}

}  // namespace

const Command& newCommand() {
    // The count of 1 covers KIND alone, as OUT is given with -o; newPalette checks for that option
    // itself. --windows-colors is in the second list because it takes no value.
    static const Command command{
        "new",
        {{"-o", "--format", "--size", "--levels", "--blank"}, {"--windows-colors"}},
        NewUsage,
        1,
        wrongArguments("new"),
        newPalette};
    return command;
}

const Command& resizeCommand() {
    // resize() reads both positional arguments without a check and depends on the count of 2.
    static const Command command{"resize",
                                 {{"--size", "--blank", "--format", "--in-format"}, {}},
                                 ResizeUsage,
                                 2,
                                 wrongArguments("resize"),
                                 resize};
    return command;
}

const Command& opCommand() {
    // An option has to be listed here as well as read in operation(). Batch::Palettes goes with
    // the --out-dir form that the usage describes, which the other commands of this family do not
    // offer.
    static const Command command{"op",
                                 {{"--op", "--entry", "--to", "--channels", "--select", "--format",
                                   "--blank", "--in-format"},
                                  {}},
                                 OpUsage,
                                 2,
                                 wrongArguments("op"),
                                 operation,
                                 Batch::Palettes};
    return command;
}

const Command& reportCommand() {
    // --count and --average are both plain flags, so the rule that exactly one is needed is left
    // to report().
    static const Command command{
        "report",
        {{"--select", "--blank", "--in-format"}, {"--count", "--average", "--json"}},
        ReportUsage,
        1,
        wrongArguments("report"),
        report};
    return command;
}

}  // namespace tintwell::cli
