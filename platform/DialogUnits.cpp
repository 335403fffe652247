#include "platform/DialogUnits.h"

#include <QString>
#include <QStringList>

namespace tintwell {

QFont dialogFont(int dpi) {
    QFont font;
    font.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("Noto Sans"),
                      QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
    // 8 points at the screen's DPI, in whole pixels as the dialog manager uses them.
    font.setPixelSize((8 * dpi + 36) / 72);
    return font;
}

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    baseX_ = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
    baseY_ = metrics.height();
    if (baseX_ < 1) baseX_ = 1;
    if (baseY_ < 1) baseY_ = 1;
}

}  // namespace tintwell
