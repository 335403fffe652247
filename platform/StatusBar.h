#pragma once

#include <QSizeGrip>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>

namespace tintwell {

// The main window's status bar: three parts whose right edges are fixed (80, 160 and 392 at
// 96 DPI); the space right of the third part belongs to no part. A size grip sits at the end.
// A part whose longest text would not fit the bar's font is widened to fit it, and the parts
// after it move along.
class StatusBar : public QWidget {
    Q_OBJECT
  public:
    StatusBar(QWidget* parent, int dpi);

    // The texts `part` may show; the widest of them decides the part's least width.
    void setLongestTexts(int part, const QStringList& texts);
    void setPartText(int part, const QString& text);
    QString partText(int part) const { return texts_.at(static_cast<size_t>(part)); }
    // A text after the three parts, in the room the bar has to its right (the name of the
    // entry under the mouse, what a save left out).
    void setNoteText(const QString& text);
    QString noteText() const { return note_; }
    int partRight(int part) const { return edges_.at(static_cast<size_t>(part)); }
    int barHeight() const;

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void placeEdges();

    std::array<QString, 3> texts_;
    QString note_;
    std::array<QStringList, 3> longest_;
    std::array<int, 3> fixedEdges_;
    std::array<int, 3> edges_;
    QSizeGrip* grip_;
};

}  // namespace tintwell
