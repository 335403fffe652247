#pragma once

// The three pages of the tabbed editor, made at the page rectangle. Each page's own
// implementation replaces the plain page here when it arrives.

#include <memory>

#include "shell/Tab.h"

namespace tintwell {

std::unique_ptr<Tab> createValuesTab(int x, int y, int width, int height);
std::unique_ptr<Tab> createEffectsTab(int x, int y, int width, int height);
std::unique_ptr<Tab> createUseTab(int x, int y, int width, int height);

}  // namespace tintwell
