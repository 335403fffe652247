#include "colormodes/ui/ValuesTabFactory.h"

#include "shell/PlainPages.h"

namespace tintwell {

std::unique_ptr<Tab> createValuesTab(const PageContext& context, int x, int y, int width,
                                     int height) {
    // The plain stand-in until the page itself arrives.
    return std::make_unique<GridPage>(context, x, y, width, height, 1);
}

}  // namespace tintwell
