/*
 * Runs one palette effect from the command line: it checks the options, loads IN, applies the
 * effect and writes OUT. applyEffect takes these steps in order, and the command object at the end
 * ties it to its usage text and option lists. Options that can be judged without a palette are
 * checked before any file is read, while the value's range waits until the effect exists, because
 * it can depend on the palette. The loaded palette moves into a Workspace document, and the effect
 * puts its result into a separate palette of the same size.
 */
#include <iostream>
#include <memory>
#include <string>

#include "cli/Args.h"
#include "cli/Commands.h"
#include "effects/Effect.h"
#include "model/Workspace.h"

namespace tintwell::cli {
namespace {

constexpr const char* EffectUsage =
    "Usage: tintwell-cli effect IN OUT --effect NAME --value V [--channels C] [--select LIST]\n"
    "                           [--paste PALETTE_FILE] [--format FMT] [--blank R,G,B]\n"
    "                           [--in-format FMT]\n"
    "\n"
    "Applies one effect of the Apply Effects page to the selected entries of IN and writes\n"
    "the result to OUT.\n"
    "With --out-dir DIR in place of OUT, IN may be several files: each is written into DIR\n"
    "under its own name, with the extension of the kind written (-j N: N files at once;\n"
    "on a terminal a bar counts the files done, which --quiet leaves out).\n"
    "\n"
    "  --effect NAME   and, or, xor, brightness, brightness-percent, color, contrast, gamma,\n"
    "                  maximum, minimum, negative, quantise, rotate, translucent-paste, twist\n"
    "  --value V       the effect's parameter, within its range\n"
    "  --channels C    the channels to change: a subset of rgb (default), or none\n"
    "  --select LIST   entries to change: all (default), none, or a list such as 0-15,20\n"
    "  --paste FILE    translucent-paste: the palette to blend in\n"
    "  --format FMT    act, cmp, colortable, csv, drhalo, gimp, jasc, map, msdraw, riff, clp\n"
    "                  hex, paintnet, aco, ase, kpl (or 1 to 15); without it the kind OUT's\n"
    "                  extension belongs to alone, else the input's own format\n"
    "  --blank R,G,B   colour of entries nothing else fills when reading (default 0,0,0)\n"
    "  --in-format FMT read IN as this kind (a name of --format) rather than by its bytes\n"
    "                  and name\n";

// Must agree with the number effectNumber gives for translucent-paste, since applyEffect compares
// the two to decide whether --paste is allowed.
constexpr int32_t TranslucentPaste = 13;

std::string effectNameList() {
    return joinedNames(EffectCommandNames, [](std::string_view name) { return name; });
}

// The palette of --paste, offered to "Translucent paste" as the clipboard would offer it.
class FilePaletteSource : public PaletteSource {
  public:
    // Returns a copy, so colors stays intact for a further call; when --paste was not given it is
    // nullopt.
    std::optional<std::vector<Rgb>> palette() override { return colors; }
    std::optional<std::vector<Rgb>> colors;
};

int applyEffect(const Args& args) {
    const auto name = args.value("--effect");
    if (!name) return wrongUsage("Choose an effect with --effect: " + effectNameList() + ".");
    const auto number = effectNumber(*name);
    if (!number)
        return wrongUsage("Unknown effect \"" + *name + "\": use one of " + effectNameList() + ".");

    const auto valueText = args.value("--value");
    if (!valueText) return wrongUsage("Give the effect's value with --value.");
    const auto value = parseInteger(*valueText);
    if (!value) return wrongUsage("Invalid value \"" + *valueText + "\": use a whole number.");

    const auto mask = channelsOption(args);
    if (!mask) return wrongUsage(mask.error());

    // An option that the chosen effect would not use is refused rather than silently ignored.
    if (args.has("--paste") && *number != TranslucentPaste)
        return wrongUsage("--paste is used only by the translucent-paste effect.");

    const auto selection = selectionOption(args);
    if (!selection) return wrongUsage(selection.error());
    auto read = readPaletteInput(args);
    if (const int* status = std::get_if<int>(&read)) return *status;
    // These names refer into read, which must therefore outlive them; the palette itself is moved
    // out of input further down.
    auto& [options, format, input] = std::get<PaletteInput>(read);
    const std::string& in = args.positional[0];
    if (auto selected = applySelection(*selection, *input.palette); !selected)
        return wrongUsage(selected.error());

    // Declared before the effect, as the workspace is, so both are destroyed after the effect that
    // was created with them.
    FilePaletteSource source;
    if (const auto pastePath = args.value("--paste")) {
        // The pasted palette is told by its own bytes and name; --in-format is IN's.
        auto pasteInput = readInputPalette(*pastePath, ReadOptions{options.blank, {}});
        if (!pasteInput) return failReading(*pastePath, pasteInput.error());
        std::vector<Rgb> colors;
        for (int32_t i = 0; i < pasteInput->palette->size(); ++i)
            colors.push_back(pasteInput->palette->color(i));
        source.colors = std::move(colors);
    }

    Workspace workspace;
    // Taken before the move below, which leaves input.palette null.
    const int32_t size = input.palette->size();
    workspace.document = std::make_unique<PaletteDocument>(std::move(input.palette), false,
                                                           std::nullopt, input.format);
    // Some ranges follow the palette (rotate's is its size), so the value is checked now.
    std::unique_ptr<Effect> effect;
    createEffect(*number, effect, workspace, &source);
    // The range test comes before the cast to int32_t, so a large number is judged as it was
    // parsed and not after wrapping. Both bounds themselves are allowed.
    if (*value < effect->minimum() || *value > effect->maximum())
        return wrongUsage("The value of " + *name + " must be from " +
                          std::to_string(effect->minimum()) + " to " +
                          std::to_string(effect->maximum()) + "; " + *valueText + " is outside.");
    effect->setValue(static_cast<int32_t>(*value));
    Palette out(size);
    effect->apply(*mask, out);
    return writeOutputPalette(out, in, args.positional[1], format, input.format, options.blank);
}

}  // namespace

const Command& effectCommand() {
    // applyEffect reads positional[0] and positional[1] without a check, so it relies on the count
    // of 2 given here. The first option list holds those that take a value; the second, empty
    // here, holds plain flags.
    static const Command command{"effect",
                                 {{"--effect", "--value", "--channels", "--select", "--paste",
                                   "--format", "--blank", "--in-format"},
                                  {}},
                                 EffectUsage,
                                 2,
                                 "Expected an input and an output file.\n",
                                 applyEffect,
                                 Batch::Palettes};
    return command;
}

}  // namespace tintwell::cli
