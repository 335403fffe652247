#pragma once

#include <QWidget>

#include <functional>

#include "platform/Canvas.h"

namespace tintwell {

// A page's own drawing surface. Painting goes to the page's paint(Canvas&); mouse input passes
// on to the main window's client area (as it does through an owner-drawn static), which hands
// it to the current page in client coordinates.
class PageWindow : public QWidget {
    Q_OBJECT
  public:
    PageWindow(QWidget* parent, std::function<void(Canvas&)> paint);

    // Grabs what paint draws, for tests and for copying the page.
    QImage render();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::function<void(Canvas&)> paint_;
};

}  // namespace tintwell
