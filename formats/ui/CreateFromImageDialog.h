#pragma once

#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QSpinBox>

#include <cstdint>

#include "model/Settings.h"

namespace tintwell {

// "DBNEWFROMIMAGE": how many different colours a true-colour image holds, and the size of the
// palette to make from them. "Use all colors" is possible only from the colour count up.
class CreateFromImageDialog : public QDialog {
    Q_OBJECT
  public:
    CreateFromImageDialog(int64_t colorCount, Settings& settings, int dpi, const QFont& uiFont,
                          QWidget* parent);

    // s > 0 use all colours with s entries, s < 0 reduce to -s, 0 cancelled.
    int32_t choice() const { return choice_; }

    QSpinBox* sizeField() const { return size_; }
    QPushButton* useAllButton() const { return useAll_; }
    QPushButton* reduceButton() const { return reduce_; }
    QPushButton* cancelButton() const { return cancel_; }
    // How "Reduce colors" chooses the entries, kept in the settings' reduceMethod.
    QComboBox* methodBox() const { return method_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void finish(bool useAll);
    void refresh();

    int64_t count_;
    Settings& settings_;
    int dpi_;
    QFont uiFont_;
    int32_t choice_ = 0;
    QSpinBox* size_;
    QComboBox* method_;
    QPushButton* useAll_;
    QPushButton* reduce_;
    QPushButton* cancel_;
};

}  // namespace tintwell
