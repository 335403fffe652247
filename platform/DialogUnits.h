#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QRect>

namespace tintwell {

// The dialogs' own font, "Segoe UI" at 8 points (a close relative where it is missing).
QFont dialogFont(int dpi);

// Dialog units of a dialog font: horizontal units are a quarter of the font's average
// character width, vertical units an eighth of its height, as the dialog templates count.
class DialogUnits {
  public:
    explicit DialogUnits(const QFont& font);
    int x(int units) const { return units * baseX_ / 4; }
    int y(int units) const { return units * baseY_ / 8; }
    QRect rect(int left, int top, int width, int height) const {
        return QRect(x(left), y(top), x(width), y(height));
    }

  private:
    int baseX_;
    int baseY_;
};

}  // namespace tintwell
