/*
 * Turns the words of a command line into checked values and runs a command's body with them.
 * runCommand parses the words, answers help, hands a batch to runBatch, and otherwise checks the
 * number of words before it calls the body. The bodies take their options out of Args through the
 * helpers here, most of which hand a failure back as a Result or an empty optional.
 * readPaletteInput and writeOutputPalette sit on top of those: they print the message themselves
 * and give an exit status. A malformed option ends in WrongCommandLine, a file that cannot be read
 * or written in FileFailed.
 */
#include "cli/Args.h"

#include "cli/Progress.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <new>
#include <variant>

#include "formats/PaletteFormat.h"
#include "formats/PaletteLoader.h"
#include "formats/Saving.h"
#include "io/PositionedReader.h"

namespace tintwell::cli {

// The cases are tried in order, and an option takes the next word with it unexamined: "--blank -h"
// stores "-h" as the value instead of asking for help. An option given twice keeps its last value.
Result<Args> parseArgs(int argc, char** argv, int first, const ArgSpec& accepted) {
    Args args;
    bool optionsEnded = false;
    for (int i = first; i < argc; ++i) {
        std::string a = argv[i];
        if (optionsEnded) {
            args.positional.push_back(a);
        } else if (a == "--") {
            optionsEnded = true;
        } else if (a == "--help" || a == "-h") {
            args.flags.insert("--help");
        } else if (accepted.valueOptions.count(a)) {
            if (i + 1 >= argc) return Failure{"Option " + a + " needs a value."};
            args.values[a] = argv[++i];
        } else if (accepted.flagOptions.count(a)) {
            args.flags.insert(a);
        } else if (a.size() > 1 && a[0] == '-' && !std::isdigit(static_cast<unsigned char>(a[1]))) {
            return Failure{"Unknown option " + a + "."};
        } else {
            // Reached by plain words, by "-" alone, and by a dash before a digit, so that a
            // negative number such as "-5" can be a positional word.
            args.positional.push_back(a);
        }
    }
    return args;
}

namespace {

const std::string Program = "tintwell-cli: ";

// What a file is called in a message: its path as given, or the stream "-" stands for.
std::string nameOf(const std::string& path, const char* stream) {
    return path == "-" ? stream : path;
}

}  // namespace

int fail(const std::string& message) {
    // One write a message, so that those of files done at once do not mix.
    writeMessage(Program + message + "\n");
    return FileFailed;
}

int failReading(const std::string& path, const std::string& message) {
    return fail(nameOf(path, "standard input") + ": " + message);
}

int failWriting(const std::string& path, const std::string& message) {
    return fail(nameOf(path, "standard output") + ": " + message);
}

int wrongUsage(const std::string& message) {
    writeMessage(Program + message + "\n");
    return WrongCommandLine;
}

int runCommand(const Command& command, int argc, char** argv) {
    // A copy, since the batch options are added for this run only and the command itself is const.
    ArgSpec accepted = command.accepted;
    if (command.batch != Batch::None) {
        accepted.valueOptions.insert({"--out-dir", "-j"});
        accepted.flagOptions.insert("--quiet");
        if (command.batch == Batch::Images) accepted.valueOptions.insert("--out-format");
    }
    const auto args = parseArgs(argc, argv, 1, accepted);
    if (!args) return wrongUsage(args.error());
    // Comes before the number of words is checked, so that --help needs no other arguments. A
    // parse error still wins over it.
    if (args->has("--help")) {
        std::cout << command.usage;
        return 0;
    }
    // Also ahead of the count: a batch takes however many inputs are named, while `positionals` is
    // the count for a single run.
    if (args->has("--out-dir")) return runBatch(command, *args);
    if (args->has("-j") || args->has("--out-format"))
        return wrongUsage("-j and --out-format go with --out-dir DIR.");
    if (args->positional.size() != command.positionals) {
        writeMessage(Program + command.wrongCount + command.usage);
        return WrongCommandLine;
    }
    return runBody(command, *args);
}

int runBody(const Command& command, const Args& args) {
    // runBatch reaches this function from its worker threads too, where an exception leaving the
    // thread would end the whole program. Caught here, it costs only the one file its status.
    try {
        return command.body(args);
    } catch (const std::bad_alloc&) {
        return fail("There is not enough free memory to finish this command.");
    }
}

std::optional<long long> parseInteger(const std::string& text) {
    // At most 18 characters, sign included, so the largest value is 999999999999999999, which fits
    // a long long, and strtoll below cannot overflow. Leading zeros count towards the length.
    if (text.empty() || text.size() > 18) return std::nullopt;
    size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    // A sign with no digits after it is not a number.
    if (i == text.size()) return std::nullopt;
    for (size_t j = i; j < text.size(); ++j)
        if (!std::isdigit(static_cast<unsigned char>(text[j]))) return std::nullopt;
    return std::strtoll(text.c_str(), nullptr, 10);
}

// A name's place in the table plus one is its format code: "act" at index 0 gives 1, "clp" at
// index 10 gives 11. The table must therefore stay in code order and hold at least LastFormat
// names. "kpl" stands outside it and is matched separately, and a number is tried last.
std::optional<uint32_t> parseFormatName(const std::string& name) {
    static const char* names[] = {"act",  "cmp",  "colortable", "csv",    "drhalo",
                                  "gimp", "jasc", "map",        "msdraw", "riff",
                                  "clp",  "hex",  "paintnet",   "aco",    "ase"};
    std::string lower;
    for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (uint32_t i = 0; i < PaletteFormat::LastFormat; ++i)
        if (lower == names[i]) return i + 1;
    if (lower == "kpl") return PaletteFormat::Kpl;
    if (auto n = parseInteger(name); n && *n >= 1 && *n <= PaletteFormat::LastFormat)
        return static_cast<uint32_t>(*n);
    return std::nullopt;
}

Result<std::array<int32_t, 3>> tripleOption(const std::string& text, const char* what,
                                            long long low, long long high) {
    std::array<int32_t, 3> parts{};
    size_t start = 0;
    // Each of the first two parts must be followed by a comma and the third must not, which is
    // what the comparison of `k < 2` with the search result checks. "1,2" fails at the second part
    // and "1,2,3,4" at the third, both before parseInteger is called.
    for (size_t k = 0; k < parts.size(); ++k) {
        const size_t comma = text.find(',', start);
        const auto v =
            (k < 2) == (comma != std::string::npos)
                ? parseInteger(text.substr(start, k < 2 ? comma - start : std::string::npos))
                : std::nullopt;
        if (!v || *v < low || *v > high)
            return Failure{"Invalid " + std::string(what) + " \"" + text +
                           "\": use R,G,B with each from " + std::to_string(low) + " to " +
                           std::to_string(high) + "."};
        // The narrowing loses nothing as long as the caller's `low` and `high` fit an int32_t.
        parts[k] = static_cast<int32_t>(*v);
        start = comma + 1;
    }
    return parts;
}

namespace {

// A subset of "rgb", or "none".
std::optional<ChannelMask> parseChannels(const std::string& text) {
    // An empty mask is a valid answer, distinct from the empty optional that reports bad text.
    // Letters count in either case, and a repeated one changes nothing.
    if (text == "none") return 0u;
    if (text.empty()) return std::nullopt;
    ChannelMask mask = 0;
    for (char c : text) {
        switch (std::tolower(static_cast<unsigned char>(c))) {
            case 'r':
                mask |= RedChannel;
                break;
            case 'g':
                mask |= GreenChannel;
                break;
            case 'b':
                mask |= BlueChannel;
                break;
            default:
                return std::nullopt;
        }
    }
    return mask;
}

// "all", "none" or a comma list of indices and ranges ("0-15,20").
Result<Selection> parseSelection(const std::string& text) {
    if (text == "all") return Selection{};
    Selection selection{false, {}};
    if (text == "none") return selection;
    size_t start = 0;
    // `<=` rather than `<`, so that a trailing comma still gives one more, empty item: "5," has
    // start 2 and size 2 on the second pass, and the empty item is refused.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        std::string item =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // The search starts at 1 so that a leading sign is not taken for a range: "-3" parses as
        // minus three and is refused below as negative. "0-15" splits at index 1 into 0 and 15,
        // and "20" becomes the range 20 to 20.
        size_t dash = item.find('-', 1);
        auto from = parseInteger(dash == std::string::npos ? item : item.substr(0, dash));
        auto to = dash == std::string::npos ? from : parseInteger(item.substr(dash + 1));
        if (!from || !to || *from < 0 || *to < *from)
            return Failure{"Invalid selection \"" + text + "\"."};
        selection.ranges.emplace_back(*from, *to);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return selection;
}

}  // namespace

Result<Rgb> blankOption(const Args& args) {
    const auto text = args.value("--blank");
    if (!text) return Rgb{0, 0, 0};
    const auto rgb = tripleOption(*text, "colour", 0, 255);
    if (!rgb) return rgb.failure();
    // tripleOption has already held each part to 0 to 255, so the casts keep the value.
    return Rgb{uint8_t((*rgb)[0]), uint8_t((*rgb)[1]), uint8_t((*rgb)[2])};
}

Result<ChannelMask> channelsOption(const Args& args) {
    const std::string text = args.value("--channels").value_or("rgb");
    const auto mask = parseChannels(text);
    // Tests whether a mask was parsed, not whether it is zero, so "none" passes.
    if (!mask) return Failure{"Invalid channels \"" + text + "\": use a subset of rgb, or none."};
    return *mask;
}

Result<Selection> selectionOption(const Args& args) {
    return parseSelection(args.value("--select").value_or("all"));
}

Result<void> applySelection(const Selection& selection, Palette& palette) {
    const int32_t size = palette.size();
    auto flags = palette.selected();
    std::fill(flags.begin(), flags.end(), selection.all ? 1 : 0);
    for (const auto& [from, to] : selection.ranges) {
        // Checking the upper end is enough, as parseSelection has made sure that 0 <= from <= to.
        // That also keeps the index below within the palette.
        if (to >= size)
            return Failure{"The selection names entry " + std::to_string(to) +
                           ", but the palette has " + std::to_string(size) +
                           (size == 1 ? " entry." : " entries.")};
        for (long long i = from; i <= to; ++i) flags[static_cast<size_t>(i)] = 1;
    }
    return {};
}

Result<std::optional<uint32_t>> formatOption(const Args& args, const char* option) {
    const auto name = args.value(option);
    // An option not given is a success holding an empty optional; only an unknown name is a
    // Failure. Callers therefore test the Result first and the optional inside it second.
    if (!name) return std::optional<uint32_t>();
    const auto format = parseFormatName(*name);
    if (!format) return Failure{"Unknown format \"" + *name + "\"."};
    return std::optional<uint32_t>(*format);
}

Result<ReadOptions> readOptions(const Args& args) {
    const auto blank = blankOption(args);
    if (!blank) return blank.failure();
    const auto format = formatOption(args, "--in-format");
    if (!format) return format.failure();
    return ReadOptions{*blank, *format};
}

LoadOutcome readInput(const std::string& path, const ReadOptions& options) {
    auto file = PositionedReader::open(path);
    if (!file) return Failure{OpenFailedMessage};
    if (options.format) return readPaletteAs(*file, *options.format, path, options.blank);
    return readPaletteFrom(*file, path, options.blank);
}

Result<InputPalette> readInputPalette(const std::string& path, const ReadOptions& options) {
    LoadOutcome outcome = readInput(path, options);
    if (!outcome) return outcome.failure();
    // The outcome holds either a palette or an image's pixels; get_if gives null for the latter,
    // which falls through to the message.
    if (auto* loaded = std::get_if<LoadedPalette>(&*outcome))
        return InputPalette{std::move(loaded->palette), loaded->format};
    return Failure{
        "This image has no palette: use \"tintwell-cli convert\" with --all N or "
        "--reduce N to make one from its colours."};
}

std::variant<PaletteInput, int> readPaletteInput(const Args& args) {
    // Both options are checked before the file is opened, so a malformed one gives the usage
    // status even when the file is missing too.
    const auto options = readOptions(args);
    if (!options) return wrongUsage(options.error());
    const auto format = formatOption(args);
    if (!format) return wrongUsage(format.error());
    const std::string& in = args.positional[0];
    auto input = readInputPalette(in, *options);
    if (!input) return failReading(in, input.error());
    return PaletteInput{*options, *format, std::move(*input)};
}

std::optional<uint32_t> formatOfName(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    // A dot before the last separator belongs to a folder: "a.b/c" has no extension.
    if (dot == std::string::npos || path.find_first_of("/\\", dot) != std::string::npos)
        return std::nullopt;
    std::string extension;
    for (char c : path.substr(dot + 1))
        extension += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::optional<uint32_t> found;
    const auto& filters = saveFilters();
    for (uint32_t filter = 1; filter <= filters.size(); ++filter) {
        // Save As adds no extension to a GIMP palette, but .gpl is what the GIMP gives one.
        const std::string own =
            filter == PaletteFormat::Gimp ? "gpl" : filters[filter - 1].extension;
        if (own != extension) continue;
        // A second kind with the same extension makes the name ambiguous, so no kind is chosen at
        // all rather than the first.
        if (found) return std::nullopt;
        found = PaletteFormat::kindOfFilter(filter);
    }
    return found;
}

int writeOutputPalette(const Palette& palette, const std::string& in, const std::string& out,
                       std::optional<uint32_t> chosen, uint32_t inputFormat, Rgb blank) {
    // The weakest choice is set first and replaced by the kind the output's name asks for, or by
    // `chosen`, which beats both.
    uint32_t format = PaletteFormat::kindOf(inputFormat);
    if (chosen)
        format = *chosen;
    else if (const auto named = formatOfName(out))
        format = *named;
    // Zero means that no save filter exists for the kind. This is settled before writePaletteFile
    // is called, so a refusal leaves the output alone.
    if (PaletteFormat::filterOfKind(format) == 0)
        return failReading(in,
                           "The input has no palette format of its own: choose one with --format.");
    if (auto written = writePaletteFile(palette, out, format, blank); !written)
        return failWriting(out, written.error());
    return 0;
}

Result<int32_t> boundedInteger(const std::string& text, const std::string& what, long long low,
                               long long high) {
    const auto v = parseInteger(text);
    // Text that is no integer and a number out of range get the same message. `low` and `high`
    // must fit an int32_t for the cast below to hold.
    if (!v || *v < low || *v > high)
        return Failure{"Invalid " + what + " \"" + text + "\": use a whole number from " +
                       std::to_string(low) + " to " + std::to_string(high) + "."};
    return static_cast<int32_t>(*v);
}

}  // namespace tintwell::cli
