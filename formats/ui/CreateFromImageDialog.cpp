/*
 * Asks what palette size to make from an image without a palette, and whether to take all its
 * colors or reduce them. The constructor fills the fields from the settings, refresh follows the
 * size field, and finish writes the answer to the settings and choice_ before it closes the
 * dialog. Cancelling leaves both untouched, so choice_ stays 0.
 */
#include "formats/ui/CreateFromImageDialog.h"

#include <QPainter>

#include <algorithm>

#include "formats/TrueColor.h"
#include "platform/Canvas.h"
#include "platform/Controls.h"
#include "platform/DialogUnits.h"
#include "platform/Dpi.h"

namespace tintwell {

CreateFromImageDialog::CreateFromImageDialog(int64_t colorCount, Settings& settings, int dpi,
                                             const QFont& uiFont, QWidget* parent)
    : QDialog(parent), count_(colorCount), settings_(settings), dpi_(dpi), uiFont_(uiFont) {
    // Set before the dialog units are made, since they are measured from this font and the layout
    // below depends on them.
    setFont(dialogFont(dpi));
    const DialogUnits du(font());
    setWindowTitle(QStringLiteral("Create from image"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(du.x(280), du.y(92));

    useAll_ = new QPushButton(QStringLiteral("Use all colors"), this);
    reduce_ = new QPushButton(QStringLiteral("Reduce colors"), this);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    useAll_->setGeometry(du.rect(212, 10, 60, 14));
    reduce_->setGeometry(du.rect(212, 30, 60, 14));
    cancel_->setGeometry(du.rect(212, 50, 60, 14));
    connect(useAll_, &QPushButton::clicked, this, [this] { finish(true); });
    connect(reduce_, &QPushButton::clicked, this, [this] { finish(false); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    size_ = new NumberField(this);
    size_->setFont(uiFont_);
    size_->setRange(1, 1024);
    size_->setAlignment(Qt::AlignRight);
    size_->setGroupSeparatorShown(false);
    size_->setGeometry(scaled(60, dpi), scaled(102, dpi), scaled(64, dpi), scaled(22, dpi));
    // The signal is connected only after this, so the constructor calls refresh itself once the
    // controls exist.
    size_->setValue(std::clamp(settings.paletteSize, 1, 1024));
    connect(size_, &QSpinBox::valueChanged, this, [this] { refresh(); });

    // Beside the size field, in the room the buttons' column leaves: the way "Reduce colors"
    // goes, the median cut unless the user chose otherwise before.
    method_ = new QComboBox(this);
    method_->setFont(uiFont_);
    method_->addItem(QStringLiteral("Median cut"));
    method_->addItem(QStringLiteral("Best match (slower)"));
    method_->setCurrentIndex(settings.reduceMethod == 1 ? 1 : 0);
    const int methodLeft = scaled(136, dpi);
    // The width runs up to 204 dialog units, 8 short of the buttons at 212.
    method_->setGeometry(methodLeft, scaled(102, dpi), du.x(204) - methodLeft, scaled(22, dpi));
    refresh();
    size_->setFocus();
    size_->selectAll();
}

// With 300 colors a size of 256 disables the button and 300 enables it. Above 1024 colors it stays
// disabled, as the field goes no higher.
void CreateFromImageDialog::refresh() {
    useAll_->setEnabled(size_->value() >= count_);
}

void CreateFromImageDialog::finish(bool useAll) {
    const int32_t size = std::clamp(size_->value(), 1, 1024);
    settings_.paletteSize = size;
    if (!useAll) settings_.reduceMethod = static_cast<uint8_t>(method_->currentIndex() == 1);
    // The sign carries the button: 256 means use all, -256 reduce. The clamp keeps the size at 1
    // or more, so neither can be mistaken for the 0 of a cancelled dialog.
    choice_ = useAll ? size : -size;
    accept();
}

void CreateFromImageDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Canvas canvas(painter);
    canvas.setFont(uiFont_);
    canvas.setBackColor(SystemColor::ButtonFace);
    canvas.setTextColor(SystemColor::WindowText);
    const int x = scaled(26, dpi_);
    canvas.textOut(x, dpi_ / 4, QStringLiteral("This image does not have a palette, but its"));
    canvas.textOut(x, scaled(44, dpi_), QStringLiteral("colors can be used to create a new one."));
    // Capped before the cast, so a count beyond 32 bits shows as the largest value rather than
    // wrapping.
    const int32_t shown = static_cast<int32_t>(std::min<int64_t>(count_, INT32_MAX));
    canvas.textOut(x, scaled(74, dpi_), colorCountLine(shown));
    canvas.textOut(x, scaled(104, dpi_), QStringLiteral("Size:"));
}

}  // namespace tintwell
