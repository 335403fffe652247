#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "formats/PaletteLoader.h"
#include "model/Palette.h"
#include "model/Result.h"
#include "model/Rgb.h"

namespace tintwell::cli {

// The arguments of one command: positional words, options with a value, bare flags.
struct Args {
    std::vector<std::string> positional;
    std::map<std::string, std::string> values;
    std::set<std::string> flags;

    bool has(const std::string& option) const {
        return values.count(option) != 0 || flags.count(option) != 0;
    }
    std::optional<std::string> value(const std::string& option) const {
        auto it = values.find(option);
        if (it == values.end()) return std::nullopt;
        return it->second;
    }
};

// What a command accepts: options that take a value and options that stand alone.
struct ArgSpec {
    std::set<std::string> valueOptions;
    std::set<std::string> flagOptions;
};

// Parses argv[first..argc). "--help" is always accepted as a flag; "--" ends the options, so
// every word after it is positional, and "-" alone is always positional (standard input or
// output). The message on a bad argument.
Result<Args> parseArgs(int argc, char** argv, int first, const ArgSpec& accepted);

// The exit statuses beside 0: a file could not be read or written, or does not suit the
// command; the command line is wrong (an unknown command or option, a missing or malformed
// argument, a value outside its range, even where the range is the palette's).
inline constexpr int FileFailed = 1;
inline constexpr int WrongCommandLine = 2;

// "tintwell-cli: MESSAGE" on standard error, as other tools name themselves; returns 1.
int fail(const std::string& message);
// The same naming the file the message is about, read from or written to `path` ("-" being
// standard input or output): "tintwell-cli: nope.pal: Could not open the file."; returns 1.
int failReading(const std::string& path, const std::string& message);
int failWriting(const std::string& path, const std::string& message);
// A wrong command line: "tintwell-cli: MESSAGE"; returns 2.
int wrongUsage(const std::string& message);

// One command of the program and the start every command shares: its options parsed,
// --help answered with `usage` on standard output, and the number of positional words
// checked (`wrongCount` and the usage on standard error when it is not `positionals`).
// Only then does `body` run, with the arguments; it returns the exit status. Memory running
// out anywhere in it ends the command with a message and status 1.
//
// A command that takes several inputs with --out-dir DIR (`batch`) runs `body` once a file,
// with the arguments of one: IN and its OUT in the folder as positional words (Palettes), or
// IMAGE and -o OUT (Images).
enum class Batch { None, Palettes, Images };
struct Command {
    const char* name;
    ArgSpec accepted;
    std::string usage;
    size_t positionals;
    std::string wrongCount;
    int (*body)(const Args&);
    Batch batch = Batch::None;
};

// Runs a batch command (see Command) on every input of `args`, which has --out-dir. Batch.cpp.
int runBatch(const Command& command, const Args& args);

// Runs `command` on argv[0..argc), argv[0] being its own name.
int runCommand(const Command& command, int argc, char** argv);
// Runs the body on arguments already checked; memory running out is a message and status 1.
int runBody(const Command& command, const Args& args);

// The names of a list joined with ", ", for the messages that list what is accepted.
template <class List, class NameOf>
std::string joinedNames(const List& list, NameOf nameOf) {
    std::string joined;
    for (const auto& item : list) {
        if (!joined.empty()) joined += ", ";
        joined += nameOf(item);
    }
    return joined;
}

// "act" ... "clp", "hex", "paintnet", "aco", "ase" or "1" ... "15" (the format codes).
std::optional<uint32_t> parseFormatName(const std::string& name);
// "A,B,C" as --blank and --levels take it: three whole numbers, each from `low` to `high`.
// The message naming `what` otherwise.
Result<std::array<int32_t, 3>> tripleOption(const std::string& text, const char* what,
                                            long long low, long long high);
// A decimal integer with nothing after it.
std::optional<long long> parseInteger(const std::string& text);
// A whole number within [low, high]; the message naming `what` otherwise.
Result<int32_t> boundedInteger(const std::string& text, const std::string& what, long long low,
                               long long high);

// The blank colour of --blank (default black); the message when malformed.
Result<Rgb> blankOption(const Args& args);

// The channels of --channels: a subset of "rgb", or "none"; all three by default. The
// message when malformed.
Result<ChannelMask> channelsOption(const Args& args);

// The entries --select names: "all" (the default), "none", or indices and ranges such as
// "0-15,20". Parsed before any file is read; whether they lie inside the palette is checked
// once it is (`applySelection`).
struct Selection {
    bool all = true;
    std::vector<std::pair<long long, long long>> ranges;  // from, to, both inclusive
};
Result<Selection> selectionOption(const Args& args);
// Sets the palette's selection flags; the message when an index lies outside the palette.
Result<void> applySelection(const Selection& selection, Palette& palette);

// The kind named by --format (or by `option`, such as --in-format), when given; the message
// for an unknown name.
Result<std::optional<uint32_t>> formatOption(const Args& args, const char* option = "--format");

// How a command reads its palette: the blank colour of --blank, and the kind of --in-format,
// which replaces the detection (so that kinds known only by their names come through "-").
struct ReadOptions {
    Rgb blank{0, 0, 0};
    std::optional<uint32_t> format;
};
Result<ReadOptions> readOptions(const Args& args);

// Reads `path` as the editor's Open does, or as the kind of --in-format: its palette, or a
// true-colour image's pixels.
LoadOutcome readInput(const std::string& path, const ReadOptions& options);

// Reads a palette file as readInput does. A true-colour bitmap is refused here (only
// `convert` turns one into a palette). The message on failure.
struct InputPalette {
    std::unique_ptr<Palette> palette;
    uint32_t format = 0;
};
Result<InputPalette> readInputPalette(const std::string& path, const ReadOptions& options);

// What a command that turns IN's palette into OUT's starts from: the read options, the kind
// --format names, and IN (positional word 0) read with them; or the exit status of the
// failure, its message printed.
struct PaletteInput {
    ReadOptions options;
    std::optional<uint32_t> format;
    InputPalette input;
};
std::variant<PaletteInput, int> readPaletteInput(const Args& args);

// The kind a file name asks for by itself: its extension (in any case) when exactly one kind
// that can be written uses it, as .gpl, .hex or .aco do; nothing for ".pal", which five
// kinds share, for any other extension, and for none.
std::optional<uint32_t> formatOfName(const std::string& path);

// Writes the palette to `out` as Save As does, in the kind `chosen` (--format), else the one
// its name asks for, else the input's own format without its extra-data flag; an input
// without one is refused with a message naming `in`. Returns the exit status, the message
// printed on failure.
int writeOutputPalette(const Palette& palette, const std::string& in, const std::string& out,
                       std::optional<uint32_t> chosen, uint32_t inputFormat, Rgb blank);

}  // namespace tintwell::cli
