/*
 * Builds the values and effects pages from one grid class, told apart by the submenu number passed
 * last, and the use page from an empty one.
 */
#include "shell/PageFactories.h"

#include "shell/PlainPages.h"

namespace tintwell {

std::unique_ptr<Tab> createValuesTab(int x, int y, int width, int height) {
    return std::make_unique<GridPage>(x, y, width, height, 1);
}

std::unique_ptr<Tab> createEffectsTab(int x, int y, int width, int height) {
    return std::make_unique<GridPage>(x, y, width, height, 2);
}

std::unique_ptr<Tab> createUseTab(int x, int y, int width, int height) {
    return std::make_unique<EmptyPage>(x, y, width, height);
}

}  // namespace tintwell
