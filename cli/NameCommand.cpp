// name: sets a colour's name, the palette's name or its column count.

#include "cli/Args.h"
#include "cli/Commands.h"
#include "model/PaletteDocument.h"

namespace tintwell::cli {
namespace {

// The column range given here must agree with the one name() checks.
constexpr const char* NameUsage =
    "Usage: tintwell-cli name IN OUT [--entry E --name TEXT] [--palette-name TEXT]\n"
    "                        [--columns N] [--format FMT] [--in-format FMT]\n"
    "\n"
    "Names a colour or the palette, as the editor's Rename does, and writes the palette.\n"
    "Kinds that hold names: gimp, aco, ase, kpl; the others drop them.\n"
    "\n"
    "  --entry E           the entry to name (0 to the last); with --name\n"
    "  --name TEXT         its name; an empty TEXT takes the name away\n"
    "  --palette-name TEXT the palette's own name\n"
    "  --columns N         the number of columns to show it in (0 to 256; 0: none)\n"
    "  --format FMT        as for convert; without it the kind OUT's extension belongs to\n"
    "                      alone, else the input's own format\n"
    "  --in-format FMT     read IN as this kind rather than by its bytes and name\n";

int name(const Args& args) {
    // Either both are given or neither, which is what lets the entry branch below read --name
    // without testing for it.
    if (args.has("--entry") != args.has("--name"))
        return wrongUsage("--entry and --name go together: give the entry and its name.");
    if (!args.has("--name") && !args.has("--palette-name") && !args.has("--columns"))
        return wrongUsage("Give --entry E --name TEXT, --palette-name TEXT or --columns N.");
    // Stays empty when the option is absent, so that an explicit 0 can still be told apart and
    // written. It is parsed before the input is read, so a bad number ends the command early.
    std::optional<int32_t> columns;
    if (auto text = args.value("--columns")) {
        auto parsed = boundedInteger(*text, "columns", 0, 256);
        if (!parsed) return wrongUsage(parsed.error());
        columns = *parsed;
    }
    auto read = readPaletteInput(args);
    // The result holds either an exit status, passed on as it is, or the palette with its options
    // and formats.
    if (const int* status = std::get_if<int>(&read)) return *status;
    // These are references into `read`. The palette is moved out of `input` below, but its format
    // is still used for the output.
    auto& [options, format, input] = std::get<PaletteInput>(read);
    const std::string& in = args.positional[0];
    PaletteDocument document(std::move(input.palette), false, in, input.format);
    if (auto text = args.value("--entry")) {
        // The upper bound depends on the palette, so this check has to wait until the input is
        // read: with 16 entries, 0 to 15 are accepted.
        auto entry = boundedInteger(*text, "entry", 0, document.size() - 1);
        if (!entry) return wrongUsage(entry.error());
        document.recordLabel(*entry);
        document.setName(*entry, *args.value("--name"));
    }
    // A copy, taken after the entry is named so that it carries the new name; the palette's own
    // name and columns are set on this copy alone.
    Palette palette = document.palette();
    if (auto text = args.value("--palette-name")) palette.info().name = *text;
    if (columns) palette.info().columns = *columns;
    // Reached only once every option has passed its check, so a refused one leaves OUT unwritten.
    return writeOutputPalette(palette, in, args.positional[1], format, input.format, options.blank);
}

}  // namespace

const Command& nameCommand() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The 2 is the number of positional arguments, which name() indexes without checking.
    static const Command command{
        "name",
        {{"--entry", "--name", "--palette-name", "--columns", "--format", "--in-format"}, {}},
        NameUsage,
        2,
        "Expected an input and an output file.\n",
        name};
    return command;
}

}  // namespace tintwell::cli
