#include "remap/ui/UseTabFactory.h"

#include "shell/PlainPages.h"

namespace tintwell {

std::unique_ptr<Tab> createUseTab(const PageContext& context, int x, int y, int width, int height) {
    // The plain stand-in until the page itself arrives.
    return std::make_unique<EmptyPage>(context, x, y, width, height);
}

}  // namespace tintwell
