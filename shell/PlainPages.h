#pragma once

// The palette pages as the tabbed editor hosts them until their own implementations arrive:
// the grid with its context menu and "Use as &blank color".

#include "shell/PaletteTab.h"

namespace tintwell {

class GridPage : public PaletteTab {
  public:
    // `submenu`: the popup it opens over an entry (1 "ValuesPopup", 2 "EffectsPopup").
    GridPage(const PageContext& context, int x, int y, int width, int height, int submenu);

    void paint(Canvas& canvas) override;
    int upDownDelta(UpDownChange&) override { return 0; }
    void mouseWheel(int, int, int) override {}
    void contextMenu(int screenX, int screenY) override;
    void layout(int x, int y, int width, int height, bool visible) override;
    void controlCommand(QObject*, int) override {}
    void colorsChanged() override { invalidate(); }
    void show() override;
    void hide() override;
    void copy() override {}
    void paste() override {}
    void clear() override {}
    bool mouse(int x, int y, int flags) override;

  private:
    int submenu_;
};

}  // namespace tintwell
