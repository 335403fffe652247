/*
 * Builds the entry-editing page and returns it as a Tab, so callers need not include ValuesTab.h.
 */
#include "colormodes/ui/ValuesTabFactory.h"

#include "colormodes/ui/ValuesTab.h"

namespace tintwell {

std::unique_ptr<Tab> createValuesTab(const PageContext& context, int x, int y, int width,
                                     int height) {
    return std::make_unique<ValuesTab>(context, x, y, width, height);
}

}  // namespace tintwell
