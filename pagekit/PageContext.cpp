/*
 * Passes messages for the user on to the prompter and drops them when there is none.
 */
#include "pagekit/PageContext.h"

#include "pagekit/Prompter.h"

namespace tintwell {

void PageContext::showInfo(const std::string& text) const {
    if (prompter) prompter->showInfo(text);
}

void PageContext::showError(const std::string& text) const {
    if (prompter) prompter->showError(text);
}

}  // namespace tintwell
