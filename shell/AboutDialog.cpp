/*
 * Shows a fixed-size box whose one child control is the OK button; the icon, texts and rule are
 * drawn again at each paint. The constructor lays out the box and button in dialog units, while
 * paintEvent places its parts by DPI, so a change to one layout does not move the other.
 */
#include "shell/AboutDialog.h"

#include <QFontMetrics>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>

#include "platform/Canvas.h"
#include "platform/DialogUnits.h"
#include "platform/Dpi.h"

namespace tintwell {

AboutDialog::AboutDialog(int dpi, const QFont& uiFont, QWidget* parent)
    : QDialog(parent), dpi_(dpi), uiFont_(uiFont) {
    // The font has to be set first: the dialog units come from font(), and they size both box and
    // button.
    setFont(dialogFont(dpi));
    const DialogUnits du(font());
    setWindowTitle(QStringLiteral("About Tintwell"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(du.x(240), du.y(118));
    ok_ = new QPushButton(QStringLiteral("&OK"), this);
    ok_->setGeometry(du.rect(96, 96, 48, 14));
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
}

QString AboutDialog::titleLine() {
    return QStringLiteral("Tintwell - version 4.2");
}

QString AboutDialog::creditLine() {
    return QStringLiteral("Made by the Tintwell developers");
}

int AboutDialog::titleLeft() const {
    const QFontMetrics metrics(uiFont_);
    return dpi_ +
           (metrics.horizontalAdvance(creditLine()) - metrics.horizontalAdvance(titleLine())) / 2;
}

void AboutDialog::keyPressEvent(QKeyEvent* event) {
    // Escape's cancel is ignored: the box ends only with OK or its close box.
    if (event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
}

void AboutDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Canvas canvas(painter);
    canvas.setFont(uiFont_);
    canvas.setBackColor(SystemColor::ButtonFace);
    canvas.setTextColor(SystemColor::WindowText);
    const QIcon icon(QStringLiteral(":/icons/mainicon.png"));
    icon.paint(&painter, QRect(dpi_ / 3, dpi_ / 4, dpi_ / 2, dpi_ / 2));
    canvas.textOut(dpi_, scaled(50, dpi_), creditLine());
    const int left = titleLeft();
    canvas.textOut(left, scaled(28, dpi_), titleLine());
    canvas.textOut(dpi_ / 4, scaled(104, dpi_),
                   QStringLiteral("Special thanks to everyone whose feedback has helped"));
    canvas.textOut(dpi_ / 4, scaled(120, dpi_), QStringLiteral("make Tintwell what it is today!"));
    canvas.setBrush(SystemColor::GrayText);
    // The 1 is added after scaling, so the bottom stays below the top even if 80 and 81 scale to
    // the same pixel.
    canvas.rectangle(left, scaled(80, dpi_), left + canvas.textWidth(titleLine()),
                     scaled(81, dpi_) + 1);
}

}  // namespace tintwell
