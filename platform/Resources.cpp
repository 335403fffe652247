#include "platform/Resources.h"

#include <QtGlobal>

// Resources compiled into a static library are registered only when asked to.
static void registerTintwellResources() {
    Q_INIT_RESOURCE(tintwell);
}

namespace tintwell {

void initResources() {
    static const bool done = (registerTintwellResources(), true);
    (void)done;
}

}  // namespace tintwell
