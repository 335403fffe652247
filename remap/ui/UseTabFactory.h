#pragma once

#include <memory>

#include "pagekit/Tab.h"

namespace tintwell {

// The "Use Palette" page, made by the tabbed editor at the page rectangle.
std::unique_ptr<Tab> createUseTab(const PageContext& context, int x, int y, int width, int height);

}  // namespace tintwell
