#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "model/Palette.h"

namespace tintwell::cli {

// Each command gets argv from its own name on (argv[0] is the command) and returns the exit
// status. The commands live one family per file.
int runInfo(int argc, char** argv);     // InfoConvert.cpp
int runConvert(int argc, char** argv);  // InfoConvert.cpp
int runNew(int argc, char** argv);      // GenerateCommands.cpp
int runResize(int argc, char** argv);   // GenerateCommands.cpp
int runOp(int argc, char** argv);       // GenerateCommands.cpp
int runReport(int argc, char** argv);   // GenerateCommands.cpp
int runEffect(int argc, char** argv);   // EffectCommand.cpp
int runRemap(int argc, char** argv);    // RemapCommand.cpp

// The three values the Edit Values page shows for every entry in the named colour model (any
// case: CMY, HSI, HSL, HSV, RGB, YCbCr, YDbDr, YIQ, YUV); nothing for an unknown name.
// ModelValues.cpp.
std::optional<std::vector<std::array<int, 3>>> modelValues(const std::string& modelName,
                                                           const Palette& palette);

}  // namespace tintwell::cli
