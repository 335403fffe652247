/*
 * Builds the cursor on each call; QPixmap needs an existing QGuiApplication.
 */
#include "platform/Cursors.h"

#include <QPixmap>

namespace tintwell {

QCursor rowCursor() {
    return QCursor(QPixmap(QStringLiteral(":/icons/rowcursor.png")), 15, 15);
}

}  // namespace tintwell
