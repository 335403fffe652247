#pragma once

#include <QDialog>
#include <QPushButton>
#include <QString>

namespace tintwell {

// "About Tintwell": the icon, the title line centred over the credit line, a thin rule under
// the title, and the thanks. Only OK or the close box end it.
class AboutDialog : public QDialog {
    Q_OBJECT
  public:
    AboutDialog(int dpi, const QFont& uiFont, QWidget* parent);

    static QString titleLine();
    static QString creditLine();
    // Where the title line starts: centred over the credit line, which starts at x = DPI.
    int titleLeft() const;
    QPushButton* okButton() const { return ok_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    int dpi_;
    QFont uiFont_;
    QPushButton* ok_;
};

}  // namespace tintwell
