#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/Palette.h"
#include "remap/ImageDifference.h"

namespace tintwell::cli {

struct Command;

// The commands, one family per file.
const Command& infoCommand();     // InfoConvert.cpp
const Command& convertCommand();  // InfoConvert.cpp
const Command& newCommand();      // GenerateCommands.cpp
const Command& resizeCommand();   // GenerateCommands.cpp
const Command& opCommand();       // GenerateCommands.cpp
const Command& reportCommand();   // GenerateCommands.cpp
const Command& effectCommand();   // EffectCommand.cpp
const Command& remapCommand();    // RemapCommand.cpp
const Command& compareCommand();  // CompareCommand.cpp
const Command& nameCommand();     // NameCommand.cpp

// The three values the Edit Values page shows for every entry in colour model `model` (a
// number of createColorMode). ModelValues.cpp.
std::vector<std::array<int, 3>> modelValues(int32_t model, const Palette& palette);

// compare's figures as one JSON document (with its newline), `original` and `result` naming
// the two images as given. CompareCommand.cpp; remap --stats --json prints it too.
std::string differenceJson(const ImageDifference& d, const std::string& original,
                           const std::string& result);

}  // namespace tintwell::cli
