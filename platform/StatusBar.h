#pragma once

#include <QSizeGrip>
#include <QString>
#include <QWidget>

#include <array>

namespace tintwell {

// The main window's status bar: three parts whose right edges are fixed (80, 160 and 392 at
// 96 DPI); the space right of the third part belongs to no part. A size grip sits at the end.
class StatusBar : public QWidget {
    Q_OBJECT
  public:
    StatusBar(QWidget* parent, int dpi);

    void setPartText(int part, const QString& text);
    QString partText(int part) const { return texts_.at(static_cast<size_t>(part)); }
    int partRight(int part) const { return edges_.at(static_cast<size_t>(part)); }
    int barHeight() const;

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    std::array<QString, 3> texts_;
    std::array<int, 3> edges_;
    QSizeGrip* grip_;
};

}  // namespace tintwell
