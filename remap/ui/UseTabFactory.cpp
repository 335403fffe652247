/*
 * Constructs the page and returns it as a Tab, so callers need not include UseTab.
 */
#include "remap/ui/UseTabFactory.h"

#include "remap/ui/UseTab.h"

namespace tintwell {

std::unique_ptr<Tab> createUseTab(const PageContext& context, int x, int y, int width, int height) {
    return std::make_unique<UseTab>(context, x, y, width, height);
}

}  // namespace tintwell
