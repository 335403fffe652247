/*
 * Constructs the concrete EffectsTab and returns it as a Tab, so callers need not include
 * EffectsTab.h.
 */
#include "effects/ui/EffectsTabFactory.h"

#include "effects/ui/EffectsTab.h"

namespace tintwell {

std::unique_ptr<Tab> createEffectsTab(const PageContext& context, int x, int y, int width,
                                      int height) {
    return std::make_unique<EffectsTab>(context, x, y, width, height);
}

}  // namespace tintwell
