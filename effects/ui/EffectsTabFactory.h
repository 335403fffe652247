#pragma once

#include <memory>

#include "pagekit/Tab.h"

namespace tintwell {

// The "Apply Effects" page, made by the tabbed editor at the page rectangle.
std::unique_ptr<Tab> createEffectsTab(const PageContext& context, int x, int y, int width,
                                      int height);

}  // namespace tintwell
