/*
 * Builds the dialog's controls for one mode, turns them into a checked result and paints the text
 * around them. The constructor creates only the controls the mode has; the pointers of the others
 * stay null, and later code has to test for that. A changed value triggers a repaint, which reads
 * the controls again through fields() to work out the minimum. OK hands the same fields to the
 * engine's rules and closes the dialog only when they are accepted.
 */
#include "generate/ui/NewPaletteDialog.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

#include "platform/Canvas.h"
#include "platform/Controls.h"
#include "platform/DialogUnits.h"
#include "platform/Dpi.h"

namespace tintwell {

NewPaletteDialog::NewPaletteDialog(NewPaletteMode mode, Settings& settings,
                                   const PageContext& context, QWidget* parent)
    : QDialog(parent), mode_(mode), settings_(settings), context_(context) {
    const int dpi = context.dpi;
    // Set before the dialog units are made, because they are derived from this font.
    setFont(dialogFont(dpi));
    const DialogUnits du(font());
    setWindowTitle(QString::fromStdString(newPaletteCaption(mode)));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);

    ok_ = new QPushButton(QStringLiteral("&OK"), this);
    ok_->setGeometry(du.rect(136, 12, 48, 14));
    ok_->setDefault(true);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setGeometry(du.rect(136, 32, 48, 14));
    // Not connected straight to accept(), since the rules may refuse the values and the dialog
    // must then stay open.
    connect(ok_, &QPushButton::clicked, this, [this] { pressOk(); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    const NewPaletteFields start = initialFields(settings);
    size_ = makeField(60, 22, MinPaletteSize, MaxPaletteSize, start.size);
    if (hasWindowsColorsOption(mode)) {
        windowsColors_ = new QCheckBox(QStringLiteral("Include Windows colors"), this);
        windowsColors_->setFont(context_.font);
        // Wide enough for its text where the UI font is wider than the one it was sized for.
        const int boxWidth = std::max(scaled(144, dpi), windowsColors_->sizeHint().width());
        windowsColors_->setGeometry(scaled(28, dpi), scaled(58, dpi), boxWidth, scaled(20, dpi));
        windowsColors_->setChecked(start.windowsColors);
        // The check box is one of the inputs to the painted minimum, so toggling it must repaint.
        connect(windowsColors_, &QCheckBox::toggled, this, [this] { update(); });
    }
    int height = du.y(58);
    if (hasLevelFields(mode)) {
        const int values[3] = {start.redLevels, start.greenLevels, start.blueLevels};
        const int tops[3] = {92, 116, 140};
        for (int c = 0; c < 3; ++c) {
            levels_[c] = makeField(104, tops[c], MinLevels, MaxLevels, values[c]);
            // Where the UI font is wider than the one the layout was made for, the fields
            // move right so the painted labels stay readable.
            const QFontMetrics metrics(context_.font);
            // One label is measured for all three rows, so the fields stay in one column. With
            // scaling at one to one, a label 80 pixels wide gives 28 + 80 + 4 = 112, past the
            // field's 104, and the field moves to 112; at 70 pixels the sum is 102 and it stays.
            const int labelsRight = scaled(28, dpi) +
                                    metrics.horizontalAdvance(QStringLiteral("Green levels:")) +
                                    scaled(4, dpi);
            if (labelsRight > levels_[c]->x()) levels_[c]->move(labelsRight, levels_[c]->y());
        }
        height += scaled(80, dpi);
    }
    setFixedSize(du.x(200), height);
    // Tab order: size, check box, levels, then the buttons.
    QWidget* previous = size_;
    for (QWidget* w : {static_cast<QWidget*>(windowsColors_), static_cast<QWidget*>(levels_[0]),
                       static_cast<QWidget*>(levels_[1]), static_cast<QWidget*>(levels_[2]),
                       static_cast<QWidget*>(ok_), static_cast<QWidget*>(cancel_)}) {
        // Controls this mode lacks are null and drop out of the chain.
        if (!w) continue;
        setTabOrder(previous, w);
        previous = w;
    }
    size_->setFocus();
    size_->selectAll();
}

QSpinBox* NewPaletteDialog::makeField(int x, int y, int low, int high, int value) {
    const int dpi = context_.dpi;
    auto* field = new NumberField(this);
    field->setFont(context_.font);
    // The up-down starts from the stored value even when it is outside its range (a level
    // stored as 0); the range only limits what the arrows reach.
    field->setRange(std::min(low, value), high);
    // Set after the range, because a spin box clamps its value to the range in force, and before
    // the connection below, so filling in the start value runs no handler.
    field->setValue(value);
    field->setAlignment(Qt::AlignRight);
    field->setGroupSeparatorShown(false);
    field->setGeometry(scaled(x, dpi), scaled(y, dpi), scaled(64, dpi), scaled(22, dpi));
    connect(field, &QSpinBox::valueChanged, this, [this] { update(); });
    return field;
}

NewPaletteFields NewPaletteDialog::fields() const {
    NewPaletteFields f;
    f.size = size_->value();
    f.windowsColors = windowsColors_ && windowsColors_->isChecked();
    // The three level fields are created together, so the first stands for all; without them the
    // levels keep their defaults.
    if (levels_[0]) {
        f.redLevels = levels_[0]->value();
        f.greenLevels = levels_[1]->value();
        f.blueLevels = levels_[2]->value();
    }
    return f;
}

void NewPaletteDialog::pressOk() {
    // The qualified name selects the engine's function; unqualified, the name would find this
    // member, which takes no arguments.
    const auto pressed = tintwell::pressOk(mode_, fields(), settings_);
    if (!pressed) {
        // Cleared so that cancelling after a refused OK still reads as size 0.
        result_ = NewPaletteResult{};
        context_.showError(pressed.error());
        return;
    }
    result_ = *pressed;
    accept();
}

void NewPaletteDialog::paintEvent(QPaintEvent*) {
    const int dpi = context_.dpi;
    QPainter painter(this);
    Canvas canvas(painter);
    canvas.setFont(context_.font);
    canvas.setBackColor(SystemColor::ButtonFace);
    canvas.setTextColor(SystemColor::WindowText);
    // A quarter of the DPI is 24 at 96 DPI, two below the size field's unscaled top of 22; the
    // level labels keep the same offset, such as 94 against 92.
    canvas.textOut(scaled(26, dpi), dpi / 4, QStringLiteral("Size:"));
    if (auto m = minimum()) {
        canvas.setTextColor(m->aboveSize ? Rgb{255, 0, 0} : systemColor(SystemColor::WindowText));
        canvas.textOut(scaled(132, dpi), dpi / 4, QString::fromStdString(m->text));
        // Restored so that the red of a minimum above the size does not carry over to the level
        // labels.
        canvas.setTextColor(SystemColor::WindowText);
    }
    if (hasLevelFields(mode_)) {
        canvas.textOut(scaled(28, dpi), scaled(94, dpi), QStringLiteral("Red levels:"));
        canvas.textOut(scaled(28, dpi), scaled(118, dpi), QStringLiteral("Green levels:"));
        canvas.textOut(scaled(28, dpi), scaled(142, dpi), QStringLiteral("Blue levels:"));
    }
}

}  // namespace tintwell
