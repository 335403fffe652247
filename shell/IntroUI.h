#pragma once

#include <QPushButton>

#include <array>
#include <vector>

#include "shell/MainUI.h"

namespace tintwell {

// The welcome screen: five large icon buttons, centred, for the common ways of starting. It
// gives way to the tabbed editor when the first document is installed.
class IntroUI : public MainUI {
  public:
    enum Button { BlankButton, SixteenButton, GreyButton, RgbButton, OpenButton, ButtonCount };

    IntroUI(int width, int height);
    ~IntroUI() override;

    bool mouseInput(const MouseInput& input) override;
    void contextMenu(int screenX, int screenY) override;
    void mouseWheel(int, int, int) override {}
    int upDownDelta(UpDownChange&) override { return 0; }
    void resize(int width, int height) override;
    void controlCommand(QObject* control, int code) override;
    void paint(Canvas& canvas, const ClientRect& rect) override;
    void paletteChanged() override;
    void recentFilesChanged() override;

    QPushButton* button(Button which) const { return buttons_[which]; }
    // One button a recent file, most recent first, in a column below the five; none while
    // there are no recent files.
    const std::vector<QPushButton*>& recentButtons() const { return recent_; }
    // Top-left corner of a button for the centre (cx, cy).
    static QPoint buttonPosition(Button which, int cx, int cy, int dpi);

  private:
    void place();
    void makeRecentButtons();
    void dropRecentButtons();

    int width_;
    int height_;
    std::array<QPushButton*, ButtonCount> buttons_{};
    std::vector<QPushButton*> recent_;
};

}  // namespace tintwell
