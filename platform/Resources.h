#pragma once

namespace tintwell {

// Registers the icons and the cursor built into the editor's library; idempotent.
void initResources();

}  // namespace tintwell
