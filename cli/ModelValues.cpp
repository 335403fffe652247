#include "cli/Commands.h"

// Placeholder until the colour models are written: only RGB.
namespace tintwell::cli {
std::optional<std::vector<std::array<int, 3>>> modelValues(const std::string& modelName,
                                                            const Palette& palette) {
    if (modelName != "RGB" && modelName != "rgb") return std::nullopt;
    std::vector<std::array<int, 3>> out;
    for (int32_t i = 0; i < palette.size(); ++i)
        out.push_back({palette.red()[i], palette.green()[i], palette.blue()[i]});
    return out;
}
}  // namespace tintwell::cli
