#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/Palette.h"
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
// output). Nothing on a bad argument, with the message in `error`.
std::optional<Args> parseArgs(int argc, char** argv, int first, const ArgSpec& accepted,
                              std::string& error);

// Prints the message on standard error; returns the failure status 1.
int fail(const std::string& message);

// The start every command shares: its options parsed, --help answered with `usage` on standard
// output, and the number of positional words checked (`wrongCount` and the usage on standard
// error when it is not `positionals`). `args` is empty when the command is already done, with
// its exit status in `status`.
struct CommandStart {
    std::optional<Args> args;
    int status = 0;
};
CommandStart startCommand(int argc, char** argv, const ArgSpec& accepted, const char* usage,
                          size_t positionals, const std::string& wrongCount);

// "act" ... "clp", "hex", "paintnet", "aco", "ase" or "1" ... "15" (the format codes).
std::optional<uint32_t> parseFormatName(const std::string& name);
// "A,B,C": three whole numbers, each from `low` to `high`.
std::optional<std::array<int32_t, 3>> parseTriple(const std::string& text, long long low,
                                                  long long high);
// "R,G,B" with each 0..255.
std::optional<Rgb> parseRgb(const std::string& text);
// A subset of "rgb", or "none".
std::optional<ChannelMask> parseChannels(const std::string& text);
// "all", "none" or a comma list of indices and ranges ("0-15,20"), for a palette of `size`
// entries: one flag per entry. Indices outside the palette are refused.
std::optional<std::vector<uint8_t>> parseSelection(const std::string& text, int32_t size,
                                                   std::string& error);
// A decimal integer with nothing after it.
std::optional<long long> parseInteger(const std::string& text);

// The blank colour of --blank (default black); nothing (message printed) when malformed.
std::optional<Rgb> blankOption(const Args& args);

// Applies --select (default all) to the palette's selection flags; false (message printed)
// when malformed.
bool applySelectOption(const Args& args, Palette& palette);

// Reads a palette file as the editor's Open does. A true-colour bitmap is refused here (only
// `convert` turns one into a palette). Nothing on failure, message printed.
struct InputPalette {
    std::unique_ptr<Palette> palette;
    uint32_t format = 0;
};
std::optional<InputPalette> readInputPalette(const std::string& path, Rgb blank);

// Writes the palette as Save As does, in --format or else the input's own format without its
// extra-data flag. Returns the exit status (message printed on failure).
int writeOutputPalette(const Palette& palette, const std::string& path, const Args& args,
                       uint32_t inputFormat, Rgb blank);

}  // namespace tintwell::cli
