#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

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

// Prints the message on standard error; returns the failure status 1.
int fail(const std::string& message);

// One command of the program and the start every command shares: its options parsed,
// --help answered with `usage` on standard output, and the number of positional words
// checked (`wrongCount` and the usage on standard error when it is not `positionals`).
// Only then does `body` run, with the arguments; it returns the exit status.
struct Command {
    const char* name;
    ArgSpec accepted;
    std::string usage;
    size_t positionals;
    std::string wrongCount;
    int (*body)(const Args&);
};

// Runs `command` on argv[0..argc), argv[0] being its own name.
int runCommand(const Command& command, int argc, char** argv);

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

// Reads a palette file as the editor's Open does. A true-colour bitmap is refused here (only
// `convert` turns one into a palette). The message on failure.
struct InputPalette {
    std::unique_ptr<Palette> palette;
    uint32_t format = 0;
};
Result<InputPalette> readInputPalette(const std::string& path, Rgb blank);
// The same with --select (default all) applied to the palette's selection flags; the message
// when the selection is malformed too.
Result<InputPalette> readSelectedPalette(const std::string& path, const Args& args, Rgb blank);

// Writes the palette as Save As does, in --format or else the input's own format without its
// extra-data flag. Returns the exit status (message printed on failure).
int writeOutputPalette(const Palette& palette, const std::string& path, const Args& args,
                       uint32_t inputFormat, Rgb blank);

}  // namespace tintwell::cli
