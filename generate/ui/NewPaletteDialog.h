#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QSpinBox>

#include "generate/NewPalette.h"
#include "model/Settings.h"
#include "pagekit/PageContext.h"

namespace tintwell {

// "DBNEW": the size of a new or resized palette, in three modes (size only; with "Include
// Windows colors"; with the three level fields as well). The rules are the engine's; this
// window lays the controls out, paints the labels and the minimum, and runs OK.
class NewPaletteDialog : public QDialog {
    Q_OBJECT
  public:
    // Laid out at the context's DPI in its UI font; a refused OK is reported through its
    // prompter.
    NewPaletteDialog(NewPaletteMode mode, Settings& settings, const PageContext& context,
                     QWidget* parent);

    // Read after the dialog closed: size 0 when cancelled.
    const NewPaletteResult& result() const { return result_; }

    NewPaletteFields fields() const;
    QSpinBox* sizeField() const { return size_; }
    QCheckBox* windowsColorsBox() const { return windowsColors_; }
    QSpinBox* levelField(int channel) const { return levels_[channel]; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    // The minimum as it is painted now, if the mode shows one.
    std::optional<MinimumDisplay> minimum() const { return minimumDisplay(mode_, fields()); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QSpinBox* makeField(int x, int y, int low, int high, int value);
    void pressOk();

    NewPaletteMode mode_;
    Settings& settings_;
    PageContext context_;
    NewPaletteResult result_;
    QSpinBox* size_ = nullptr;
    QCheckBox* windowsColors_ = nullptr;
    QSpinBox* levels_[3] = {nullptr, nullptr, nullptr};
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace tintwell
