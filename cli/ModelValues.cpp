#include <memory>

#include "cli/Commands.h"
#include "colormodes/ColorMode.h"
#include "model/Workspace.h"

namespace tintwell::cli {

// Runs the page's own colour model over a private copy of the palette, so the numbers are
// exactly those the Edit Values page shows when each entry becomes current.
std::vector<std::array<int, 3>> modelValues(int32_t model, const Palette& palette) {
    Workspace workspace;
    workspace.document = std::make_unique<PaletteDocument>(std::make_unique<Palette>(palette),
                                                           false, std::nullopt, 0);
    std::unique_ptr<ColorMode> mode;
    createColorMode(model, 0, mode, workspace);
    std::vector<std::array<int, 3>> values;
    values.reserve(static_cast<size_t>(palette.size()));
    for (int32_t i = 0; i < palette.size(); ++i) {
        mode->setIndex(i);
        values.push_back({mode->getLeftValue(), mode->getMiddleValue(), mode->getRightValue()});
    }
    return values;
}

}  // namespace tintwell::cli
